#include "app/image_open_dialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

QString ImageOpenDialogFilter() {
    return QString::fromLatin1(ImageFilterDescription) + QStringLiteral(" (") +
           QString::fromLatin1(ImageFilterPattern) + QLatin1Char(')');
}

namespace {

// Text as wide as the widest cell a column is likely to show, in the
// application's locale: a large size, the type of a JPEG file, a late date.
QString WidestCell(int column) {
    const QLocale locale;
    switch (column) {
    case 1: return locale.formattedDataSize(999'900'000'000LL);
    case 2: return QMimeDatabase().mimeTypeForName(QStringLiteral("image/jpeg")).comment();
    case 3: return locale.toString(QDateTime(QDate(2028, 12, 28), QTime(22, 58)), QLocale::ShortFormat);
    default: return QString();
    }
}

}  // namespace

ImageFileDialog::ImageFileDialog(QWidget* owner) : QFileDialog(owner) {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // The description alone: it already names the extensions.
    setOption(QFileDialog::HideNameFilterDetails);
    setNameFilter(ImageOpenDialogFilter());
}

void ImageFileDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    FitFileList();
}

void ImageFileDialog::FitFileList() {
    // Only the toolkit's own dialog has a list of ours to fit; a desktop's
    // dialog looks after itself.
    auto* list = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list || !list->model()) return;
    QHeaderView* header = list->header();
    const QFontMetrics cells(list->font());
    const QFontMetrics headings(header->font());
    constexpr int kPadding = 24;  // sort arrow, cell margins, the gap to the next column
    int columns = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString heading = list->model()->headerData(c, Qt::Horizontal).toString();
        const int need = std::max(headings.horizontalAdvance(heading), cells.horizontalAdvance(WidestCell(c))) + kPadding;
        if (c > 0 && header->sectionSize(c) < need) header->resizeSection(c, need);
        columns += header->sectionSize(c);
    }
    // Wider by what the list lacks (its side of the splitter takes the new
    // room), as far as the screen allows.
    const int missing = columns - list->viewport()->width();
    if (missing <= 0) return;
    int width = this->width() + missing;
    if (const QScreen* s = screen()) width = std::min(width, s->availableGeometry().width());
    resize(width, height());
}

bool QtFileOpenDialog::Execute(QWidget* owner, QString& fileName) {
    ImageFileDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().front();
    return !fileName.isEmpty();
}
