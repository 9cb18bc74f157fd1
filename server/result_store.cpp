/*
 * Keeps recognition results on disk, one folder each under results/, built first in incoming/ and
 * renamed into place once both files are written and synced, so a reader finds either the whole
 * folder or none. A deque in the store, guarded by its mutex, lists ids in saving order and drops
 * the oldest folder once there are more than max_results. newest_id lets NewResultId hand out ids
 * above every stored one. OpenResultStore must run first: it sets root, creates the folders,
 * empties incoming/ and rebuilds the deque from folder names sorted by id. Loads go straight to
 * disk by id and read the text back with ParseRecord, the inverse of FormatRecord.
 */
#include "server/result_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace velmora::server {
namespace fs = std::filesystem;

namespace {

constexpr const char* kResultsDir = "results";
constexpr const char* kIncomingDir = "incoming";
constexpr const char* kRecordFile = "result.txt";
constexpr const char* kPortraitFile = "portrait.jpg";
// Limits for reading back: a record over 4096 bytes or a portrait over 1048576 bytes is treated as
// unreadable rather than loaded.
constexpr std::size_t kMaxRecordBytes = 4096;
constexpr std::size_t kMaxPortraitBytes = 1024 * 1024;

std::string ResultsPath(const ResultStore& s) { return s.root + "/" + kResultsDir; }
std::string IncomingPath(const ResultStore& s) { return s.root + "/" + kIncomingDir; }

bool MakePrivateDir(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The second test catches a path that exists but is not a folder.
    if (ec || !fs::is_directory(path, ec)) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    ::chmod(path.c_str(), 0700);
    return true;
}

// Writes a new file and makes sure its bytes are on disk before it is used.
bool WriteDurable(const std::string& path, std::string_view bytes) {
    // O_EXCL makes the open fail when the file already exists, so a name is never written twice;
    // the file is readable only by its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write cut short by a signal is retried; a return of 0 counts as failure so the loop
        // cannot spin. On failure the partial file stays, and the caller removes the whole staging
        // folder.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // fsync runs before close and both must succeed; a failed close is reported even when the sync
    // worked.
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Syncing the folder itself makes the names created or renamed in it durable, not just the file
// contents; failure here is ignored.
void SyncDir(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data;
    char buf[8192];
    // read fails on the last, partial chunk but still sets gcount, so the loop appends it before
    // stopping: a 10000-byte file comes in as 8192 then 1808 bytes. Going over the limit returns
    // false with out unchanged.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        data.append(buf, static_cast<std::size_t>(in.gcount()));
        if (data.size() > limit) return false;
    }
    out = std::move(data);
    return true;
}

std::string FormatRecord(const ResultRecord& r) {
    std::ostringstream out;
    out << "velmora-result 1\ncreated " << r.created_ms << "\ngender " << r.gender << "\n";
    char distance[32];
    for (const auto& m : r.matches) {
        // Four decimals are kept, so 0.123456 is stored and read back as 0.1235.
        std::snprintf(distance, sizeof distance, "%.4f", m.distance);
        out << "match " << m.slug << " " << distance;
        // The rest of the line says what the faces share.
        std::string line = m.resemblance;
        // Line breaks become spaces because ParseRecord reads one line per match; a break would
        // split off a further line read as another key.
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::replace(line.begin(), line.end(), '\r', ' ');
        if (!line.empty()) out << " " << line;
        out << "\n";
    }
    return out.str();
}

bool ParseRecord(const std::string& text, ResultRecord& r) {
    std::istringstream in(text);
    std::string line;
    // The first line must match exactly; any other version or a missing header rejects the whole
    // record.
    if (!std::getline(in, line) || line != "velmora-result 1") return false;
    bool created = false, gender = false;
    // The first word of each line is its key; unknown keys are skipped, and a repeated created or
    // gender line overwrites the earlier one.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "created") {
            created = static_cast<bool>(words >> r.created_ms);
        } else if (key == "gender") {
            gender = static_cast<bool>(words >> r.gender);
        } else if (key == "match") {
            ResultMatch m;
            if (!(words >> m.slug >> m.distance)) return false;
            // Everything after the distance, with leading blanks trimmed, is the resemblance text,
            // possibly empty.
            std::getline(words >> std::ws, m.resemblance);
            r.matches.push_back(std::move(m));
        }
    }
    // A record without a created or a gender line is rejected, while zero match lines are allowed.
    return created && gender;
}

void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Takes a stored result out of sight first, so no reader sees it half deleted.
void DiscardResult(const ResultStore& s, const std::string& id) {
    const std::string from = ResultsPath(s) + "/" + id;
    const std::string to = IncomingPath(s) + "/" + id + ".old";
    // The rename moves the folder within the data folder; if removal is cut short there,
    // OpenResultStore clears the leftover on the next start. When the rename fails, the folder is
    // removed where it stands.
    if (::rename(from.c_str(), to.c_str()) == 0) RemoveQuietly(to);
    else RemoveQuietly(from);
}

}  // namespace

// Exactly 20 lower-case hex digits, as NewResultId prints them; with no '/' or '.', an accepted id
// joined to a path names one entry directly inside results/.
bool IsResultId(std::string_view text) {
    if (text.size() != 20) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string NewResultId(ResultStore& store) {
    std::int64_t now = 0;
    if (store.clock_ms) {
        now = store.clock_ms();
    } else {
        now = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    }
    std::random_device random;
    // Only the low 48 bits of the clock fit in the 12 leading hex digits; random_device supplies
    // the low part.
    std::uint64_t time = static_cast<std::uint64_t>(now) & 0xFFFFFFFFFFFFull;
    std::uint64_t low = random();
    // The lock covers both reading and updating newest_id, so two threads using the same store
    // never get the same id.
    std::lock_guard lock(store.mutex);
    if (!store.newest_id.empty()) {
        const std::uint64_t newest_time = std::stoull(store.newest_id.substr(0, 12), nullptr, 16);
        const std::uint64_t newest_low = std::stoull(store.newest_id.substr(12), nullptr, 16);
        // Worked case: newest low 0xFFFFFFF0 and random bits 0x0010 give 0xFFFFFFF0 + 1 + 0x10 =
        // 0x100000001, past 32 bits, so time goes up by one and low keeps its bottom 16 bits,
        // 0x0001.
        if (time <= newest_time) {
            // A small random step keeps the next id hard to guess.
            time = newest_time;
            low = newest_low + 1 + (low & 0xFFFF);
            if (low > 0xFFFFFFFFull) {
                ++time;
                low &= 0xFFFF;
            }
        }
    }
    char id[24];
    std::snprintf(id, sizeof id, "%012llx%08llx", static_cast<unsigned long long>(time & 0xFFFFFFFFFFFFull),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFull));
    // Set when the id is handed out, so an id that is never saved still raises the floor for the
    // next one.
    store.newest_id = id;
    return id;
}

bool OpenResultStore(ResultStore& store, const std::string& root, std::size_t max_results, std::string* error) {
    store.root = root;
    // A max_results of 0 is raised to 1, so trimming never removes the result just saved.
    store.max_results = std::max<std::size_t>(1, max_results);
    if (!MakePrivateDir(root, error) || !MakePrivateDir(ResultsPath(store), error) ||
        !MakePrivateDir(IncomingPath(store), error))
        return false;
    std::error_code ec;
    // Whatever is in incoming/ is a staging folder or a discarded result left by an interrupted
    // run; nothing there is ever moved into results/, so it is deleted.
    for (const auto& entry : fs::directory_iterator(IncomingPath(store), ec)) RemoveQuietly(entry.path());
    std::vector<std::string> ids;
    for (const auto& entry : fs::directory_iterator(ResultsPath(store), ec)) {
        const std::string name = entry.path().filename().string();
        // Only folders named like an id are indexed; other entries in results/ are left alone and
        // never trimmed.
        if (IsResultId(name) && entry.is_directory()) ids.push_back(name);
    }
    if (ec) {
        if (error) *error = "cannot list " + ResultsPath(store);
        return false;
    }
    // Sorting by id puts the earliest stamped result first, which becomes the removal order for
    // everything already stored.
    std::sort(ids.begin(), ids.end());
    std::lock_guard lock(store.mutex);
    store.ids.assign(ids.begin(), ids.end());
    store.newest_id = ids.empty() ? std::string() : ids.back();
    while (store.ids.size() > store.max_results) {
        DiscardResult(store, store.ids.front());
        store.ids.pop_front();
    }
    return true;
}

bool SaveResult(ResultStore& store, const ResultRecord& record, const std::string& portrait_jpeg,
                std::string* error) {
    if (!IsResultId(record.id)) {
        if (error) *error = "bad result id";
        return false;
    }
    const std::string staging = IncomingPath(store) + "/" + record.id;
    const std::string final_path = ResultsPath(store) + "/" + record.id;
    // mkdir fails if the staging folder exists, so the same id cannot be staged twice; the
    // portrait is written before the record.
    if (::mkdir(staging.c_str(), 0700) != 0 ||
        !WriteDurable(staging + "/" + kPortraitFile, portrait_jpeg) ||
        !WriteDurable(staging + "/" + kRecordFile, FormatRecord(record))) {
        RemoveQuietly(staging);
        if (error) *error = "cannot write the result into " + IncomingPath(store);
        return false;
    }
    // Order matters: file contents synced, then the staging folder, then the rename, then
    // results/, so after a crash a result is either complete in results/ or left in incoming/ for
    // the next open to delete.
    SyncDir(staging);
    // rename also fails when results/ already holds a non-empty folder of that id.
    if (::rename(staging.c_str(), final_path.c_str()) != 0) {
        RemoveQuietly(staging);
        if (error) *error = "cannot move the result into " + ResultsPath(store);
        return false;
    }
    SyncDir(ResultsPath(store));

    // Removal goes by saving order, never by id: an id from a clock that
    // was once set back must not make the result just saved the first to go.
    std::lock_guard lock(store.mutex);
    store.ids.push_back(record.id);
    if (record.id > store.newest_id) store.newest_id = record.id;
    while (store.ids.size() > store.max_results) {
        DiscardResult(store, store.ids.front());
        store.ids.pop_front();
    }
    return true;
}

bool LoadResult(const ResultStore& store, std::string_view id, ResultRecord& record) {
    // Checking the id first keeps any other text out of the path.
    if (!IsResultId(id)) return false;
    std::string text;
    if (!ReadSmallFile(ResultsPath(store) + "/" + std::string(id) + "/" + kRecordFile, kMaxRecordBytes, text))
        return false;
    // Parsing into a fresh record leaves the caller's record untouched unless the whole file
    // parses.
    ResultRecord r;
    r.id = std::string(id);
    if (!ParseRecord(text, r)) return false;
    record = std::move(r);
    return true;
}

bool LoadPortrait(const ResultStore& store, std::string_view id, std::string& jpeg) {
    if (!IsResultId(id)) return false;
    return ReadSmallFile(ResultsPath(store) + "/" + std::string(id) + "/" + kPortraitFile, kMaxPortraitBytes, jpeg);
}

std::vector<ResultRecord> LatestResults(ResultStore& store, std::size_t count) {
    std::vector<std::string> ids;
    {
        std::lock_guard lock(store.mutex);
        // Ids are copied under the lock, newest first, and loaded after it is released; a result
        // discarded in between fails to load and is left out, so fewer than count may come back.
        for (auto it = store.ids.rbegin(); it != store.ids.rend() && ids.size() < count; ++it) ids.push_back(*it);
    }
    std::vector<ResultRecord> out;
    for (const auto& id : ids) {
        ResultRecord r;
        if (LoadResult(store, id, r)) out.push_back(std::move(r));
    }
    return out;
}

std::size_t ResultCount(ResultStore& store) {
    std::lock_guard lock(store.mutex);
    return store.ids.size();
}

}  // namespace velmora::server
