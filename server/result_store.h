#pragma once
// The data folder: one folder per recognition result, holding the scores and
// the user's normalised portrait. A result appears whole or not at all: it is
// written into incoming/ and renamed into results/ when complete. The folder
// keeps a bounded number of results, the first saved going first.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

struct ResultMatch {
    std::string slug;
    double distance = 0;
    std::string resemblance;  // one line of what the faces share; no line break
};

struct ResultRecord {
    std::string id;
    std::int64_t created_ms = 0;  // milliseconds since 1970, UTC
    int gender = 0;
    std::vector<ResultMatch> matches;  // best first
};

struct ResultStore {
    std::string root;
    std::size_t max_results = 1000;
    // Milliseconds since 1970 for new ids; the system clock when empty.
    std::function<std::int64_t()> clock_ms;
    std::mutex mutex;             // guards ids and newest_id
    std::deque<std::string> ids;  // stored results in the order they were saved
    std::string newest_id;        // the greatest id stored or handed out
};

// Creates the folders when missing (private to the user), clears what an
// interrupted write left in incoming/, and indexes the stored results.
bool OpenResultStore(ResultStore& store, const std::string& root, std::size_t max_results, std::string* error);

// 20 lower-case hexadecimal digits: the time in milliseconds, then 32 random
// bits. Each id is greater than every id the store holds or gave before:
// when the clock stands at or behind the newest id (set back, or twice in
// one millisecond), that id's time is kept and its low part counts on.
std::string NewResultId(ResultStore& store);
bool IsResultId(std::string_view text);

bool SaveResult(ResultStore& store, const ResultRecord& record, const std::string& portrait_jpeg,
                std::string* error);
bool LoadResult(const ResultStore& store, std::string_view id, ResultRecord& record);
bool LoadPortrait(const ResultStore& store, std::string_view id, std::string& jpeg);

// Up to `count` results, the last saved first.
std::vector<ResultRecord> LatestResults(ResultStore& store, std::size_t count);

// Number of results indexed now.
std::size_t ResultCount(ResultStore& store);

}  // namespace velmora::server
