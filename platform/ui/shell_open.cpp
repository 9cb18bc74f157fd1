/*
 * Starts xdg-open detached, with the text as its only argument, through one shared system opener.
 */
#include "platform/ui/shell_open.h"

#include <QProcess>

void SystemShellOpener::Open(const QString& text) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {text});
}

ShellOpener& DefaultShellOpener() {
    static SystemShellOpener opener;
    return opener;
}
