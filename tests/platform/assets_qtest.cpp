// The pictures every window loads from the embedded resources: each one is
// there under its control's name, decodes, has its control's exact size and is
// drawn so that it works where the window puts it (opaque backgrounds, see-
// through surroundings for pictures lying on the background, readable captions,
// the eye hints on the right eyes). Also saves a contact sheet of all pictures
// and the windows composed from them into the screenshot folder.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How a picture meets what lies under it.
enum class Under {
    Nothing,     // fills its window or box: every pixel opaque
    Background,  // lies on the window's background: its outer corners are see-through
};

struct Picture {
    QString form;
    QString control;
    QSize size;
    Under under;
};

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = [] {
        const Under bg = Under::Background, none = Under::Nothing;
        std::vector<Picture> p = {
            {"Form1", "WndImage", {640, 413}, none},
            {"Form1", "InfoButtonA", {20, 20}, bg},
            {"Form1", "InfoButtonB", {20, 20}, bg},
            {"Form1", "MinimizeButtonA", {20, 20}, bg},
            {"Form1", "MinimizeButtonB", {20, 20}, bg},
            {"Form1", "CloseButtonA", {20, 20}, bg},
            {"Form1", "CloseButtonB", {20, 20}, bg},
            {"Form1", "Logo1", {258, 52}, bg},
            {"Form1", "Logo2", {267, 53}, bg},
            {"Form1", "Logo3", {131, 32}, bg},
            {"Form1", "BrowseA", {115, 27}, bg},
            {"Form1", "BrowseB", {115, 27}, bg},
            {"Form1", "RequirementA", {190, 27}, bg},
            {"Form1", "RequirementB", {190, 27}, bg},
            {"Form1", "StartA", {87, 87}, bg},
            {"Form1", "StartB", {87, 87}, bg},
            {"Form1", "ArrowImage", {40, 42}, bg},
            // The waiting faces cover the empty-photo silhouette of their box.
            {"Form1", "Smile1", {109, 109}, none},
            {"Form1", "Smile2", {109, 109}, none},
            {"Form1", "Smile3", {109, 109}, none},
            {"Form2a", "WndImage", {349, 350}, none},
            {"Form2a", "Button1A", {105, 33}, bg},
            {"Form2a", "Button1B", {105, 33}, bg},
            {"Form2b", "WndImage", {430, 506}, none},
            {"Form2b", "Image1", {130, 28}, bg},
            {"Form2b", "Image2", {130, 28}, bg},
            {"Form2b", "Button1A", {105, 33}, bg},
            {"Form2b", "Button1B", {105, 33}, bg},
            {"Form3", "WndImage", {350, 196}, none},
            {"Form3", "Button1A", {105, 33}, bg},
            {"Form3", "Button1B", {105, 33}, bg},
            {"Form4a", "WndImage", {300, 180}, none},
            {"Form4a", "CloseButtonA", {105, 33}, bg},
            {"Form4a", "CloseButtonB", {105, 33}, bg},
            {"Form4b", "WndImage", {300, 180}, none},
            {"Form4b", "YesButtonA", {105, 33}, bg},
            {"Form4b", "YesButtonB", {105, 33}, bg},
            {"Form4b", "NoButtonA", {105, 33}, bg},
            {"Form4b", "NoButtonB", {105, 33}, bg},
        };
        for (int n = 1; n <= 9; ++n) {
            p.push_back({"Form1", QStringLiteral("Button%1A").arg(n), {60, 35}, bg});
            p.push_back({"Form1", QStringLiteral("Button%1B").arg(n), {60, 35}, bg});
        }
        return p;
    }();
    return pictures;
}

QString ResourceName(const QString& form, const QString& control) {
    return QStringLiteral(":/skin/%1/%2.png").arg(form, control);
}

QImage Load(const QString& form, const QString& control) {
    return QImage(ResourceName(form, control)).convertToFormat(QImage::Format_ARGB32);
}

double Channel(int c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Relative luminance of an sRGB colour, as contrast guidelines measure it.
double Luminance(QRgb c) {
    return 0.2126 * Channel(qRed(c)) + 0.7152 * Channel(qGreen(c)) + 0.0722 * Channel(qBlue(c));
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QString ScreenshotPath(const QString& name) {
    QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

struct Placement {
    const char* control;
    int left;
    int top;
};

// Draws a window's pictures where its controls lie, normal (A) pictures only.
QImage Compose(const QString& form, QSize size, const std::vector<Placement>& placements) {
    QImage window(size, QImage::Format_ARGB32);
    window.fill(QColor(0xCC, 0xCC, 0xCC));
    QPainter painter(&window);
    painter.drawImage(0, 0, Load(form, QStringLiteral("WndImage")));
    for (const Placement& p : placements) {
        painter.drawImage(p.left, p.top, Load(form, QLatin1String(p.control)));
    }
    return window;
}

}  // namespace

class AssetsTest : public QObject {
    Q_OBJECT

private slots:
    void everyPictureIsThereWithItsControlsSize_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("under");
        for (const Picture& p : Pictures()) {
            const QString resource = ResourceName(p.form, p.control);
            QTest::newRow(qPrintable(resource)) << resource << p.size << static_cast<int>(p.under);
        }
    }

    void everyPictureIsThereWithItsControlsSize() {
        QFETCH(QString, resource);
        QFETCH(QSize, size);
        QFETCH(int, under);

        QVERIFY2(QFile::exists(resource), "not embedded");
        const QImage image = QImage(resource).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), "does not decode");
        QCOMPARE(image.size(), size);

        // A drawing, not a flat fill or a placeholder block.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() >= 16, qPrintable(QStringLiteral("only %1 colours").arg(colours.size())));

        if (under == static_cast<int>(Under::Nothing)) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) != 255)
                        QFAIL(qPrintable(QStringLiteral("see-through pixel at %1,%2").arg(x).arg(y)));
        } else {
            // Rounded shapes sit on the background instead of on a square.
            const int r = image.width() - 1, b = image.height() - 1;
            for (QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
                QVERIFY2(qAlpha(image.pixel(corner)) == 0,
                         qPrintable(QStringLiteral("opaque corner %1,%2").arg(corner.x()).arg(corner.y())));
        }
    }

    // Hovering shows picture B instead of A: the two must look different.
    void highlightedPicturesDifferFromNormalOnes() {
        int pairs = 0;
        for (const Picture& p : Pictures()) {
            const QString& a = p.control;
            if (!a.endsWith(QLatin1Char('A'))) continue;
            const QString b = a.left(a.size() - 1) + QLatin1Char('B');
            const QImage imageA = Load(p.form, a);
            const QImage imageB = Load(p.form, b);
            QVERIFY2(!imageB.isNull(), qPrintable(ResourceName(p.form, b)));
            QVERIFY2(imageA != imageB, qPrintable(ResourceName(p.form, a) + QStringLiteral(" equals B")));
            ++pairs;
        }
        // Info, minimise, close, Browse, Requirements, Start, nine tabs, six dialog buttons.
        QCOMPARE(pairs, 21);
    }

    // The windows write their captions in blue (#0066CC) across these pictures;
    // the text must stay readable on both the normal and the lit picture.
    void captionsStayReadableOnTheirPictures_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("text");
        struct Row { const char* form; const char* control; QRect text; };
        // The middle of each caption label, where its letters lie, in picture
        // coordinates (label position minus picture position).
        const Row rows[] = {
            {"Form1", "BrowseA", QRect(20, 8, 75, 11)},
            {"Form1", "BrowseB", QRect(20, 8, 75, 11)},
            {"Form1", "RequirementA", QRect(25, 8, 140, 11)},
            {"Form1", "RequirementB", QRect(25, 8, 140, 11)},
            {"Form1", "StartA", QRect(22, 35, 43, 15)},
            {"Form1", "StartB", QRect(22, 35, 43, 15)},
            {"Form1", "Button1A", QRect(6, 9, 48, 18)},
            {"Form1", "Button1B", QRect(6, 9, 48, 18)},
            {"Form2a", "Button1A", QRect(25, 10, 55, 11)},
            {"Form2a", "Button1B", QRect(25, 10, 55, 11)},
        };
        for (const Row& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(r.form), QLatin1String(r.control))))
                << QString::fromLatin1(r.form) << QString::fromLatin1(r.control) << r.text;
    }

    void captionsStayReadableOnTheirPictures() {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QRect, text);
        const QImage image = Load(form, control);
        QVERIFY(!image.isNull());
        const double blue = Luminance(qRgb(0x00, 0x66, 0xCC));
        double worst = 100;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                QVERIFY2(qAlpha(c) == 255, "the caption would lie on a see-through part");
                worst = std::min(worst, Contrast(Luminance(c), blue));
            }
        }
        QVERIFY2(worst >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(worst)));
    }

    // Image1 asks for the portrait's right eye, which the user sees on the
    // left; Image2 for the left eye, seen on the right.
    void eyeHintsMarkTheRightEyes() {
        auto redCentreX = [](const QImage& image) {
            double sum = 0;
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    if (qAlpha(c) == 255 && qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) {
                        sum += x;
                        ++count;
                    }
                }
            }
            return count >= 10 ? sum / count : -1.0;
        };
        const double right = redCentreX(Load(QStringLiteral("Form2b"), QStringLiteral("Image1")));
        const double left = redCentreX(Load(QStringLiteral("Form2b"), QStringLiteral("Image2")));
        QVERIFY2(right >= 0 && left >= 0, "no red dot");
        QVERIFY2(right < 65, qPrintable(QStringLiteral("Image1 dot at x %1").arg(right)));
        QVERIFY2(left > 65, qPrintable(QStringLiteral("Image2 dot at x %1").arg(left)));
    }

    void introAnimationIsEmbeddedAsItIs() {
#ifndef VELMORA_ASSETS_HAVE_ANIMATION
        QSKIP("this build has no intro animation generator");
#else
        QFile file(QStringLiteral(":/Animation"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 12);
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        QCOMPARE(bytes.mid(8, 4), QByteArray("AVI "));
        // Stored uncompressed, so the raw resource data is the file itself.
        const QResource resource(QStringLiteral(":/Animation"));
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(resource.data()), int(resource.size())), bytes);
#endif
    }

    // Not a check: pictures for people to look at.
    void saveContactSheetAndComposedWindows() {
        const int cell = 150, columns = 6, label = 16;
        const auto& pictures = Pictures();
        std::vector<const Picture*> shown;
        for (const Picture& p : pictures) {
            // One tab stands for all nine: they share their pictures.
            const bool laterTab = p.size == QSize(60, 35) && !p.control.startsWith(QLatin1String("Button1"));
            if (!laterTab) shown.push_back(&p);
        }
        int x = 0, y = 0, rowHeight = 0;
        std::vector<QPoint> at;
        for (const Picture* p : shown) {
            const int w = std::max(cell, p->size.width() + 8);
            if (x + w > cell * columns + 300 && x > 0) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            at.push_back(QPoint(x, y));
            x += w;
            rowHeight = std::max(rowHeight, p->size.height() + label + 12);
        }
        QImage sheet(cell * columns + 300, y + rowHeight, QImage::Format_ARGB32);
        sheet.fill(QColor(0xE4, 0xE7, 0xEB));
        QPainter painter(&sheet);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 7));
        for (size_t i = 0; i < shown.size(); ++i) {
            const Picture& p = *shown[i];
            painter.setPen(QColor(0x44, 0x44, 0x44));
            painter.drawText(at[i] + QPoint(4, 11), p.form + QLatin1Char('/') + p.control);
            painter.drawImage(at[i] + QPoint(4, label), Load(p.form, p.control));
        }
        painter.end();
        QVERIFY(sheet.save(ScreenshotPath(QStringLiteral("assets"))));

        const QImage main = Compose(QStringLiteral("Form1"), QSize(640, 413),
            {{"InfoButtonA", 562, 2}, {"MinimizeButtonA", 584, 2}, {"CloseButtonA", 606, 2},
             {"Logo1", 6, 6}, {"Logo2", 296, 6}, {"Logo3", 129, 46}, {"BrowseA", 170, 110},
             {"RequirementA", 66, 146}, {"StartA", 310, 98}, {"ArrowImage", 154, 264},
             {"Smile1", 205, 229}, {"Smile2", 346, 229}, {"Smile3", 487, 229},
             {"Button1A", 6, 377}, {"Button2A", 76, 377}, {"Button3A", 147, 377},
             {"Button4A", 218, 377}, {"Button5A", 290, 377}, {"Button6A", 361, 377},
             {"Button7A", 430, 377}, {"Button8A", 502, 377}, {"Button9A", 572, 377}});
        QVERIFY(main.save(ScreenshotPath(QStringLiteral("assets_Form1"))));
        QVERIFY(Compose(QStringLiteral("Form2a"), QSize(349, 350), {{"Button1A", 124, 304}})
                    .save(ScreenshotPath(QStringLiteral("assets_Form2a"))));
        QVERIFY(Compose(QStringLiteral("Form2b"), QSize(430, 506), {{"Image1", 156, 420}, {"Button1A", 168, 456}})
                    .save(ScreenshotPath(QStringLiteral("assets_Form2b"))));
        QVERIFY(Compose(QStringLiteral("Form3"), QSize(350, 196), {{"Button1A", 124, 152}})
                    .save(ScreenshotPath(QStringLiteral("assets_Form3"))));
        QVERIFY(Compose(QStringLiteral("Form4a"), QSize(300, 180), {{"CloseButtonA", 97, 134}})
                    .save(ScreenshotPath(QStringLiteral("assets_Form4a"))));
        QVERIFY(Compose(QStringLiteral("Form4b"), QSize(300, 180), {{"YesButtonA", 41, 120}, {"NoButtonA", 156, 120}})
                    .save(ScreenshotPath(QStringLiteral("assets_Form4b"))));
    }
};

QTEST_MAIN(AssetsTest)
#include "assets_qtest.moc"
