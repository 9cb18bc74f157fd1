// What the five dialogs share, checked on each: size, title, outline,
// drag zone, placement on the main window, Escape, and the button light.
#include <QTest>
#include <functional>
#include <memory>

#include "dialog_test_support.h"
#include "dialogs/form2a.h"
#include "dialogs/form2b.h"
#include "dialogs/form3.h"
#include "dialogs/form4a.h"
#include "dialogs/form4b.h"
#include "platform/ui/skin_controls.h"

using namespace dialogtest;

namespace {

using Factory = std::function<std::unique_ptr<TSkinForm>(QWidget* owner)>;

// One row of expectations per dialog, fed to every data-driven slot through addFrameRows and read
// back with QFETCH.
struct Frame {
    const char* name;
    QSize size;
    int corner;        // C of the C x C corner ellipse
    int dragBelow;     // the drag zone is y < dragBelow
    bool escapeCloses;
    const char* button;  // one of its skin buttons, by base name
};

// Each name is also the dialog's objectName, the row tag, and the key Make uses to choose the
// constructor.
const Frame kFrames[] = {
    {"Form2a", {349, 350}, 20, 34, true, "Button1"},
    {"Form2b", {430, 506}, 20, 28, false, "Button1"},
    {"Form3", {350, 196}, 22, 58, true, "Button1"},
    {"Form4a", {300, 180}, 22, 40, true, "CloseButton"},
    {"Form4b", {300, 180}, 22, 32, true, "YesButton"},
};

// Pixels cut from a w x h corner square: about (1 - pi/4) r^2 for radius r.
int CutPixels(const QRegion& mask, QPoint corner, int dx, int dy, int n) {
    // Walks the n x n square that starts at the given corner and steps inward by dx and dy (each
    // +1 or -1), counting points the mask leaves out; with n = 16 the square is larger than any
    // corner quadrant listed in kFrames, so the whole cut falls inside it.
    int cut = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (!mask.contains(corner + QPoint(dx * x, dy * y))) ++cut;
    return cut;
}

}  // namespace

// Needed so that QTest::addColumn<Frame> and QFETCH can carry a Frame as row data.
Q_DECLARE_METATYPE(Frame)

class DialogFramesTest : public QObject {
    Q_OBJECT
    testsupport::TempDir dir_;
    // Form2b needs these fields; initTestCase sets the photo path before any test slot makes a
    // Form2b.
    TPhotoFields fields_;

    // Any name other than the first four falls through to TForm4b, so a misspelt row would build
    // Form4b and then fail the objectName check.
    std::unique_ptr<TSkinForm> Make(const QString& name, QWidget* owner) {
        if (name == "Form2a") return std::make_unique<TForm2a>(owner);
        if (name == "Form2b") return std::make_unique<TForm2b>(owner, fields_);
        if (name == "Form3") return std::make_unique<TForm3>(owner);
        if (name == "Form4a") return std::make_unique<TForm4a>(owner);
        return std::make_unique<TForm4b>(owner);
    }

    // Shared by every _data slot, so each test runs once per kFrames entry, tagged with its name.
    void addFrameRows() {
        QTest::addColumn<Frame>("frame");
        for (const Frame& f : kFrames) QTest::newRow(f.name) << f;
    }

private slots:
    void initTestCase() {
        UseProgramFonts();
        // The photo goes into dir_; an empty path means the JPEG could not be encoded or written.
        fields_.PhotoPath = WriteJpeg(dir_, "photo.jpg", PortraitImage(320, 240));
        QVERIFY(!fields_.PhotoPath.isEmpty());
    }

    void frameHasItsSizeTitleAndColour_data() { addFrameRows(); }
    // Equal size, minimum and maximum pin the dialog to one size that cannot be changed.
    void frameHasItsSizeTitleAndColour() {
        QFETCH(Frame, frame);
        auto form = Make(frame.name, nullptr);
        QCOMPARE(form->objectName(), QString::fromLatin1(frame.name));
        QCOMPARE(form->size(), frame.size);
        QCOMPARE(form->minimumSize(), frame.size);
        QCOMPARE(form->maximumSize(), frame.size);
        QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(form->windowTitle(), QStringLiteral(" Velmora"));
        QCOMPARE(form->palette().color(QPalette::Window), QColor(0xCC, 0xCC, 0xCC));
        auto* background = form->findChild<TSkinPicture*>(QStringLiteral("WndImage"));
        QVERIFY(background);
        QCOMPARE(background->geometry(), QRect(QPoint(0, 0), frame.size));
        // The background lies below every other control.
        QCOMPARE(form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first(), background);
    }

    void outlineCutsCornersAlongItsEllipse_data() { addFrameRows(); }
    void outlineCutsCornersAlongItsEllipse() {
        QFETCH(Frame, frame);
        auto form = Make(frame.name, nullptr);
        const QRegion mask = form->mask();
        const int w = frame.size.width(), h = frame.size.height();
        const double r = frame.corner / 2.0;
        // Area outside a quarter ellipse of radius r within its r x r square, rounded: for C = 20,
        // r = 10 and 100 * (1 - pi/4) + 0.5 = 21.96 gives 21; for C = 22, 121 * 0.2146 + 0.5 gives
        // 26.
        const int expected = static_cast<int>(r * r * (1 - 3.14159265 / 4) + 0.5);
        for (auto [corner, dx, dy] : {std::tuple{QPoint(0, 0), 1, 1}, {QPoint(w - 1, 0), -1, 1},
                                      {QPoint(0, h - 1), 1, -1}, {QPoint(w - 1, h - 1), -1, -1}}) {
            const int cut = CutPixels(mask, corner, dx, dy, 16);
            // A tolerance of 3 pixels allows for how the ellipse edge is rasterised.
            QVERIFY2(std::abs(cut - expected) <= 3,
                     qPrintable(QStringLiteral("cut %1, expected about %2").arg(cut).arg(expected)));
        }
        // The middle of each edge must stay inside the mask, so the outline trims only the
        // corners.
        QVERIFY(mask.contains(QPoint(w / 2, 0)));
        QVERIFY(mask.contains(QPoint(0, h / 2)));
        QVERIFY(mask.contains(QPoint(w - 1, h / 2)));
        QVERIFY(mask.contains(QPoint(w / 2, h - 1)));
    }

    void dragZoneEndsAboveItsRow_data() { addFrameRows(); }
    void dragZoneEndsAboveItsRow() {
        QFETCH(Frame, frame);
        auto form = Make(frame.name, nullptr);
        form->move(120, 90);
        form->show();
        // WMNCHitTest takes screen points, so offsets are added to the top-left the shown window
        // actually has.
        const QPoint o = form->geometry().topLeft();
        for (int x : {2, frame.size.width() / 2, frame.size.width() - 3}) {
            // Row dragBelow - 1 is the last caption row and row dragBelow the first client row,
            // checked near the left edge, the middle and near the right edge.
            QCOMPARE(form->WMNCHitTest(o + QPoint(x, frame.dragBelow - 1)), TSkinForm::HitCaption);
            QCOMPARE(form->WMNCHitTest(o + QPoint(x, frame.dragBelow)), TSkinForm::HitClient);
        }
        form->hide();
    }

    void firstShowingCentresOnTheMainWindowLaterOnesKeepTheDraggedPlace_data() { addFrameRows(); }
    void firstShowingCentresOnTheMainWindowLaterOnesKeepTheDraggedPlace() {
        QFETCH(Frame, frame);
        OwnerWindow owner(QPoint(100, 80));
        auto form = Make(frame.name, &owner);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The form is centred on the 640 x 413 owner at (100, 80) with integer halves: Form2a (349
        // x 350) gives 100 + 291 / 2 = 245 and 80 + 63 / 2 = 111.
        const QPoint centred(100 + (640 - frame.size.width()) / 2, 80 + (413 - frame.size.height()) / 2);
        QCOMPARE(form->pos(), centred);

        // A press below the zone does not move it; one inside does.
        DragBy(form.get(), QPoint(frame.size.width() / 2 + 30, frame.dragBelow), QPoint(40, 30));
        // The press at row dragBelow falls in the client area, so the window stays where it was.
        QCOMPARE(form->pos(), centred);
        DragBy(form.get(), QPoint(frame.size.width() / 2 + 30, frame.dragBelow - 1), QPoint(40, 30));
        QCOMPARE(form->pos(), centred + QPoint(40, 30));
        form->close();
        // After the owner moves and the form is shown again, the form keeps its dragged place and
        // is not centred again.
        owner.move(300, 200);
        form->show();
        QCOMPARE(form->pos(), centred + QPoint(40, 30));
        form->close();
    }

    void firstShowingIsRaisedToZero() {
        // Centring would place the box at (-200 + 170, -150 + 116) = (-30, -34); each coordinate
        // is raised to 0 on its own.
        OwnerWindow owner(QPoint(-200, -150));
        TForm4a box(&owner);
        box.show();
        QCOMPARE(box.pos(), QPoint(0, 0));
        box.close();
        OwnerWindow half(QPoint(-200, 40));
        TForm2a requirements(&half);
        requirements.show();
        // Here x = -200 + (640 - 349) / 2 = -55 becomes 0, while y = 40 + 31 = 71 is kept.
        QCOMPARE(requirements.pos(), QPoint(0, 40 + (413 - 350) / 2));
        requirements.close();
    }

    void escapeClosesWithAnyModifierReturnDoesNot_data() { addFrameRows(); }
    void escapeClosesWithAnyModifierReturnDoesNot() {
        QFETCH(Frame, frame);
        auto form = Make(frame.name, nullptr);
        // The modifier sets tried are none, Shift, and Control with Alt.
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::ControlModifier | Qt::AltModifier}) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            // Return and Space go first and must leave the dialog open; only Escape can close it.
            QTest::keyClick(form.get(), Qt::Key_Return);
            QTest::keyClick(form.get(), Qt::Key_Space);
            QVERIFY(form->isVisible());
            QTest::keyClick(form.get(), Qt::Key_Escape, mods);
            // Form2b's row expects Escape to leave it open; the loop shows the form again on each
            // pass.
            QCOMPARE(form->isHidden(), frame.escapeCloses);
        }
        form->close();
    }

    void buttonLightsUnderThePointerAndTheBackgroundRestoresIt_data() { addFrameRows(); }
    void buttonLightsUnderThePointerAndTheBackgroundRestoresIt() {
        QFETCH(Frame, frame);
        auto form = Make(frame.name, nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A skin button is a pair of pictures named after its base name: "A" shown at rest, "B"
        // shown lit.
        const QByteArray a = QByteArray(frame.button) + "A", b = QByteArray(frame.button) + "B";
        QWidget* pictureA = Control(form.get(), a.constData());
        QWidget* pictureB = Control(form.get(), b.constData());
        QVERIFY(pictureA && pictureB);
        QVERIFY(pictureB->isHidden());
        QCOMPARE(pictureA->cursor().shape(), Qt::PointingHandCursor);
        MoveOver(form.get(), a.constData());
        QVERIFY(pictureA->isHidden() && pictureB->isVisible());
        // Over the background, below the drag zone: back to A.
        auto* background = form->findChild<QWidget*>(QStringLiteral("WndImage"));
        // The point (3, half the height) lies below the drag zone in every row, e.g. 175 against
        // 34 for Form2a; the event goes straight to the background widget.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, frame.size.height() / 2),
                         background->mapToGlobal(QPointF(3, frame.size.height() / 2)), Qt::NoButton,
                         Qt::NoButton, {});
        QApplication::sendEvent(background, &move);
        QVERIFY(pictureA->isVisible() && pictureB->isHidden());
        form->close();
    }
};

// Creates the QApplication the widgets need and runs the slots in order.
QTEST_MAIN(DialogFramesTest)
#include "dialog_frames_qtest.moc"
