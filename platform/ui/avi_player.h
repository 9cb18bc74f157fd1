#pragma once
// Plays a Motion JPEG AVI into a widget, the way the program's intro runs in
// its panel: open, rewind, play at the file's frame rate, read the position
// in frames, stop.
//
// The position counts frames like a playhead: 0 after rewind, n once n frames
// have had their full time, and frameCount() when the movie has played to the
// end. The picture shown is frame min(position, frameCount() - 1), so after
// the end the last frame stays on screen.
//
// Time comes from a clock that tests can replace; the player follows it on
// each advance(), which its own timer calls while playing.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

#include "platform/core/avi_reader.h"

class QTimer;
class QWidget;

class AviPlayer : public QObject {
    Q_OBJECT
public:
    // Microseconds from any fixed start; must never go backwards.
    using Clock = std::function<qint64()>;

    explicit AviPlayer(QObject* parent = nullptr);
    ~AviPlayer() override;

    // The widget the frames are painted into (a child surface covering it is
    // created); nullptr paints nowhere. The player does not own it.
    void setTarget(QWidget* target);
    QWidget* target() const { return target_; }

    // Opening reads and checks the whole movie and shows its first frame; a
    // file that is no playable Motion JPEG AVI leaves the player closed.
    bool openFile(const QString& path);
    bool openBytes(const QByteArray& bytes);
    void close();
    bool isOpen() const { return open_; }
    QString errorString() const { return error_; }

    void rewind();  // stops and shows the first frame at position 0
    void play();    // from the current position; returns at once
    void stop();    // halts where it is; the frame stays shown
    bool isPlaying() const { return playing_; }

    int position() const { return position_; }
    int frameCount() const { return movie_.FrameCount(); }
    int currentFrame() const;
    QSize frameSize() const { return {movie_.Width, movie_.Height}; }
    double framesPerSecond() const { return movie_.FramesPerSecond(); }
    QImage currentImage() const { return image_; }

    // Moves the position to where the clock says it should be (while playing).
    void advance();
    // Moves the position n frames on, as if their time had passed.
    void step(int frames = 1);
    void setClock(Clock clock);

signals:
    void positionChanged(int position);
    void finished();  // the position reached frameCount() while playing

private:
    bool openParsed(const QString& source);
    void seek(int position);
    void showFrame(int index);
    void scheduleNext();
    qint64 now() const;

    QByteArray bytes_;
    AviMovie movie_;
    bool open_ = false;
    QString error_;
    int position_ = 0;
    int shownFrame_ = -1;
    int imageFrame_ = -1;  // the frame whose picture image_ holds
    QImage image_;
    bool playing_ = false;
    int playStartPosition_ = 0;
    qint64 playStartTime_ = 0;
    QTimer* timer_ = nullptr;
    Clock clock_;
    QPointer<QWidget> target_;
    QPointer<QWidget> screen_;
};
