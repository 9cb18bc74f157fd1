#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Files above this size are read only up to it: language files are a few
// kilobytes, and a lookup must never swallow a runaway file.
constexpr std::size_t IniMaxFileSize = 4 * 1024 * 1024;

// A parsed copy is reused only when the file's last change lies this many
// seconds before the parse: file times are coarse, so a file rewritten with
// the same size within one clock tick would otherwise look unchanged.
constexpr time_t IniSettledSeconds = 2;

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
};

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec && a.ctime.tv_sec == b.ctime.tv_sec &&
           a.ctime.tv_nsec == b.ctime.tv_nsec;
}

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Cuts a value to the cap without leaving half of a UTF-8 sequence behind.
void CapValue(std::string& v) {
    if (v.size() <= IniMaxValueLength) return;
    std::size_t end = IniMaxValueLength;
    // Step back over continuation bytes to the lead byte of the last sequence.
    std::size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(v[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
        unsigned char c = static_cast<unsigned char>(v[lead - 1]);
        std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t have = end - (lead - 1);
        if (c >= 0xC0 && have < need) end = lead - 1;
    }
    v.resize(end);
}

}  // namespace

struct IniSection {
    std::string name;  // lower case
    std::vector<std::pair<std::string, std::string>> entries;  // lower-case key, value
};

struct IniParsedCopy {
    FileStamp stamp;
    bool reusable = false;
    std::vector<IniSection> sections;
};

namespace {

std::vector<IniSection> ParseIni(std::string_view text) {
    std::vector<IniSection> sections;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    IniSection* current = nullptr;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trimmed(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                sections.push_back({Lowered(Trimmed(line.substr(1, close - 1))), {}});
                current = &sections.back();
                continue;
            }
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || current == nullptr) continue;
        std::string_view key = Trimmed(line.substr(0, eq));
        if (key.empty()) continue;
        std::string_view value = Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string v(value);
        CapValue(v);
        current->entries.emplace_back(Lowered(key), std::move(v));
    }
    return sections;
}

// Reads and parses the file, or gives nullptr when it cannot be opened.
std::shared_ptr<const IniParsedCopy> LoadIni(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::string text;
    char buf[16384];
    while (text.size() < IniMaxFileSize) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.size() > IniMaxFileSize) text.resize(IniMaxFileSize);

    auto copy = std::make_shared<IniParsedCopy>();
    copy->stamp = StampOf(st);
    copy->reusable = now.tv_sec - st.st_mtim.tv_sec >= IniSettledSeconds &&
                     now.tv_sec - st.st_ctim.tv_sec >= IniSettledSeconds;
    copy->sections = ParseIni(text);
    return copy;
}

}  // namespace

IniFile OpenIniFile(const std::string& path) {
    IniFile f;
    f.path = path;
    return f;
}

std::string ReadString(const IniFile& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    struct stat st {};
    if (::stat(file.path.c_str(), &st) != 0) {
        file.parsed.reset();
        return defaultValue;
    }
    if (!file.parsed || !file.parsed->reusable || !SameStamp(file.parsed->stamp, StampOf(st)))
        file.parsed = LoadIni(file.path);
    if (!file.parsed) return defaultValue;

    const std::string sec = Lowered(section);
    const std::string k = Lowered(key);
    for (const IniSection& s : file.parsed->sections) {
        if (s.name != sec) continue;
        for (const auto& [name, value] : s.entries)
            if (name == k) return value;
        return defaultValue;
    }
    return defaultValue;
}
