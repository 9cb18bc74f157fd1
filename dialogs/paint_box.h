#pragma once
// A transparent drawing surface: what lies beneath shows through, the owner
// paints on it in OnPaint and is told of left clicks (press and release on
// the surface) with the release point in the surface's coordinates. The
// second press of a double-click is not a new click.
#include <QWidget>
#include <functional>

class QPainter;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    TPaintBox(QWidget* parent, const QString& name, int left, int top, int width, int height);

    std::function<void(QPainter&, const QRegion&)> OnPaint;
    std::function<void(QPoint)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
