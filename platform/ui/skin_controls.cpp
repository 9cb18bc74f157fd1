/*
 * Implements the skin controls. TSkinControl turns a left press followed by a release inside the
 * control into OnClick and forwards mouse moves to a handler. TSkinPicture keeps a named picture
 * undecoded until it is painted or asked for, then decodes it once through LoadSkinPicture at the
 * application's device pixel ratio. TSkinLabel is a transparent plain-text label.
 */
#include "platform/ui/skin_controls.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/skin_pictures.h"

namespace {

// A click needs a press this control claimed and a left release inside its rectangle; releasing
// after dragging off the control cancels it.
bool IsLeftClickRelease(QWidget* w, QMouseEvent* e, bool pressed) {
    return pressed && e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint());
}

}  // namespace

TSkinControl::TSkinControl(QWidget* parent, const QString& name, int left, int top, int width,
                           int height)
    : QLabel(parent) {
    setObjectName(name);
    setGeometry(left, top, width, height);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TSkinControl::SetOnMouseMove(std::function<void(QPoint)> handler) {
    onMouseMove_ = std::move(handler);
    // Tracking follows whether a handler is set, so moves without a pressed button are delivered
    // only while someone listens.
    setMouseTracking(static_cast<bool>(onMouseMove_));
}

void TSkinControl::mousePressEvent(QMouseEvent* e) {
    // The press is claimed only when a click handler exists; otherwise the label's default
    // handling passes it on.
    if (e->button() == Qt::LeftButton && OnClick) {
        pressed_ = true;
        e->accept();
        return;
    }
    QLabel::mousePressEvent(e);
}

void TSkinControl::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = IsLeftClickRelease(this, e, pressed_);
    // Reset on every release, click or not, so the next click needs a fresh press.
    pressed_ = false;
    if (click && OnClick) {
        e->accept();
        OnClick();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

void TSkinControl::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove_) {
        e->accept();
        onMouseMove_(e->position().toPoint());
        return;
    }
    QLabel::mouseMoveEvent(e);
}

TSkinPicture::TSkinPicture(QWidget* parent, const QString& name, int left, int top, int width,
                           int height)
    : TSkinControl(parent, name, left, top, width, height) {}

void TSkinPicture::SetPicture(const QString& path) {
    if (path.isEmpty()) {
        ClearPicture();
        return;
    }
    // Hidden pictures (lit buttons, closed dialogs) cost nothing at start.
    picture_ = QPixmap();
    // Only the path is stored; a later SetPicture or ClearPicture drops it without it ever being
    // decoded.
    pendingPath_ = path;
    update();
}

void TSkinPicture::SetPicture(const QPixmap& pixmap) {
    pendingPath_.clear();
    picture_ = pixmap;
    update();
}

void TSkinPicture::ClearPicture() {
    pendingPath_.clear();
    picture_ = QPixmap();
    update();
}

const QPixmap& TSkinPicture::Picture() const {
    if (!pendingPath_.isEmpty()) {
        // Clearing the path means the picture is decoded at most once, even when the result is
        // null.
        picture_ = LoadSkinPicture(pendingPath_, qApp->devicePixelRatio());
        pendingPath_.clear();
    }
    return picture_;
}

void TSkinPicture::SetFit(Fit fit) {
    fit_ = fit;
    update();
}

void TSkinPicture::paintEvent(QPaintEvent*) {
    const QPixmap& picture = Picture();
    if (picture.isNull()) return;
    QPainter p(this);
    // Only a picture drawn at another scale than its own is resampled (a
    // double-size picture on a display scaled by 1.5); one drawn pixel for
    // pixel is copied as it is.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (fit_) {
    case Fit::TopLeft:
        p.drawPixmap(0, 0, picture);
        break;
    case Fit::Center: {
        // In window pixels: a double-size picture covers half its pixel count.
        const QSize size = picture.deviceIndependentSize().toSize();
        // When the picture is larger than the control the offsets go negative and it is cropped
        // evenly: 100 wide in a 60-wide control starts at -20.
        p.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, picture);
        break;
    }
    case Fit::Stretch:
        p.drawPixmap(rect(), picture);
        break;
    }
}

TSkinLabel::TSkinLabel(QWidget* parent, const QString& name, int left, int top, int width,
                       int height)
    : TSkinControl(parent, name, left, top, width, height) {
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
}

void TSkinLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    // Sizes to the current text now and again on each SetCaption.
    if (autoSize_) adjustSize();
}

void TSkinLabel::SetCaption(const QString& text) {
    setText(text);
    if (autoSize_) adjustSize();
}

void TSkinLabel::SetColor(const QColor& color) {
    // Kept so Color can return it; the text itself is painted from the palette's WindowText role.
    color_ = color;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QFont SkinFont(const QString& family, int pixelHeight, bool bold, bool underline) {
    QFont f(family);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}
