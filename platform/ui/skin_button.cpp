/*
 * Builds skin buttons from two stacked pictures, wires one set of handlers into every control, and
 * swaps which picture shows to light or unlight a button.
 */
#include "platform/ui/skin_button.h"

#include "platform/ui/skin_controls.h"

SkinButton MakeSkinButton(QWidget* form, const QString& name, int left, int top, int width,
                          int height) {
    SkinButton b;
    // For form "main" and name "Ok" this gives :/skin/main/Ok, so the pictures are
    // :/skin/main/OkA.png and :/skin/main/OkB.png.
    const QString base = QStringLiteral(":/skin/") + form->objectName() + QLatin1Char('/') + name;
    // B is created first, so A, created later on the same parent, lies above it.
    b.B = new TSkinPicture(form, name + QLatin1Char('B'), left, top, width, height);
    b.B->SetPicture(base + QStringLiteral("B.png"));
    b.B->hide();
    b.A = new TSkinPicture(form, name + QLatin1Char('A'), left, top, width, height);
    b.A->SetPicture(base + QStringLiteral("A.png"));
    return b;
}

void WireSkinButton(const SkinButton& button, std::function<void()> onClick,
                    std::function<void()> onHover) {
    // Adapts the parameterless hover handler to the controls' point-taking move handler; a null
    // onHover is allowed and does nothing.
    auto hover = [onHover](QPoint) {
        if (onHover) onHover();
    };
    for (TSkinPicture* p : {button.A, button.B}) {
        if (!p) continue;
        p->OnClick = onClick;
        p->SetOnMouseMove(hover);
        p->setCursor(Qt::PointingHandCursor);
    }
    if (button.Label) {
        button.Label->OnClick = onClick;
        button.Label->SetOnMouseMove(hover);
        button.Label->setCursor(Qt::PointingHandCursor);
        // Raised so the caption stays above both pictures and gets the clicks itself.
        button.Label->raise();
    }
}

bool IsLit(const SkinButton& button) { return button.B && !button.B->isHidden(); }

// Needs both A and B to be set.
void Light(const SkinButton& button) {
    button.B->show();
    button.A->hide();
}

void Unlight(const SkinButton& button) {
    if (!IsLit(button)) return;
    button.A->show();
    button.B->hide();
}
