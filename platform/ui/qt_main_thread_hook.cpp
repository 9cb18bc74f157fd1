/*
 * Gives the thread base a wake-up callback that queues each drain call onto the application
 * object, so it runs in the main thread's event loop.
 */
#include "platform/ui/qt_main_thread_hook.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

#include "platform/core/thread_base.h"

void InstallQtMainThreadWakeUp() {
    // The QPointer turns null once the application is destroyed, so later wake-ups post nothing.
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    SetMainThreadWakeUp([app](std::function<void()> drain) {
        if (app) QMetaObject::invokeMethod(app.data(), std::move(drain), Qt::QueuedConnection);
    });
}

void RemoveQtMainThreadWakeUp() { SetMainThreadWakeUp({}); }
