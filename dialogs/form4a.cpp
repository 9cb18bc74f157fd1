/*
 * Builds the information box: a background picture, a title that defaults to the translated
 * "Information", a message label and one OK button. ShowMessage writes the message and shows the
 * box modally. The two-argument form writes the title first, and that title then stays for later
 * showings. The button and Escape both close the box.
 */
#include "dialogs/form4a.h"

#include <QKeyEvent>

#include "dialogs/dialog_look.h"
#include "platform/ui/skin_controls.h"

TForm4a::TForm4a(QWidget* owner) : TSkinForm(owner, QStringLiteral("Form4a"), 300, 180) {
    SetDialogFrame(this, SkinFont(QStringLiteral("Arial"), 13, true), QColor(0x39, 0x6C, 0x81));

    WndImage = new TSkinPicture(this, QStringLiteral("WndImage"), 0, 0, 300, 180);
    WndImage->SetPicture(QStringLiteral(":/skin/Form4a/WndImage.png"));
    WndImage->SetOnMouseMove([this](QPoint) { WndImageMouseMove(); });

    ActionLabel = MakeTitleLabel(this, QStringLiteral("ActionLabel"), 20, 12,
                                 DialogText("Message", "Information", "Information"));
    InfoLabel = MakeDialogLabel(this, QStringLiteral("InfoLabel"), 22, 40, 263, 81,
                                Qt::AlignCenter, true);

    // The button is named CloseButton, but its caption label keeps the field name Button1Label.
    // CloseButton() joins them.
    const SkinButton close = MakeSkinButton(this, QStringLiteral("CloseButton"), 97, 134, 105, 33);
    CloseButtonA = close.A;
    CloseButtonB = close.B;
    Button1Label = MakeCaptionLabel(this, QStringLiteral("Button1Label"), 108, 143, 80, 13,
                                    DialogText("Button", "Ok", "Ok"));
    WireSkinButton(CloseButton(), [this] { CloseButtonClick(); }, [this] { CloseButtonMouseMove(); });

    SetRoundedOutline(300, 180, 22);
    FinishSkin();
}

void TForm4a::ShowMessage(const QString& message) {
    InfoLabel->SetCaption(message);
    // Returns only once the modal showing has been closed.
    ShowModal();
}

void TForm4a::ShowMessage(const QString& message, const QString& title) {
    ActionLabel->SetCaption(title);
    ShowMessage(message);
}

// Drags start only above the message label, that is, for y below 40.
bool TForm4a::InDragZone(QPoint client) const { return client.y() < InfoLabel->y(); }

bool TForm4a::FormKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

void TForm4a::CloseButtonClick() { close(); }

// Returns early while already lit. Otherwise it unlights through the background handler, then
// lights the button.
void TForm4a::CloseButtonMouseMove() {
    if (IsLit(CloseButton())) return;
    WndImageMouseMove();
    Light(CloseButton());
}

void TForm4a::WndImageMouseMove() { Unlight(CloseButton()); }
