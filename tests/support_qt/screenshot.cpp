/*
 * Saves a widget's grab as <name>.png in the folder named by the VELMORA_SCREENSHOT_DIR
 * environment variable, else by the build-time macro of that name, creating the folder first.
 */
#include "support_qt/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString SaveScreenshot(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}

}  // namespace testsupport
