#pragma once
// The file-open dialog of the main window, behind a small interface so tests
// can answer it. It offers one filter: JPEG files whatever the letter case of
// their extension (the pattern is spelt out for dialogs that match it
// case-sensitively).
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QString>
#include <memory>

inline constexpr const char* ImageFilterDescription = "JPEG ( *.JPG; *.JPEG; *.JPE )";
inline constexpr const char* ImageFilterPattern = "*.[jJ][pP]*";

// The filter as the dialog takes it: description, then the pattern in
// brackets. The dialog shows the description alone.
QString ImageOpenDialogFilter();

// Keeps the dialog's icon provider alive until the dialog (and the reader
// thread of its file list) is gone: a base listed before the dialog's.
struct FileIconProviderHolder {
    std::unique_ptr<QAbstractFileIconProvider> IconProvider;
};

// The toolkit's file dialog as Browse shows it: one existing file, the one
// filter shown by its description, and (where the toolkit draws the dialog
// itself) a file list whose columns show whole at the dialog's first size.
class ImageFileDialog : private FileIconProviderHolder, public QFileDialog {
public:
    explicit ImageFileDialog(QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitFileList();
};

class FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    // Shows the dialog modally; true with the chosen file's full path, false
    // when the user cancelled.
    virtual bool Execute(QWidget* owner, QString& fileName) = 0;
};

// The toolkit's file dialog: no title, no start folder.
class QtFileOpenDialog : public FileOpenDialog {
public:
    bool Execute(QWidget* owner, QString& fileName) override;
};
