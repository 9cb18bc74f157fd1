// The main window's hover pictures and drag zone. While a request runs only
// the minimise button lights up, and lit buttons stay lit until the pointer
// crosses the background after the request.
#include "app/form1.h"
#include "platform/ui/skin_controls.h"

void TForm1::HoverSkinButton(const SkinButton& button, bool isMinimize) {
    if (Busy && !isMinimize) return;
    if (IsLit(button)) return;
    WndImageMouseMove();
    Light(button);
}

void TForm1::WndImageMouseMove() {
    Unlight(MinimizeButton());
    if (Busy) return;
    Unlight(InfoButton());
    Unlight(CloseButton());
    Unlight(Browse());
    Unlight(Requirement());
    for (int n = 1; n <= 9; ++n) Unlight(LinkButton(n));
}

bool TForm1::InDragZone(QPoint p) const {
    // Between the product logo and the Start button, right of the maker logo;
    // taken from the controls as they stand now.
    return p.y() > Logo1->y() + Logo1->height() && p.y() < StartA->y() &&
           p.x() > Logo3->x() + Logo3->width();
}
