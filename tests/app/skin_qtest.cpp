// The main window's hover pictures (with the rules while a request runs) and
// its drag zone with strict bounds.
#include <QTest>

#include "app_fixture.h"
#include "platform/ui/skin_controls.h"

using apptest::MainWindowFixture;
using apptest::MoveOver;

namespace {

// A point on the background outside the drag zone.
const QPoint kBackground(20, 300);

// The lit buttons by name. Every skin button must show exactly one of its
// pictures: a button showing both or neither is listed as "broken <name>",
// so no expected list can match it.
QStringList LitButtons(TForm1& f) {
    QStringList lit;
    // The window's own controls, not those of its dialogs.
    for (TSkinPicture* b : f.findChildren<TSkinPicture*>(Qt::FindDirectChildrenOnly)) {
        const QString n = b->objectName();
        if (!n.endsWith(QLatin1Char('B')) || n == QLatin1String("StartB")) continue;
        const QString button = n.left(n.size() - 1);
        TSkinPicture* a = f.findChild<TSkinPicture*>(button + QLatin1Char('A'), Qt::FindDirectChildrenOnly);
        if (!a || a->isHidden() == b->isHidden()) lit << QStringLiteral("broken ") + button;
        else if (!b->isHidden()) lit << button;
    }
    lit.sort();
    return lit;
}

struct ShownWindow : MainWindowFixture {
    ShownWindow() {
        Create();
        if (!Show()) apptest::SetUpFailed("main window not exposed");
    }
};

// Presses the left button at a point of the window, drags by (dx, dy) and
// releases; gives how far the window moved.
QPoint PressAndDrag(TForm1& f, QPoint at, QPoint by) {
    QWidget* target = f.childAt(at);
    if (!target) target = &f;
    const QPoint local = target->mapFrom(&f, at);
    const QPoint before = f.pos();
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    const QPointF to = local + by;
    QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, (local + by));
    return f.pos() - before;
}

}  // namespace

class SkinTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void hoverLightsOneButtonAtATime() {
        ShownWindow w;
        TForm1& f = w.Form();
        QCOMPARE(LitButtons(f), QStringList());
        MoveOver(f.BrowseA);
        QCOMPARE(LitButtons(f), QStringList({"Browse"}));
        // Straight from Browse onto Photo Requirements: one move swaps the light.
        MoveOver(f.RequirementA, QPoint(3, 3));
        QCOMPARE(LitButtons(f), QStringList({"Requirement"}));
        MoveOver(f.RequirementLabel);  // the caption belongs to the same button
        QCOMPARE(LitButtons(f), QStringList({"Requirement"}));
        MoveOver(f.CloseButtonA);
        QCOMPARE(LitButtons(f), QStringList({"CloseButton"}));
        MoveOver(f.Button9Label);
        QCOMPARE(LitButtons(f), QStringList({"Button9"}));
        MoveOver(f.WndImage, kBackground);
        QCOMPARE(LitButtons(f), QStringList());
    }

    void lightStaysUntilThePointerCrossesTheBackground() {
        ShownWindow w;
        TForm1& f = w.Form();
        MoveOver(f.Button4A);
        // Onto controls without a hover handler: a heading, Start, a photo box.
        MoveOver(f.StepLabel3);
        MoveOver(f.StartA);
        MoveOver(f.Image2);
        QCOMPARE(LitButtons(f), QStringList({"Button4"}));
        // Out of the window altogether.
        QWidget elsewhere;
        elsewhere.setGeometry(f.geometry().translated(700, 0));
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        QTest::mouseMove(&elsewhere, QPoint(10, 10));
        QCOMPARE(LitButtons(f), QStringList({"Button4"}));
        MoveOver(f.WndImage, kBackground);
        QCOMPARE(LitButtons(f), QStringList());
    }

    void moveOverTheDragZoneReachesNoHandler() {
        ShownWindow w;
        TForm1& f = w.Form();
        MoveOver(f.BrowseA);
        MoveOver(f.WndImage, QPoint(300, 80));
        QCOMPARE(LitButtons(f), QStringList({"Browse"}));
    }

    void whileBusyOnlyMinimiseLights() {
        ShownWindow w;
        TForm1& f = w.Form();
        MoveOver(f.Button2A);
        f.Busy = true;
        for (QWidget* c : {static_cast<QWidget*>(f.BrowseA), static_cast<QWidget*>(f.Button7Label),
                           static_cast<QWidget*>(f.InfoButtonA), static_cast<QWidget*>(f.CloseButtonA)})
            MoveOver(c);
        // Nothing new lit, and the button lit before the request stays lit.
        QCOMPARE(LitButtons(f), QStringList({"Button2"}));
        MoveOver(f.MinimizeButtonA);
        QCOMPARE(LitButtons(f), QStringList({"Button2", "MinimizeButton"}));
        MoveOver(f.WndImage, kBackground);
        QCOMPARE(LitButtons(f), QStringList({"Button2"}));
        MoveOver(f.Button5A);
        QCOMPARE(LitButtons(f), QStringList({"Button2"}));

        // After the request the background clears it.
        f.Busy = false;
        MoveOver(f.WndImage, kBackground);
        QCOMPARE(LitButtons(f), QStringList());
    }

    void minimiseLitWhenARequestBeginsIsClearedByOtherButtonsToo() {
        ShownWindow w;
        TForm1& f = w.Form();
        MoveOver(f.MinimizeButtonA);
        f.Busy = true;
        MoveOver(f.MinimizeButtonB);  // already lit: nothing changes
        QCOMPARE(LitButtons(f), QStringList({"MinimizeButton"}));
        f.Busy = false;
        MoveOver(f.InfoButtonA);
        QCOMPARE(LitButtons(f), QStringList({"InfoButton"}));
    }

    void dragZoneHasStrictBounds_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("drags");
        QTest::newRow("(300, 80) inside") << QPoint(300, 80) << true;
        QTest::newRow("(261, 59) first point inside") << QPoint(261, 59) << true;
        QTest::newRow("(639, 97) last point inside") << QPoint(639, 97) << true;
        QTest::newRow("(280, 58) on Logo1's bottom edge") << QPoint(280, 58) << false;
        QTest::newRow("(260, 80) on Logo3's right edge") << QPoint(260, 80) << false;
        QTest::newRow("(300, 98) on StartA's top edge") << QPoint(300, 98) << false;
        QTest::newRow("(100, 80) left of Logo3") << QPoint(100, 80) << false;
    }
    void dragZoneHasStrictBounds() {
        QFETCH(QPoint, at);
        QFETCH(bool, drags);
        ShownWindow w;
        TForm1& f = w.Form();
        const QPoint origin = f.geometry().topLeft();
        QCOMPARE(f.WMNCHitTest(origin + at),
                 drags ? TSkinForm::HitCaption : TSkinForm::HitClient);
        const QPoint moved = PressAndDrag(f, at, QPoint(-40, 25));
        QCOMPARE(moved, drags ? QPoint(-40, 25) : QPoint(0, 0));
    }

    void dragZoneFollowsTheControlsAsTheyStand() {
        ShownWindow w;
        TForm1& f = w.Form();
        const QPoint origin = f.geometry().topLeft();
        QCOMPARE(f.WMNCHitTest(origin + QPoint(300, 97)), TSkinForm::HitCaption);
        f.StartA->move(f.StartA->x(), 90);
        QCOMPARE(f.WMNCHitTest(origin + QPoint(300, 97)), TSkinForm::HitClient);
        QCOMPARE(f.WMNCHitTest(origin + QPoint(300, 89)), TSkinForm::HitCaption);
    }
};

QTEST_MAIN(SkinTest)
#include "skin_qtest.moc"
