#pragma once
// The language choice and the process-wide language file every window reads
// its texts from.
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_file.h"

// The file name for a Language setting: 1 English, 2 German, 3 French,
// 4 Italian, 5 Spanish; any other value English.
std::string LanguageFileName(int language);
// The language's two-letter code for the same setting: "en", "de", "fr",
// "it" or "es" (names its help file and the toolkit's own translations).
std::string LanguageCode(int language);

// The language file opened at start-up; empty when none is open.
// Used on the main thread only.
extern std::optional<IniFile> LanguageFile;

// Opens LanguageFile on a path (the file is not read yet, and need not exist).
void OpenLanguageFile(const std::string& path);
// Releases LanguageFile; later lookups give their defaults.
void ReleaseLanguageFile();

// The text (section, key) of LanguageFile, or defaultValue when it is not
// open or has no such key.
std::string LangText(const std::string& section, const std::string& key,
                     const std::string& defaultValue);

// A text of the catalogue: its section, key and built-in English default.
struct TextKey {
    std::string_view section;
    std::string_view key;
    std::string_view defaultValue;
};

std::string LangText(const TextKey& text);
// The same text with a default computed at run time (e.g. one naming a host).
std::string LangText(const TextKey& text, const std::string& defaultValue);
