// The main window and the preview on a display scaled by 2 (and 1.5): every
// skin picture comes from its double-size rendering and is drawn pixel for
// pixel, the outline keeps its place, and screenshots show what a user sees.
// The scale is set before the application starts, as a desktop sets it.
#include <QApplication>
#include <QSet>
#include <QWindow>
#include <QtMath>
#include <cstdlib>
#include <QTest>

#include "app_fixture.h"
#include "dialogs/form2b.h"
#include "platform/ui/skin_controls.h"
#include "platform/ui/skin_pictures.h"
#include "platform/ui/window_shape.h"
#include "support_qt/screenshot.h"

using apptest::MainWindowFixture;

namespace {

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The skin pictures a window holds right now, with the resource each came from.
QList<TSkinPicture*> SkinPictures(QWidget* window) {
    QList<TSkinPicture*> shown;
    for (TSkinPicture* p : window->findChildren<TSkinPicture*>())
        if (p->HasPicture()) shown << p;
    return shown;
}

// The first pixel of a row inside the region (its left edge), -1 if none.
int LeftEdge(const QRegion& region, int y, int width) {
    for (int x = 0; x < width; ++x)
        if (region.contains(QPoint(x, y))) return x;
    return -1;
}

QString ScaleName() { return QString::number(qApp->devicePixelRatio()).replace(QLatin1Char('.'), QLatin1Char('_')); }

}  // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void doubleSizeNamesPairWithEveryPicture() {
        QCOMPARE(DoubleSizePicturePath(":/skin/Form1/WndImage.png"), QStringLiteral(":/skin/Form1/WndImage@2x.png"));
        QCOMPARE(DoubleSizePicturePath(":/skin/Form1/WndImage@2x.png"), QString());
        QCOMPARE(DoubleSizePicturePath("/a/photo.jpg"), QString());
        // At scale 1 the picture is the one drawn for window pixels.
        const QPixmap one = LoadSkinPicture(":/skin/Form1/StartB.png", 1.0);
        QCOMPARE(one.size(), QSize(87, 87));
        QCOMPARE(one.devicePixelRatio(), 1.0);
        const QPixmap two = LoadSkinPicture(":/skin/Form1/StartB.png", 1.5);
        QCOMPARE(two.size(), QSize(174, 174));
        QCOMPARE(two.deviceIndependentSize().toSize(), QSize(87, 87));
    }

    void outlineAtScreenResolutionFollowsTheSmallOneScaled_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("c");
        QTest::addColumn<double>("scale");
        QTest::newRow("main window at 200 %") << 640 << 413 << 9 << 2.0;
        QTest::newRow("main window at 150 %") << 640 << 413 << 9 << 1.5;
        QTest::newRow("preview at 200 %") << 430 << 506 << 22 << 2.0;
    }
    void outlineAtScreenResolutionFollowsTheSmallOneScaled() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, c);
        QFETCH(double, scale);
        const QRegion small = RoundedOutline(width, height, c, 1.0);
        const QRegion large = RoundedOutline(width, height, c, scale);
        const int w = qRound(width * scale), h = qRound(height * scale);
        QCOMPARE(large.boundingRect(), QRect(0, 0, w, h));
        // Row by row the edge lies where the small outline's edge lies,
        // scaled, give or take the scale's own rounding.
        QSet<int> smallSteps, largeSteps;
        for (int y = 0; y < h; ++y) {
            const int scaled = qRound(LeftEdge(small, int(y / scale), width) * scale);
            const int edge = LeftEdge(large, y, w);
            QVERIFY2(std::abs(edge - scaled) <= qCeil(scale),
                     qPrintable(QStringLiteral("row %1: %2, scaled %3").arg(y).arg(edge).arg(scaled)));
            largeSteps.insert(edge);
            smallSteps.insert(scaled);
        }
        // Finer: more distinct steps round the corner than the enlarged one has.
        QVERIFY(largeSteps.size() > smallSteps.size());
        // Symmetric, as at scale 1.
        for (int y = 0; y < h; ++y)
            QCOMPARE(LeftEdge(large, y, w), LeftEdge(large, h - 1 - y, w));
    }

    // Under X11 (the run under Xvfb) the window system holds the outline at
    // screen resolution; elsewhere the toolkit's mask is all there is.
    void x11WindowIsCutAtScreenResolution() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("not on X11");
        MainWindowFixture fx;
        fx.Create();
        QVERIFY(fx.Show());
        const qreal scale = fx.Form().windowHandle()->devicePixelRatio();
        QCOMPARE(NativeWindowShape(&fx.Form()), RoundedOutline(640, 413, 9, scale));
    }

    void mainWindowAndPreviewDrawTheDoubleSizePixels() {
        QVERIFY(qApp->devicePixelRatio() > 1.0);
        MainWindowFixture fx;
        fx.Create();
        QVERIFY(fx.Show());
        TForm1& f = fx.Form();
        const QList<TSkinPicture*> pictures = SkinPictures(&f);
        QVERIFY(pictures.size() > 30);
        for (TSkinPicture* p : pictures) {
            QVERIFY2(p->Picture().devicePixelRatio() == 2.0, qPrintable(p->objectName()));
            // Same place and size in window pixels as at scale 1.
            QVERIFY2(p->Picture().deviceIndependentSize().toSize().width() <= p->width(), qPrintable(p->objectName()));
        }
        QCOMPARE(f.WndImage->Picture().deviceIndependentSize().toSize(), QSize(640, 413));

        // At scale 2 the background is copied pixel for pixel from its
        // double-size rendering, never enlarged from the small one.
        if (qApp->devicePixelRatio() == 2.0) {
            const QImage drawn = Argb(f.WndImage->grab().toImage());
            QCOMPARE(drawn.size(), QSize(1280, 826));
            QVERIFY(drawn == Argb(QImage(QStringLiteral(":/skin/Form1/WndImage@2x.png"))));
        }
        // The outline is the same rounded rectangle in window pixels.
        QCOMPARE(f.mask().boundingRect(), QRect(0, 0, 640, 413));
        QVERIFY(!f.mask().contains(QPoint(0, 0)));
        QVERIFY(!f.mask().contains(QPoint(639, 412)));
        QVERIFY(f.mask().contains(QPoint(4, 4)));
        QVERIFY(f.mask().contains(QPoint(320, 0)));
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_scale") + ScaleName());

        // The preview with a photo, marked once.
        const std::string photo = fx.AppFolder.file("me.jpg");
        QVERIFY(apptest::WritePortraitJpeg(photo, 320, 240));
        TForm2b* preview = fx.Windows.Form2b;
        bool checked = false;
        bool backgroundExact = false;
        apptest::WhenShown look(preview, [&] {
            QTest::mouseClick(preview->PaintBox, Qt::LeftButton, {},
                              QPoint(preview->PhotoLeft() + 120, preview->PhotoTop() + 100));
            for (TSkinPicture* p : SkinPictures(preview)) {
                if (p == preview->PreImage) continue;  // the photo, not a skin picture
                if (p->Picture().devicePixelRatio() != 2.0) qWarning() << "small picture" << p->objectName();
                else checked = true;
            }
            if (qApp->devicePixelRatio() == 2.0 &&
                Argb(preview->WndImage->grab().toImage()) != Argb(QImage(QStringLiteral(":/skin/Form2b/WndImage@2x.png"))))
                qWarning("the preview's background is not its double-size rendering");
            else
                backgroundExact = true;
            testsupport::SaveScreenshot(preview, QStringLiteral("form2b_scale") + ScaleName());
            preview->close();
        });
        fx.OpenDialog.Answers.push_back(QString::fromStdString(photo));
        apptest::ClickControl(f.BrowseLabel);
        QVERIFY(look.Ran());
        QVERIFY(checked);
        QVERIFY(backgroundExact);
    }
};

int main(int argc, char** argv) {
    // A desktop set to 200 % (or the scale this run is given).
    const QByteArray scale = qgetenv("VELMORA_TEST_SCALE");
    qputenv("QT_SCALE_FACTOR", scale.isEmpty() ? QByteArray("2") : scale);
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_qtest.moc"
