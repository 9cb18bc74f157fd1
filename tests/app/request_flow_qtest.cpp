// The request flow driven step by step: Start without a photo, the intro
// (clicks ignored, its end whatever the animation's length), the waiting
// faces, the worker's events, the reveal at ticks 5, 10 and 15 and the end at
// 17, Stop while waiting and while revealing, the connection error, missing
// and unreadable result pictures, and events of abandoned submissions. The
// timers and the animation's clock are held still; the test calls the
// handlers itself.
#include <QFile>

#include "app/next_face.h"
#include "app/step_colours.h"
#include "app_fixture.h"
#include "client/server_base_url.h"
#include "client/worker.h"
#include "dialogs/form4a.h"
#include "platform/core/avi_writer.h"
#include "platform/ui/avi_player.h"
#include "platform/ui/skin_controls.h"
#include "settings/main_texts.h"
#include "support_qt/screenshot.h"

using apptest::MainWindowFixture;

namespace {

// The files a request leaves in the working folder; Start must delete each of them before a new
// request begins.
const char* const kWorkingFiles[] = {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"};

// Gives w's position among its parent's children; the checks treat a higher index as lying above
// its sibling, e.g. StartLabel above StartB above StartA when idle.
int StackIndex(const QWidget* w) { return w->parentWidget()->children().indexOf(const_cast<QWidget*>(w)); }

// A JPEG of one colour.
std::string SolidJpeg(int width, int height, QColor colour) {
    // Packs width x height RGB triples of 3 bytes each, so 100 x 100 gives 30000 bytes, and passes
    // them to JpegEncodeRgb; only the encoded Bytes are kept.
    std::string rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb += static_cast<char>(colour.red());
        rgb += static_cast<char>(colour.green());
        rgb += static_cast<char>(colour.blue());
    }
    return JpegEncodeRgb(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height).Bytes;
}

// Samples the centre pixel and allows at most 11 per channel, enough for the JPEG rounding of the
// solid colours SolidJpeg writes.
bool CloseToColour(const QPixmap& picture, QColor colour) {
    const QColor c = picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
    return std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
           std::abs(c.blue() - colour.blue()) < 12;
}

// Builds the main window in a fixed order: optional files first, then Create and Show, then the
// request timers are held so that ticks happen only when a test calls the handlers.
class FlowFixture : public MainWindowFixture {
public:
    // `prepare` runs on the empty working folder before the window exists.
    explicit FlowFixture(const std::function<void(const std::string&)>& prepare = {}) {
        // prepare runs before Create because the window picks up files such as upload.avi when it
        // is made; the five-frame intro case depends on this.
        if (prepare) prepare(MadeWorkFolder());
        Create();
        if (!Show()) apptest::SetUpFailed("main window not exposed");
        apptest::HoldRequestTimers(Form());
    }

    TForm1& F() { return Form(); }

    // Writes a 320 x 240 portrait as me.jpg, browses to it and marks the eyes at (120, 100) and
    // (200, 101) with gender 1; the start case later finds exactly these values in the worker's
    // request.
    void ChoosePhoto() {
        photo = AppFolder.file("me.jpg");
        if (!apptest::WritePortraitJpeg(photo, 320, 240)) apptest::SetUpFailed("photo not written");
        if (!apptest::BrowseAndMark(*this, QString::fromStdString(photo), {120, 100}, {200, 101}, 1))
            apptest::SetUpFailed("preview not shown");
        // Any failed step aborts set-up, so no later check runs against a form whose photo is not
        // ready.
        if (!F().PhotoReady) apptest::SetUpFailed("photo not ready");
    }
    void EndIntro() { apptest::EndIntro(F()); }
    void Tick(int times = 1) { apptest::TickWaiting(F(), times); }
    // Start, the intro and the upload: the Waiting state.
    void StartAndWait() {
        // StartClick begins the intro and EndIntro runs it to its end, after which the submission
        // is posted and the faces wait.
        F().StartClick();
        EndIntro();
    }
    // Writes n.jpg in the working folder, the file the reveal reads for box n.
    void WriteResult(int n, const std::string& bytes) {
        testsupport::WriteFileBytes(WorkFile(std::to_string(n) + ".jpg"), bytes);
    }
    // The worker's part of a finished exchange: names, pictures, weDone.
    void FinishExchange() {
        // The picture sizes exercise fitting: 100 x 100 is shown at its own size, and 256 x 192 is
        // fitted to 128 x 96, as the reveal case checks.
        Worker.StarNames[0] = "Ann Example";
        Worker.StarNames[1] = "Bo Sample";
        Worker.StarNames[2] = "Cy Model";
        WriteResult(1, SolidJpeg(100, 100, Qt::red));
        WriteResult(2, SolidJpeg(128, 128, Qt::green));
        WriteResult(3, SolidJpeg(256, 192, Qt::blue));
        // weDone is raised last, after the names and files exist; the pictures are read later, at
        // reveal time, which is why deleting one after this call still takes effect.
        Worker.Raise(weDone);
    }

    std::string photo;
};

// Colours of the three step labels in order, so the whole row can be compared at once.
QList<QColor> StepColours(TForm1& f) { return {f.StepLabel1->Color(), f.StepLabel2->Color(), f.StepLabel3->Color()}; }

// The idle display with a photo chosen: no running timer, Start on top, result boxes and labels
// empty, each image back on its own smile face, and step 2 active.
void VerifyIdleWithPhoto(TForm1& f) {
    QVERIFY(!f.Busy);
    QVERIFY(!f.AviTimer2->isActive());
    QCOMPARE(f.StartLabel->text(), QStringLiteral("Start"));
    QVERIFY(StackIndex(f.StartB) > StackIndex(f.StartA));
    QVERIFY(StackIndex(f.StartLabel) > StackIndex(f.StartB));
    QVERIFY(f.Foto1->isHidden());
    QVERIFY(!f.Foto1->HasPicture());
    QVERIFY(f.Foto2->isHidden());
    QVERIFY(!f.Foto2->HasPicture());
    QVERIFY(f.Foto2Label->text().isEmpty());
    QVERIFY(f.ArrowImage->isHidden());
    QCOMPARE(f.Image1->Picture().cacheKey(), f.Smile1->Picture().cacheKey());
    QCOMPARE(f.Image2->Picture().cacheKey(), f.Smile2->Picture().cacheKey());
    QCOMPARE(f.Image3->Picture().cacheKey(), f.Smile3->Picture().cacheKey());
    QVERIFY(f.Label1->text().isEmpty() && f.Label2->text().isEmpty() && f.Label3->text().isEmpty());
    QCOMPARE(f.StepLabel2->Color(), StepActive);
    QCOMPARE(f.StepLabel3->Color(), StepInactive);
}

// The box shows the waiting face its counter names.
bool ShowsItsFace(TForm1& f, TSkinPicture* box, int face) {
    // face must be 1 to 3, the range the counters take, because it indexes smiles from zero.
    TSkinPicture* smiles[3] = {f.Smile1, f.Smile2, f.Smile3};
    return box->Picture().cacheKey() == smiles[face - 1]->Picture().cacheKey();
}

}  // namespace

class RequestFlowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void startWithoutPhotoAsksForOne() {
        FlowFixture fx;
        TForm1& f = fx.F();
        QString heading;
        QString message;
        // The handler reads the box's texts and closes the box while it is shown, so the click
        // below returns instead of waiting on an open box.
        apptest::WhenShown answer(fx.Windows.Form4a, [&] {
            heading = fx.Windows.Form4a->ActionLabel->text();
            message = fx.Windows.Form4a->InfoLabel->text();
            fx.Windows.Form4a->close();
        });
        apptest::ClickControl(f.StartLabel);
        QVERIFY(answer.Ran());
        QCOMPARE(heading, QStringLiteral("Information"));
        QCOMPARE(message, QStringLiteral("Please choose your photo !"));
        QVERIFY(!f.Busy);
        QVERIFY(f.AviPanel->isHidden());
        // Only the start and probe calls made while the window was set up are recorded; a refused
        // Start submits nothing.
        QCOMPARE(fx.Worker.Calls, QStringList({"start", "probe"}));

        // After the first warning of the run the heading stays "Warning".
        fx.Windows.Form4a->ActionLabel->SetCaption(QStringLiteral("Warning"));
        // The caption set just above stands for an earlier warning in this run, and the form must
        // not turn it back to Information.
        apptest::WhenShown again(fx.Windows.Form4a, [&] {
            heading = fx.Windows.Form4a->ActionLabel->text();
            fx.Windows.Form4a->close();
        });
        f.StartClick();
        QVERIFY(again.Ran());
        QCOMPARE(heading, QStringLiteral("Warning"));
    }

    void startClearsTheOldRequestAndPlaysTheIntro() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        // Each file gets stale content so that the checks below can see Start delete it.
        for (const char* name : kWorkingFiles) testsupport::WriteFileBytes(fx.WorkFile(name), "old");
        // A stale name and face in the result boxes, which Start must clear back to an empty label
        // and Smile1.
        f.Label2->setText(QStringLiteral("Old Star"));
        f.Image1->SetPicture(f.Smile3->Picture());

        apptest::ClickControl(f.StartA);

        for (const char* name : kWorkingFiles) QVERIFY2(!QFile::exists(QString::fromStdString(fx.WorkFile(name))), name);
        QVERIFY(f.Busy);
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Stop"));
        QVERIFY(!f.AviPanel->isHidden());
        QVERIFY(f.AviPlayer->isPlaying());
        QCOMPARE(f.AviPlayer->position(), 0);
        QVERIFY(f.AviTimer1->isActive());
        QVERIFY(!f.AviTimer2->isActive());
        QVERIFY(f.Cycling1 && f.Cycling2 && f.Cycling3);
        // The three boxes start on three different faces, 1, 2 and 3, and all of them cycle.
        QCOMPARE(QList<int>({f.Face1, f.Face2, f.Face3}), QList<int>({1, 2, 3}));
        QCOMPARE(f.Image1->Picture().cacheKey(), f.Smile1->Picture().cacheKey());
        QVERIFY(f.Label2->text().isEmpty());
        // The thumbnail has unrolled to its full size; the results row waits.
        QVERIFY(f.Foto1->isVisible());
        // The unrolled thumbnail sits at its final place: 78 x 78 at (531, 102).
        QCOMPARE(f.Foto1->geometry(), QRect(531, 102, 78, 78));
        QCOMPARE(f.Foto1->Picture().size(), QSize(78, 78));
        QVERIFY(f.Foto2->isHidden());
        QVERIFY(f.ArrowImage->isHidden());
        // The worker has the request's fields; nothing is posted before the intro ends.
        QCOMPARE(fx.Worker.Request.PhotoPath, fx.photo);
        QCOMPARE(QList<int>({fx.Worker.Request.Gender, fx.Worker.Request.RightEyeX, fx.Worker.Request.RightEyeY,
                             fx.Worker.Request.LeftEyeX, fx.Worker.Request.LeftEyeY}),
                 QList<int>({1, 120, 100, 200, 101}));
        // The submission is posted only when the intro ends, as the next case shows.
        QVERIFY(!fx.Worker.Calls.contains("submit"));
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_request_intro"));
    }

    void introIgnoresClicksAndEventsAndEndsOnItsLastFrame() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        f.StartClick();

        // A click on the Stop caption during the intro is ignored: no cancel is requested and the
        // request keeps running.
        apptest::ClickControl(f.StartLabel);
        QVERIFY(f.Busy);
        QVERIFY(!f.CancelRequested);
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Stop"));
        // A late answer of the start-up probe changes nothing.
        fx.Worker.Raise(weFailed, 0);
        // The second argument of Raise names the submission; 0 is the probe, whose failure leaves
        // the running request alone.
        QVERIFY(f.Busy);
        QVERIFY(!f.CancelRequested);

        // Stepping to frame frameCount - 1, the last one, is not yet the end: the panel stays and
        // nothing is posted.
        f.AviPlayer->step(f.AviPlayer->frameCount() - 1);
        f.AviTimer1Event();
        QVERIFY(!f.AviPanel->isHidden());
        QVERIFY(!fx.Worker.Calls.contains("submit"));

        // One step past the last frame ends the intro: the panel hides, timer 1 stops, timer 2
        // starts the waiting ticks, and submission 1 is posted exactly once.
        f.AviPlayer->step(1);
        f.AviTimer1Event();
        QVERIFY(f.AviPanel->isHidden());
        QVERIFY(!f.AviPlayer->isPlaying());
        QVERIFY(!f.AviTimer1->isActive());
        QVERIFY(f.AviTimer2->isActive());
        QCOMPARE(fx.Worker.Calls.count("submit"), 1);
        QCOMPARE(f.PostedSubmission(), 1);
        QVERIFY(f.Foto2->isVisible());
        QCOMPARE(f.Foto2->Picture().size(), QSize(128, 128));
        QCOMPARE(f.Foto2Label->text(), QStringLiteral("Your photo"));
        QVERIFY(f.ArrowImage->isVisible());
        QVERIFY(f.Busy);
        QVERIFY(!f.ResultsReady);
    }

    void introOfAnotherLengthEndsWithItsLastFrame() {
        // A five-frame upload.avi in the working folder.
        FlowFixture fx([](const std::string& dir) {
            // Five identical 112 x 44 frames at 12 per second are written as upload.avi before the
            // window exists.
            std::vector<std::string> frames(5, SolidJpeg(112, 44, Qt::white));
            testsupport::WriteFileBytes(dir + "/upload.avi", AviWriteMjpeg(frames, 112, 44, 12).Bytes);
        });
        TForm1& f = fx.F();
        // The animation is reported as not coming from the resource, so the working folder's file
        // was used.
        QVERIFY(!f.AnimationFromResource());
        QCOMPARE(f.AviPlayer->frameCount(), 5);
        fx.ChoosePhoto();
        f.StartClick();
        // The frames are numbered 0 to 4, so step(5) passes the last one and the next tick ends
        // the intro, just as frameCount - 1 plus one did above.
        f.AviPlayer->step(5);
        f.AviTimer1Event();
        QVERIFY(f.AviPanel->isHidden());
        QCOMPARE(fx.Worker.Calls.count("submit"), 1);
    }

    void introThatCannotPlayEndsAtTheFirstTick() {
        FlowFixture fx;
        TForm1& f = fx.F();
        // With the player closed the intro cannot play, yet the first timer tick must still end it
        // and post the submission.
        f.AviPlayer->close();
        fx.ChoosePhoto();
        f.StartClick();
        QVERIFY(f.Busy);
        f.AviTimer1Event();
        QVERIFY(f.AviPanel->isHidden());
        QCOMPARE(fx.Worker.Calls.count("submit"), 1);
    }

    void waitingFacesStepFromTheirOwnFace() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        // Over 60 ticks each box must move from its own face either on (draw 0) or back (draw 99),
        // never by anything else.
        for (int tick = 0; tick < 60; ++tick) {
            const int before[3] = {f.Face1, f.Face2, f.Face3};
            fx.Tick();
            const int after[3] = {f.Face1, f.Face2, f.Face3};
            for (int i = 0; i < 3; ++i)
                QVERIFY2(after[i] == FaceAfter(before[i], 0) || after[i] == FaceAfter(before[i], 99),
                         "each box steps one face on or back from its own");
            // The boxes step together: three different faces at every tick.
            QVERIFY(after[0] != after[1] && after[1] != after[2] && after[0] != after[2]);
            // Each box shows the smile picture that its counter names.
            QVERIFY(ShowsItsFace(f, f.Image1, f.Face1));
            QVERIFY(ShowsItsFace(f, f.Image2, f.Face2));
            QVERIFY(ShowsItsFace(f, f.Image3, f.Face3));
            if (tick % 10 == 0) QTest::qWait(1);  // let the clock move on
        }
        // Without results, the reveal count stays at 0 however many ticks pass.
        QCOMPARE(f.RevealTicks, 0);
        QVERIFY(f.Busy);
        // Other events of the exchange change nothing.
        for (int event : {weUploaded, weStar1, weStar1Saved, weUserPictureSaved}) fx.Worker.Raise(event);
        QVERIFY(!f.ResultsReady);
        QVERIFY(f.Busy);
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_request_waiting"));
    }

    void revealFillsBoxesAtTicks5_10_15AndEndsAt17() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        // Three ticks of waiting come first, because the reveal counts its ticks from weDone, not
        // from Start.
        fx.Tick(3);
        fx.FinishExchange();
        QVERIFY(f.ResultsReady);
        QVERIFY(f.Busy);

        // Four ticks after the results nothing is revealed yet; the fifth fills box 1.
        fx.Tick(4);
        QVERIFY(f.Cycling1);
        QVERIFY(f.Label1->text().isEmpty());
        fx.Tick();  // 5
        QVERIFY(!f.Cycling1 && f.Cycling2 && f.Cycling3);
        QCOMPARE(f.Label1->text(), QStringLiteral("Ann Example"));
        QCOMPARE(f.Image1->Picture().size(), QSize(100, 100));  // a smaller picture keeps its size
        QVERIFY(CloseToColour(f.Image1->Picture(), Qt::red));
        const qint64 box1 = f.Image1->Picture().cacheKey();
        fx.Tick(4);
        QCOMPARE(f.Image1->Picture().cacheKey(), box1);  // a revealed box no longer cycles
        QVERIFY(f.Label2->text().isEmpty());
        fx.Tick();  // 10
        QCOMPARE(f.Label2->text(), QStringLiteral("Bo Sample"));
        QVERIFY(CloseToColour(f.Image2->Picture(), Qt::green));
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_request_revealing"));
        fx.Tick(4);
        QVERIFY(f.Label3->text().isEmpty());
        fx.Tick();  // 15
        QCOMPARE(f.Label3->text(), QStringLiteral("Cy Model"));
        QCOMPARE(f.Image3->Picture().size(), QSize(128, 96));  // a larger one is fitted into the box
        QVERIFY(CloseToColour(f.Image3->Picture(), Qt::blue));
        // At tick 16 the caption still shows Stop; the request ends only at tick 17.
        fx.Tick();  // 16
        QVERIFY(f.Busy);
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Stop"));
        fx.Tick();  // 17
        // At tick 17 the request is idle again but keeps ResultsReady, with step 3 active and
        // Start on top.
        QVERIFY(!f.Busy);
        QVERIFY(f.ResultsReady);
        QVERIFY(!f.AviTimer2->isActive());
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Start"));
        QVERIFY(StackIndex(f.StartB) > StackIndex(f.StartA));
        QVERIFY(StackIndex(f.StartLabel) > StackIndex(f.StartB));
        QCOMPARE(StepColours(f), QList<QColor>({StepInactive, StepInactive, StepActive}));
        QVERIFY(f.Foto2->isVisible() && f.ArrowImage->isVisible() && f.Foto1->isVisible());
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_request_result"));

        // A later event of the finished request is ignored.
        fx.Worker.Raise(weFailed);
        // CancelRequested stays false, so the late failure was not taken as a failure of a running
        // request.
        QVERIFY(!f.CancelRequested);
    }

    // Names lose leading and trailing blanks and control characters but keep inner ones such as a
    // tab between words; a name of only blanks, or no name, shows empty, and UTF-8 letters are
    // decoded.
    void namesAreShownWithoutSurroundingBlanksAndControls_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blanks") << QByteArray("  Ann Example  ") << QStringLiteral("Ann Example");
        QTest::newRow("line break") << QByteArray("Ann Example\r\n") << QStringLiteral("Ann Example");
        QTest::newRow("tabs and controls") << QByteArray("\t\x01 Ann\tExample\x7f\x1f") << QStringLiteral("Ann\tExample");
        QTest::newRow("only blanks") << QByteArray(" \r\n ") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("letters outside ASCII") << QByteArray(" Ren\xc3\xa9" "e\n") << QStringLiteral("Ren\u00e9e");
    }
    void namesAreShownWithoutSurroundingBlanksAndControls() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        // The name goes into box 1, which shows it five ticks after weDone.
        fx.Worker.StarNames[0] = name.toStdString();
        fx.Worker.Raise(weDone);
        fx.Tick(5);
        QCOMPARE(f.Label1->text(), shown);
    }

    // box picks which result file is replaced; empty bytes leave that file missing.
    void missingOrUnreadablePictureKeepsTheFaceAndShowsTheName_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QByteArray>("bytes");  // empty: no file
        QTest::newRow("2.jpg missing") << 2 << QByteArray();
        QTest::newRow("1.jpg no JPEG") << 1 << QByteArray("<html>not found</html>");
        // The first 300 bytes of a valid JPEG, so the file ends early and cannot be decoded.
        QTest::newRow("1.jpg cut short") << 1 << QByteArray::fromStdString(SolidJpeg(64, 64, Qt::red).substr(0, 300));
    }
    void missingOrUnreadablePictureKeepsTheFaceAndShowsTheName() {
        QFETCH(int, box);
        QFETCH(QByteArray, bytes);
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        fx.FinishExchange();
        const std::string file = fx.WorkFile(std::to_string(box) + ".jpg");
        // The picture written by FinishExchange is removed, then rewritten with the row's bytes
        // only when there are any.
        std::remove(file.c_str());
        if (!bytes.isEmpty()) testsupport::WriteFileBytes(file, bytes.toStdString());

        TSkinPicture* image = box == 1 ? f.Image1 : f.Image2;
        TSkinLabel* label = box == 1 ? f.Label1 : f.Label2;
        // Ticks up to one before the box's reveal: box 2 takes 9 ticks, reveals at the 10th, then
        // 7 more reach 17; box 1 takes 4, then 1, then 12.
        fx.Tick(box * 5 - 1);
        const qint64 lastFace = image->Picture().cacheKey();
        fx.Tick();
        // The unreadable picture leaves the face shown at the reveal, and that face no longer
        // changes, while the name is still shown.
        QCOMPARE(image->Picture().cacheKey(), lastFace);
        QCOMPARE(label->text(), QString::fromStdString(fx.Worker.StarNames[box - 1]));
        fx.Tick(17 - box * 5);
        QCOMPARE(image->Picture().cacheKey(), lastFace);
        QVERIFY(!f.Busy);
    }

    void stopRestoresTheIdleDisplayWithinOneTick_data() {
        QTest::addColumn<int>("ticksAfterResults");  // -1: stopped while waiting
        QTest::newRow("waiting") << -1;
        // At 7 ticks after the results box 1 was filled at tick 5 and box 2 not yet; 16 is the
        // last tick before the end.
        QTest::newRow("revealing, one box shown") << 7;
        QTest::newRow("revealing, last tick before the end") << 16;
    }
    void stopRestoresTheIdleDisplayWithinOneTick() {
        QFETCH(int, ticksAfterResults);
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        fx.Tick(2);
        // Negative rows stop while waiting, before any results arrive.
        if (ticksAfterResults >= 0) {
            fx.FinishExchange();
            fx.Tick(ticksAfterResults);
        }

        // Stop clears Busy and ResultsReady at once; the display itself is restored on the next
        // tick.
        apptest::ClickControl(f.StartLabel);
        QVERIFY(!f.Busy);
        QVERIFY(!f.ResultsReady);
        QVERIFY(f.CancelRequested);
        fx.Tick();
        VerifyIdleWithPhoto(f);
        QVERIFY(f.PhotoReady);

        // The abandoned exchange finishes later: nothing of it is shown.
        fx.Worker.StarNames[0] = "Late Star";
        // weDone of the stopped submission sets nothing and starts no timer.
        fx.Worker.Raise(weDone);
        QVERIFY(!f.ResultsReady);
        QVERIFY(!f.AviTimer2->isActive());
        QVERIFY(f.Label1->text().isEmpty());
    }

    void connectionErrorWarnsAndRestoresTheDisplay() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        fx.Tick(2);
        QString heading;
        QString message;
        bool restoredWhileOpen = false;
        // While the warning box is open the request is already idle; a timer tick here must
        // restore the display and stop timer 2 before the box closes.
        apptest::WhenShown answer(fx.Windows.Form4a, [&] {
            heading = fx.Windows.Form4a->ActionLabel->text();
            message = fx.Windows.Form4a->InfoLabel->text();
            QVERIFY(!f.Busy);
            // The timers go on while the box is open.
            f.AviTimer2Event();
            restoredWhileOpen = f.Foto2->isHidden() && !f.AviTimer2->isActive();
            fx.Windows.Form4a->close();
        });
        fx.Worker.Raise(weFailed);
        QVERIFY(answer.Ran());
        QCOMPARE(heading, QStringLiteral("Warning"));
        // The message names the host of the server base URL that the client uses.
        QCOMPARE(message, QStringLiteral("Error connect to ") +
                              QString::fromStdString(main_texts::UrlHost(ServerBaseUrl())));
        QVERIFY(restoredWhileOpen);
        VerifyIdleWithPhoto(f);

        // Start works again at once.
        f.StartClick();
        QVERIFY(f.Busy);
        QVERIFY(!f.AviPanel->isHidden());
    }

    void onlyTheLastPostedSubmissionIsHeard() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        // Stop, one tick to restore the display, then a second request, so PostedSubmission must
        // be 2.
        f.StartClick();  // Stop
        fx.Tick();
        fx.StartAndWait();
        QCOMPARE(f.PostedSubmission(), 2);

        // The first exchange, still running in the background, and the probe.
        fx.Worker.Raise(weDone, 1);
        fx.Worker.Raise(weFailed, 0);
        fx.Worker.Raise(weFailed, 1);
        QVERIFY(f.Busy);
        QVERIFY(!f.ResultsReady);
        QVERIFY(!f.CancelRequested);

        // Only weDone for submission 2, the last one posted, sets ResultsReady.
        fx.Worker.Raise(weDone, 2);
        QVERIFY(f.ResultsReady);
    }

    void startRightAfterStopKeepsTheNewRequest() {
        // Stop, then Start again before the tick that would restore the
        // display: the new request keeps its intro, Busy and its display.
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        f.StartClick();  // Stop
        f.StartClick();  // Start
        QVERIFY(f.Busy);
        // Right after Start, timer 2 is not running; it starts only when the new intro ends.
        QVERIFY(!f.AviTimer2->isActive());
        fx.EndIntro();
        QVERIFY(!f.CancelRequested);
        // The tick that Stop's restore would have used leaves the new request busy, with Foto2
        // shown.
        fx.Tick();
        QVERIFY(f.Busy);
        QVERIFY(f.Foto2->isVisible());
        fx.Worker.Raise(weDone);
        // 17 ticks after weDone end the request, leaving step 3 active.
        fx.Tick(17);
        QVERIFY(!f.Busy);
        QCOMPARE(f.StepLabel3->Color(), StepActive);
    }

    void closeIsRefusedWhileARequestRuns() {
        FlowFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        // close() returns false while a request runs; the window stays open and the worker is not
        // stopped.
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        QVERIFY(!fx.Worker.Calls.contains("stop"));
    }

    // Draws 0 to 50 step a face on and 51 to 99 step it back, wrapping at both ends: 3 on gives 1,
    // and 1 back gives 3.
    void nextFaceStepsOneWayOrTheOther_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("draw");
        QTest::addColumn<int>("next");
        QTest::newRow("1 on") << 1 << 0 << 2;
        QTest::newRow("2 on at 50") << 2 << 50 << 3;
        QTest::newRow("3 on wraps") << 3 << 10 << 1;
        QTest::newRow("1 back wraps at 51") << 1 << 51 << 3;
        QTest::newRow("2 back") << 2 << 99 << 1;
        QTest::newRow("3 back") << 3 << 77 << 2;
    }
    void nextFaceStepsOneWayOrTheOther() {
        QFETCH(int, face);
        QFETCH(int, draw);
        QFETCH(int, next);
        QCOMPARE(FaceAfter(face, draw), next);
    }

    void faceDrawsCoverTheRangeAndRepeatForOneMillisecond() {
        int back = 0;
        int low = 100, high = -1;
        for (std::uint32_t seed = 0; seed < 2000; ++seed) {
            // Each of 2000 seeds must give a draw within 0 to 99, and the same draw when asked
            // again.
            const int d = FaceDraw(seed);
            QVERIFY(d >= 0 && d <= 99);
            QCOMPARE(FaceDraw(seed), d);  // one seed, one draw: boxes stepped together agree
            low = std::min(low, d);
            high = std::max(high, d);
            // Draws 51 to 99 step back: 49 of 100 values, so about 980 of 2000 seeds, accepted
            // between 881 and 1079.
            if (d > 50) ++back;
        }
        // Both ends of the range must occur at least once.
        QCOMPARE(low, 0);
        QCOMPARE(high, 99);
        QVERIFY2(back > 880 && back < 1080, "about 49 in 100 steps go back");
        // NextFace moves from face n to one of the other two faces in 1 to 3.
        for (int n = 1; n <= 3; ++n) {
            const int next = NextFace(n);
            QVERIFY(next >= 1 && next <= 3 && next != n);
        }
    }
};

QTEST_MAIN(RequestFlowTest)
#include "request_flow_qtest.moc"
