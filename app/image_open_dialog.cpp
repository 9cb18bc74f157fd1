#include "app/image_open_dialog.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

QString ImageOpenDialogFilter() {
    return QString::fromLatin1(ImageFilterDescription) + QStringLiteral(" (") +
           QString::fromLatin1(ImageFilterPattern) + QLatin1Char(')');
}

namespace {

// Text as wide as the widest cell a column is likely to show: a large size,
// the type of a JPEG file, a late date. The list writes sizes and dates in
// the system's locale, types in the application's language.
QString WidestCell(int column) {
    const QLocale locale = QLocale::system();
    switch (column) {
    case 1: return locale.formattedDataSize(999'900'000'000LL);
    case 2: return QMimeDatabase().mimeTypeForName(QStringLiteral("image/jpeg")).comment();
    case 3: return locale.toString(QDateTime(QDate(2028, 12, 28), QTime(22, 58)), QLocale::ShortFormat);
    default: return QString();
    }
}

// The toolkit names a folder's type with a text its catalogues do not all
// translate; the shared MIME database's name for a folder comes in every
// language.
class FolderTypeIconProvider : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir() && !info.isRoot()) {
            const QString folder = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
            if (!folder.isEmpty()) return folder;
        }
        return QFileIconProvider::type(info);
    }
};

}  // namespace

ImageFileDialog::ImageFileDialog(QWidget* owner)
    : FileIconProviderHolder{std::make_unique<FolderTypeIconProvider>()}, QFileDialog(owner) {
    setIconProvider(IconProvider.get());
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
    auto* places = findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places && places->model() && splitter && splitter->count() == 2) {
        // The places list as wide as its longest name.
        int widest = 0;
        for (int r = 0; r < places->model()->rowCount(); ++r)
            widest = std::max(widest, places->fontMetrics().horizontalAdvance(
                                          places->model()->index(r, 0).data().toString()));
        constexpr int kPlacePadding = 40;  // icon, margins, frame
        const int need = widest + places->iconSize().width() + kPlacePadding;
        const QList<int> sizes = splitter->sizes();
        if (sizes[0] < need) splitter->setSizes({need, std::max(0, sizes[1] - (need - sizes[0]))});
    }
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
