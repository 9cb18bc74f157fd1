#pragma once
// Picture and label controls of the skinned windows. Both report a click and a
// mouse move to plain handlers, as the windows' code names them (BrowseClick,
// Button1MouseMove ...).
#include <QLabel>
#include <QPixmap>
#include <functional>

class QFont;

// What pictures and labels share: a left click (press and release inside)
// and mouse moves reported to handlers; without handlers the events go on
// to the window as usual.
class TSkinControl : public QLabel {
    Q_OBJECT
public:
    TSkinControl(QWidget* parent, const QString& name, int left, int top, int width, int height);

    std::function<void()> OnClick;
    // Mouse tracking is switched on when a move handler is set.
    void SetOnMouseMove(std::function<void(QPoint)> handler);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    std::function<void(QPoint)> onMouseMove_;
};

// A picture control: a pixmap drawn at the control's top-left, centred, or
// stretched to fill.
class TSkinPicture : public TSkinControl {
    Q_OBJECT
public:
    enum class Fit { TopLeft, Center, Stretch };

    TSkinPicture(QWidget* parent, const QString& name, int left, int top, int width, int height);

    // A skin picture by resource or file name, decoded when it is first
    // painted or asked for (LoadSkinPicture at the display's scale); an
    // empty path clears the picture.
    void SetPicture(const QString& path);
    void SetPicture(const QPixmap& pixmap);
    void ClearPicture();
    const QPixmap& Picture() const;
    bool HasPicture() const { return !Picture().isNull(); }
    void SetFit(Fit fit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QPixmap picture_;
    mutable QString pendingPath_;  // named but not yet decoded
    Fit fit_ = Fit::TopLeft;
};

// A text label with a transparent background.
class TSkinLabel : public TSkinControl {
    Q_OBJECT
public:
    TSkinLabel(QWidget* parent, const QString& name, int left, int top, int width, int height);

    // "Sized to its text": the label keeps its top-left and takes its text's size.
    void SetAutoSize(bool autoSize);
    void SetCaption(const QString& text);
    void SetColor(const QColor& color);
    QColor Color() const { return color_; }

private:
    bool autoSize_ = false;
    QColor color_;
};

// A font by pixel height, as the layouts give them ("Arial bold 13 px").
QFont SkinFont(const QString& family, int pixelHeight, bool bold = false, bool underline = false);
