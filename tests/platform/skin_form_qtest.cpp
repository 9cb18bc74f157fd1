// The skinned window base: outline, drag zone, manual drag, modal showing,
// and the picture/label/button controls' handlers.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "platform/ui/skin_button.h"
#include "platform/ui/skin_controls.h"
#include "platform/ui/skin_form.h"

namespace {

// Test form with a background picture that counts mouse moves and a rounded 300x180 outline. The
// drag zone is the top 40 rows. Overrides count activations, let the test decide whether closing
// is allowed, and close the form on Escape.
class ZoneForm : public TSkinForm {
public:
    ZoneForm() : TSkinForm(nullptr, QStringLiteral("ZoneForm"), 300, 180) {
        background = new TSkinPicture(this, QStringLiteral("WndImage"), 0, 0, 300, 180);
        background->SetOnMouseMove([this](QPoint) { ++backgroundMoves; });
        SetRoundedOutline(300, 180, 22);
        FinishSkin();
    }
    bool InDragZone(QPoint p) const override { return p.y() < 40; }
    void ActivateForm() override { ++activations; }
    void CloseForm(bool& allow) override { allow = allowClose; }
    bool FormKeyDown(QKeyEvent* e) override {
        if (e->key() != Qt::Key_Escape) return false;
        close();
        return true;
    }
    TSkinPicture* background;
    int backgroundMoves = 0;
    int activations = 0;
    bool allowClose = true;
};

}  // namespace

class SkinFormTest : public QObject {
    Q_OBJECT
private slots:
    void outlineCutsCornersAlongTheEllipse() {
        ZoneForm f;
        const QRegion m = f.mask();
        // Corner pixels fall outside the mask; edge midpoints and a point 11 in from a corner fall
        // inside.
        QVERIFY(!m.contains(QPoint(0, 0)));
        QVERIFY(!m.contains(QPoint(299, 179)));
        QVERIFY(m.contains(QPoint(11, 11)));
        QVERIFY(m.contains(QPoint(150, 0)));
        QVERIFY(m.contains(QPoint(0, 90)));
        // Symmetric on all four corners.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool in = m.contains(QPoint(x, y));
                QCOMPARE(m.contains(QPoint(299 - x, y)), in);
                QCOMPARE(m.contains(QPoint(x, 179 - y)), in);
                QCOMPARE(m.contains(QPoint(299 - x, 179 - y)), in);
            }
    }

    void hitTestAnswersCaptionOnlyInsideTheZone() {
        ZoneForm f;
        f.move(100, 50);
        f.show();
        const QPoint origin = f.geometry().topLeft();
        // Hit tests take screen coordinates, so origin is added: row 39 is the last row of the
        // zone and row 40 the first outside it.
        QCOMPARE(f.WMNCHitTest(origin + QPoint(10, 39)), TSkinForm::HitCaption);
        QCOMPARE(f.WMNCHitTest(origin + QPoint(10, 40)), TSkinForm::HitClient);
    }

    void pressInZoneDragsAndMovesNeverReachTheBackground() {
        ZoneForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QPoint before = f.pos();
        // A move inside the zone is taken by the form and never reaches the picture's handler.
        QTest::mouseMove(f.background, QPoint(50, 20));
        QCOMPARE(f.backgroundMoves, 0);
        QTest::mousePress(f.background, Qt::LeftButton, {}, QPoint(50, 20));
        // The move is sent by hand with the left button held. The drag goes from (50,20) to
        // (80,45), 30 right and 25 down, and the form's position must follow it.
        QMouseEvent move(QEvent::MouseMove, QPointF(80, 45), f.background->mapToGlobal(QPointF(80, 45)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.background, &move);
        QTest::mouseRelease(f.background, Qt::LeftButton, {}, QPoint(80, 45));
        QCOMPARE(f.pos(), before + QPoint(30, 25));

        // Below the zone, moves do reach the background.
        QTest::mouseMove(f.background, QPoint(50, 100));
        QVERIFY(f.backgroundMoves > 0);
    }

    void pressOutsideZoneDoesNotDrag() {
        ZoneForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QPoint before = f.pos();
        // Row 40 is just outside the zone, so this press starts no drag.
        QTest::mousePress(f.background, Qt::LeftButton, {}, QPoint(50, 40));
        QMouseEvent move(QEvent::MouseMove, QPointF(80, 80), f.background->mapToGlobal(QPointF(80, 80)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.background, &move);
        QTest::mouseRelease(f.background, Qt::LeftButton, {}, QPoint(80, 80));
        QCOMPARE(f.pos(), before);
    }

    void modalShowReturnsWhenClosedAndActivatesEachTime() {
        ZoneForm f;
        for (int i = 1; i <= 2; ++i) {
            // The timer fires inside ShowModal's loop, and Escape closes the form, which ends the
            // modal call. Two rounds show that the form can be shown modally again and activates
            // each time.
            QTimer::singleShot(0, [&f] { QTest::keyClick(&f, Qt::Key_Escape, Qt::ShiftModifier); });
            f.ShowModal();
            QVERIFY(f.isHidden());
            QCOMPARE(f.activations, i);
        }
    }

    // The window manager minimising a modal window hides it on its own; the
    // modal call goes on, and the restore is no new activation.
    void minimiseAndRestoreKeepTheModalCallAndTheActivation() {
        ZoneForm f;
        bool modalWhileMinimised = false, restoredModal = false, closedByProgram = false;
        // The timers are owned by f, so they go with it. At 0 ms the form is minimised, at 50 ms
        // it is checked and restored, and at 100 ms it is checked and closed.
        QTimer::singleShot(0, &f, [&f] { f.setWindowState(Qt::WindowMinimized); });
        QTimer::singleShot(50, &f, [&] {
            modalWhileMinimised = f.IsShownModally() && f.isMinimized();
            f.setWindowState(Qt::WindowNoState);
        });
        QTimer::singleShot(100, &f, [&] {
            restoredModal = f.IsShownModally() && !f.isMinimized();
            closedByProgram = true;
            f.close();
        });
        f.ShowModal();
        QVERIFY(closedByProgram);
        QVERIFY(modalWhileMinimised);
        QVERIFY(restoredModal);
        // The restore did not count as a second activation.
        QCOMPARE(f.activations, 1);
        QVERIFY(f.isHidden());
    }

    void refusedCloseKeepsTheWindowOpen() {
        ZoneForm f;
        f.allowClose = false;
        f.show();
        // close returns false while CloseForm leaves allow false, and the window stays shown.
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        f.allowClose = true;
        QVERIFY(f.close());
    }

    void skinButtonSharesOneClickAndHoverHandler() {
        ZoneForm f;
        SkinButton b = MakeSkinButton(&f, QStringLiteral("Button1"), 100, 120, 105, 33);
        b.Label = new TSkinLabel(&f, QStringLiteral("Button1Label"), 112, 129, 80, 13);
        int clicks = 0, hovers = 0;
        WireSkinButton(b, [&] { ++clicks; }, [&] {
            ++hovers;
            Light(b);
        });
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!IsLit(b));
        // Hovering A lights the button, which hides A. A click on B or on the label reaches the
        // one click handler, and both A and the label show the hand cursor.
        QTest::mouseMove(b.A, QPoint(3, 3));
        QVERIFY(IsLit(b));
        QVERIFY(b.A->isHidden());
        QTest::mouseClick(b.B, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(b.Label, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(clicks, 2);
        QVERIFY(hovers >= 1);
        QCOMPARE(b.Label->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(b.A->cursor().shape(), Qt::PointingHandCursor);
        Unlight(b);
        QVERIFY(!IsLit(b));
        QVERIFY(!b.A->isHidden());
    }

    void pressAndReleaseOutsideIsNoClick() {
        ZoneForm f;
        auto* p = new TSkinPicture(&f, QStringLiteral("Pic"), 10, 100, 20, 20);
        int clicks = 0;
        p->OnClick = [&] { ++clicks; };
        f.show();
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(5, 5));
        // The release lands 40 px right, outside the 20x20 picture, so this press and release is
        // no click.
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(clicks, 0);
    }
};

QTEST_MAIN(SkinFormTest)
#include "skin_form_qtest.moc"
