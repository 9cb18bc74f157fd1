// JPEG pictures for the windows: the QImage holds libjpeg's pixels exactly,
// and thumbnails come out at the box size from a reduced decode.
#include <QTemporaryDir>
#include <QtTest>

#include "platform/jpeg_test_images.h"
#include "platform/ui/jpeg_qimage.h"

namespace {

// QByteArray takes its own copy of the string's bytes, including any embedded zero bytes, because
// the size is given.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

class JpegQImageTest : public QObject {
    Q_OBJECT

private slots:
    void holdsTheDecodedPixels() {
        // 37 × 3 = 111 bytes per row is not a multiple of 4, while QImage aligns each scanline to
        // 32 bits. A copy that ignored the stride would shear the rows.
        const std::string jpeg = jpegtest::Encode(37, 21);  // odd width: rows need padding
        const JpegImage decoded = JpegDecode(jpeg);
        const QImage image = JpegLoadQImage(Bytes(jpeg));
        QCOMPARE(image.size(), QSize(37, 21));
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 37; ++x) {
                const std::uint8_t* p = &decoded.Rgb[(static_cast<std::size_t>(y) * 37 + x) * 3];
                // Exact equality, with alpha 255 from qRgb, means no colour conversion or rounding
                // happens between libjpeg's output and the image.
                QCOMPARE(image.pixel(x, y), qRgb(p[0], p[1], p[2]));
            }
    }

    void thumbnailFitsOrFillsTheBox() {
        struct Case {
            int W, H;
            QSize Box;
            Qt::AspectRatioMode Mode;
            QSize Want;
        };
        // Example: 1200 × 900 kept in proportion in a 128 box gives 128 × 96. IgnoreAspectRatio
        // stretches to 78 × 78. A 60 × 30 source is scaled up to 128 × 64 rather than left at its
        // own size.
        const Case cases[] = {
            {1200, 900, {128, 128}, Qt::KeepAspectRatio, {128, 96}},
            {900, 1200, {128, 128}, Qt::KeepAspectRatio, {96, 128}},
            {1200, 900, {78, 78}, Qt::IgnoreAspectRatio, {78, 78}},
            {60, 30, {128, 128}, Qt::KeepAspectRatio, {128, 64}},
        };
        for (const Case& c : cases) {
            const QImage thumb = JpegThumbnail(Bytes(jpegtest::Encode(c.W, c.H)), c.Box, c.Mode);
            QCOMPARE(thumb.size(), c.Want);
        }
    }

    void thumbnailKeepsThePicture() {
        // Left half red, right half blue: the halves must survive the scaling.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(1600) * 1200 * 3);
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x) {
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 1600 + x) * 3];
                p[0] = x < 800 ? 220 : 20;
                p[2] = x < 800 ? 20 : 220;
            }
        const JpegEncoded jpeg = JpegEncodeRgb(rgb.data(), 1600, 1200);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Bytes(jpeg.Bytes));
        f.close();
        const QImage thumb = JpegThumbnail(path, {128, 128});
        QCOMPARE(thumb.size(), QSize(128, 96));
        // The halves meet at x = 64 in the thumbnail. Samples at x = 20 and x = 108 lie far from
        // that edge, and the 180/60 thresholds leave room for JPEG and scaling drift away from
        // 220/20.
        QVERIFY(qRed(thumb.pixel(20, 48)) > 180 && qBlue(thumb.pixel(20, 48)) < 60);
        QVERIFY(qBlue(thumb.pixel(108, 48)) > 180 && qRed(thumb.pixel(108, 48)) < 60);
    }

    // The error string is cleared before each call, so each check sees only the reason its own
    // failure set.
    void failuresGiveANullImageAndTheReason() {
        QString error;
        QVERIFY(JpegLoadQImage(QByteArray("not a jpeg"), &error).isNull());
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(JpegThumbnail(QStringLiteral("/nonexistent/photo.jpg"), {78, 78},
                              Qt::IgnoreAspectRatio, &error).isNull());
        QVERIFY(!error.isEmpty());
        const std::string good = jpegtest::Encode(200, 100);
        error.clear();
        // A half file still has a readable header, so the failure must come from the decode
        // refusing truncated data, not from the header.
        QVERIFY(JpegThumbnail(Bytes(good.substr(0, good.size() / 2)), {78, 78},
                              Qt::KeepAspectRatio, &error).isNull());
        QVERIFY(!error.isEmpty());
    }
};

// Q_OBJECT is declared in this .cpp, so the generated .moc must be included here.
QTEST_MAIN(JpegQImageTest)
#include "jpeg_qimage_qtest.moc"
