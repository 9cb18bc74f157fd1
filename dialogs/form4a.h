#pragma once
// The information box: a title, a message and one button. The title is never
// reset by the box: a title written by one caller stays for later showings
// until another caller writes one.
#include <QString>

#include "platform/ui/skin_button.h"
#include "platform/ui/skin_form.h"

class TSkinLabel;
class TSkinPicture;

class TForm4a : public TSkinForm {
    Q_OBJECT
public:
    explicit TForm4a(QWidget* owner);

    // Shows the message modally under the title the box already has.
    void ShowMessage(const QString& message);
    // Writes the title first; it stays for later showings.
    void ShowMessage(const QString& message, const QString& title);

    TSkinPicture* WndImage = nullptr;
    TSkinLabel* ActionLabel = nullptr;
    TSkinLabel* InfoLabel = nullptr;
    TSkinPicture* CloseButtonA = nullptr;
    TSkinPicture* CloseButtonB = nullptr;
    TSkinLabel* Button1Label = nullptr;

protected:
    bool InDragZone(QPoint client) const override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    SkinButton CloseButton() const { return {CloseButtonA, CloseButtonB, Button1Label}; }
    void CloseButtonClick();
    void CloseButtonMouseMove();
    void WndImageMouseMove();
};
