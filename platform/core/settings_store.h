#pragma once
// The per-user settings store: a registry-like key of typed values.
//
// A key path such as "Software\Quillon\Velmora 3.0" becomes folders below
// $XDG_CONFIG_HOME (default ~/.config); a leading "Software" stands for
// $XDG_CONFIG_HOME itself, so the example lives in
// "$XDG_CONFIG_HOME/Quillon/Velmora 3.0/". The values sit in one small text
// file there, one "name=string:text" or "name=number:value" a line. Writes
// change the open key; closing it replaces the file in one atomic step
// (temporary file, fsync, rename), so a whole set of writes costs one rewrite.
// A missing, empty or unreadable file counts as a key without values.
// Value names compare without regard to ASCII letter case.
//
// People edit the file by hand, so it is read leniently: blanks around "="
// and ":", CRLF line ends and a bare number ("Language=3") are understood.
// Every line that is not a value the program writes (comments, unknown or
// damaged lines, repeats of a name) is kept byte for byte on rewrite; a
// written value replaces only its own line, or is added at the end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Name of the values file inside a key's folder.
inline constexpr const char* SettingsValuesFileName = "values.conf";

enum class SettingsValueType { String, Number };

struct SettingsValue {
    std::string name;
    SettingsValueType type = SettingsValueType::String;
    std::string text;      // String values
    std::int32_t number = 0;  // Number values (32 bits)
    std::size_t line = 0;  // index of its line in the key's lines
};

struct SettingsKey {
    std::string folder;  // empty while closed
    std::vector<SettingsValue> values;
    // The file's lines as read, each with its own line end; written values
    // replace or add lines here.
    std::vector<std::string> lines;
    bool changed = false;  // a write awaits the close
};

// The folder a key path maps to, under the given config home (a
// $XDG_CONFIG_HOME value), or "" for a path with an empty or ".." part.
std::string SettingsKeyFolder(const std::string& configHome, const std::string& keyPath);
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string SettingsConfigHome();
// The values file of a key path in the user's store.
std::string SettingsValuesFile(const std::string& keyPath);

// Opens the key, creating its folders when missing, and loads its values.
// False when the folder cannot be made; the key then holds no values and
// writes fail.
bool OpenSettingsKey(SettingsKey& key, const std::string& keyPath);
// The same, under an explicit config home.
bool OpenSettingsKeyIn(SettingsKey& key, const std::string& configHome, const std::string& keyPath);
// Writes the file once when a written value changed its text since the
// open (values written as they stand change nothing), then closes the key;
// false when the file could not be replaced.
bool CloseSettingsKey(SettingsKey& key);

bool SettingsValueExists(const SettingsKey& key, const std::string& name);
// Each write updates the open key (false when it is not open); the file
// follows at the close.
bool WriteSettingsString(SettingsKey& key, const std::string& name, const std::string& value);
bool WriteSettingsNumber(SettingsKey& key, const std::string& name, std::int32_t value);
bool WriteSettingsBool(SettingsKey& key, const std::string& name, bool value);
// Empty when the value is missing or not a number.
std::optional<std::string> ReadSettingsString(const SettingsKey& key, const std::string& name);
std::optional<std::int32_t> ReadSettingsNumber(const SettingsKey& key, const std::string& name);
// A number used as a truth value: 0 false, any other true.
std::optional<bool> ReadSettingsBool(const SettingsKey& key, const std::string& name);

// The values read from a store file's text (lines that are not values are
// skipped; of lines naming the same value the first counts).
std::vector<SettingsValue> ParseSettingsValues(const std::string& text);
