// The main window's controls: places, sizes, fonts, colours, pointers and
// tooltips. Creation order is the stacking order, bottom first.
#include <QFont>

#include "app/form1.h"
#include "app/step_colours.h"
#include "platform/ui/avi_player.h"
#include "platform/ui/skin_controls.h"

namespace {

// InstallFontSubstitutions maps Arial to Liberation Sans, so these labels measure with that face.
const QString kArial = QStringLiteral("Arial");

// Skin images are resources keyed by the form's object name and the control's name; for a form
// named Form1 and the name Logo1 this gives :/skin/Form1/Logo1.png.
QString SkinPicturePath(const QWidget* form, const QString& name) {
    return QStringLiteral(":/skin/") + form->objectName() + QLatin1Char('/') + name +
           QStringLiteral(".png");
}

// The name passed serves as both the control's name and its resource file's name, because the
// image is loaded through SkinPicturePath.
TSkinPicture* MakePicture(QWidget* form, const QString& name, int left, int top, int width,
                          int height) {
    auto* p = new TSkinPicture(form, name, left, top, width, height);
    p->SetPicture(SkinPicturePath(form, name));
    return p;
}

// The picture starts with no image and gets one at run time; fit decides how that image is placed
// in the frame.
TSkinPicture* MakeEmptyPicture(QWidget* form, const QString& name, int left, int top, int width,
                               int height, TSkinPicture::Fit fit) {
    auto* p = new TSkinPicture(form, name, left, top, width, height);
    p->SetFit(fit);
    return p;
}

// Font, colour and alignment are set here for every label. Word wrap stays off unless asked for,
// as it is for the result names and tab captions.
TSkinLabel* MakeLabel(QWidget* form, const QString& name, int left, int top, int width,
                      int height, const QFont& font, const QColor& colour,
                      Qt::Alignment alignment, bool wordWrap = false) {
    auto* l = new TSkinLabel(form, name, left, top, width, height);
    l->setFont(font);
    l->SetColor(colour);
    l->setAlignment(alignment);
    l->setWordWrap(wordWrap);
    return l;
}

// A heading sized to its text, keeping its top-left.
TSkinLabel* MakeStepLabel(QWidget* form, const QString& name, int left, int top, int width,
                          const QString& text, const QColor& colour) {
    // The given width and the 16 px height are only starting sizes; SetAutoSize, applied after the
    // text, fits the label to that text.
    TSkinLabel* l = MakeLabel(form, name, left, top, width, 16, SkinFont(kArial, 13, true),
                              colour, Qt::AlignLeft | Qt::AlignTop);
    l->setText(text);
    l->SetAutoSize(true);
    return l;
}

}  // namespace

void TForm1::CreateControls() {
    // The backdrop is created first so every later control stacks above it; it spans the whole 640
    // x 413 window.
    WndImage = MakePicture(this, QStringLiteral("WndImage"), 0, 0, 640, 413);

    // Caption buttons; their tooltips come with the language's texts.
    SkinButton info = MakeSkinButton(this, QStringLiteral("InfoButton"), 562, 2, 20, 20);
    // Only the two pictures are kept for each caption button, since their SkinButton getters pass
    // nullptr for the label.
    InfoButtonA = info.A;
    InfoButtonB = info.B;
    SkinButton minimize = MakeSkinButton(this, QStringLiteral("MinimizeButton"), 584, 2, 20, 20);
    MinimizeButtonA = minimize.A;
    MinimizeButtonB = minimize.B;
    SkinButton close = MakeSkinButton(this, QStringLiteral("CloseButton"), 606, 2, 20, 20);
    CloseButtonA = close.A;
    CloseButtonB = close.B;

    Logo1 = MakePicture(this, QStringLiteral("Logo1"), 6, 6, 258, 52);
    Logo2 = MakePicture(this, QStringLiteral("Logo2"), 296, 6, 267, 53);
    Logo3 = MakePicture(this, QStringLiteral("Logo3"), 129, 46, 131, 32);
    for (TSkinPicture* logo : {Logo1, Logo2, Logo3}) logo->setCursor(Qt::PointingHandCursor);

    // Step 1 starts active and the other two headings inactive, which is the state before any
    // photo is chosen.
    StepLabel1 = MakeStepLabel(this, QStringLiteral("StepLabel1"), 34, 76, 40,
                               QStringLiteral("Step 1"), StepActive);
    StepLabel2 = MakeStepLabel(this, QStringLiteral("StepLabel2"), 318, 76, 40,
                               QStringLiteral("Step 2"), StepInactive);
    StepLabel3 = MakeStepLabel(this, QStringLiteral("StepLabel3"), 34, 192, 74,
                               QStringLiteral("Your results"), StepInactive);

    // The only control in the window's base font and the system's text colour.
    PathLabel = new TSkinLabel(this, QStringLiteral("PathLabel"), 32, 116, 130, 13);
    // At x 32 and 130 px wide, the label ends at x 162, which is 8 px short of the Browse button
    // at x 170.
    PathLabel->setFont(SkinFont(QStringLiteral("MS Sans Serif"), 11));
    PathLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // SetStartTexts, run later from CreateForm, overwrites this caption with the language's text,
    // as it does for the other captions set here.
    PathLabel->setText(QStringLiteral("Choose your photo:"));

    const QFont barFont = SkinFont(kArial, 11, true);
    SkinButton browse = MakeSkinButton(this, QStringLiteral("Browse"), 170, 110, 115, 27);
    BrowseA = browse.A;
    BrowseB = browse.B;
    // The label is inset 8 px left, 7 px right and 6 px down inside the 115 x 27 button, so the
    // caption lies over both pictures.
    BrowseLabel = MakeLabel(this, QStringLiteral("BrowseLabel"), 178, 116, 100, 14, barFont,
                            StepActive, Qt::AlignCenter);
    BrowseLabel->setText(QStringLiteral("Browse"));

    SkinButton requirement = MakeSkinButton(this, QStringLiteral("Requirement"), 66, 146, 190, 27);
    RequirementA = requirement.A;
    RequirementB = requirement.B;
    RequirementLabel = MakeLabel(this, QStringLiteral("RequirementLabel"), 74, 152, 174, 14,
                                 barFont, StepActive, Qt::AlignCenter);
    RequirementLabel->setText(QStringLiteral("Photo Requirements"));

    // Grey StartA lies above blue StartB until a photo is ready.
    StartB = MakePicture(this, QStringLiteral("StartB"), 310, 98, 87, 87);
    StartA = MakePicture(this, QStringLiteral("StartA"), 310, 98, 87, 87);
    StartLabel = MakeLabel(this, QStringLiteral("StartLabel"), 300, 132, 112, 19,
                           SkinFont(kArial, 16, true), StepActive, Qt::AlignCenter);
    StartLabel->setText(QStringLiteral("Start"));
    // The label reaches 2.5 px further right of the round face's centre than
    // left of it: centre the caption on the face itself.
    StartLabel->setContentsMargins(0, 0, 5, 0);
    // All three carry the hand pointer because WireHandlers forwards each one's click to
    // StartClick.
    for (QWidget* w : {static_cast<QWidget*>(StartB), static_cast<QWidget*>(StartA),
                       static_cast<QWidget*>(StartLabel)})
        w->setCursor(Qt::PointingHandCursor);

    // Stretch scales the chosen photo to fill the 78 x 78 square whatever its proportions.
    Foto1 = MakeEmptyPicture(this, QStringLiteral("Foto1"), 531, 102, 78, 78,
                             TSkinPicture::Fit::Stretch);
    Foto1->hide();
    Foto2 = MakeEmptyPicture(this, QStringLiteral("Foto2"), 23, 220, 128, 128,
                             TSkinPicture::Fit::Stretch);
    Foto2->hide();
    Foto2Label = MakeLabel(this, QStringLiteral("Foto2Label"), 46, 350, 80, 16,
                           SkinFont(kArial, 13, true), StepActive, Qt::AlignCenter);

    // The arrow, spanning x 154 to 194, fills the gap between Foto2, which ends at x 151, and the
    // first result box at x 196.
    ArrowImage = MakePicture(this, QStringLiteral("ArrowImage"), 154, 264, 40, 42);
    ArrowImage->hide();

    // The boxes' lefts are 141 px apart and each box is 128 px wide, which leaves 13 px between
    // boxes.
    const int boxLefts[3] = {196, 337, 478};
    TSkinPicture** images[3] = {&Image1, &Image2, &Image3};
    for (int i = 0; i < 3; ++i)
        *images[i] = MakeEmptyPicture(this, QStringLiteral("Image%1").arg(i + 1), boxLefts[i], 220,
                                      128, 128, TSkinPicture::Fit::Center);
    // Name lefts follow the boxes' lefts except the middle one, which sits at 338 rather than 337;
    // wrap is on so long names take more lines.
    const int nameLefts[3] = {196, 338, 478};
    TSkinLabel** names[3] = {&Label1, &Label2, &Label3};
    for (int i = 0; i < 3; ++i)
        *names[i] = MakeLabel(this, QStringLiteral("Label%1").arg(i + 1), nameLefts[i], 350, 128,
                              16, SkinFont(kArial, 12, true), StepActive,
                              Qt::AlignHCenter | Qt::AlignTop, true);

    // Holders of the three waiting faces; never shown themselves.
    TSkinPicture** smiles[3] = {&Smile1, &Smile2, &Smile3};
    // Each holder loads its skin image at 109 x 109, and ActivateForm copies that picture into the
    // matching result box.
    for (int i = 0; i < 3; ++i) {
        *smiles[i] = MakePicture(this, QStringLiteral("Smile%1").arg(i + 1), 0, 0, 109, 109);
        (*smiles[i])->hide();
    }

    // The bar of nine tabs along the bottom.
    const int tabLefts[9] = {6, 76, 147, 218, 290, 361, 430, 502, 572};
    // Tabs are 60 px wide, so the steps between lefts (70, 71, 71, 72, 71, 69, 72, 70) leave 9 to
    // 12 px between tabs, and the last tab ends at x 632.
    TSkinPicture** tabA[9] = {&Button1A, &Button2A, &Button3A, &Button4A, &Button5A,
                              &Button6A, &Button7A, &Button8A, &Button9A};
    TSkinPicture** tabB[9] = {&Button1B, &Button2B, &Button3B, &Button4B, &Button5B,
                              &Button6B, &Button7B, &Button8B, &Button9B};
    TSkinLabel** tabLabel[9] = {&Button1Label, &Button2Label, &Button3Label,
                                &Button4Label, &Button5Label, &Button6Label,
                                &Button7Label, &Button8Label, &Button9Label};
    const QFont tabFont = SkinFont(kArial, 9, true);
    for (int i = 0; i < 9; ++i) {
        const QString name = QStringLiteral("Button%1").arg(i + 1);
        // Each caption label starts 7 px below its tab's top and is 22 px high, so it ends at y
        // 406, inside the 35 px tab that reaches y 412.
        SkinButton tab = MakeSkinButton(this, name, tabLefts[i], 377, 60, 35);
        *tabA[i] = tab.A;
        *tabB[i] = tab.B;
        *tabLabel[i] = MakeLabel(this, name + QStringLiteral("Label"), tabLefts[i], 384, 60, 22,
                                 tabFont, StepActive, Qt::AlignCenter, true);
        // Captions wrap inside the tab's frame line (1 px each side) with
        // 2 px to spare, not at the label's full width.
        (*tabLabel[i])->setContentsMargins(3, 0, 3, 0);
    }

    // The animation's surface covers whatever lies beneath it when shown.
    AviPanel = new QWidget(this);
    AviPanel->setObjectName(QStringLiteral("AviPanel"));
    // The 112 x 44 panel spans x 408 to 520, between the Start face, which ends at x 397, and
    // Foto1, which starts at x 531.
    AviPanel->setGeometry(408, 124, 112, 44);
    AviPanel->setAutoFillBackground(true);
    QPalette white = AviPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    AviPanel->setPalette(white);
    AviPanel->hide();
    AviPlayer = new ::AviPlayer(this);
    AviPlayer->setObjectName(QStringLiteral("AviPlayer"));
    AviPlayer->setTarget(AviPanel);

    AviTimer1 = new QTimer(this);
    AviTimer1->setObjectName(QStringLiteral("AviTimer1"));
    // Neither timer is started here; WireHandlers connects their timeouts to AviTimer1Event and
    // AviTimer2Event, and both tick every 500 ms once running.
    AviTimer1->setInterval(500);
    AviTimer2 = new QTimer(this);
    AviTimer2->setObjectName(QStringLiteral("AviTimer2"));
    AviTimer2->setInterval(500);
}

// Maps 1 to 9 onto a tab's two pictures and caption label; any other number returns Button9, as
// ButtonClick also does.
SkinButton TForm1::LinkButton(int n) const {
    switch (n) {
    case 1: return {Button1A, Button1B, Button1Label};
    case 2: return {Button2A, Button2B, Button2Label};
    case 3: return {Button3A, Button3B, Button3Label};
    case 4: return {Button4A, Button4B, Button4Label};
    case 5: return {Button5A, Button5B, Button5Label};
    case 6: return {Button6A, Button6B, Button6Label};
    case 7: return {Button7A, Button7B, Button7Label};
    case 8: return {Button8A, Button8B, Button8Label};
    default: return {Button9A, Button9B, Button9Label};
    }
}
