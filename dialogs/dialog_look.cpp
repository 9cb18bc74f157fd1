/*
 * Builds the look the dialogs share: texts looked up in the language file, the frame's palette and
 * font, and labels placed at fixed positions. The title and caption labels start from plain labels
 * and then set their own font and colour over the form's defaults.
 */
#include "dialogs/dialog_look.h"

#include "platform/ui/skin_controls.h"
#include "platform/ui/skin_form.h"
#include "settings/language.h"

QString DialogText(const char* section, const char* key, const char* defaultValue) {
    return QString::fromStdString(LangText(section, key, defaultValue));
}

void SetDialogFrame(TSkinForm* form, const QFont& font, const QColor& textColor) {
    form->setWindowTitle(QStringLiteral(" Velmora"));
    // The palette is copied, changed and set back whole, so roles not set here keep the form's own
    // colours.
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, kDialogFormColor);
    pal.setColor(QPalette::WindowText, textColor);
    form->setPalette(pal);
    form->setFont(font);
}

TSkinLabel* MakeDialogLabel(QWidget* form, const QString& name, int left, int top, int width,
                            int height, Qt::Alignment alignment, bool wordWrap) {
    auto* label = new TSkinLabel(form, name, left, top, width, height);
    label->setAlignment(alignment);
    label->setWordWrap(wordWrap);
    return label;
}

TSkinLabel* MakeTitleLabel(QWidget* form, const QString& name, int left, int top,
                           const QString& text) {
    auto* label = new TSkinLabel(form, name, left, top, 0, 0);
    label->setFont(SkinFont(QStringLiteral("Arial"), 16, true));
    label->SetColor(kTitleColor);
    // Auto size is switched on before the caption goes in, so the size follows the text rather
    // than the zero size given here.
    label->SetAutoSize(true);
    label->SetCaption(text);
    return label;
}

TSkinLabel* MakeCaptionLabel(QWidget* form, const QString& name, int left, int top, int width,
                             int height, const QString& text) {
    // Centred with no wrapping, then given the bold caption font and the active step colour.
    auto* label = MakeDialogLabel(form, name, left, top, width, height, Qt::AlignCenter);
    label->setFont(SkinFont(QStringLiteral("MS Sans Serif"), 11, true));
    label->SetColor(kStepActive);
    label->SetCaption(text);
    return label;
}
