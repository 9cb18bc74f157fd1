#include "platform/ui/skin_form.h"

#include "platform/ui/window_shape.h"

#include <algorithm>

#include <QApplication>
#include <QBitmap>
#include <QChildEvent>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

TSkinForm::TSkinForm(QWidget* owner, const QString& objectName, int clientWidth,
                     int clientHeight)
    : QWidget(owner, owner ? Qt::Dialog | Qt::FramelessWindowHint
                           : Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(objectName);
    setFixedSize(clientWidth, clientHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

TSkinForm::~TSkinForm() = default;

void TSkinForm::SetRoundedOutline(int width, int height, int c) {
    outline_ = {width, height, c};
    setMask(RoundedOutline(width, height, c, 1.0));
    ApplyOutlineAtScreenResolution(this, width, height, c);
    update();
}

int TSkinForm::WMNCHitTest(QPoint screenPos) const {
    const QPoint client(screenPos.x() - geometry().left(), screenPos.y() - geometry().top());
    return InDragZone(client) ? HitCaption : HitClient;
}

void TSkinForm::ShowModal() {
    if (modalLoop_) return;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
}

void TSkinForm::FinishSkin() {
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void TSkinForm::childEvent(QChildEvent* event) {
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

bool TSkinForm::BeginDrag(QPoint globalPos) {
    if (WMNCHitTest(globalPos) != HitCaption) return false;
    // The system's own move where the platform offers one; after it returns
    // true the release may never come, so no drag state is kept.
    if (windowHandle() && windowHandle()->startSystemMove()) {
        manualDrag_ = false;
        return true;
    }
    manualDrag_ = true;
    dragOffset_ = globalPos - frameGeometry().topLeft();
    return true;
}

bool TSkinForm::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && BeginDrag(e->globalPosition().toPoint())) return true;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (manualDrag_) {
            move(e->globalPosition().toPoint() - dragOffset_);
            return true;
        }
        // The drag zone is caption: moves over it reach no control.
        if (WMNCHitTest(e->globalPosition().toPoint()) == HitCaption) return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        if (manualDrag_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            manualDrag_ = false;
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // The windows cannot be maximised: a double click on the zone does nothing.
        if (WMNCHitTest(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()) == HitCaption)
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TSkinForm::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && BeginDrag(e->globalPosition().toPoint())) return;
    QWidget::mousePressEvent(e);
}

void TSkinForm::mouseMoveEvent(QMouseEvent* e) {
    if (manualDrag_) {
        move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void TSkinForm::mouseReleaseEvent(QMouseEvent* e) {
    if (manualDrag_ && e->button() == Qt::LeftButton) {
        manualDrag_ = false;
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void TSkinForm::Place() {
    // The main window is centred on the desktop, a dialog on the main window;
    // later showings keep the place where the user left the window.
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        // Half the size difference from the main window's corner, never
        // off the desktop's top or left edge.
        const QRect main = owner->window()->geometry();
        move(std::max(0, main.left() + (main.width() - width()) / 2),
             std::max(0, main.top() + (main.height() - height()) / 2));
    } else if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    }
    placed_ = true;
}

void TSkinForm::showEvent(QShowEvent* event) {
    if (!placed_) Place();
    // The native window exists now: on a scaled display its outline is cut
    // at screen resolution.
    if (outline_.c > 0) ApplyOutlineAtScreenResolution(this, outline_.width, outline_.height, outline_.c);
    QWidget::showEvent(event);
    // A spontaneous show is the window manager restoring a minimised window:
    // the same showing goes on, so nothing is reset.
    if (!event->spontaneous()) ActivateForm();
}

void TSkinForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    manualDrag_ = false;
    // Only the program's own hide or close ends a modal showing; the window
    // manager minimising the window does not.
    if (modalLoop_ && !event->spontaneous()) modalLoop_->quit();
}

void TSkinForm::closeEvent(QCloseEvent* event) {
    bool allow = true;
    CloseForm(allow);
    if (allow)
        event->accept();
    else
        event->ignore();
}

void TSkinForm::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
