// The embedded intro animation: the length, rate and size the main window
// relies on, every frame readable, and an animation that actually moves.
// Its frames are saved as one strip in the screenshots folder for review.
#include <QFile>
#include <QPainter>
#include <QtTest>

#include "platform/core/avi_reader.h"
#include "platform/core/jpeg_decode.h"
#include "platform/ui/jpeg_qimage.h"

namespace {

int Difference(const QImage& a, const QImage& b) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
    return changed;
}

bool NearWhite(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }

}  // namespace

class AviIntroTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#ifndef VELMORA_ASSETS_HAVE_ANIMATION
        QSKIP("this build carries no intro animation");
#endif
        QFile f(QStringLiteral(":/Animation"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes_ = f.readAll();
        const std::string_view view(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
        movie_ = AviRead(view);
        QVERIFY2(movie_.Ok, movie_.Error.c_str());
        for (int i = 0; i < movie_.FrameCount(); ++i) {
            const JpegImage image = JpegDecode(AviFrameBytes(view, movie_, i));
            QVERIFY2(image.Ok, qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(
                                   QString::fromStdString(image.Error))));
            frames_.push_back(JpegToQImage(image));
        }
    }

    void lengthRateAndSize() {
        QCOMPARE(movie_.FrameCount(), 24);
        QCOMPARE(movie_.FramesPerSecond(), 12.0);
        QCOMPARE(movie_.Width, 112);
        QCOMPARE(movie_.Height, 44);
        for (const QImage& f : frames_) QCOMPARE(f.size(), QSize(112, 44));
    }

    void everyFrameMovesAndTheGroundIsWhite() {
        for (int i = 1; i < frames_.size(); ++i)
            QVERIFY2(Difference(frames_[i - 1], frames_[i]) > 20,
                     qPrintable(QStringLiteral("frame %1 barely differs from the one before").arg(i)));
        // The panel is white; the frames' corners must blend into it.
        for (const QImage& f : frames_) {
            QVERIFY(NearWhite(f.pixel(0, 0)));
            QVERIFY(NearWhite(f.pixel(111, 0)));
        }
    }

    void stripForReview() {
        // Three rows of eight frames, each shown at four times its size.
        const int scale = 4, perRow = 8, gap = 6;
        QImage strip(perRow * (112 * scale + gap) + gap,
                     3 * (44 * scale + gap) + gap, QImage::Format_RGB32);
        strip.fill(QColor(0x88, 0x88, 0x88));
        QPainter p(&strip);
        for (int i = 0; i < frames_.size(); ++i) {
            const QRect cell(gap + (i % perRow) * (112 * scale + gap),
                             gap + (i / perRow) * (44 * scale + gap), 112 * scale, 44 * scale);
            p.drawImage(cell, frames_[i]);
        }
        p.end();
        QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
        if (dir.isEmpty()) dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
        QVERIFY(strip.save(dir + QStringLiteral("/intro_animation_frames.png")));
    }

private:
    QByteArray bytes_;
    AviMovie movie_;
    QList<QImage> frames_;
};

QTEST_MAIN(AviIntroTest)
#include "avi_intro_qtest.moc"
