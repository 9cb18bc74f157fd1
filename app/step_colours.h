#pragma once
// The two colours of the main window's captions and step headings.
#include <QColor>

inline const QColor StepActive{0x00, 0x66, 0xCC};    // captions, highlighted step
inline const QColor StepInactive{0x66, 0x66, 0x66};  // the other step headings
