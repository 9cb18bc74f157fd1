/*
 * Keeps named string and 32-bit number values as text lines "name=type:data" in a values file
 * inside a folder built from a backslash-separated key path under the user's configuration home.
 * Opening a key reads the file into its raw lines and parses them into values, each remembering
 * the index of its line. A write rewrites just that line or appends a new one, so comments,
 * unparsed lines and line ends are kept. The calls go open, then reads and writes on the in-memory
 * key, then close, which saves only when something changed by writing a temporary file and
 * renaming it over the old one, and then empties the key.
 */
#include "platform/core/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

// The store holds a handful of short values; a bigger file is not ours and
// is read only up to this size.
constexpr std::size_t SettingsMaxFileSize = 1024 * 1024;

// TypeTag drops the colon and matches the word in any case.
constexpr std::string_view StringTag = "string:";
constexpr std::string_view NumberTag = "number:";

// Folds only ASCII letters; any other bytes must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Backslash escapes keep every value on one line and the name free of "=".
// Blanks at either end are escaped too, as the reader trims bare ones.
std::string Escaped(std::string_view s) {
    // [first, last) is the part between leading and trailing blanks; only blanks outside it are
    // escaped, e.g. " a b " becomes "\sa b\s".
    std::size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool atEnd = i < first || i >= last;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            case '=': out += "\\="; break;
            case ' ': out += atEnd ? "\\s" : " "; break;
            case '\t': out += atEnd ? "\\t" : "\t"; break;
            default: out += c;
        }
    }
    return out;
}

// Undoes Escaped; false on a dangling or unknown escape.
bool Unescaped(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (++i == s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            case '=': out += '='; break;
            case 's': out += ' '; break;
            case 't': out += '\t'; break;
            default: return false;
        }
    }
    return true;
}

// A decimal 32-bit number; values up to 4294967295 are taken as the same
// 32 bits read as signed, as a 32-bit registry number would be.
bool ParseNumber(std::string_view s, std::int32_t& out) {
    // Examples: "4294967295" gives -1, "-5" gives -5, and "-2147483649" is refused as below
    // INT32_MIN.
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    // At most 10 digits, so v cannot overflow 64 bits while digits are added.
    if (s.empty() || s.size() > 10) return false;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

// Becomes the first line of a new file; ParseLine skips it as a comment.
constexpr const char* StoreHeader = "# Velmora settings: name=string:text or name=number:32-bit value\n";

// Numbers are written in signed decimal, e.g. -1, which ParseNumber reads back unchanged.
std::string ValueLine(const SettingsValue& v) {
    std::string line = Escaped(v.name);
    line += '=';
    if (v.type == SettingsValueType::Number) {
        line += NumberTag;
        line += std::to_string(v.number);
    } else {
        line += StringTag;
        line += Escaped(v.text);
    }
    return line;
}

// The text cut after each "\n"; every piece keeps its own line end.
std::vector<std::string> SplitLines(std::string_view text) {
    // A last piece without "\n" is kept as it is; empty text gives no lines.
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return lines;
}

// "number" or "string" (any letter case) before a ":", blanks allowed
// around it; the rest after the ":" goes to `rest`.
bool TypeTag(std::string_view data, std::string_view tag, std::string_view& rest) {
    // For example "NUMBER : 5" matches with rest "5".
    const std::string_view word = tag.substr(0, tag.size() - 1);  // without ':'
    if (data.size() < word.size() || !SameNameIgnoringCase(data.substr(0, word.size()), word)) return false;
    std::string_view after = data.substr(word.size());
    while (!after.empty() && IsBlank(after.front())) after.remove_prefix(1);
    if (after.empty() || after.front() != ':') return false;
    rest = TrimBlanks(after.substr(1));
    return true;
}

// One line of the file as a value: "name = type : data" with blanks
// anywhere around the marks, or "name = 123" for a number.
bool ParseLine(std::string_view line, SettingsValue& v) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    // Removing the CR as well lets CRLF files parse.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') return false;

    std::size_t eq = 0;
    while (eq < line.size() && line[eq] != '=') eq += line[eq] == '\\' ? 2 : 1;
    if (eq >= line.size()) return false;
    // Trimming comes before unescaping, so escaped blanks at the name's ends survive.
    if (!Unescaped(TrimBlanks(line.substr(0, eq)), v.name) || v.name.empty()) return false;
    const std::string_view data = TrimBlanks(line.substr(eq + 1));
    std::string_view rest;
    if (TypeTag(data, NumberTag, rest)) {
        v.type = SettingsValueType::Number;
        return ParseNumber(rest, v.number);
    }
    if (TypeTag(data, StringTag, rest)) {
        v.type = SettingsValueType::String;
        return Unescaped(rest, v.text);
    }
    // Untagged data is read as a number, e.g. "count = 12".
    v.type = SettingsValueType::Number;
    return ParseNumber(data, v.number);
}

std::vector<SettingsValue> ParseLines(const std::vector<std::string>& lines) {
    std::vector<SettingsValue> values;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SettingsValue v;
        if (!ParseLine(lines[i], v)) continue;
        // PlaceLine later overwrites this line index.
        v.line = i;
        bool seen = false;
        // The first line for a name wins; later duplicates stay in the lines and are written back
        // untouched.
        for (const SettingsValue& old : values) seen = seen || SameNameIgnoringCase(old.name, v.name);
        if (!seen) values.push_back(std::move(v));
    }
    return values;
}

// The line end of a file: CRLF when its first full line has one.
std::string_view LineEnd(const std::vector<std::string>& lines) {
    // The first line that ends in "\n" decides; a file with none gets "\n".
    for (const std::string& l : lines)
        if (!l.empty() && l.back() == '\n') return l.size() > 1 && l[l.size() - 2] == '\r' ? "\r\n" : "\n";
    return "\n";
}

// Puts a written value into the key's lines: over its own line, keeping
// that line's end, or as a new last line.
void PlaceLine(SettingsKey& key, SettingsValue& v, bool isNew) {
    const std::string text = ValueLine(v);
    if (!isNew) {
        // v.line still points at its own line, since lines are only ever replaced or appended.
        std::string& old = key.lines[v.line];
        const bool crlf = old.size() > 1 && old.back() == '\n' && old[old.size() - 2] == '\r';
        old = text + (crlf ? "\r\n" : "\n");
        return;
    }
    // A key with no file yet starts with the header.
    if (key.lines.empty()) key.lines.emplace_back(StoreHeader);
    const std::string_view end = LineEnd(key.lines);
    // A last line without an end gets one, so the new value starts on a line of its own.
    if (key.lines.back().back() != '\n') key.lines.back() += end;
    key.lines.push_back(text + std::string(end));
    v.line = key.lines.size() - 1;
}

const SettingsValue* Find(const SettingsKey& key, const std::string& name) {
    // Matches a name in any case; values never hold two names equal this way.
    for (const SettingsValue& v : key.values)
        if (SameNameIgnoringCase(v.name, name)) return &v;
    return nullptr;
}

// Creates every missing folder of an absolute path, private to the user.
bool MakeFolders(const std::string& path) {
    // Relative paths are refused. For "/a/b" it tries "/a", then "/a/b"; starting at 1 skips the
    // root.
    if (path.empty() || path.front() != '/') return false;
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        // EEXIST is accepted even for a non-folder; the final stat checks that the whole path is a
        // folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadWholeFile(const std::string& path) {
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[8192];
    // A missing file, or a read error other than EINTR, leaves whatever was read (possibly
    // nothing), so the key opens with fewer or no values.
    while (text.size() < SettingsMaxFileSize) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the values file in one step: readers see the old or the new
// file, never a half-written one.
bool SaveLines(const SettingsKey& key) {
    if (key.folder.empty() || !MakeFolders(key.folder)) return false;
    const std::string target = key.folder + "/" + SettingsValuesFileName;
    std::string temp = target + ".XXXXXX";
    // The temporary file sits beside the target, so rename replaces it within one filesystem.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    for (const std::string& line : key.lines) text += line;
    // fsync comes first, so the new contents are on disk before the name points at them.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close comes first in the expression, so the descriptor is closed even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    // On failure the temporary file goes and the old values file is untouched.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Sets a value in the open key; false when the key is not open.
bool Put(SettingsKey& key, const std::string& name, SettingsValueType type, const std::string& text,
         std::int32_t number) {
    if (key.folder.empty()) return false;
    SettingsValue* slot = nullptr;
    for (SettingsValue& v : key.values)
        if (SameNameIgnoringCase(v.name, name)) slot = &v;
    const bool isNew = slot == nullptr;
    // A new value keeps the name's letter case as given.
    if (isNew) slot = &key.values.emplace_back(SettingsValue{name, type, {}, 0, 0});
    // A copy of the old line, compared after the rewrite.
    const std::string before = isNew ? std::string() : key.lines[slot->line];
    slot->type = type;
    slot->text = text;
    slot->number = number;
    PlaceLine(key, *slot, isNew);
    // A value written as it already stands leaves the file alone: the start
    // writes the same few values every time and need not wait for a disk.
    if (isNew || key.lines[slot->line] != before) key.changed = true;
    return true;
}

}  // namespace

std::vector<SettingsValue> ParseSettingsValues(const std::string& text) {
    return ParseLines(SplitLines(text));
}

// Example: "/home/u/.config/" with "Software\Foo\Bar" gives "/home/u/.config/Foo/Bar"; empty parts
// from doubled backslashes are skipped.
std::string SettingsKeyFolder(const std::string& configHome, const std::string& keyPath) {
    if (configHome.empty() || configHome.front() != '/') return {};
    std::string folder = configHome;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    bool first = true;
    std::size_t start = 0;
    bool any = false;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string::npos) end = keyPath.size();
        std::string part = keyPath.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        // A part that could climb out of the folder or split into several is refused.
        if (part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return {};
        // HKEY_CURRENT_USER\Software is the user's configuration home itself.
        if (first && SameNameIgnoringCase(part, "Software")) {
            first = false;
            continue;
        }
        first = false;
        if (folder.back() != '/') folder += '/';
        folder += part;
        any = true;
    }
    // A path of only "Software", or no parts at all, yields no folder, so the key cannot be
    // opened.
    return any ? folder : std::string();
}

std::string SettingsConfigHome() {
    // Each source counts only when it is absolute: XDG_CONFIG_HOME, then HOME plus "/.config",
    // then the passwd entry's home.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir) + "/.config";
    return {};
}

std::string SettingsValuesFile(const std::string& keyPath) {
    std::string folder = SettingsKeyFolder(SettingsConfigHome(), keyPath);
    return folder.empty() ? folder : folder + "/" + SettingsValuesFileName;
}

bool OpenSettingsKeyIn(SettingsKey& key, const std::string& configHome, const std::string& keyPath) {
    // The key is reset first, so a failed open leaves an empty folder, which Put refuses.
    key = SettingsKey{};
    std::string folder = SettingsKeyFolder(configHome, keyPath);
    // The folders are created at open, before any value is written.
    if (folder.empty() || !MakeFolders(folder)) return false;
    key.folder = folder;
    key.lines = SplitLines(ReadWholeFile(folder + "/" + SettingsValuesFileName));
    key.values = ParseLines(key.lines);
    return true;
}

bool OpenSettingsKey(SettingsKey& key, const std::string& keyPath) {
    return OpenSettingsKeyIn(key, SettingsConfigHome(), keyPath);
}

bool CloseSettingsKey(SettingsKey& key) {
    // An unchanged key is not written. The key is emptied even when saving fails, so those changes
    // are lost.
    const bool ok = !key.changed || SaveLines(key);
    key = SettingsKey{};
    return ok;
}

bool SettingsValueExists(const SettingsKey& key, const std::string& name) { return Find(key, name) != nullptr; }

bool WriteSettingsString(SettingsKey& key, const std::string& name, const std::string& value) {
    return Put(key, name, SettingsValueType::String, value, 0);
}

bool WriteSettingsNumber(SettingsKey& key, const std::string& name, std::int32_t value) {
    return Put(key, name, SettingsValueType::Number, {}, value);
}

// Stored as the number 1 or 0.
bool WriteSettingsBool(SettingsKey& key, const std::string& name, bool value) {
    return WriteSettingsNumber(key, name, value ? 1 : 0);
}

std::optional<std::string> ReadSettingsString(const SettingsKey& key, const std::string& name) {
    const SettingsValue* v = Find(key, name);
    // A value of the other type gives nullopt; nothing is converted.
    if (!v || v->type != SettingsValueType::String) return std::nullopt;
    return v->text;
}

std::optional<std::int32_t> ReadSettingsNumber(const SettingsKey& key, const std::string& name) {
    const SettingsValue* v = Find(key, name);
    if (!v || v->type != SettingsValueType::Number) return std::nullopt;
    return v->number;
}

std::optional<bool> ReadSettingsBool(const SettingsKey& key, const std::string& name) {
    std::optional<std::int32_t> n = ReadSettingsNumber(key, name);
    if (!n) return std::nullopt;
    // Any nonzero number reads as true.
    return *n != 0;
}
