/*
 * Keeps one optional language file for the whole process and sends every text lookup through it,
 * so a lookup before OpenLanguageFile or after ReleaseLanguageFile gives its default. Language
 * numbers map to file names and codes, and any number outside 2 to 5 falls back to English.
 */
#include "settings/language.h"

std::optional<IniFile> LanguageFile;

std::string LanguageFileName(int language) {
    switch (language) {
        case 2: return "German.ini";
        case 3: return "French.ini";
        case 4: return "Italian.ini";
        case 5: return "Spanish.ini";
        default: return "English.ini";
    }
}

std::string LanguageCode(int language) {
    switch (language) {
        case 2: return "de";
        case 3: return "fr";
        case 4: return "it";
        case 5: return "es";
        default: return "en";
    }
}

void OpenLanguageFile(const std::string& path) { LanguageFile = OpenIniFile(path); }

void ReleaseLanguageFile() { LanguageFile.reset(); }

// An empty optional is checked first, so no file is touched when none is open.
std::string LangText(const std::string& section, const std::string& key, const std::string& defaultValue) {
    if (!LanguageFile) return defaultValue;
    return ReadString(*LanguageFile, section, key, defaultValue);
}

std::string LangText(const TextKey& text) {
    // The catalogue's string_views are copied into strings, and its built-in English text becomes
    // the default.
    return LangText(std::string(text.section), std::string(text.key), std::string(text.defaultValue));
}

std::string LangText(const TextKey& text, const std::string& defaultValue) {
    return LangText(std::string(text.section), std::string(text.key), defaultValue);
}
