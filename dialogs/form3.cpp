/*
 * Builds the About dialog from skin parts: a background picture covering the form, a title, a
 * version line, a licence line, two blue link labels and a Close button. Link clicks go through
 * shell_, which starts as the default opener and can be replaced. The Close button and Escape both
 * close the dialog. Moving over the background unlights the button, and moving over the button
 * lights it.
 */
#include "dialogs/form3.h"

#include <QKeyEvent>

#include "build_settings.h"
#include "dialogs/dialog_look.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/skin_controls.h"

namespace {

// The version number is the program's own; the language file gives only the word before it.
constexpr const char* kVersionSuffix = " 3.0";

// Creates the label at zero size and auto-sizes it to its caption, so the clickable area is just
// the text. The blue colour and pointing-hand cursor set it apart from plain labels.
TSkinLabel* MakeLink(QWidget* form, const QString& name, int left, int top, const QString& text) {
    auto* label = new TSkinLabel(form, name, left, top, 0, 0);
    label->setFont(SkinFont(QStringLiteral("Arial"), 11, false, true));
    label->SetColor(QColor(0x00, 0x00, 0xFF));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setCursor(Qt::PointingHandCursor);
    label->SetAutoSize(true);
    label->SetCaption(text);
    return label;
}

}  // namespace

TForm3::TForm3(QWidget* owner)
    : TSkinForm(owner, QStringLiteral("Form3"), 350, 196), shell_(&DefaultShellOpener()) {
    SetDialogFrame(this, SkinFont(QStringLiteral("Arial"), 11), QColor(0x33, 0x66, 0x99));

    WndImage = new TSkinPicture(this, QStringLiteral("WndImage"), 0, 0, 350, 196);
    WndImage->SetPicture(QStringLiteral(":/skin/Form3/WndImage.png"));
    WndImage->SetOnMouseMove([this](QPoint) { WndImageMouseMove(); });

    TopLabel = MakeTitleLabel(this, QStringLiteral("TopLabel"), 16, 8,
                              DialogText("About", "About", "About"));
    VersionLabel = MakeDialogLabel(this, QStringLiteral("VersionLabel"), 240, 58, 79, 14,
                                   Qt::AlignCenter);
    // Joins the translated word with kVersionSuffix: "Version" and " 3.0" give "Version 3.0".
    VersionLabel->SetCaption(DialogText("About", "Version", "Version") +
                             QString::fromLatin1(kVersionSuffix));
    LicenseLabel = MakeDialogLabel(this, QStringLiteral("LicenseLabel"), 150, 94, 145, 14,
                                   Qt::AlignCenter);
    LicenseLabel->SetCaption(DialogText("About", "License", "Freeware"));

    InternetLabel1 = MakeDialogLabel(this, QStringLiteral("InternetLabel1"), 100, 116, 70, 14,
                                     Qt::AlignRight | Qt::AlignVCenter);
    InternetLabel1->SetCaption(DialogText("About", "Internet", "Internet"));
    InternetLabel2 = MakeLink(this, QStringLiteral("InternetLabel2"), 178, 112,
                              QStringLiteral(VELMORA_MAKER_SITE_URL));
    InternetLabel2->OnClick = [this] { InternetLabel2Click(); };
    MailLabel1 = MakeDialogLabel(this, QStringLiteral("MailLabel1"), 100, 132, 70, 14,
                                 Qt::AlignRight | Qt::AlignVCenter);
    MailLabel1->SetCaption(DialogText("About", "E-mail", "E-mail"));
    MailLabel2 = MakeLink(this, QStringLiteral("MailLabel2"), 178, 132,
                          QStringLiteral(VELMORA_SUPPORT_MAIL));
    MailLabel2->OnClick = [this] { MailLabel2Click(); };

    // Button1() rebuilds the button from Button1A, Button1B and Button1Label, so all three fields
    // must be set before WireSkinButton uses it.
    const SkinButton button = MakeSkinButton(this, QStringLiteral("Button1"), 124, 152, 105, 33);
    Button1A = button.A;
    Button1B = button.B;
    Button1Label = MakeCaptionLabel(this, QStringLiteral("Button1Label"), 138, 161, 80, 13,
                                    DialogText("Button", "Close", "Close"));
    WireSkinButton(Button1(), [this] { Button1Click(); }, [this] { Button1MouseMove(); });

    SetRoundedOutline(350, 196, 22);
    FinishSkin();
}

void TForm3::SetShellOpener(ShellOpener* opener) {
    // A null opener falls back to the default one, so shell_ is never null. Only the pointer is
    // kept, so the given opener must stay valid while the links can be clicked.
    shell_ = opener ? opener : &DefaultShellOpener();
}

// Drags start only above the version line, that is, for y below 58.
bool TForm3::InDragZone(QPoint client) const { return client.y() < VersionLabel->y(); }

bool TForm3::FormKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

void TForm3::Button1Click() { close(); }

void TForm3::InternetLabel2Click() { shell_->Open(QStringLiteral(VELMORA_MAKER_SITE_URL)); }

void TForm3::MailLabel2Click() {
    // The "mailto:" prefix makes the shell open a new mail to the support address instead of a web
    // page.
    shell_->Open(QStringLiteral("mailto:") + QStringLiteral(VELMORA_SUPPORT_MAIL));
}

// Returns early while the button is already lit, so repeated moves over it do nothing. Otherwise
// the background handler unlights it first, then it is lit.
void TForm3::Button1MouseMove() {
    if (IsLit(Button1())) return;
    WndImageMouseMove();
    Light(Button1());
}

void TForm3::WndImageMouseMove() { Unlight(Button1()); }
