#pragma once
// The file-open dialog of the main window, behind a small interface so tests
// can answer it. It offers one filter: JPEG files whatever the letter case of
// their extension (the pattern is spelt out for dialogs that match it
// case-sensitively).
#include <QString>

class QWidget;

inline constexpr const char* ImageFilterDescription = "JPEG ( *.JPG; *.JPEG; *.JPE )";
inline constexpr const char* ImageFilterPattern = "*.[jJ][pP]*";

// The filter as the dialog takes it: description, then the pattern in brackets.
QString ImageOpenDialogFilter();

class FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    // Shows the dialog modally; true with the chosen file's full path, false
    // when the user cancelled.
    virtual bool Execute(QWidget* owner, QString& fileName) = 0;
};

// The toolkit's file dialog: no title, no start folder, no options of its own.
class QtFileOpenDialog : public FileOpenDialog {
public:
    bool Execute(QWidget* owner, QString& fileName) override;
};
