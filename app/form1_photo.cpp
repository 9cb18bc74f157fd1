// Photo choice: Browse with the preview and its fall-back to the previous
// complete photo, and the photo requirements.
#include <QFontMetrics>

#include "app/form1.h"
#include "app/image_open_dialog.h"
#include "app/path_shortening.h"
#include "app/step_colours.h"
#include "dialogs/form2a.h"
#include "dialogs/form2b.h"
#include "platform/ui/skin_controls.h"
#include "settings/main_texts.h"

namespace {

// A coordinate of 0 counts as unmarked, because ChoosePhoto sets all four to 0 before the preview
// opens; all four must be nonzero.
bool AllMarked(int a, int b, int c, int d) { return a != 0 && b != 0 && c != 0 && d != 0; }

}  // namespace

void TForm1::BrowseClick() {
    if (Busy) return;
    // The eye finder loads while the user picks the file.
    if (dialogs_.Form2b) dialogs_.Form2b->PrepareEyeSearch();
    QString chosen;
    // A cancelled dialog returns here and leaves the current photo, its eyes and PhotoReady as
    // they were.
    if (!ImageOpenDialog->Execute(this, chosen)) return;
    ChoosePhoto(chosen);
}

void TForm1::ChoosePhoto(const QString& chosen) {
    // The old path and eyes are kept so that an unmarked new photo can fall back to the last
    // complete one. This method serves both Browse and a photo dropped onto the window.
    const QString previousPath = PhotoPath;
    PhotoPath = chosen;
    // The thumbnails are decoded meanwhile, ready for Start.
    thumbnailsAhead_.Prepare(PhotoPath);

    const int previous[4] = {RightEyeX, RightEyeY, LeftEyeX, LeftEyeY};
    RightEyeX = RightEyeY = LeftEyeX = LeftEyeY = 0;

    ClearResultsDisplay();
    PhotoReady = false;
    HighlightStep(1);

    if (dialogs_.Form2b) dialogs_.Form2b->ShowModal();

    // The check runs after the modal preview returns. If the previous photo was incomplete, or
    // there was none, the method returns with PhotoReady false, so Start asks for a photo.
    if (!AllMarked(RightEyeX, RightEyeY, LeftEyeX, LeftEyeY)) {
        if (!AllMarked(previous[0], previous[1], previous[2], previous[3]) ||
            previousPath.isEmpty())
            return;
        RightEyeX = previous[0];
        RightEyeY = previous[1];
        LeftEyeX = previous[2];
        LeftEyeY = previous[3];
        PhotoPath = previousPath;
        // The thumbnails are prepared again because the call above prepared them for the rejected
        // photo.
        thumbnailsAhead_.Prepare(PhotoPath);
    }

    PhotoReady = true;
    PathLabel->setText(ShortenPath(PhotoPath, PathLabel->width(), QFontMetrics(PathLabel->font())));
    HighlightStep(2);
    BringStartBToFront();
}

void TForm1::RequirementClick() {
    if (Busy) return;
    if (dialogs_.Form2a) dialogs_.Form2a->ShowModal();
}

void TForm1::ClearResultsDisplay() {
    Foto1->ClearPicture();
    Foto1->hide();
    Foto2->ClearPicture();
    Foto2->hide();
    Image1->SetPicture(Smile1->Picture());
    Image2->SetPicture(Smile2->Picture());
    Image3->SetPicture(Smile3->Picture());
    ArrowImage->hide();
    Foto2Label->setText(QString::fromStdString(LangText(main_texts::YourPhoto)));
    Label1->clear();
    Label2->clear();
    Label3->clear();
}

void TForm1::BringStartBToFront() {
    StartB->raise();
    StartLabel->raise();
    // The animation's surface stays above everything it covers.
    AviPanel->raise();
}

// Only one step label is active: step 1 while a photo is being chosen, step 2 once it is ready.
void TForm1::HighlightStep(int step) {
    StepLabel1->SetColor(step == 1 ? StepActive : StepInactive);
    StepLabel2->SetColor(step == 2 ? StepActive : StepInactive);
    StepLabel3->SetColor(step == 3 ? StepActive : StepInactive);
}
