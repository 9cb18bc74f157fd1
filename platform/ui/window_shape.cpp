/*
 * Builds the rounded window outline by painting a rounded rectangle without antialiasing onto a
 * one-bit bitmap and turning it into a region. On X11, when the screen scale is not 1, that region
 * is drawn at screen resolution and set as the native window's bounding shape through the XCB
 * shape extension. NativeWindowShape reads the shape back from the server.
 */
#include "platform/ui/window_shape.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

xcb_connection_t* X11Connection() {
    // Null when there is no application or the platform is not X11; both X11 functions then do
    // nothing.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

QRegion RoundedOutline(int width, int height, int c, qreal scale) {
    // Sizes are rounded to whole pixels: 301 window pixels at scale 1.5 give 451.5, which rounds
    // to 452.
    const int w = static_cast<int>(std::lround(width * scale));
    const int h = static_cast<int>(std::lround(height * scale));
    QBitmap bitmap(w, h);
    bitmap.fill(Qt::color0);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    // Each corner ellipse is c by c, so each radius is half of c, scaled like the sizes.
    p.drawRoundedRect(QRect(0, 0, w, h), c * scale / 2.0, c * scale / 2.0);
    p.end();
    return QRegion(bitmap);
}

bool ApplyOutlineAtScreenResolution(QWidget* window, int width, int height, int c) {
    xcb_connection_t* connection = X11Connection();
    QWindow* handle = window->windowHandle();
    // The native window must exist already; before the first show there is nothing to shape, which
    // is why the form applies the outline again in its show handler.
    if (!connection || !handle || !window->testAttribute(Qt::WA_WState_Created)) return false;
    const qreal scale = handle->devicePixelRatio();
    if (scale == 1.0) return false;
    std::vector<xcb_rectangle_t> rects;
    // The region is iterated as rectangles, each narrowed to XCB's 16-bit fields.
    for (const QRect& r : RoundedOutline(width, height, c, scale))
        rects.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                         static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0,
                         static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(connection);
    return true;
}

QRegion NativeWindowShape(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->testAttribute(Qt::WA_WState_Created)) return {};
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
        connection,
        xcb_shape_get_rectangles(connection, static_cast<xcb_window_t>(window->winId()), XCB_SHAPE_SK_BOUNDING),
        nullptr);
    if (!reply) return {};
    QRegion shape;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    const int n = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < n; ++i) shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    // XCB allocates the reply with malloc, so it is released with free.
    std::free(reply);
    return shape;
}
