#pragma once
// Helpers shared by the dialog window tests: the program's font mapping, a
// stand-in main window, test photos written as JPEG files, and user actions.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>

#include "platform/core/jpeg_encode.h"
#include "support/test_paths.h"

namespace dialogtest {

// As the program does before any window exists.
inline void UseProgramFonts() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

// The main window the dialogs centre on: 640 x 413 at a known place.
class OwnerWindow : public QWidget {
public:
    explicit OwnerWindow(QPoint at = QPoint(100, 80)) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(at.x(), at.y(), 640, 413);
        show();
    }
};

// Writes the image as a baseline JPEG through libjpeg; gives the file path.
inline QString WriteJpeg(const testsupport::TempDir& dir, const std::string& name,
                         const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::string packed;
    packed.reserve(static_cast<size_t>(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                      static_cast<size_t>(rgb.width()) * 3);
    JpegEncodeOptions options;
    options.Quality = 92;
    const JpegEncoded jpeg = JpegEncodeRgb(reinterpret_cast<const std::uint8_t*>(packed.data()),
                                           rgb.width(), rgb.height(), options);
    if (!jpeg.Ok) return {};
    const std::string path = dir.file(name);
    if (!testsupport::WriteFileBytes(path, jpeg.Bytes)) return {};
    return QString::fromStdString(path);
}

inline QImage SolidImage(int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

// A simple head-and-shoulders portrait; the pupils' centres are returned in
// rightEye (the portrait's right eye, on the viewer's left) and leftEye.
inline QImage PortraitImage(int width, int height, QPoint* rightEye = nullptr,
                            QPoint* leftEye = nullptr) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0xB9, 0xD3, 0xEA));
    sky.setColorAt(1, QColor(0xE8, 0xEF, 0xF6));
    p.fillRect(image.rect(), sky);

    const double cx = width / 2.0;
    const double s = std::min(width / 320.0, height / 240.0);
    // Shoulders and neck.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x4E, 0x7A));
    p.drawEllipse(QPointF(cx, height + 40 * s), 130 * s, 90 * s);
    p.setBrush(QColor(0xE3, 0xB1, 0x8E));
    p.drawRect(QRectF(cx - 22 * s, 150 * s, 44 * s, 50 * s));
    // Hair behind the face, the face, the ears.
    p.setBrush(QColor(0x4A, 0x2F, 0x1D));
    p.drawEllipse(QPointF(cx, 98 * s), 64 * s, 76 * s);
    p.setBrush(QColor(0xF0, 0xC2, 0x9E));
    p.drawEllipse(QPointF(cx - 56 * s, 112 * s), 10 * s, 16 * s);
    p.drawEllipse(QPointF(cx + 56 * s, 112 * s), 10 * s, 16 * s);
    p.drawEllipse(QPointF(cx, 112 * s), 55 * s, 70 * s);
    // Fringe.
    p.setBrush(QColor(0x4A, 0x2F, 0x1D));
    p.drawChord(QRectF(cx - 58 * s, 34 * s, 116 * s, 70 * s), 0, 180 * 16);
    // Eyes: whites, irises, pupils.
    const QPointF re(cx - 22 * s, 104 * s), le(cx + 22 * s, 104 * s);
    for (const QPointF& e : {re, le}) {
        p.setBrush(Qt::white);
        p.drawEllipse(e, 11 * s, 6 * s);
        p.setBrush(QColor(0x3C, 0x6E, 0x4A));
        p.drawEllipse(e, 5 * s, 5 * s);
        p.setBrush(QColor(0x10, 0x10, 0x10));
        p.drawEllipse(e, 2.2 * s, 2.2 * s);
    }
    // Brows, nose, mouth.
    p.setPen(QPen(QColor(0x3A, 0x24, 0x16), 3 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 34 * s, 90 * s), QPointF(cx - 12 * s, 88 * s));
    p.drawLine(QPointF(cx + 12 * s, 88 * s), QPointF(cx + 34 * s, 90 * s));
    p.setPen(QPen(QColor(0xC8, 0x8F, 0x6C), 2 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx, 108 * s), QPointF(cx - 5 * s, 128 * s));
    p.drawLine(QPointF(cx - 5 * s, 128 * s), QPointF(cx + 3 * s, 130 * s));
    p.setPen(QPen(QColor(0xB0, 0x45, 0x45), 3 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(cx - 20 * s, 130 * s, 40 * s, 20 * s), 200 * 16, 140 * 16);
    p.end();
    if (rightEye) *rightEye = re.toPoint();
    if (leftEye) *leftEye = le.toPoint();
    return image;
}

// Runs action once the widget is shown (for modal showings started afterwards).
inline void WhenShown(QWidget* widget, std::function<void()> action) {
    auto* timer = new QTimer(widget);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, widget, [timer, widget, action] {
        if (!widget->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

inline QWidget* Control(QWidget* form, const char* name) {
    return form->findChild<QWidget*>(QString::fromLatin1(name));
}

// A left click in the middle of a control, as a user makes it.
inline void ClickControl(QWidget* form, const char* name) {
    QWidget* w = Control(form, name);
    QTest::mouseMove(w, w->rect().center());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A mouse move with no button held over a control (hover handlers).
inline void MoveOver(QWidget* form, const char* name, QPoint at = QPoint(5, 5)) {
    QWidget* w = Control(form, name);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, {});
    QApplication::sendEvent(w, &move);
}

// A left click at an exact point of a widget. QTest's own clicks take the
// point (0, 0) for "the middle of the widget", so the events are sent here.
inline void ClickAt(QWidget* w, QPoint at) {
    const QPointF local(at), global(w->mapToGlobal(QPointF(at)));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, {});
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &move);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Presses the left button at a client point of the window, drags by delta and
// releases: the user's drag by the window's background.
inline void DragBy(QWidget* form, QPoint from, QPoint delta) {
    QWidget* target = form->childAt(from);
    if (!target) target = form;
    const QPoint local = target->mapFrom(form, from);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    const QPoint to = local + delta;
    QMouseEvent move(QEvent::MouseMove, QPointF(to), target->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

}  // namespace dialogtest
