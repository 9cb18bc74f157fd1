#pragma once
// The About dialog: version and licence lines and two links (the maker's
// home page and its support mail), opened through the desktop's shell.
#include "platform/ui/skin_button.h"
#include "platform/ui/skin_form.h"

class ShellOpener;
class TSkinLabel;
class TSkinPicture;

class TForm3 : public TSkinForm {
    Q_OBJECT
public:
    explicit TForm3(QWidget* owner);

    // Where the links are opened; the desktop's shell unless replaced.
    void SetShellOpener(ShellOpener* opener);

    TSkinPicture* WndImage = nullptr;
    TSkinLabel* TopLabel = nullptr;
    TSkinLabel* VersionLabel = nullptr;
    TSkinLabel* LicenseLabel = nullptr;
    TSkinLabel* InternetLabel1 = nullptr;
    TSkinLabel* InternetLabel2 = nullptr;
    TSkinLabel* MailLabel1 = nullptr;
    TSkinLabel* MailLabel2 = nullptr;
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
    void InternetLabel2Click();
    void MailLabel2Click();

    ShellOpener* shell_;
};
