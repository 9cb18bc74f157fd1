// The thumbnails of the chosen photo: drawn from the photo's EXIF thumbnail
// only where that shows the photo as it stands and covers the box, else
// from the photo; prepared while the eyes are marked, decoded again when the
// file changed or vanished before Start.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <string>

#include "app/photo_thumbnails_ahead.h"
#include "app/result_pictures.h"
#include "support/exif_fixture.h"
#include "tests/platform/jpeg_test_images.h"

namespace {

using exiftest::ExifApp1;
using exiftest::ExifLayout;
using exiftest::WithSegment;

// The photo is blue, its thumbnail red: each box tells where it came from.
const QRgb kBlue = qRgb(20, 40, 220);
const QRgb kRed = qRgb(220, 30, 20);

// BluePhoto and RedThumb encode exactly the channel values of kBlue and kRed, so Source can trace
// a decoded centre pixel back to the photo or to its thumbnail.
std::string BluePhoto(int width, int height) { return jpegtest::Solid(width, height, 20, 40, 220); }
std::string RedThumb(int width, int height) { return jpegtest::Solid(width, height, 220, 30, 20); }

// True when every channel differs by at most 23, enough to absorb the shift that lossy JPEG coding
// gives a solid colour; kRed and kBlue differ by 200 in red and in blue, so no pixel can match
// both.
bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

// The colour at the box's centre: kRed, kBlue or 0 when neither.
QRgb Source(const QImage& box) {
    // A null image reads as 0 and so matches neither colour; the deleted-file row relies on this.
    if (box.isNull()) return 0;
    // The centre pixel alone decides, e.g. (160, 120) for a 320 x 240 image; the edges are never
    // looked at.
    const QRgb c = box.pixel(box.width() / 2, box.height() / 2);
    return Near(c, kRed) ? kRed : Near(c, kBlue) ? kBlue : 0;
}

// Succeeds only when the file opens for writing and every byte is written; a short write returns
// false, and the file closes when f leaves scope.
bool Write(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                               static_cast<qint64>(bytes.size());
}

}  // namespace

class PhotoThumbnailsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the photo's bytes and the expected source colour of the Thumbnail box and of
    // the YourPhoto box; colours are stored as uint so QFETCH and QCOMPARE treat them as plain
    // numbers.
    void boxesComeFromTheExifThumbnailOnlyWhereItFits_data() {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<uint>("foto1");
        QTest::addColumn<uint>("foto2");
        auto row = [](const char* name, const std::string& photo, QRgb foto1, QRgb foto2) {
            QTest::newRow(name) << QByteArray::fromStdString(photo) << uint(foto1) << uint(foto2);
        };
        // photo43 has a 4:3 shape (640 x 480) and photo32 a 3:2 shape (600 x 400); the rows set
        // thumbnails of either shape against them.
        const std::string photo43 = BluePhoto(640, 480);
        const std::string photo32 = BluePhoto(600, 400);
        row("no EXIF block", photo43, kBlue, kBlue);
        // The same red 4:3 thumbnail is expected for the Thumbnail box but not for YourPhoto, so
        // each box is judged on its own.
        row("160 x 120 covers Foto1 only", WithSegment(photo43, ExifApp1(RedThumb(160, 120))), kRed, kBlue);
        row("256 x 192 covers both", WithSegment(photo43, ExifApp1(RedThumb(256, 192), {true})), kRed, kRed);
        row("too small for either", WithSegment(photo43, ExifApp1(RedThumb(64, 48))), kBlue, kBlue);
        // This thumbnail is as large as the one two rows up, but its 4:3 shape would need bars
        // around a 3:2 photo, so both boxes come from the photo.
        row("letterboxed: 4:3 thumbnail of a 3:2 photo", WithSegment(photo32, ExifApp1(RedThumb(160, 120))),
            kBlue, kBlue);
        row("3:2 thumbnail of a 3:2 photo", WithSegment(photo32, ExifApp1(RedThumb(240, 160))), kRed, kRed);
        row("photo turned by its tag: drawn as stored, like the photo",
            WithSegment(photo43, ExifApp1(RedThumb(256, 192), {false, 6, 0, 6})), kRed, kRed);
        row("thumbnail turned otherwise than the photo",
            WithSegment(photo43, ExifApp1(RedThumb(256, 192), {false, 1, 6, 6})), kBlue, kBlue);
        // The thumbnail bytes contain zero bytes, so their length of 8 is passed explicitly; a
        // constructor taking a plain char pointer would stop at the first zero.
        row("thumbnail that does not decode",
            WithSegment(photo43, ExifApp1(std::string("\xFF\xD8\xFF\xD9\0\0\0\0", 8))), kBlue, kBlue);
    }

    void boxesComeFromTheExifThumbnailOnlyWhereItFits() {
        QFETCH(QByteArray, photo);
        QFETCH(uint, foto1);
        QFETCH(uint, foto2);
        // The temporary folder, and the photo in it, are removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(Write(path, photo.toStdString()));
        // Whichever source is used, the image sizes must equal kThumbnailSize and kYourPhotoSize
        // in every row.
        const PhotoThumbnailImages t = DecodePhotoThumbnails(path);
        QCOMPARE(t.Thumbnail.size(), kThumbnailSize);
        QCOMPARE(t.YourPhoto.size(), kYourPhotoSize);
        QCOMPARE(uint(Source(t.Thumbnail)), foto1);
        QCOMPARE(uint(Source(t.YourPhoto)), foto2);
    }

    void unreadablePhotoGivesNoThumbnailsEvenWithAnExifThumbnail() {
        // A photo whose own data is broken shows nothing, as before; its
        // EXIF thumbnail alone does not stand in for it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.jpg"));
        const std::string photo = WithSegment(BluePhoto(640, 480), ExifApp1(RedThumb(160, 120)));
        // Only the bytes before the last occurrence of that two-byte sequence are written, so the
        // EXIF segment stays while the photo's own data is cut off.
        QVERIFY(Write(path, photo.substr(0, photo.rfind("\xFF\xC0"))));
        // Both boxes must be null: an EXIF thumbnail inside a photo that cannot be decoded is
        // never used on its own.
        const PhotoThumbnails t = LoadPhotoThumbnails(path);
        QVERIFY(t.Thumbnail.isNull());
        QVERIFY(t.YourPhoto.isNull());
    }

    // change names what happens to the file between Prepare and Take; expected is the colour both
    // boxes must show, 0 when the file is gone and Source sees null images.
    void preparedThumbnailsFollowTheFileAsItStandsAtStart_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<uint>("expected");
        QTest::newRow("unchanged") << QStringLiteral("none") << uint(kBlue);
        QTest::newRow("rewritten in place") << QStringLiteral("rewrite") << uint(kRed);
        QTest::newRow("replaced by another file") << QStringLiteral("replace") << uint(kRed);
        QTest::newRow("deleted") << QStringLiteral("delete") << uint(0);
    }

    void preparedThumbnailsFollowTheFileAsItStandsAtStart() {
        QFETCH(QString, change);
        QFETCH(uint, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(Write(path, BluePhoto(320, 240)));

        // Prepare starts decoding the blue photo; the 50 ms wait lets that decode end before the
        // file is touched.
        PhotoThumbnailsAhead ahead;
        ahead.Prepare(path);
        // The user marks the eyes meanwhile; the decode has long ended.
        QTest::qWait(50);
        const std::string red = jpegtest::Solid(320, 240, 220, 30, 20);
        if (change == QLatin1String("rewrite")) {
            QVERIFY(Write(path, red));
        } else if (change == QLatin1String("replace")) {
            const QString other = dir.filePath(QStringLiteral("other.jpg"));
            QVERIFY(Write(other, red));
            // The replace case moves a separate file onto the path, so the path names a different
            // file instead of the same file rewritten.
            QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        } else if (change == QLatin1String("delete")) {
            QVERIFY(QFile::remove(path));
        }
        // Take must match the file as it stands now: unchanged gives the prepared blue boxes,
        // either kind of change gives red, and deletion gives null boxes.
        const PhotoThumbnails t = ahead.Take(path);
        QCOMPARE(uint(Source(t.Thumbnail.toImage())), expected);
        QCOMPARE(uint(Source(t.YourPhoto.toImage())), expected);
        // Taken again for the next Start: the same answer.
        QCOMPARE(uint(Source(ahead.Take(path).YourPhoto.toImage())), expected);
    }

    void anotherPhotoThanThePreparedOneIsDecodedForItself() {
        QTemporaryDir dir;
        const QString blue = dir.filePath(QStringLiteral("blue.jpg"));
        const QString red = dir.filePath(QStringLiteral("red.jpg"));
        QVERIFY(Write(blue, BluePhoto(320, 240)));
        QVERIFY(Write(red, jpegtest::Solid(320, 240, 220, 30, 20)));
        PhotoThumbnailsAhead ahead;
        ahead.Prepare(blue);
        // A path that was never prepared is decoded for itself, so Take does not hand back the
        // prepared blue boxes.
        QCOMPARE(uint(Source(ahead.Take(red).Thumbnail.toImage())), uint(kRed));
        // After two Prepare calls, the later one (for blue) is the one Take(blue) must match.
        ahead.Prepare(red);
        ahead.Prepare(blue);
        QCOMPARE(uint(Source(ahead.Take(blue).Thumbnail.toImage())), uint(kBlue));
    }
};

QTEST_MAIN(PhotoThumbnailsTest)
#include "photo_thumbnails_qtest.moc"
