#pragma once
// What the five dialogs share: texts from the language file, the frame's
// colours and default font, and labels built in one call.
#include <QColor>
#include <QFont>
#include <QString>

class TSkinForm;
class TSkinLabel;
class QWidget;

// The text (section, key) of the language file, or the built-in default.
QString DialogText(const char* section, const char* key, const char* defaultValue);

// The form colour under the background picture, shared by every dialog.
inline const QColor kDialogFormColor{0xCC, 0xCC, 0xCC};
// Titles: "Arial 16 px bold #1D5BB2".
inline const QColor kTitleColor{0x1D, 0x5B, 0xB2};
// Button captions and highlighted text.
inline const QColor kStepActive{0x00, 0x66, 0xCC};
inline const QColor kStepInactive{0x66, 0x66, 0x66};

// The invisible window title, the form colour under the picture and the
// default font with its colour.
void SetDialogFrame(TSkinForm* form, const QFont& font, const QColor& textColor);

// A transparent label at a fixed place; alignment as Qt::Alignment flags.
TSkinLabel* MakeDialogLabel(QWidget* form, const QString& name, int left, int top, int width,
                            int height, Qt::Alignment alignment, bool wordWrap = false);

// The title at the top-left, sized to its text.
TSkinLabel* MakeTitleLabel(QWidget* form, const QString& name, int left, int top,
                           const QString& text);

// A button caption: "MS Sans Serif 11 px bold", centred both ways.
TSkinLabel* MakeCaptionLabel(QWidget* form, const QString& name, int left, int top, int width,
                             int height, const QString& text);
