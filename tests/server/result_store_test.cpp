// The data folder: whole results only, bounded in number, the first saved out
// first, and new ids that never fall behind the stored ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "server/result_store.h"
#include "support/test_paths.h"

namespace vs = velmora::server;
namespace fs = std::filesystem;

namespace {

vs::ResultRecord Record(const std::string& id, int gender = 1) {
    vs::ResultRecord r;
    r.id = id;
    r.created_ms = 1700000000123;
    r.gender = gender;
    r.matches = {{"aurelia-vance", 12.5, "similar skin tone, fair hair"},
                 {"mira-castellane", 17.25, "both wear glasses\nand a line break"},
                 {"juno-halloway", 19.0, ""}};
    return r;
}

// Ids in age order: time first, as NewResultId makes them.
std::string Id(int n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%012x%08x", 0x18c00000 + n, 0xabcdef00u + n);
    return buf;
}

std::vector<std::string> StoredFolders(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root + "/results")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ResultStore, SavedResultReadsBackWithItsPortrait) {
    testsupport::TempDir dir;
    vs::ResultStore store;
    std::string error;
    ASSERT_TRUE(vs::OpenResultStore(store, dir.file("data"), 10, &error)) << error;
    const std::string portrait("\xFF\xD8\xFF\xE0 portrait bytes \x00\x01 \xFF\xD9", 22);
    const std::string id = vs::NewResultId(store);
    ASSERT_TRUE(vs::SaveResult(store, Record(id), portrait, &error)) << error;

    vs::ResultRecord back;
    ASSERT_TRUE(vs::LoadResult(store, id, back));
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.created_ms, 1700000000123);
    EXPECT_EQ(back.gender, 1);
    ASSERT_EQ(back.matches.size(), 3u);
    EXPECT_EQ(back.matches[1].slug, "mira-castellane");
    EXPECT_DOUBLE_EQ(back.matches[1].distance, 17.25);
    // The line of what is alike reads back whole, on one line, or empty.
    EXPECT_EQ(back.matches[0].resemblance, "similar skin tone, fair hair");
    EXPECT_EQ(back.matches[1].resemblance, "both wear glasses and a line break");
    EXPECT_EQ(back.matches[2].resemblance, "");
    EXPECT_EQ(back.matches[2].slug, "juno-halloway");
    std::string jpeg;
    ASSERT_TRUE(vs::LoadPortrait(store, id, jpeg));
    EXPECT_EQ(jpeg, portrait);
    // Private to the user: the folders hold people's faces.
    EXPECT_EQ(fs::status(dir.file("data")).permissions() & fs::perms::all, fs::perms::owner_all);
    // Nothing is left behind in the staging folder.
    EXPECT_TRUE(fs::is_empty(dir.file("data/incoming")));
}

TEST(ResultStore, KeepsTheLastSavedResultsAndRemovesTheFirstSavedFirst) {
    testsupport::TempDir dir;
    vs::ResultStore store;
    ASSERT_TRUE(vs::OpenResultStore(store, dir.path(), 3, nullptr));
    // Saved out of id order (as after a clock set back): the saving order counts.
    for (int n : {5, 1, 2, 3, 4}) ASSERT_TRUE(vs::SaveResult(store, Record(Id(n)), "jpeg", nullptr));
    EXPECT_EQ(vs::ResultCount(store), 3u);
    EXPECT_EQ(StoredFolders(dir.path()), (std::vector<std::string>{Id(2), Id(3), Id(4)}));
    vs::ResultRecord r;
    EXPECT_FALSE(vs::LoadResult(store, Id(5), r));
    const auto latest = vs::LatestResults(store, 2);
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].id, Id(4));
    EXPECT_EQ(latest[1].id, Id(3));
}

// Results stored while the clock ran ahead, then the clock set back a day:
// every new result keeps its place, and is the one its id names.
TEST(ResultStore, AClockSetBackLosesNoNewResult) {
    testsupport::TempDir dir;
    std::int64_t now = 1'800'000'000'000;
    {
        vs::ResultStore ahead;
        ahead.clock_ms = [&] { return now; };
        ASSERT_TRUE(vs::OpenResultStore(ahead, dir.path(), 4, nullptr));
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(vs::SaveResult(ahead, Record(vs::NewResultId(ahead)), "old", nullptr));
    }
    now -= 24 * 3600 * 1000;
    vs::ResultStore store;
    store.clock_ms = [&] { return now; };
    ASSERT_TRUE(vs::OpenResultStore(store, dir.path(), 4, nullptr));
    std::vector<std::string> made;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::string id = vs::NewResultId(store);
        ASSERT_TRUE(vs::IsResultId(id));
        if (!made.empty()) {
            EXPECT_GT(id, made.back());
        }
        EXPECT_GT(id, StoredFolders(dir.path()).back()) << "behind a stored id";
        ASSERT_TRUE(vs::SaveResult(store, Record(id, i % 2), "new", nullptr));
        vs::ResultRecord r;
        ASSERT_TRUE(vs::LoadResult(store, id, r)) << "the result just saved is gone";
        EXPECT_EQ(r.gender, i % 2);
        EXPECT_EQ(vs::LatestResults(store, 1).front().id, id);
        made.push_back(id);
        now += i % 2;  // also twice within one millisecond
    }
    EXPECT_EQ(StoredFolders(dir.path()), std::vector<std::string>(made.end() - 4, made.end()));
}

TEST(ResultStore, ReopeningIndexesWholeResultsAndDropsWhatACrashLeft) {
    testsupport::TempDir dir;
    {
        vs::ResultStore store;
        ASSERT_TRUE(vs::OpenResultStore(store, dir.path(), 10, nullptr));
        for (int n = 1; n <= 4; ++n) ASSERT_TRUE(vs::SaveResult(store, Record(Id(n)), "jpeg", nullptr));
    }
    // A write cut off before its rename, and a stray folder.
    fs::create_directories(dir.file("incoming/" + Id(9)));
    testsupport::WriteFileBytes(dir.file("incoming/" + Id(9) + "/portrait.jpg"), "half");
    fs::create_directories(dir.file("results/not-a-result"));

    vs::ResultStore store;
    ASSERT_TRUE(vs::OpenResultStore(store, dir.path(), 2, nullptr));
    EXPECT_EQ(vs::ResultCount(store), 2u);  // the smaller bound applies at once
    EXPECT_TRUE(fs::is_empty(dir.file("incoming")));
    const auto latest = vs::LatestResults(store, 10);
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].id, Id(4));
    EXPECT_EQ(latest[1].id, Id(3));
}

TEST(ResultStore, AFailedWriteLeavesNoResult) {
    testsupport::TempDir dir;
    vs::ResultStore store;
    ASSERT_TRUE(vs::OpenResultStore(store, dir.path(), 10, nullptr));
    ASSERT_TRUE(vs::SaveResult(store, Record(Id(1)), "jpeg", nullptr));
    // The staging folder replaced by a file: nothing can be written (even by root).
    fs::remove_all(dir.file("incoming"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("incoming"), "blocked"));
    std::string error;
    EXPECT_FALSE(vs::SaveResult(store, Record(Id(2)), "jpeg", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(vs::ResultCount(store), 1u);
    EXPECT_EQ(StoredFolders(dir.path()), std::vector<std::string>{Id(1)});
    // A saved id is reused only by mistake: the second save must not replace the first.
    fs::remove(dir.file("incoming"));
    fs::create_directories(dir.file("incoming"));
    EXPECT_FALSE(vs::SaveResult(store, Record(Id(1), 0), "other", nullptr));
    vs::ResultRecord r;
    ASSERT_TRUE(vs::LoadResult(store, Id(1), r));
    EXPECT_EQ(r.gender, 1);
    EXPECT_TRUE(fs::is_empty(dir.file("incoming")));
}

TEST(ResultStore, AcceptsOnlyItsOwnIdsSoNoPathLeavesTheFolder) {
    testsupport::TempDir dir;
    vs::ResultStore store;
    ASSERT_TRUE(vs::OpenResultStore(store, dir.path(), 10, nullptr));
    for (const std::string bad : {"", "../../../etc/passwd", "0123456789abcdef012", "0123456789abcdef0123/",
                                  "0123456789ABCDEF0123", "0123456789abcdef012g"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(vs::IsResultId(bad));
        EXPECT_FALSE(vs::SaveResult(store, Record(bad), "jpeg", nullptr));
        std::string jpeg;
        EXPECT_FALSE(vs::LoadPortrait(store, bad, jpeg));
    }
    EXPECT_TRUE(vs::IsResultId(vs::NewResultId(store)));
    EXPECT_NE(vs::NewResultId(store), vs::NewResultId(store));
}
