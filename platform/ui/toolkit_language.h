#pragma once
// The toolkit's own texts in the user's language: Qt's translation
// catalogues for the file chooser, standard buttons and menus, and the
// matching locale for the dates, sizes and file types the file chooser
// lists. Held for as long as the windows live; undone when destroyed.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

// Folders searched for "qt_<code>.qm", first match wins: the toolkit's own
// translations folder, then the usual Debian place.
QStringList QtTranslationFolders();

class ToolkitLanguage {
public:
    // languageCode: "en", "de", ... English needs no catalogue; a language
    // whose catalogue is missing leaves the toolkit in English.
    explicit ToolkitLanguage(const QString& languageCode, const QStringList& folders = QtTranslationFolders());
    ~ToolkitLanguage();
    ToolkitLanguage(const ToolkitLanguage&) = delete;
    ToolkitLanguage& operator=(const ToolkitLanguage&) = delete;

    bool Translated() const { return installed_; }

private:
    QTranslator translator_;
    QLocale previousLocale_;
    bool installed_ = false;
};
