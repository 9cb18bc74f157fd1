#include "dialogs/form2b.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include "dialogs/dialog_look.h"
#include "dialogs/form4a.h"
#include "dialogs/paint_box.h"
#include "platform/core/jpeg_decode.h"
#include "platform/ui/skin_controls.h"

namespace {

constexpr int kBoxLeft = 14;
constexpr int kBoxTop = 60;
constexpr int kInfoHeightMarking = 16;
constexpr int kInfoHeightReady = 35;
constexpr int kGenderItemHeight = 16;
const QColor kMarkColor{0x80, 0x00, 0x80};
// Proposed pupils: a sight of a blue ring with four ticks on a white halo,
// far larger than the 6 px markers of the marking by hand.
const QColor kProposalColor{0x00, 0x66, 0xCC};
constexpr int kProposalRing = 9;    // radius
constexpr int kProposalTickIn = 12;
constexpr int kProposalTickOut = 17;

// The drop-down list draws every item at one fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kGenderItemHeight);
        return s;
    }
};

QComboBox* MakeGenderBox(QWidget* form) {
    auto* box = new QComboBox(form);
    box->setObjectName(QStringLiteral("GenderBox"));
    box->setGeometry(252, 28, 101, 22);
    box->setEditable(false);
    box->setItemDelegate(new FixedHeightDelegate(box));
    QPalette pal = box->palette();
    const QColor back(0xF6, 0xF6, 0xFB);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Button, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, QColor(0x33, 0x66, 0x99));
    pal.setColor(QPalette::ButtonText, QColor(0x33, 0x66, 0x99));
    box->setPalette(pal);
    return box;
}

// The part of the photo that shows through the box, placed where the box
// shows it; the rest of the box stays transparent.
QPixmap BoxPicture(const JpegImage& image, int photoLeft, int photoTop) {
    QImage view(image.Rgb.data(), image.Width, image.Height, image.Width * 3, QImage::Format_RGB888);
    QPixmap box(TForm2b::BoxWidth, TForm2b::BoxHeight);
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.drawImage(photoLeft + image.Left, photoTop + image.Top, view);
    return box;
}

}  // namespace

TForm2b::TForm2b(QWidget* owner, TPhotoFields& fields)
    : TSkinForm(owner, QStringLiteral("Form2b"), 430, 506), fields_(fields) {
    SetDialogFrame(this, SkinFont(QStringLiteral("Arial"), 13, true), QColor(0x33, 0x66, 0x99));

    WndImage = new TSkinPicture(this, QStringLiteral("WndImage"), 0, 0, 430, 506);
    WndImage->SetPicture(QStringLiteral(":/skin/Form2b/WndImage.png"));
    WndImage->SetOnMouseMove([this](QPoint) { WndImageMouseMove(); });

    TopLabel = MakeTitleLabel(this, QStringLiteral("TopLabel"), 16, 8,
                              DialogText("Preview", "Preview", "Preview"));
    GenderLabel = MakeDialogLabel(this, QStringLiteral("GenderLabel"), 12, 32, 229, 16,
                                  Qt::AlignRight | Qt::AlignVCenter);
    GenderLabel->SetColor(kMarkColor);
    GenderLabel->SetCaption(DialogText("Preview", "Gender", "Please set your gender"));
    GenderBox = MakeGenderBox(this);
    GenderBox->clear();
    GenderBox->addItem(DialogText("Preview", "Male", "Male"));
    GenderBox->addItem(DialogText("Preview", "Female", "Female"));

    PreImage = new TSkinPicture(this, QStringLiteral("PreImage"), kBoxLeft, kBoxTop, BoxWidth,
                                BoxHeight);
    PaintBox = new TPaintBox(this, QStringLiteral("PaintBox"), kBoxLeft, kBoxTop, BoxWidth,
                             BoxHeight);
    PaintBox->OnPaint = [this](QPainter& p, const QRegion& r) { PaintBoxOnPaint(p, r); };
    // The surface covers the whole photo box: every click on the photo arrives through it.
    PaintBox->OnClick = [this](QPoint at) { PreImageClick(at); };

    InfoLabel = MakeDialogLabel(this, QStringLiteral("InfoLabel"), kBoxLeft, 396, BoxWidth,
                                kInfoHeightMarking, Qt::AlignCenter, true);
    InfoLabel->SetColor(kMarkColor);

    Image1 = new TSkinPicture(this, QStringLiteral("Image1"), 156, 420, 130, 28);
    Image1->SetPicture(QStringLiteral(":/skin/Form2b/Image1.png"));
    Image2 = new TSkinPicture(this, QStringLiteral("Image2"), 156, 420, 130, 28);
    Image2->SetPicture(QStringLiteral(":/skin/Form2b/Image2.png"));

    const SkinButton button = MakeSkinButton(this, QStringLiteral("Button1"), 168, 456, 105, 33);
    Button1A = button.A;
    Button1B = button.B;
    Button1Label = MakeDialogLabel(this, QStringLiteral("Button1Label"), 180, 464, 80, 15,
                                   Qt::AlignCenter);
    Button1Label->setFont(SkinFont(QStringLiteral("Arial"), 13, true));
    WireSkinButton(Button1(), [this] { Button1Click(); }, [this] { Button1MouseMove(); });

    SetRoundedOutline(430, 506, 20);
    FinishSkin();
}

void TForm2b::SetInfoBox(TForm4a* box) { infoBox_ = box; }

void TForm2b::SetEyeSearch(TEyeSearch* search) { eyeSearch_ = search; }

void TForm2b::PrepareEyeSearch() {
    if (eyeSearch_) eyeSearch_->Prepare();
}

bool TForm2b::InDragZone(QPoint client) const { return client.y() < GenderBox->y(); }

void TForm2b::ActivateForm() {
    ++showing_;
    GenderBox->setCurrentIndex(0);
    const bool loaded = LoadPhoto();

    fields_.RightEyeX = fields_.RightEyeY = fields_.LeftEyeX = fields_.LeftEyeY = 0;
    markCount_ = 0;
    onceMarkers_.clear();
    proposal_.reset();
    PaintBox->update();
    ShowWaitingForRightEye();

    if (!loaded) {
        RejectPhoto();
        return;
    }
    if (eyeSearch_) {
        const unsigned showing = showing_;
        QPointer<TForm2b> self(this);
        eyeSearch_->Look(fields_.PhotoPath, [self, showing](std::optional<TProposedEyes> eyes) {
            if (self) self->EyesFound(showing, eyes);
        });
    }
}

void TForm2b::EyesFound(unsigned showing, std::optional<TProposedEyes> eyes) {
    // An answer for an earlier photo, one that comes after the first click,
    // or nothing found: the dialog stays as it is.
    if (!eyes || showing != showing_ || !isVisible() || !HasPhoto() || markCount_ != 0) return;
    if (!ShownInBox(eyes->RightX, eyes->RightY) || !ShownInBox(eyes->LeftX, eyes->LeftY)) return;
    proposal_ = eyes;
    // The two-line text takes the hint strip's place, as in the ready state.
    Image1->hide();
    Image2->hide();
    InfoLabel->resize(BoxWidth, kInfoHeightReady);
    InfoLabel->SetCaption(DialogText("Preview", "Found",
                                     "Eyes found! Press Ok, or click the portrait's RIGHT eye to mark them yourself"));
    Button1Label->SetCaption(DialogText("Button", "Ok", "Ok"));
    Button1Label->SetColor(kStepActive);
    PaintBox->update(ProposalArea());
}

bool TForm2b::ShownInBox(int x, int y) const {
    // A point the user could have clicked: on the photo (a zero coordinate
    // counts as not marked) and inside the part the box shows.
    if (x <= 0 || y <= 0 || x > photoSize_.width() || y > photoSize_.height()) return false;
    const int bx = photoLeft_ + x, by = photoTop_ + y;
    return bx >= 0 && by >= 0 && bx < BoxWidth && by < BoxHeight;
}

void TForm2b::DropProposal() {
    if (!proposal_) return;
    PaintBox->update(ProposalArea());
    proposal_.reset();
    ShowWaitingForRightEye();
}

void TForm2b::ShowWaitingForRightEye() {
    Image1->show();
    Image2->show();
    Image2->raise();
    Image1->raise();
    InfoLabel->resize(BoxWidth, kInfoHeightMarking);
    InfoLabel->SetCaption(DialogText("Preview", "RightEye", "Click to the portrait's RIGHT eye"));
    Button1Label->SetColor(kStepInactive);
    Button1Label->SetCaption(DialogText("Button", "Cancel", "Cancel"));
}

QRect TForm2b::ProposalArea() const {
    if (!proposal_) return {};
    const int reach = kProposalTickOut + 3;
    auto around = [&](int x, int y) {
        return QRect(photoLeft_ + x - reach, photoTop_ + y - reach, 2 * reach + 1, 2 * reach + 1);
    };
    return around(proposal_->RightX, proposal_->RightY) | around(proposal_->LeftX, proposal_->LeftY);
}

void TForm2b::DrawProposal(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const QPoint eye : {QPoint(proposal_->RightX, proposal_->RightY), QPoint(proposal_->LeftX, proposal_->LeftY)}) {
        const QPointF c(photoLeft_ + eye.x() + 0.5, photoTop_ + eye.y() + 0.5);
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{kProposalColor, 2.0}}) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            painter.drawEllipse(c, kProposalRing, kProposalRing);
            painter.drawLine(c + QPointF(-kProposalTickOut, 0), c + QPointF(-kProposalTickIn, 0));
            painter.drawLine(c + QPointF(kProposalTickIn, 0), c + QPointF(kProposalTickOut, 0));
            painter.drawLine(c + QPointF(0, -kProposalTickOut), c + QPointF(0, -kProposalTickIn));
            painter.drawLine(c + QPointF(0, kProposalTickIn), c + QPointF(0, kProposalTickOut));
        }
    }
    painter.restore();
}

bool TForm2b::LoadPhoto() {
    // Decoded anew at every showing; only the part the box shows is decoded,
    // so a very large photo costs no more than the box.
    PreImage->ClearPicture();
    photoSize_ = QSize();
    photoLeft_ = photoTop_ = 0;
    if (fields_.PhotoPath.isEmpty()) return false;
    const std::string path = QFile::encodeName(fields_.PhotoPath).toStdString();
    const JpegHeader header = JpegReadHeaderFile(path);
    if (!header.Ok || header.Width <= 0 || header.Height <= 0) return false;

    JpegDecodeOptions options;
    if (header.Width > BoxWidth || header.Height > BoxHeight) {
        options.Crop = true;
        options.Region = JpegCentredRegion(header.Width, header.Height, BoxWidth, BoxHeight);
    }
    const JpegImage image = JpegDecodeFile(path, options);
    if (!image.Ok || image.FullWidth != header.Width || image.FullHeight != header.Height)
        return false;

    // Signed division truncates toward zero, the same rule the box centres by.
    photoLeft_ = (BoxWidth - image.FullWidth) / 2;
    photoTop_ = (BoxHeight - image.FullHeight) / 2;
    photoSize_ = QSize(image.FullWidth, image.FullHeight);
    PreImage->SetPicture(BoxPicture(image, photoLeft_, photoTop_));
    return true;
}

void TForm2b::RejectPhoto() {
    // Reported once the window is up, from the event loop rather than from
    // inside its showing; the preview closes first, so the coordinates stay 0.
    const unsigned showing = showing_;
    QTimer::singleShot(0, this, [this, showing] {
        if (showing != showing_ || !isVisible()) return;
        close();
        if (infoBox_)
            infoBox_->ShowMessage(
                DialogText("Preview", "BadPhoto", "This file cannot be opened as a JPEG photo."),
                DialogText("Message", "Warning", "Warning"));
    });
}

void TForm2b::PreImageClick(QPoint boxPoint) {
    if (!HasPhoto()) return;
    const int x = boxPoint.x() - photoLeft_;
    const int y = boxPoint.y() - photoTop_;
    // One past the last column and row still counts as on the photo.
    if (x < 0 || y < 0 || x > photoSize_.width() || y > photoSize_.height()) return;
    // The first click on the photo turns down the proposal and is the right eye.
    DropProposal();
    MarkEye(x, y);
}

void TForm2b::MarkEye(int x, int y) {
    if (++markCount_ == 3) {
        markCount_ = 2;
        return;
    }
    if (markCount_ == 1) {
        fields_.RightEyeX = x;
        fields_.RightEyeY = y;
        InfoLabel->SetCaption(DialogText("Preview", "LeftEye", "Click to the portrait's LEFT eye"));
        Image2->raise();
    } else {
        fields_.LeftEyeX = x;
        fields_.LeftEyeY = y;
        Image1->hide();
        Image2->hide();
        Image1->lower();
        Image2->lower();
        InfoLabel->resize(BoxWidth, kInfoHeightReady);
        InfoLabel->SetCaption(
            DialogText("Preview", "Ready", "Ready! Close this window and press Start button !"));
        Button1Label->SetCaption(DialogText("Button", "Ok", "Ok"));
        Button1Label->SetColor(kStepActive);
    }
    DrawMarkerAtOnce(x, y);
}

QRect TForm2b::MarkerRect(int x, int y) const {
    // The disc inscribed in the 6 x 6 square around the point.
    return QRect(photoLeft_ + x - 3, photoTop_ + y - 3, 6, 6);
}

void TForm2b::DrawMarkerAtOnce(int x, int y) {
    // Painting happens in the surface's next paint; a marker of a coordinate
    // 0 is drawn this once and not again on later repaints.
    const QRect r = MarkerRect(x, y);
    onceMarkers_.push_back(r);
    PaintBox->update(r.adjusted(-1, -1, 1, 1));
}

void TForm2b::PaintBoxOnPaint(QPainter& painter, const QRegion& region) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(kDialogFormColor);
    // Qt's outline covers width + 1 pixels: shrink by one for a 6 px disc.
    auto draw = [&painter](const QRect& r) { painter.drawEllipse(r.adjusted(0, 0, -1, -1)); };
    if (fields_.RightEyeX != 0 && fields_.RightEyeY != 0)
        draw(MarkerRect(fields_.RightEyeX, fields_.RightEyeY));
    if (fields_.LeftEyeX != 0 && fields_.LeftEyeY != 0)
        draw(MarkerRect(fields_.LeftEyeX, fields_.LeftEyeY));
    for (auto it = onceMarkers_.begin(); it != onceMarkers_.end();) {
        if (region.intersects(*it)) {
            draw(*it);
            it = onceMarkers_.erase(it);
        } else {
            ++it;
        }
    }
    if (proposal_) DrawProposal(painter);
}

void TForm2b::CloseForm(bool& allow) {
    (void)allow;
    if (markCount_ < 2) fields_.RightEyeX = fields_.RightEyeY = fields_.LeftEyeX = fields_.LeftEyeY = 0;
}

void TForm2b::Button1Click() {
    if (proposal_) {
        // Taken exactly as the two clicks would have been made.
        const TProposedEyes eyes = *proposal_;
        DropProposal();
        MarkEye(eyes.RightX, eyes.RightY);
        MarkEye(eyes.LeftX, eyes.LeftY);
    }
    fields_.Gender = GenderBox->currentIndex();
    close();
}

void TForm2b::Button1MouseMove() {
    if (IsLit(Button1())) return;
    WndImageMouseMove();
    Light(Button1());
}

void TForm2b::WndImageMouseMove() { Unlight(Button1()); }
