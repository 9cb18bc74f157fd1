/*
 * Shows the second-start message as a modal critical box whose parent is the active window, if
 * there is one. With the guard variable set, a queued call prints the box's contents and then
 * accepts the box from inside exec.
 */
#include "app/already_running_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>

namespace {

void ReportAndAccept(QMessageBox& box) {
    QStringList windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows << QString::fromLatin1(w->metaObject()->className());
    const QString line = QStringLiteral("guard-box caption=[%1] text=[%2] icon=%3 windows=[%4]\n")
                             .arg(box.windowTitle(), box.text())
                             .arg(static_cast<int>(box.icon()))
                             .arg(windows.join(QLatin1Char(',')));
    // Flushing at once lets a test reading standard output see the line before the box closes and
    // the process goes on.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
    box.accept();
}

}  // namespace

void ShowAlreadyRunningBox() {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Warning"),
                    QStringLiteral("Program already running !"), QMessageBox::Ok,
                    QApplication::activeWindow());
    if (qEnvironmentVariableIsSet(AcceptGuardBoxVariable))
        QMetaObject::invokeMethod(&box, [&box] { ReportAndAccept(box); }, Qt::QueuedConnection);
    box.exec();
}
