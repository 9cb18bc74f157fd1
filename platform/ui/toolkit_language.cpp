#include "platform/ui/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>

QStringList QtTranslationFolders() {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    const QString debian = QStringLiteral("/usr/share/qt6/translations");
    if (!folders.contains(debian)) folders << debian;
    return folders;
}

ToolkitLanguage::ToolkitLanguage(const QString& languageCode, const QStringList& folders) {
    // The locale follows the language unless the user's own locale already
    // speaks it (which keeps the user's country for dates and numbers).
    const QLocale wanted(languageCode);
    if (QLocale().language() != wanted.language()) QLocale::setDefault(wanted);
    if (wanted.language() == QLocale::English) return;
    for (const QString& folder : folders) {
        // "qt_<code>" names the catalogues of the modules ("qtbase_<code>" ...).
        if (translator_.load(QStringLiteral("qt_") + languageCode, folder)) {
            installed_ = QCoreApplication::installTranslator(&translator_);
            return;
        }
    }
}

ToolkitLanguage::~ToolkitLanguage() {
    if (installed_) QCoreApplication::removeTranslator(&translator_);
    QLocale::setDefault(previousLocale_);
}
