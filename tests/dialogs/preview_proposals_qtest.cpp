// The preview's proposed pupils: offered when the search answers before the
// first click, taken by the button as two clicks, dropped by the first click
// on the photo; every other answer leaves the dialog as it is without one.
// The search here is a stand-in that answers when the test says so.
#include <QTest>
#include <QComboBox>
#include <QThread>
#include <atomic>
#include <future>

#include "dialog_test_support.h"
#include "dialogs/background_eye_search.h"
#include "dialogs/form2b.h"
#include "dialogs/paint_box.h"
#include "platform/ui/skin_controls.h"
#include "support_qt/screenshot.h"

using namespace dialogtest;

// Tests how the preview dialog TForm2b uses an eye search. StandInSearch records each Look request
// and holds its callback until a test calls Answer, so each test decides when and what is answered
// relative to showing, clicking and closing. Preview ties one form, its fields and that search
// together and reads back what the user sees, and ExpectMarkingByHand checks the plain right-eye
// state. The last three tests drive TBackgroundEyeSearch directly with a blocking or sleeping
// function: answers must come on the main thread, a queued request is replaced by a newer one,
// Prepare runs once, and destruction during a search drops the answer.
Q_DECLARE_METATYPE(std::optional<TProposedEyes>)

namespace {

// The exact info text expected while a proposal is offered; it is compared through
// QString::fromLatin1, so it must stay Latin-1.
const char* const kFoundText = "Eyes found! Press Ok, or click the portrait's RIGHT eye to mark them yourself";
// The button caption's colour while proposing; the grey of hand marking is checked in
// ExpectMarkingByHand.
const QColor kProposalBlue(0x00, 0x66, 0xCC);

// Answers only when told; remembers every request.
struct StandInSearch : TEyeSearch {
    // Every path passed to Look, in request order; a request's index here matches its index in
    // answers.
    QStringList paths;
    // The callbacks are kept uncalled, so a test can answer any request late: after a click, after
    // a new showing or after closing.
    std::vector<Done> answers;
    void Look(const QString& path, Done done) override {
        paths << path;
        answers.push_back(std::move(done));
    }
    // Runs the stored callback at once on the test thread; at() throws for a request number that
    // was never made.
    void Answer(std::size_t request, std::optional<TProposedEyes> eyes) { answers.at(request)(eyes); }
};

// Both overloads list right X, right Y, left X, left Y in the same order, so one QCOMPARE checks
// stored fields against a proposal value by value.
QList<int> Coordinates(const TPhotoFields& f) { return {f.RightEyeX, f.RightEyeY, f.LeftEyeX, f.LeftEyeY}; }
QList<int> Coordinates(const TProposedEyes& e) { return {e.RightX, e.RightY, e.LeftX, e.LeftY}; }

struct Preview {
    TPhotoFields fields;
    // fields is declared first, so it already exists when form is constructed with it.
    TForm2b form{nullptr, fields};
    StandInSearch search;
    // The search is attached before any Show, so the request made on showing reaches it.
    Preview() { form.SetEyeSearch(&search); }

    void Show(const QString& photo) {
        fields.PhotoPath = photo;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Grabs the whole form and offsets by the paint box's top-left, so at is in box coordinates
    // and includes anything drawn over the photo.
    QColor BoxPixel(QPoint at) { return form.grab().toImage().pixelColor(form.PaintBox->geometry().topLeft() + at); }
    // Maps a photo pixel to a box point; with the 320 x 240 portrait placed at (40, 45), photo
    // (100, 90) becomes box (140, 135).
    QPoint InBox(int x, int y) const { return {form.PhotoLeft() + x, form.PhotoTop() + y}; }
    QString Info() const { return form.InfoLabel->text(); }
    QColor CaptionColour() const { return form.Button1Label->palette().color(QPalette::WindowText); }
    // Returns whichever child is on top at the centre of Image1's place: Image1 for the right eye,
    // Image2 for the left, or another widget once both hints are hidden.
    QWidget* SeenHint() { return form.childAt(form.Image1->geometry().center()); }
};

// kProposalBlue (0, 102, 204) passes, since 204 > 150, 0 < 90 and 102 < 150.
bool Bluish(const QColor& c) { return c.blue() > 150 && c.red() < 90 && c.green() < 150; }

}  // namespace

class PreviewProposalsTest : public QObject {
    Q_OBJECT
    testsupport::TempDir dir_;
    QString portrait_;       // 320 x 240
    QString largePortrait_;  // 1600 x 1200, the face in the shown centre
    // Pupil positions reported by PortraitImage when the photos are drawn, used as correct
    // proposals.
    TProposedEyes eyes_, largeEyes_;

    // The state with no usable offer: right-eye text on one 16 px line, a grey Cancel caption and
    // the Image1 hint on top.
    void ExpectMarkingByHand(Preview& p) {
        QVERIFY(!p.form.Proposing());
        QCOMPARE(p.Info(), QStringLiteral("Click to the portrait's RIGHT eye"));
        QCOMPARE(p.form.InfoLabel->height(), 16);
        QCOMPARE(p.form.Button1Label->text(), QStringLiteral("Cancel"));
        QCOMPARE(p.CaptionColour(), QColor(0x66, 0x66, 0x66));
        QCOMPARE(p.SeenHint(), static_cast<QWidget*>(p.form.Image1));
    }

private slots:
    void initTestCase() {
        UseProgramFonts();
        QPoint r, l;
        portrait_ = WriteJpeg(dir_, "portrait.jpg", PortraitImage(320, 240, &r, &l));
        eyes_ = {r.x(), r.y(), l.x(), l.y()};
        largePortrait_ = WriteJpeg(dir_, "large.jpg", PortraitImage(1600, 1200, &r, &l));
        largeEyes_ = {r.x(), r.y(), l.x(), l.y()};
        QVERIFY(!portrait_.isEmpty() && !largePortrait_.isEmpty());
    }

    void okTakesTheProposalAsTwoClicks_data() {
        QTest::addColumn<bool>("large");
        QTest::newRow("small photo") << false;
        QTest::newRow("large photo") << true;
    }

    // With an offer shown and no click yet, the button closes the dialog and stores both proposed
    // eyes as if clicked, along with the chosen gender.
    void okTakesTheProposalAsTwoClicks() {
        QFETCH(bool, large);
        const TProposedEyes eyes = large ? largeEyes_ : eyes_;
        Preview p;
        p.Show(large ? largePortrait_ : portrait_);
        // Showing makes exactly one request, for the shown photo's path.
        QCOMPARE(p.search.paths, QStringList{p.fields.PhotoPath});
        ExpectMarkingByHand(p);

        p.search.Answer(0, eyes);
        QVERIFY(p.form.Proposing());
        // An offer sets no marks; it becomes two marks only when taken.
        QCOMPARE(p.form.MarkCount(), 0);
        QCOMPARE(p.Info(), QString::fromLatin1(kFoundText));
        // The found text takes two lines, 35 px instead of 16.
        QCOMPARE(p.form.InfoLabel->height(), 35);
        QCOMPARE(p.form.Button1Label->text(), QStringLiteral("Ok"));
        QCOMPARE(p.CaptionColour(), kProposalBlue);
        QVERIFY2(p.form.Image1->isHidden() && p.form.Image2->isHidden(), "the text has the hint's room");
        // Both sights are drawn, ring and ticks well beyond a 6 px marker.
        for (const QPoint eye : {QPoint(eyes.RightX, eyes.RightY), QPoint(eyes.LeftX, eyes.LeftY)}) {
            const QPoint c = p.InBox(eye.x(), eye.y());
            QVERIFY2(Bluish(p.BoxPixel(c + QPoint(9, 0))), "ring right of the pupil");
            QVERIFY2(Bluish(p.BoxPixel(c + QPoint(0, -9))), "ring above the pupil");
            QVERIFY2(Bluish(p.BoxPixel(c + QPoint(-15, 0))), "tick on the left");
        }
        QVERIFY(!testsupport::SaveScreenshot(&p.form, large ? "Form2b-proposals-large" : "Form2b-proposals-small")
                     .isEmpty());

        // Gender is changed before taking the offer to show that this path also writes Gender.
        p.form.GenderBox->setCurrentIndex(1);
        ClickControl(&p.form, "Button1Label");
        QVERIFY(p.form.isHidden());
        QCOMPARE(p.form.MarkCount(), 2);
        QCOMPARE(Coordinates(p.fields), Coordinates(eyes));
        QCOMPARE(p.fields.Gender, 1);
    }

    void firstClickDropsTheProposalAndMarksTheRightEye() {
        Preview p;
        p.Show(portrait_);
        p.search.Answer(0, eyes_);
        QVERIFY(p.form.Proposing());

        // A click beside the photo is ignored and keeps the offer.
        ClickAt(p.form.PaintBox, {5, 5});
        QVERIFY(p.form.Proposing());

        // A point on the right eye's ring, taken now to check later that the sights vanished with
        // the offer.
        const QPoint ring = p.InBox(eyes_.RightX, eyes_.RightY) + QPoint(9, 0);
        // Photo (100, 90) is on the photo but not a proposed eye, so the stored mark must be this
        // point and not the proposal.
        ClickAt(p.form.PaintBox, p.InBox(100, 90));
        QVERIFY(!p.form.Proposing());
        QCOMPARE(p.form.MarkCount(), 1);
        QCOMPARE(Coordinates(p.fields), (QList<int>{100, 90, 0, 0}));
        QCOMPARE(p.Info(), QStringLiteral("Click to the portrait's LEFT eye"));
        QCOMPARE(p.form.InfoLabel->height(), 16);
        QCOMPARE(p.form.Button1Label->text(), QStringLiteral("Cancel"));
        QCOMPARE(p.CaptionColour(), QColor(0x66, 0x66, 0x66));
        QCOMPARE(p.SeenHint(), static_cast<QWidget*>(p.form.Image2));
        // Lets the event loop run once before the grab reads the box.
        QTest::qWait(1);
        QVERIFY2(!Bluish(p.BoxPixel(ring)), "the sights are gone");

        ClickAt(p.form.PaintBox, p.InBox(200, 92));
        QCOMPARE(p.form.MarkCount(), 2);
        ClickControl(&p.form, "Button1Label");
        QCOMPARE(Coordinates(p.fields), (QList<int>{100, 90, 200, 92}));
    }

    // Every row is an answer the dialog must refuse; each refusal leaves hand marking in place,
    // and the button with no marks stores zeros.
    void answersThatOfferNothing_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<std::optional<TProposedEyes>>("answer");
        QTest::newRow("nothing found") << false << std::optional<TProposedEyes>();
        // 1600 x 1200 shows columns 600..999 and rows 435..764.
        QTest::newRow("right eye left of the shown part")
            << true << std::optional<TProposedEyes>(TProposedEyes{599, 600, 700, 600});
        // 765 is one row past the last shown row, 764.
        QTest::newRow("left eye below the shown part")
            << true << std::optional<TProposedEyes>(TProposedEyes{700, 600, 760, 765});
        // One zero coordinate refuses the whole answer, though the others lie on the photo.
        QTest::newRow("a zero coordinate") << false << std::optional<TProposedEyes>(TProposedEyes{0, 100, 200, 100});
        // 321 is one column beyond the 320-wide photo.
        QTest::newRow("beyond a small photo") << false << std::optional<TProposedEyes>(TProposedEyes{100, 100, 321, 100});
    }

    void answersThatOfferNothing() {
        QFETCH(bool, large);
        QFETCH(std::optional<TProposedEyes>, answer);
        Preview p;
        p.Show(large ? largePortrait_ : portrait_);
        p.search.Answer(0, answer);
        ExpectMarkingByHand(p);
        ClickControl(&p.form, "Button1Label");
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
    }

    void lateAnswersAreIgnored() {
        Preview p;
        // After the first click.
        p.Show(portrait_);
        // A click before any answer starts hand marking, so the late answer to request 0 must
        // bring no offer.
        ClickAt(p.form.PaintBox, p.InBox(100, 90));
        p.search.Answer(0, eyes_);
        QVERIFY(!p.form.Proposing());
        QCOMPARE(p.form.MarkCount(), 1);
        QCOMPARE(p.Info(), QStringLiteral("Click to the portrait's LEFT eye"));
        QCOMPARE(p.form.Button1Label->text(), QStringLiteral("Cancel"));
        p.form.close();

        // For the photo of an earlier showing.
        p.Show(portrait_);
        // The second showing made request 1; request 0 belongs to the closed showing and is
        // refused.
        QCOMPARE(p.search.paths.size(), 2);
        p.search.Answer(0, eyes_);
        ExpectMarkingByHand(p);
        // After the dialog has closed.
        p.form.close();
        // Request 1 is answered only after the close, so the hidden dialog takes no offer and the
        // fields stay zero.
        p.search.Answer(1, eyes_);
        QVERIFY(!p.form.Proposing());
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
    }

    // Closing while an offer is shown does not take it: fields stay zero and the next showing
    // starts with hand marking.
    void nextShowingStartsWithoutTheProposal() {
        Preview p;
        p.Show(portrait_);
        p.search.Answer(0, eyes_);
        QVERIFY(p.form.Proposing());
        p.form.close();
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
        p.Show(portrait_);
        ExpectMarkingByHand(p);
    }

    void unreadablePhotoAsksForNothing() {
        Preview p;
        const std::string bad = dir_.file("bad.jpg");
        QVERIFY(testsupport::WriteFileBytes(bad, "not a photo"));
        p.fields.PhotoPath = QString::fromStdString(bad);
        p.form.show();
        QTRY_VERIFY(p.form.isHidden());  // closed by the photo's rejection
        QVERIFY(p.search.paths.isEmpty());
    }

    // The search thread: answers arrive on the main thread; a request that
    // waits behind a running one is replaced by a newer one.
    void backgroundSearchAnswersOnTheMainThread() {
        // Holds the first search call until the later requests are queued behind it.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // calls and seen are written from the search thread, hence the atomic and seenMutex.
        std::atomic<int> calls{0};
        QStringList seen;
        std::mutex seenMutex;
        TBackgroundEyeSearch search([&](const std::string& path) -> std::optional<TProposedEyes> {
            {
                std::lock_guard lock(seenMutex);
                seen << QString::fromStdString(path);
            }
            // Only the first call waits; later calls return at once.
            if (calls++ == 0) released.wait();
            if (path == "none.jpg") return std::nullopt;
            return TProposedEyes{1, 2, 3, 4};
        });
        QList<QString> answered;
        QList<bool> onMain;
        auto done = [&](const QString& name) {
            // name is copied into each callback because the outer lambda's parameter ends when it
            // returns.
            return [&, name](std::optional<TProposedEyes> eyes) {
                answered << name + (eyes ? QStringLiteral(":found") : QStringLiteral(":none"));
                onMain << (QThread::currentThread() == qApp->thread());
            };
        };
        search.Look(QStringLiteral("first.jpg"), done(QStringLiteral("first")));
        // Waits until the worker is inside the first call, so the next two Looks queue instead of
        // starting.
        QTRY_COMPARE(calls.load(), 1);
        search.Look(QStringLiteral("second.jpg"), done(QStringLiteral("second")));
        // none.jpg replaces second.jpg in the queue, so second is neither searched nor answered.
        search.Look(QStringLiteral("none.jpg"), done(QStringLiteral("third")));
        release.set_value();
        QTRY_COMPARE(answered.size(), 2);
        QCOMPARE(answered, (QList<QString>{"first:found", "third:none"}));
        QCOMPARE(onMain, (QList<bool>{true, true}));
        QCOMPARE(seen, (QStringList{"first.jpg", "none.jpg"}));
    }

    void backgroundSearchGetsReadyWithoutAnswering() {
        std::atomic<int> readyCalls{0};
        TBackgroundEyeSearch search([&](const std::string& path) -> std::optional<TProposedEyes> {
            // Only calls with an empty path are counted; that is how preparation reaches the
            // function here.
            if (path.empty()) ++readyCalls;
            return TProposedEyes{1, 2, 3, 4};
        });
        search.Prepare();
        // A second Prepare must not prepare again; the count settles at 1.
        search.Prepare();
        QTRY_COMPARE(readyCalls.load(), 1);
        std::optional<TProposedEyes> answer;
        search.Look(QStringLiteral("a.jpg"), [&](std::optional<TProposedEyes> eyes) { answer = eyes; });
        QTRY_VERIFY(answer.has_value());
        // The Look that followed did not prepare again.
        QCOMPARE(readyCalls.load(), 1);
    }

    void backgroundSearchEndsWhileSearching() {
        std::atomic<bool> answered{false};
        std::atomic<bool> started{false};
        {
            TBackgroundEyeSearch search([&](const std::string&) -> std::optional<TProposedEyes> {
                started = true;
                QThread::msleep(50);
                return TProposedEyes{1, 2, 3, 4};
            });
            search.Look(QStringLiteral("a.jpg"), [&](std::optional<TProposedEyes>) { answered = true; });
            // Waits until the function is in its 50 ms sleep, then leaves the scope so search is
            // destroyed mid-call.
            QTRY_VERIFY(started.load());
        }
        // Gives a late answer 20 ms of event loop to arrive before checking that none did.
        QTest::qWait(20);
        QVERIFY(!answered.load());
    }
};

QTEST_MAIN(PreviewProposalsTest)
#include "preview_proposals_qtest.moc"
