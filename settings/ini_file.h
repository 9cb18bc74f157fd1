#pragma once
// Our reader of initialisation files (the language files).
//
// Lookup rules:
// - "[name]" opens a section; "key = value" lines belong to the last section.
// - Section and key names compare without regard to ASCII letter case.
// - Blanks (spaces, tabs) around names and values are ignored; a value
//   enclosed in one pair of double or single quotes loses them, so quoting
//   keeps leading and trailing blanks.
// - A value is at most IniMaxValueLength bytes; a longer one is cut there
//   (never inside a UTF-8 sequence).
// - A key present with an empty value gives the empty string; a missing key,
//   section or file gives the default unchanged.
// - Lines starting with ';' are comments. The first matching section and
//   the first matching key in it win.
//
// Nothing is cached across changes: every lookup checks the file, and a
// parsed copy is reused only while the file is provably unchanged.
// One IniFile is meant for one thread at a time.
#include <cstddef>
#include <memory>
#include <string>

inline constexpr std::size_t IniMaxValueLength = 2047;

struct IniParsedCopy;  // internal: a parsed file and the stamp it was taken at

struct IniFile {
    std::string path;
    // Reused parse of the file; private to ini_file.cpp.
    mutable std::shared_ptr<const IniParsedCopy> parsed;
};

// Opens an IniFile on a path; the file is not touched until a lookup.
IniFile OpenIniFile(const std::string& path);

// The value of key in section, or defaultValue when the file, the section
// or the key does not exist.
std::string ReadString(const IniFile& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue);
