// The request flow: Start and Stop, the intro, the cycling waiting faces,
// the worker's events, and the reveal of the three look-alikes.
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

#include "app/form1.h"
#include "app/next_face.h"
#include "app/star_name.h"
#include "app/step_colours.h"
#include "app/worker_link.h"
#include "client/server_base_url.h"
#include "client/worker.h"
#include "dialogs/form4a.h"
#include "netutil/helpers.h"
#include "platform/core/file_places.h"
#include "platform/ui/avi_player.h"
#include "platform/ui/skin_controls.h"
#include "settings/main_texts.h"

namespace {

// What the worker writes for one request; none may survive into the next.
const char* const kWorkingFiles[] = {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"};

constexpr int kUnrollSteps = 78;  // the thumbnail's height in pixels
// Ticks of AviTimer2, counted from the results' arrival, at which boxes 1
// to 3 are revealed, and the tick that ends the request.
constexpr int kRevealTicks[3] = {5, 10, 15};
constexpr int kEndTick = 17;

QString Text(const TextKey& key) { return QString::fromStdString(LangText(key)); }

}  // namespace

void TForm1::StartClick() {
    if (IntroPlaying()) return;
    if (Busy) {
        // Stop: the next tick of AviTimer2 restores the idle display.
        CancelRequested = true;
        Busy = false;
        ResultsReady = false;
        return;
    }
    if (!PhotoReady) {
        if (dialogs_.Form4a) dialogs_.Form4a->ShowMessage(Text(main_texts::PleaseChoose));
        return;
    }

    // A restore still due from a Stop just before would tear down the new
    // request's display and clear Busy under its intro.
    AviTimer2->stop();
    for (const char* name : kWorkingFiles) std::remove(WorkingFile(name).c_str());

    Foto1->ClearPicture();
    Foto1->hide();
    Foto2->ClearPicture();
    Foto2->hide();
    ArrowImage->hide();
    ShowWaitingFaces();

    worker_->SetRequest({QFile::encodeName(PhotoPath).toStdString(), Gender, RightEyeX, RightEyeY,
                         LeftEyeX, LeftEyeY});
    StartLabel->setText(Text(main_texts::Stop));

    AviPlayer->rewind();
    AviPanel->show();
    AviPlayer->play();
    AviTimer1->start();

    RevealTicks = 0;
    Face1 = 1;
    Face2 = 2;
    Face3 = 3;
    Cycling1 = Cycling2 = Cycling3 = true;
    Busy = true;

    // Decoded while the eyes were marked (or now, if the file changed since);
    // the end of the intro shows it again.
    photoThumbnails_ = thumbnailsAhead_.Take(PhotoPath);
    Foto1->SetPicture(photoThumbnails_.Thumbnail);
    Foto1->resize(Foto1->width(), 0);
    Foto1->show();
    // The window keeps painting and the timers keep running while it unrolls.
    for (int h = 1; h <= kUnrollSteps; ++h) {
        if (UnrollPauseMs > 0) QThread::msleep(static_cast<unsigned long>(UnrollPauseMs));
        Foto1->resize(Foto1->width(), h);
        QCoreApplication::processEvents();
    }
}

void TForm1::AviTimer1Event() {
    if (!IntroOver()) return;
    CancelRequested = false;
    ResultsReady = false;
    AviPlayer->stop();
    AviPanel->hide();
    AviTimer2->start();
    AviTimer1->stop();
    Foto2->SetPicture(photoThumbnails_.YourPhoto);
    Foto2->show();
    Foto2Label->setText(Text(main_texts::YourPhoto));
    ArrowImage->show();
    postedSubmission_ = worker_->PostSubmit();
}

void TForm1::AviTimer2Event() {
    if (CancelRequested) {
        RestoreIdleDisplay();
        return;
    }
    if (ResultsReady) {
        ++RevealTicks;
        for (int n = 1; n <= 3; ++n)
            if (RevealTicks == kRevealTicks[n - 1]) RevealBox(n);
        if (RevealTicks == kEndTick) EndRequest();
    }
    StepFaces();
    QCoreApplication::processEvents();
}

void TForm1::CallBack(int event) {
    if (!Busy) return;
    // Nothing is posted while the intro plays: an event then can only be the
    // start-up probe's.
    if (IntroPlaying()) return;
    // An abandoned exchange finishing in the background speaks for an older
    // submission.
    if (worker_->EventSubmissionId() != postedSubmission_) return;
    if (event == weFailed) {
        CancelRequested = true;
        Busy = false;
        ShowConnectionError();
    } else if (event == weDone) {
        ResultsReady = true;
    }
}

bool TForm1::IntroPlaying() const { return !AviPanel->isHidden(); }

bool TForm1::IntroOver() const {
    // Played to its last frame, whatever its length; or it never could play.
    return !AviPlayer->isOpen() || !AviPlayer->isPlaying() ||
           AviPlayer->position() >= AviPlayer->frameCount();
}

void TForm1::RestoreIdleDisplay() {
    StartLabel->setText(Text(main_texts::Start));
    BringStartBToFront();
    Foto1->ClearPicture();
    Foto1->hide();
    Foto2->ClearPicture();
    Foto2->hide();
    Foto2Label->clear();
    ArrowImage->hide();
    ShowWaitingFaces();
    StepLabel2->SetColor(StepActive);
    StepLabel3->SetColor(StepInactive);
    Busy = false;
    QCoreApplication::processEvents();
    AviTimer2->stop();
}

void TForm1::RevealBox(int n) {
    bool* const cycling[3] = {&Cycling1, &Cycling2, &Cycling3};
    TSkinPicture* const images[3] = {Image1, Image2, Image3};
    TSkinLabel* const labels[3] = {Label1, Label2, Label3};
    *cycling[n - 1] = false;
    // A missing or unreadable picture leaves the box its last waiting face.
    const QPixmap picture = LoadResultPicture(QString::fromStdString(WorkingFile(std::to_string(n) + ".jpg")));
    if (!picture.isNull()) images[n - 1]->SetPicture(picture);
    labels[n - 1]->setText(QString::fromStdString(TrimmedStarName(worker_->StarName(n))));
}

void TForm1::EndRequest() {
    Busy = false;
    StepLabel2->SetColor(StepInactive);
    StepLabel3->SetColor(StepActive);
    StartLabel->setText(Text(main_texts::Start));
    BringStartBToFront();
    AviTimer2->stop();
}

void TForm1::StepFaces() {
    // One reading of the clock for all three: a millisecond passing between
    // two boxes would send them different ways, and from then on two boxes
    // would show the same face for the rest of the wait.
    const std::uint32_t now = MillisecondOfDay();
    if (Cycling1) Image1->SetPicture(WaitingFace(Face1 = NextFace(Face1, now)));
    if (Cycling2) Image2->SetPicture(WaitingFace(Face2 = NextFace(Face2, now)));
    if (Cycling3) Image3->SetPicture(WaitingFace(Face3 = NextFace(Face3, now)));
}

void TForm1::ShowWaitingFaces() {
    Image1->SetPicture(Smile1->Picture());
    Image2->SetPicture(Smile2->Picture());
    Image3->SetPicture(Smile3->Picture());
    Label1->clear();
    Label2->clear();
    Label3->clear();
}

const QPixmap& TForm1::WaitingFace(int face) const {
    return face == 1 ? Smile1->Picture() : face == 2 ? Smile2->Picture() : Smile3->Picture();
}

void TForm1::ShowConnectionError() {
    if (!dialogs_.Form4a) return;
    // The worker waits in its event until the box is closed; the timers go on.
    dialogs_.Form4a->ShowMessage(QString::fromStdString(main_texts::ErrorText(main_texts::UrlHost(ServerBaseUrl()))),
                                 Text(main_texts::Warning));
}
