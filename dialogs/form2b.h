#pragma once
// The preview dialog: shows the chosen photo at its own pixel size, takes the
// gender and two clicks (the portrait's right pupil, then its left pupil) and
// writes them, in photo pixels, into the fields it was given. With an eye
// search plugged in, it also offers the pupils the finder proposes: the
// button takes them as if both clicks had been made, and the first click on
// the photo drops them and starts the marking by hand.
#include <QPixmap>
#include <QRect>
#include <optional>
#include <vector>

#include "dialogs/eye_search.h"
#include "dialogs/photo_fields.h"
#include "platform/ui/skin_button.h"
#include "platform/ui/skin_form.h"

class QComboBox;
class QPainter;
class TForm4a;
class TPaintBox;
class TSkinLabel;
class TSkinPicture;

class TForm2b : public TSkinForm {
    Q_OBJECT
public:
    // The size of the photo box; a larger photo is cut at its edges.
    static constexpr int BoxWidth = 400;
    static constexpr int BoxHeight = 330;

    TForm2b(QWidget* owner, TPhotoFields& fields);

    // The information box that reports a photo that cannot be shown.
    void SetInfoBox(TForm4a* box);
    // The search that proposes pupils for each photo shown; none: marking by hand only.
    void SetEyeSearch(TEyeSearch* search);
    // A photo is about to be chosen: the search may get ready meanwhile.
    void PrepareEyeSearch();

    // True while proposed pupils are offered (shown, not yet taken or dropped).
    bool Proposing() const { return proposal_.has_value(); }

    // Eyes marked in this showing (0, 1 or 2) and where the photo's top-left
    // corner lies in the photo box (negative for a photo larger than the box).
    int MarkCount() const { return markCount_; }
    int PhotoLeft() const { return photoLeft_; }
    int PhotoTop() const { return photoTop_; }
    // False while no photo could be read in this showing.
    bool HasPhoto() const { return photoSize_.isValid(); }

    TSkinPicture* WndImage = nullptr;
    TSkinLabel* TopLabel = nullptr;
    TSkinLabel* GenderLabel = nullptr;
    QComboBox* GenderBox = nullptr;
    TSkinPicture* PreImage = nullptr;
    TPaintBox* PaintBox = nullptr;
    TSkinLabel* InfoLabel = nullptr;
    TSkinPicture* Image1 = nullptr;
    TSkinPicture* Image2 = nullptr;
    TSkinPicture* Button1A = nullptr;
    TSkinPicture* Button1B = nullptr;
    TSkinLabel* Button1Label = nullptr;

protected:
    bool InDragZone(QPoint client) const override;
    void ActivateForm() override;
    void CloseForm(bool& allow) override;

private:
    SkinButton Button1() const { return {Button1A, Button1B, Button1Label}; }
    bool LoadPhoto();
    void RejectPhoto();
    void PreImageClick(QPoint boxPoint);
    void MarkEye(int x, int y);
    void EyesFound(unsigned showing, std::optional<TProposedEyes> eyes);
    bool ShownInBox(int x, int y) const;
    void DropProposal();
    void ShowWaitingForRightEye();
    void DrawProposal(QPainter& painter) const;
    QRect ProposalArea() const;
    void PaintBoxOnPaint(QPainter& painter, const QRegion& region);
    void DrawMarkerAtOnce(int x, int y);
    QRect MarkerRect(int x, int y) const;
    void Button1Click();
    void Button1MouseMove();
    void WndImageMouseMove();

    TPhotoFields& fields_;
    TForm4a* infoBox_ = nullptr;
    TEyeSearch* eyeSearch_ = nullptr;
    std::optional<TProposedEyes> proposal_;
    int markCount_ = 0;
    int photoLeft_ = 0;
    int photoTop_ = 0;
    QSize photoSize_;
    // Markers drawn once at the click, not kept for later repaints.
    std::vector<QRect> onceMarkers_;
    unsigned showing_ = 0;
};
