// Preloaded into a Qt Widgets program (LD_PRELOAD) by bench/run.sh: once the
// program's first window has been exposed and painted, the process ends at
// once, so the time from its start to its exit is the time until the user
// sees its first window. The same probe times Velmora and the minimal
// program it is compared with.
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

class FirstWindowWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                seen_ = true;
                // Queued: runs after this expose has been handled, that is,
                // after the window's first paint.
                QMetaObject::invokeMethod(
                    this, [] {
                        std::fflush(nullptr);
                        ::_exit(0);
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

void InstallWatch() {
    auto* watch = new FirstWindowWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallWatch)
