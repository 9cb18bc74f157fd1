#pragma once
// The rounded outline of the skinned windows, at the display's resolution.
// Qt takes a window's mask in window pixels and enlarges it with the
// display's scale, so at 200 % each step of a rounded corner is two screen
// pixels high and wide. On X11 the outline is therefore given once more at
// screen resolution: the same rounded rectangle, drawn for the scaled size.
// At scale 1, and where the window system is not X11, Qt's mask stays.
#include <QRegion>

class QWidget;

// The rounded rectangle (0, 0, width, height) with c x c corner ellipses, as
// whole pixels at `scale` (width * scale by height * scale), painted without
// antialiasing: symmetric, and at scale 1 the window's mask.
QRegion RoundedOutline(int width, int height, int c, qreal scale);

// Sets the outline at the scale of the window's screen as the X11 shape of
// the window's native window. False when nothing was set (scale 1, another
// window system, no native window yet).
bool ApplyOutlineAtScreenResolution(QWidget* window, int width, int height, int c);

// The X11 shape of the window's native window as the server holds it, in
// screen pixels; empty when it cannot be read (tests compare it).
QRegion NativeWindowShape(QWidget* window);
