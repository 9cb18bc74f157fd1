#include "dialogs/paint_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent, const QString& name, int left, int top, int width,
                     int height)
    : QWidget(parent) {
    setObjectName(name);
    setGeometry(left, top, width, height);
    // No background of its own: the picture beneath shows through.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    if (!OnPaint) return;
    QPainter p(this);
    OnPaint(p, event->region());
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        pressed_ = true;
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressed_ && e->button() == Qt::LeftButton &&
                       rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) {
        e->accept();
        if (OnClick) OnClick(e->position().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt would treat it as a press, and its release as a click: a habitual
    // double-click would then mark both eyes on one point.
    if (e->button() == Qt::LeftButton) {
        pressed_ = false;
        e->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}
