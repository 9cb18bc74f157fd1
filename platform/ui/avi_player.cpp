/*
 * Plays a Motion JPEG AVI held whole in bytes_, parsed by AviRead, after checking that a first
 * picture decodes. A single-shot timer calls advance, which works out from the clock how many
 * frames are due since play began, moves the position with seek and schedules the next wake. seek
 * clamps the position and has showFrame decode the picture, which goes to an AviScreen child laid
 * over the target.
 */
#include "platform/ui/avi_player.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/core/jpeg_decode.h"
#include "platform/ui/jpeg_qimage.h"

namespace {

// The surface inside the target: paints the player's current frame centred
// and follows the target's size.
class AviScreen : public QWidget {
public:
    explicit AviScreen(QWidget* target) : QWidget(target) {
        setObjectName(QStringLiteral("AviScreen"));
        // The surface ignores the mouse, so clicks reach the target beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(target->rect());
        // The filter lets it follow the target's resizes; eventFilter returns false, so the target
        // still gets every event.
        target->installEventFilter(this);
        show();
    }
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        // Centred by integer halving: a 320-pixel-wide frame in a 400-wide surface is drawn at x
        // 40; a larger frame gets a negative offset and is cropped on both sides.
        p.drawImage((width() - image_.width()) / 2, (height() - image_.height()) / 2, image_);
    }

private:
    QImage image_;
};

qint64 MonotonicMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

AviPlayer::AviPlayer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &AviPlayer::advance);
}

AviPlayer::~AviPlayer() { delete screen_.data(); }

void AviPlayer::setTarget(QWidget* target) {
    if (target == target_) return;
    delete screen_.data();
    target_ = target;
    if (!target) return;
    auto* screen = new AviScreen(target);
    screen->setImage(image_);
    screen_ = screen;
}

bool AviPlayer::openFile(const QString& path) {
    close();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot open %1").arg(path);
        return false;
    }
    // The size limit is checked before readAll, so an oversized file is never loaded.
    if (f.size() > static_cast<qint64>(kAviMaxFileBytes)) {
        error_ = QStringLiteral("File too large: %1").arg(path);
        return false;
    }
    bytes_ = f.readAll();
    return openParsed(path);
}

bool AviPlayer::openBytes(const QByteArray& bytes) {
    close();
    bytes_ = bytes;
    return openParsed(QStringLiteral("memory"));
}

bool AviPlayer::openParsed(const QString& source) {
    const std::string_view view(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
    movie_ = AviRead(view);
    if (!movie_.Ok) {
        error_ = QStringLiteral("%1: %2").arg(source, QString::fromStdString(movie_.Error));
        close();
        return false;
    }
    // The first picture must decode, or there is nothing to play.
    int first = 0;
    while (first + 1 < movie_.FrameCount() && AviFrameBytes(view, movie_, first).empty()) ++first;
    const QImage image = JpegToQImage(JpegDecode(AviFrameBytes(view, movie_, first)));
    if (image.isNull()) {
        error_ = QStringLiteral("%1: the first frame is not a readable JPEG").arg(source);
        close();
        return false;
    }
    open_ = true;
    error_.clear();
    // open_ is set before seek, because seek does nothing while the player is closed.
    seek(0);
    return true;
}

void AviPlayer::close() {
    stop();
    open_ = false;
    bytes_.clear();
    movie_ = AviMovie{};
    position_ = 0;
    shownFrame_ = -1;
    imageFrame_ = -1;
    image_ = QImage();
    if (auto* screen = static_cast<AviScreen*>(screen_.data())) screen->setImage(image_);
}

void AviPlayer::rewind() {
    stop();
    seek(0);
}

void AviPlayer::play() {
    if (!open_ || playing_ || position_ >= frameCount()) return;
    playing_ = true;
    playStartPosition_ = position_;
    playStartTime_ = now();
    scheduleNext();
}

void AviPlayer::stop() {
    playing_ = false;
    timer_->stop();
}

int AviPlayer::currentFrame() const {
    if (!open_) return -1;
    return std::min(position_, frameCount() - 1);
}

void AviPlayer::advance() {
    if (!playing_) return;
    // The result is added to the start position as a frame count; the target is capped at
    // frameCount() so it never passes the end.
    const qint64 due = movie_.FramesAfter(now() - playStartTime_);
    const int target = static_cast<int>(
        std::min<qint64>(playStartPosition_ + due, static_cast<qint64>(frameCount())));
    if (target > position_) seek(target);
    if (position_ >= frameCount()) {
        stop();
        emit finished();
        return;
    }
    scheduleNext();
}

void AviPlayer::step(int frames) {
    if (!open_ || frames <= 0) return;
    const int target = std::min(position_ + frames, frameCount());
    // Moving the start position by the skipped frames makes them add to what the clock gives.
    // Without it, advance would wait for the clock to catch up. For example, the clock is at 5
    // from start 0 and step(2) gives position 7 and start 2; when 6 frames are due the position
    // becomes 8.
    if (playing_) playStartPosition_ += target - position_;
    seek(target);
    if (playing_ && position_ >= frameCount()) {
        stop();
        emit finished();
    }
}

void AviPlayer::setClock(Clock clock) {
    clock_ = std::move(clock);
    if (playing_) {
        // Re-anchoring at the new clock's time keeps the frames already played and measures later
        // ones on the new clock alone.
        playStartPosition_ = position_;
        playStartTime_ = now();
    }
}

qint64 AviPlayer::now() const { return clock_ ? clock_() : MonotonicMicroseconds(); }

void AviPlayer::seek(int position) {
    if (!open_) return;
    position_ = std::clamp(position, 0, frameCount());
    showFrame(currentFrame());
    emit positionChanged(position_);
}

void AviPlayer::showFrame(int index) {
    // shownFrame_ tracks the frame asked for and imageFrame_ the frame decoded, so a repeat of
    // either skips the work.
    if (index == shownFrame_) return;
    shownFrame_ = index;
    // An empty frame repeats the picture before it; an unreadable one keeps
    // what is shown, so a damaged frame never blanks the panel.
    const std::string_view view(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
    int source = index;
    while (source > 0 && AviFrameBytes(view, movie_, source).empty()) --source;
    if (source == imageFrame_) return;
    QImage image = JpegToQImage(JpegDecode(AviFrameBytes(view, movie_, source)));
    if (image.isNull()) return;
    image_ = std::move(image);
    imageFrame_ = source;
    if (auto* screen = static_cast<AviScreen*>(screen_.data())) screen->setImage(image_);
}

void AviPlayer::scheduleNext() {
    // Wake when the next frame is due, measured from the start of playing so
    // that late wake-ups never add up.
    const qint64 nextFrame = position_ - playStartPosition_ + 1;
    const double usPerFrame =
        movie_.RateNum ? 1e6 * movie_.RateDen / static_cast<double>(movie_.RateNum) : 1e6;
    const qint64 dueAt = playStartTime_ + static_cast<qint64>(nextFrame * usPerFrame + 0.5);
    // Rounded up to whole milliseconds so the timer never fires before the frame is due, with a
    // time already past giving 0. The wait is capped at one hour.
    const qint64 waitMs = std::max<qint64>(0, (dueAt - now() + 999) / 1000);
    timer_->start(static_cast<int>(std::min<qint64>(waitMs, 3600 * 1000)));
}
