// Contact sheets of what people see: every star portrait with its name, and
// photos next to the portraits the server makes of them. Written to
// build/screenshots/ for eyes; the checks guard the sizes and the alignment.
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <cstdlib>

#include "server/face_align.h"
#include "server/face_normaliser.h"
#include "server/gallery.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"

namespace vs = velmora::server;

namespace {

// Each row of packed RGB bytes is copied straight into the matching QImage scanline, width × 3
// bytes at a time, so a 128 px portrait copies 384 bytes per row. The copy goes row by row because
// QImage pads every scanline to a multiple of 4 bytes, so one block copy would shift later rows
// for widths such as 130.
QImage ToQImage(const vs::RgbImage& img) {
    QImage out(img.width, img.height, QImage::Format_RGB888);
    for (int y = 0; y < img.height; ++y) std::memcpy(out.scanLine(y), img.at(0, y), static_cast<std::size_t>(img.width) * 3);
    return out;
}

// Grey values are floats and may fall outside 0..255, so each one is clamped and then truncated:
// -3.2 becomes 0, 300 becomes 255 and 127.9 becomes 127.
QImage ToQImage(const vs::GreyImage& img) {
    QImage out(img.width, img.height, QImage::Format_Grayscale8);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            out.scanLine(y)[x] = static_cast<uchar>(std::clamp(img.at(x, y), 0.0f, 255.0f));
    return out;
}

// The environment variable wins over the compiled-in default. The directory is created on every
// call, which does nothing when it already exists, so each sheet can be saved without setup.
QString ScreenshotPath(const QString& name) {
    QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// A pixel size rather than a point size keeps the text the same number of pixels on the saved
// sheet, whatever the screen's DPI.
QFont Font(int px, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Over the face, from above the brows to the chin: the portrait is framed
// like the star pictures, wide enough to show hair, clothes and background,
// which a new photo draws at other sizes.
double MeanDifference(const vs::RgbImage& a, const vs::RgbImage& b) {
    // Rows 36..109 and columns 30..97 give 74 × 68 pixels, each with 3 channels, so n reaches
    // 15096. The result is the mean absolute channel difference on a 0..255 scale. Both images
    // must be at least 98 px wide and 110 px high.
    double sum = 0;
    int n = 0;
    for (int y = 36; y < 110; ++y)
        for (int x = 30; x < 98; ++x)
            for (int c = 0; c < 3; ++c, ++n) sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
    return sum / n;
}

}  // namespace

// QtTest runs initTestCase before the test slots, so gallery_ is loaded once and shared by both
// sheets.
class GallerySheet : public QObject {
    Q_OBJECT

private:
    vs::Gallery gallery_;

private slots:
    void initTestCase() {
        std::string error;
        // A failed load puts the loader's message in the failure, and a failing initTestCase stops
        // the remaining slots from running.
        QVERIFY2(vs::LoadGallery(gallery_, &error), error.c_str());
    }

    void allStars() {
        constexpr int kColumns = 6, kCell = 150, kTop = 44;
        // Ceiling division: 40 stars in 6 columns give (40 + 5) / 6 = 7 rows.
        const int rows = (static_cast<int>(gallery_.stars.size()) + kColumns - 1) / kColumns;
        // Each row takes a 150 px cell plus 12 px for the name. With 7 rows the sheet is 6 × 150 +
        // 10 = 910 px wide and 44 + 7 × 162 + 6 = 1184 px high.
        QImage sheet(kColumns * kCell + 10, kTop + rows * (kCell + 12) + 6, QImage::Format_RGB32);
        sheet.fill(QColor(0xEE, 0xF2, 0xF7));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(Font(20, true));
        p.setPen(QColor(0x00, 0x66, 0xCC));
        p.drawText(12, 30, QStringLiteral("Velmora star gallery (%1 fictional stars)").arg(gallery_.stars.size()));
        int i = 0;
        for (const auto& star : gallery_.stars) {
            const vs::JpegDecodeResult picture = vs::DecodeJpeg(star.jpeg);
            // Every gallery picture must decode and be exactly 128 × 128, because the layout
            // centres a 128 px picture in each 150 px cell.
            QCOMPARE(picture.status, vs::JpegStatus::Ok);
            QCOMPARE(picture.image.width, 128);
            QCOMPARE(picture.image.height, 128);
            // The (150 − 128) / 2 = 11 px margin centres the picture. For star i = 7, in column 1
            // and row 1, x = 5 + 150 + 11 = 166 and y = 44 + 162 = 206.
            const int x = 5 + (i % kColumns) * kCell + (kCell - 128) / 2, y = kTop + (i / kColumns) * (kCell + 12);
            p.drawImage(x, y, ToQImage(picture.image));
            p.setFont(Font(13, true));
            p.setPen(star.gender == vs::kGenderFemale ? QColor(0x80, 0x00, 0x80) : QColor(0x33, 0x33, 0x33));
            // The name box starts 10 px left of the picture and is 148 px wide, so it is centred
            // under the 128 px picture, just below it.
            p.drawText(QRect(x - 10, y + 130, 148, 18), Qt::AlignCenter, QString::fromStdString(star.name));
            ++i;
        }
        p.end();
        QVERIFY(sheet.save(ScreenshotPath(QStringLiteral("server-star-gallery"))));
    }

    // A star drawn anew in tilted photos of several sizes: the portrait the
    // server makes of each must look like the one it makes of the gallery
    // picture, since both are aligned on the same pupils.
    void photosAndTheirPortraits() {
        const auto& roster = vs::StarRoster();
        struct Pose {
            int width, height;
            vs::PointF right, left;
        };
        // Each pose gives a canvas size and where the pupils are drawn. The second is strongly
        // tilted: its left pupil is 140 px to the right of the right one and 54 px higher.
        const Pose poses[] = {{300, 340, {118, 150}, {182, 142}}, {640, 480, {262, 250}, {402, 196}},
                              {200, 260, {80, 122}, {122, 128}}};
        QImage sheet(3 * 450 + 10, 3 * 200 + 50, QImage::Format_RGB32);
        sheet.fill(QColor(0xEE, 0xF2, 0xF7));
        QPainter p(&sheet);
        p.setFont(Font(20, true));
        p.setPen(QColor(0x00, 0x66, 0xCC));
        p.drawText(12, 30, QStringLiteral("Photos, the portrait the server shows, and the grey face it compares"));
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Stepping by 7 per row and 3 per column spreads the nine photos over the roster.
                // For example, row 1, column 2 takes index 13, wrapped by the roster size.
                const auto& profile = roster[static_cast<std::size_t>(row * 7 + col * 3) % roster.size()];
                const Pose& pose = poses[col];
                const vs::RgbImage photo = vs::RenderFace(profile.style, pose.width, pose.height, {pose.right, pose.left}, 2);
                // The marks truncate the drawn pupil positions toward zero, the way whole-pixel
                // marks would arrive with an upload.
                const vs::EyeMarks marks{int(pose.right.x), int(pose.right.y), int(pose.left.x), int(pose.left.y)};
                // The photo goes through JPEG encoding at quality 88 first, so compression loss is
                // part of the difference that is checked.
                const vs::NormalisedFace face = vs::NormalisePhoto(vs::EncodeJpeg(photo, 88), marks);
                QCOMPARE(face.problem, vs::PhotoProblem::None);
                // The reference portrait comes from the star's gallery JPEG, marked at the fixed
                // positions where gallery pictures hold their pupils.
                const vs::NormalisedFace reference = vs::NormalisePhoto(
                    vs::FindStar(gallery_, profile.slug)->jpeg,
                    {int(vs::kStarRightEye.x), int(vs::kStarRightEye.y), int(vs::kStarLeftEye.x), int(vs::kStarLeftEye.y)});
                const double difference = MeanDifference(face.portrait, reference.portrait);
                // The limit of 14 is on the 0..255 per-channel mean from MeanDifference.
                QVERIFY2(difference < 14, qPrintable(QStringLiteral("%1 differs by %2").arg(profile.slug).arg(difference)));

                // Each of the 450 px columns holds the thumbnail at x0, the colour portrait at x0
                // + 158 and the grey face at x0 + 294. Rows are 200 px apart.
                const int x0 = 8 + col * 450, y0 = 46 + row * 200;
                QImage thumb = ToQImage(photo).scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                QPainter tp(&thumb);
                tp.setPen(QPen(Qt::red, 2));
                // The thumbnail keeps its aspect ratio, so width alone gives the scale. A 640 ×
                // 480 photo becomes 150 × 112 with k ≈ 0.234, which puts the pupil at (262, 250)
                // at about (61.4, 58.6). A 300 × 340 photo becomes 132 × 150 with k = 0.44.
                const double k = double(thumb.width()) / photo.width;
                for (const auto& e : {pose.right, pose.left}) tp.drawEllipse(QPointF(e.x * k, e.y * k), 3, 3);
                tp.end();
                p.drawImage(x0, y0, thumb);
                p.drawImage(x0 + 158, y0, ToQImage(face.portrait));
                p.drawImage(x0 + 294, y0, ToQImage(face.face));
            }
        }
        p.end();
        QVERIFY(sheet.save(ScreenshotPath(QStringLiteral("server-alignment"))));
    }
};

QTEST_MAIN(GallerySheet)
#include "gallery_sheet_qtest.moc"
