#pragma once
// The photo requirements dialog: four hints on preparing the photo and
// marking the eyes. Read-only; closed by its button or Escape.
#include "platform/ui/skin_button.h"
#include "platform/ui/skin_form.h"

class TSkinLabel;
class TSkinPicture;

class TForm2a : public TSkinForm {
    Q_OBJECT
public:
    explicit TForm2a(QWidget* owner);

    TSkinPicture* WndImage = nullptr;
    TSkinLabel* TopLabel = nullptr;
    TSkinLabel* Label1 = nullptr;
    TSkinLabel* Label2 = nullptr;
    TSkinLabel* Label3 = nullptr;
    TSkinLabel* Label4 = nullptr;
    TSkinPicture* Button1A = nullptr;
    TSkinPicture* Button1B = nullptr;
    TSkinLabel* Button1Label = nullptr;

protected:
    bool InDragZone(QPoint client) const override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    SkinButton Button1() const { return {Button1A, Button1B, Button1Label}; }
    void Button1Click();
    void Button1MouseMove();
    void WndImageMouseMove();
};
