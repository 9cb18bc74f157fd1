// The AVI player: positions follow the clock at the file's rate, playing
// ends at position frameCount() with the last frame on screen, rewind and
// stop behave like the media device the main window polls, and the frames
// are painted into the target widget.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "platform/core/avi_writer.h"
#include "platform/jpeg_test_images.h"
#include "platform/ui/avi_player.h"

namespace {

// Frame i is a solid colour whose red channel is 10 * i.
QColor FrameColour(int i) { return QColor(10 * i, 100, 255 - 10 * i); }

// Each frame is a 112x44 solid JPEG in FrameColour(i), encoded with 4:4:4 sampling so the colour
// channels keep full resolution; indices listed in emptyFrames get a zero-length frame chunk
// instead, which emptyFramesRepeatThePictureBefore relies on.
QByteArray Movie(int count, std::uint32_t fps, const std::vector<int>& emptyFrames = {}) {
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i) {
        const QColor c = FrameColour(i);
        JpegEncodeOptions opt;
        opt.Sampling = JpegSampling::Yuv444;
        const bool empty =
            std::find(emptyFrames.begin(), emptyFrames.end(), i) != emptyFrames.end();
        frames.push_back(empty ? std::string()
                               : jpegtest::Solid(112, 44, static_cast<std::uint8_t>(c.red()),
                                                 static_cast<std::uint8_t>(c.green()),
                                                 static_cast<std::uint8_t>(c.blue()), opt));
    }
    // The writer's bytes are copied into a QByteArray because openBytes and the file test both
    // take Qt byte arrays.
    const AviWriteResult r = AviWriteMjpeg(frames, 112, 44, fps);
    return QByteArray(r.Bytes.data(), static_cast<qsizetype>(r.Bytes.size()));
}

// Frames are solid, so the centre pixel stands for the whole picture; each channel may be off by 3
// to allow for JPEG rounding. For frame 5 the wanted colour is (50,100,205), so a centre of
// (52,99,205) passes. A null image never matches any frame.
bool Shows(const QImage& image, int frame) {
    if (image.isNull()) return false;
    const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
    const QColor want = FrameColour(frame);
    return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
           std::abs(got.blue() - want.blue()) <= 3;
}

// A clock the test moves by hand.
struct FakeClock {
    // Now counts microseconds, as the step tables show (83333 for one frame at 12 fps).
    qint64 Now = 1'000'000;
    // The lambda captures this, so later writes to Now reach the player; the FakeClock must
    // outlive the player, which each test ensures by declaring the clock before the player.
    AviPlayer::Clock Fn() {
        return [this] { return Now; };
    }
};

}  // namespace

class AviPlayerTest : public QObject {
    Q_OBJECT

private slots:
    // Opening decodes frame 0 and puts it on screen at position 0 without starting playback.
    void opensAndShowsTheFirstFrame() {
        AviPlayer player;
        QVERIFY2(player.openBytes(Movie(24, 12)), qPrintable(player.errorString()));
        QVERIFY(player.isOpen());
        QCOMPARE(player.frameCount(), 24);
        QCOMPARE(player.framesPerSecond(), 12.0);
        QCOMPARE(player.frameSize(), QSize(112, 44));
        QCOMPARE(player.position(), 0);
        QCOMPARE(player.currentFrame(), 0);
        QVERIFY(Shows(player.currentImage(), 0));
        QVERIFY(!player.isPlaying());
    }

    // Position is whole frames since play: floor(elapsed * 12 / 1e6). 1916666 us gives 22.99999,
    // so 22; 1999999 gives 23.99999, so 23; 2000000 gives exactly 24, which equals frameCount and
    // ends the play.
    void positionFollowsTheClockAndEndsOnTheLastFrame() {
        FakeClock clock;
        AviPlayer player;
        player.setClock(clock.Fn());
        QVERIFY(player.openBytes(Movie(24, 12)));
        QSignalSpy finished(&player, &AviPlayer::finished);
        player.rewind();
        player.play();
        QVERIFY(player.isPlaying());

        struct Step {
            qint64 ElapsedUs;
            int Position;
        };
        // 12 per second: a frame every 83333.3 microseconds.
        const Step steps[] = {{0, 0},          {83333, 0},        {83334, 1},
                              {500000, 6},     {1000000, 12},     {1916666, 22},
                              {1999999, 23},   {2000000, 24},     {5000000, 24}};
        // Elapsed times are measured from the clock value at play(), since the clock has not moved
        // since then.
        const qint64 start = clock.Now;
        for (const Step& s : steps) {
            clock.Now = start + s.ElapsedUs;
            player.advance();
            QCOMPARE(player.position(), s.Position);
            // Position 24 lies past the last frame, so the picture stays on frame 23; hence the
            // min.
            QVERIFY(Shows(player.currentImage(), std::min(s.Position, 23)));
        }
        // finished fires once, even though advance is still called at 5 s after the end.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!player.isPlaying());
        // currentFrame stays on the last real frame while position reports frameCount.
        QCOMPARE(player.currentFrame(), 23);
    }

    // 1.5 s at 12 fps is 18 frames; one advance jumps straight there and emits positionChanged
    // once rather than once per skipped frame.
    void aLateWakeUpSkipsFramesInsteadOfFallingBehind() {
        FakeClock clock;
        AviPlayer player;
        player.setClock(clock.Fn());
        QVERIFY(player.openBytes(Movie(24, 12)));
        QSignalSpy positions(&player, &AviPlayer::positionChanged);
        player.play();
        clock.Now += 1'500'000;  // the main thread was busy for 1.5 s
        player.advance();
        QCOMPARE(player.position(), 18);
        QCOMPARE(positions.count(), 1);
        QVERIFY(Shows(player.currentImage(), 18));
    }

    // Time spent stopped is not counted: after resuming, 250000 us at 12 fps is 3 frames, so 6 + 3
    // = 9, not a position based on the whole 1.75 s since the first play.
    void stopHoldsAndPlayResumesFromThere() {
        FakeClock clock;
        AviPlayer player;
        player.setClock(clock.Fn());
        QVERIFY(player.openBytes(Movie(24, 12)));
        player.play();
        clock.Now += 500'000;
        player.advance();
        QCOMPARE(player.position(), 6);
        player.stop();
        clock.Now += 1'000'000;
        player.advance();
        QCOMPARE(player.position(), 6);
        player.play();
        clock.Now += 250'000;
        player.advance();
        QCOMPARE(player.position(), 9);
    }

    // 3 s would be 36 frames, but the position stops at 24; play at the end does nothing until
    // rewind returns to 0.
    void rewindAfterTheEndPlaysAgain() {
        FakeClock clock;
        AviPlayer player;
        player.setClock(clock.Fn());
        QVERIFY(player.openBytes(Movie(24, 12)));
        player.play();
        clock.Now += 3'000'000;
        player.advance();
        QCOMPARE(player.position(), 24);
        player.play();  // at the end: nothing to play
        QVERIFY(!player.isPlaying());
        player.rewind();
        QCOMPARE(player.position(), 0);
        QVERIFY(Shows(player.currentImage(), 0));
        player.play();
        QVERIFY(player.isPlaying());
        clock.Now += 2'000'000;
        player.advance();
        QCOMPARE(player.position(), 24);
    }

    // No clock is set and advance is never called, so only step moves the position. step(100) from
    // 5 stops at 24, not 105.
    void stepMovesWithoutTime() {
        AviPlayer player;
        QVERIFY(player.openBytes(Movie(24, 12)));
        QSignalSpy finished(&player, &AviPlayer::finished);
        player.step(5);
        QCOMPARE(player.position(), 5);
        QVERIFY(Shows(player.currentImage(), 5));
        player.step(100);
        QCOMPARE(player.position(), 24);
        QVERIFY(Shows(player.currentImage(), 23));
        QCOMPARE(finished.count(), 0);  // not playing: no end of play to report
        // While playing, steps end the play like time does.
        player.rewind();
        player.play();
        // Each step() with no argument moves one frame, so 24 calls go from 0 to 24.
        for (int i = 0; i < 24; ++i) player.step();
        QCOMPARE(player.position(), 24);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!player.isPlaying());
    }

    // Frames 2 and 3 are empty, so positions 2 and 3 show frame 1. After rewind, step(2) skips
    // frame 1 without drawing it, yet frame 1 still appears. So the picture is taken from the last
    // non-empty frame at or before the position, not from whatever was drawn last.
    void emptyFramesRepeatThePictureBefore() {
        AviPlayer player;
        QVERIFY(player.openBytes(Movie(6, 12, {2, 3})));
        QCOMPARE(player.frameCount(), 6);
        player.step(3);
        QVERIFY(Shows(player.currentImage(), 1));
        player.step(1);
        QVERIFY(Shows(player.currentImage(), 4));
        player.rewind();
        player.step(2);
        QVERIFY(Shows(player.currentImage(), 1));
    }

    // The panel matches the frame size, so grab reads exactly what the player painted. After
    // close, the auto-filled background shows instead of frame 0.
    void paintsIntoTheTarget() {
        QWidget panel;
        panel.setFixedSize(112, 44);
        panel.setAutoFillBackground(true);
        AviPlayer player;
        player.setTarget(&panel);
        QVERIFY(player.openBytes(Movie(24, 12)));
        panel.show();
        QVERIFY(Shows(panel.grab().toImage(), 0));
        player.step(24);
        QVERIFY(Shows(panel.grab().toImage(), 23));
        player.rewind();
        QVERIFY(Shows(panel.grab().toImage(), 0));
        player.close();
        QVERIFY(!Shows(panel.grab().toImage(), 0));
    }

    // At 1000 fps, 24 frames last 24 ms, so the player's own timer should reach the end well
    // within the 5 s wait.
    void playsByItselfOnItsTimer() {
        // A fast movie, so the real timer finishes it at once.
        AviPlayer player;
        QVERIFY(player.openBytes(Movie(24, 1000)));
        QSignalSpy finished(&player, &AviPlayer::finished);
        player.play();
        QVERIFY(finished.wait(5000));
        QCOMPARE(player.position(), 24);
        QVERIFY(Shows(player.currentImage(), 23));
    }

    // The bytes written to disk are the same movie that openBytes accepts elsewhere. A missing
    // path must fail and leave the player closed.
    void opensFromAFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("upload.avi"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Movie(24, 12));
        f.close();
        AviPlayer player;
        QVERIFY2(player.openFile(path), qPrintable(player.errorString()));
        QCOMPARE(player.frameCount(), 24);
        QVERIFY(!player.openFile(dir.filePath(QStringLiteral("missing.avi"))));
        QVERIFY(!player.isOpen());
    }

    // indexOf("00dc") + 8 skips the first frame chunk's 4-byte id and 4-byte size to its first
    // data byte. The inputs are empty bytes, a bare RIFF header, half a movie and a bad first
    // frame. Each must leave the player closed with an error, and play and step must do nothing.
    void unplayableInputLeavesItClosed() {
        const QByteArray good = Movie(24, 12);
        QByteArray badFirstFrame = good;
        const qsizetype frame = badFirstFrame.indexOf("00dc") + 8;
        badFirstFrame[frame] = 'X';  // no longer starts like a JPEG
        const QByteArray inputs[] = {QByteArray(), QByteArray("RIFF....AVI "),
                                     good.left(good.size() / 2), badFirstFrame};
        for (const QByteArray& bytes : inputs) {
            AviPlayer player;
            QVERIFY(!player.openBytes(bytes));
            QVERIFY(!player.isOpen());
            QVERIFY(!player.errorString().isEmpty());
            QCOMPARE(player.frameCount(), 0);
            QCOMPARE(player.position(), 0);
            player.play();
            player.step(3);
            QVERIFY(!player.isPlaying());
            QCOMPARE(player.position(), 0);
        }
        // A failed open also closes what was open before.
        AviPlayer player;
        // A successful open followed by a failed one leaves no picture and no open movie.
        QVERIFY(player.openBytes(good));
        QVERIFY(!player.openBytes(badFirstFrame));
        QVERIFY(!player.isOpen());
        QVERIFY(player.currentImage().isNull());
    }
};

QTEST_MAIN(AviPlayerTest)
#include "avi_player_qtest.moc"
