#pragma once
// Base of every skinned window: frameless, fixed size, a rounded outline,
// a drag zone answered by WMNCHitTest, modal showing for dialogs, and
// placement (centred the first time, where it was left afterwards).
#include <QWidget>

class QEventLoop;

class TSkinForm : public QWidget {
    Q_OBJECT
public:
    // Answers of WMNCHitTest, as the system's hit-test codes number them.
    static constexpr int HitClient = 1;
    static constexpr int HitCaption = 2;

    // owner: the main window for dialogs, nullptr for the main window.
    TSkinForm(QWidget* owner, const QString& objectName, int clientWidth, int clientHeight);
    ~TSkinForm() override;

    // The window's visible and clickable area: the rounded rectangle
    // (0, 0, width, height) with corner ellipses of c x c pixels.
    void SetRoundedOutline(int width, int height, int c);

    // The system's hit test for a point in screen coordinates: caption inside
    // the drag zone, client area everywhere else.
    int WMNCHitTest(QPoint screenPos) const;

    // Shows the window modally and returns when the program has hidden or
    // closed it (a minimise by the window manager does not count).
    void ShowModal();
    bool IsShownModally() const { return modalLoop_ != nullptr; }

    // Installs the skin's mouse handling on every child control; windows call
    // it at the end of their construction (children added later get it too).
    void FinishSkin();

protected:
    // The drag zone, in client coordinates, evaluated at each test.
    virtual bool InDragZone(QPoint client) const = 0;
    // Every showing of the window by the program (dialogs reset themselves
    // here); a restore from minimised is no new showing.
    virtual void ActivateForm() {}
    // A close request by any means; set allow to false to keep the window open.
    virtual void CloseForm(bool& allow) { (void)allow; }
    // A key pressed while the window is active; true when the window used it.
    virtual bool FormKeyDown(QKeyEvent* event) { (void)event; return false; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    bool BeginDrag(QPoint globalPos);
    void Place();

    QEventLoop* modalLoop_ = nullptr;
    struct {
        int width = 0, height = 0, c = 0;
    } outline_;
    bool placed_ = false;
    bool manualDrag_ = false;
    QPoint dragOffset_;
};
