#pragma once
// Saves what a user sees of a widget into build/screenshots/<name>.png.
#include <QString>

class QWidget;

namespace testsupport {

// Grabs the widget (the window mask is not applied by grab()) and writes the PNG;
// gives the file path, or an empty string when it could not be written.
QString SaveScreenshot(QWidget* widget, const QString& name);

}  // namespace testsupport
