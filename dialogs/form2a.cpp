/*
 * Builds the photo requirements dialog on a skin form: a background picture, a title, four wrapped
 * hints from the language file's Requirements section, and one skinned Close button. Moving over
 * the background unlights the button and moving over the button lights it. The button and Escape
 * both close the form, and only the strip above the first hint drags it.
 */
#include "dialogs/form2a.h"

#include <QKeyEvent>

#include "dialogs/dialog_look.h"
#include "platform/ui/skin_controls.h"

namespace {

// Each hint is shown after one blank, left-aligned and wrapped within its label.
TSkinLabel* MakeHint(QWidget* form, const char* name, int top, int height, const char* key,
                     const char* defaultText) {
    // Every hint is 320 px wide at left 12; only top and height differ, and the two longer hints
    // get 72 px.
    TSkinLabel* label = MakeDialogLabel(form, QString::fromLatin1(name), 12, top, 320, height,
                                        Qt::AlignLeft | Qt::AlignVCenter, true);
    // The blank is added after the language lookup, so translated texts get it too.
    label->SetCaption(QLatin1Char(' ') + DialogText("Requirements", key, defaultText));
    return label;
}

}  // namespace

TForm2a::TForm2a(QWidget* owner) : TSkinForm(owner, QStringLiteral("Form2a"), 349, 350) {
    SetDialogFrame(this, SkinFont(QStringLiteral("Arial"), 11), QColor(0x33, 0x66, 0x99));

    WndImage = new TSkinPicture(this, QStringLiteral("WndImage"), 0, 0, 349, 350);
    WndImage->SetPicture(QStringLiteral(":/skin/Form2a/WndImage.png"));
    WndImage->SetOnMouseMove([this](QPoint) { WndImageMouseMove(); });

    TopLabel = MakeTitleLabel(this, QStringLiteral("TopLabel"), 16, 8,
                              DialogText("Requirements", "Requirements", "Photo Requirements"));
    Label1 = MakeHint(this, "Label1", 34, 48, "Hint1",
                      "You need to prepare the photo of your face as JPEG graphic format. The "
                      "photo should be at least 320x240 pixels.");
    Label2 = MakeHint(this, "Label2", 88, 48, "Hint2",
                      "The photo should be the straightforward-looking portrait without turns "
                      "around the vertical and horizontal directions.");
    Label3 = MakeHint(this, "Label3", 136, 72, "Hint3",
                      "You have to point out the centers of eye pupils in your face. Please, do "
                      "it carefully, because all photos are re-scaled into the same size "
                      "relatively the distance between eyes, so the result of the recognition "
                      "often depends on the scaling precision.");
    Label4 = MakeHint(this, "Label4", 218, 72, "Hint4",
                      "Observe the results containing your portrait and 3 most matching stars, "
                      "and have fun! We always show you 3 matching celebrities without the "
                      "dependence on the submitted photo quality and content.");

    // The button's two pictures are kept apart here and bundled again with the caption by
    // Button1(); the caption lies inside the button's area.
    const SkinButton button = MakeSkinButton(this, QStringLiteral("Button1"), 124, 304, 105, 33);
    Button1A = button.A;
    Button1B = button.B;
    Button1Label = MakeCaptionLabel(this, QStringLiteral("Button1Label"), 136, 313, 80, 13,
                                    DialogText("Button", "Close", "Close"));
    WireSkinButton(Button1(), [this] { Button1Click(); }, [this] { Button1MouseMove(); });

    SetRoundedOutline(349, 350, 20);
    FinishSkin();
}

// Only client rows above 34, the first hint's top, drag the form.
bool TForm2a::InDragZone(QPoint client) const { return client.y() < Label1->y(); }

bool TForm2a::FormKeyDown(QKeyEvent* event) {
    // False means the key is not handled here.
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

void TForm2a::Button1Click() { close(); }

void TForm2a::Button1MouseMove() {
    // An already lit button is left alone; otherwise the light is cleared first and then set, so
    // repeated moves over the button do nothing.
    if (IsLit(Button1())) return;
    WndImageMouseMove();
    Light(Button1());
}

void TForm2a::WndImageMouseMove() { Unlight(Button1()); }
