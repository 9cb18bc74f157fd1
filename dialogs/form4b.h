#pragma once
// The confirmation box: a title, a question and the buttons Yes and No. The
// caller reads Answer after the modal showing: "Yes" only when Yes was clicked.
#include <QString>

#include "platform/ui/skin_button.h"
#include "platform/ui/skin_form.h"

class TSkinLabel;
class TSkinPicture;

class TForm4b : public TSkinForm {
    Q_OBJECT
public:
    explicit TForm4b(QWidget* owner);

    // Shows the question modally and gives Answer; the title, when given,
    // stays for later showings.
    QString Ask(const QString& question);
    QString Ask(const QString& question, const QString& title);

    QString Answer = QStringLiteral("No");

    TSkinPicture* WndImage = nullptr;
    TSkinLabel* ActionLabel = nullptr;
    TSkinLabel* InfoLabel = nullptr;
    TSkinPicture* YesButtonA = nullptr;
    TSkinPicture* YesButtonB = nullptr;
    TSkinLabel* YesButtonLabel = nullptr;
    TSkinPicture* NoButtonA = nullptr;
    TSkinPicture* NoButtonB = nullptr;
    TSkinLabel* NoButtonLabel = nullptr;

protected:
    bool InDragZone(QPoint client) const override;
    void ActivateForm() override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    SkinButton YesButton() const { return {YesButtonA, YesButtonB, YesButtonLabel}; }
    SkinButton NoButton() const { return {NoButtonA, NoButtonB, NoButtonLabel}; }
    void YesButtonClick();
    void NoButtonClick();
    void YesButtonMouseMove();
    void NoButtonMouseMove();
    void WndImageMouseMove();
};
