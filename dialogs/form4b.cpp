/*
 * Builds the confirmation box: a background picture, a title that defaults to the translated
 * "Confirmation", a question label and Yes and No buttons. Ask writes the question, shows the box
 * modally and returns Answer once it closes. ActivateForm resets Answer to "No" each time the box
 * is shown, so Escape, No and any other close all yield "No".
 */
#include "dialogs/form4b.h"

#include <QKeyEvent>

#include "dialogs/dialog_look.h"
#include "platform/ui/skin_controls.h"

TForm4b::TForm4b(QWidget* owner) : TSkinForm(owner, QStringLiteral("Form4b"), 300, 180) {
    SetDialogFrame(this, SkinFont(QStringLiteral("Arial"), 13, true), QColor(0x39, 0x6C, 0x81));

    WndImage = new TSkinPicture(this, QStringLiteral("WndImage"), 0, 0, 300, 180);
    WndImage->SetPicture(QStringLiteral(":/skin/Form4b/WndImage.png"));
    WndImage->SetOnMouseMove([this](QPoint) { WndImageMouseMove(); });

    ActionLabel = MakeTitleLabel(this, QStringLiteral("ActionLabel"), 12, 8,
                                 DialogText("Message", "Confirmation", "Confirmation"));
    InfoLabel = MakeDialogLabel(this, QStringLiteral("InfoLabel"), 12, 32, 273, 69,
                                Qt::AlignCenter, true);

    const SkinButton yes = MakeSkinButton(this, QStringLiteral("YesButton"), 41, 120, 105, 33);
    YesButtonA = yes.A;
    YesButtonB = yes.B;
    YesButtonLabel = MakeCaptionLabel(this, QStringLiteral("YesButtonLabel"), 53, 129, 80, 13,
                                      DialogText("Button", "Yes", "Yes"));
    const SkinButton no = MakeSkinButton(this, QStringLiteral("NoButton"), 156, 120, 105, 33);
    NoButtonA = no.A;
    NoButtonB = no.B;
    NoButtonLabel = MakeCaptionLabel(this, QStringLiteral("NoButtonLabel"), 170, 129, 80, 13,
                                     DialogText("Button", "No", "No"));
    WireSkinButton(YesButton(), [this] { YesButtonClick(); }, [this] { YesButtonMouseMove(); });
    WireSkinButton(NoButton(), [this] { NoButtonClick(); }, [this] { NoButtonMouseMove(); });

    SetRoundedOutline(300, 180, 22);
    FinishSkin();
}

QString TForm4b::Ask(const QString& question) {
    InfoLabel->SetCaption(question);
    ShowModal();
    // Answer is read after the modal loop ends, so it holds whatever the last button click set, or
    // "No" from ActivateForm.
    return Answer;
}

QString TForm4b::Ask(const QString& question, const QString& title) {
    ActionLabel->SetCaption(title);
    return Ask(question);
}

// Drags start only above the question label, that is, for y below 32.
bool TForm4b::InDragZone(QPoint client) const { return client.y() < InfoLabel->y(); }

// Every showing starts from "No": only a click on Yes turns it.
void TForm4b::ActivateForm() { Answer = QStringLiteral("No"); }

bool TForm4b::FormKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    // Escape closes without touching Answer, which stays "No" from ActivateForm.
    close();
    return true;
}

void TForm4b::YesButtonClick() {
    // Answer is set before close(), so Ask already sees "Yes" when the modal showing returns.
    Answer = QStringLiteral("Yes");
    close();
}

void TForm4b::NoButtonClick() {
    Answer = QStringLiteral("No");
    close();
}

// Returns early while Yes is lit. WndImageMouseMove unlights both buttons, so at most one is ever
// lit.
void TForm4b::YesButtonMouseMove() {
    if (IsLit(YesButton())) return;
    WndImageMouseMove();
    Light(YesButton());
}

void TForm4b::NoButtonMouseMove() {
    if (IsLit(NoButton())) return;
    WndImageMouseMove();
    Light(NoButton());
}

// Unlights both buttons, since the pointer may come straight from either one.
void TForm4b::WndImageMouseMove() {
    Unlight(YesButton());
    Unlight(NoButton());
}
