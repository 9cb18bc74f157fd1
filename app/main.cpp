// Velmora: one instance per login, six windows, the main window's loop.
#include <QApplication>

#include "app/already_running_box.h"
#include "app/font_setup.h"
#include "app/velmora_windows.h"
#include "netutil/helpers.h"
#include "platform/core/single_instance.h"
#include "platform/ui/qt_main_thread_hook.h"

int main(int argc, char** argv) {
    CaptureStartDir();
    // The application object comes first: even the guard's message box needs it.
    QApplication app(argc, argv);
    InstallFontSubstitutions();

    // Held until the process ends; the kernel drops it then. Without a usable
    // lock file the program still starts, unguarded.
    InstanceGuard guard;
    if (AcquireInstanceGuard(guard, "Velmora") == InstanceGuardResult::AlreadyRunning) {
        ShowAlreadyRunningBox();
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    InstallQtMainThreadWakeUp();

    int result = 0;
    {
        VelmoraWindows windows = CreateVelmoraWindows();
        windows.Form1->show();
        result = QApplication::exec();
    }
    RemoveQtMainThreadWakeUp();
    return result;
}
