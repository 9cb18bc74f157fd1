/*
 * Tests RunRegistryStepIn, the start-up step that reads and writes the program's settings in a
 * store file below a given config home. Each test gets a fresh home and may seed the store through
 * SettingsKey calls or raw bytes. It then runs the step and checks both the returned
 * RegistryValues and the file as ParseSettingsValues reads it back. Identity values are rewritten
 * on every run. Numeric ShowLastWindow and Language are kept, and anything missing, mistyped,
 * damaged or unreadable falls back to defaults.
 */
#include "settings/registry_step.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_paths.h"

namespace {

// Passed as the URL value, it must reappear unchanged in the store.
const char* const MakerUrl = "http://maker.example";

class RegistryStepTest : public ::testing::Test {
protected:
    // The path is built the same way the step builds it, so the tests read exactly the file it
    // wrote.
    std::string StoreFile() const {
        return SettingsKeyFolder(home.path(), VelmoraKeyPath) + "/" + SettingsValuesFileName;
    }
    std::vector<SettingsValue> Stored() const {
        return ParseSettingsValues(testsupport::ReadFileBytes(StoreFile()));
    }
    // Returns the first value with this exact name, or null if there is none.
    static const SettingsValue* Named(const std::vector<SettingsValue>& values, const std::string& name) {
        for (const SettingsValue& v : values)
            if (v.name == name) return &v;
        return nullptr;
    }
    testsupport::TempDir home;
};

// On first start the order and types are fixed: three identity strings first, then two numbers
// that both default to 1.
TEST_F(RegistryStepTest, FirstStartCreatesAllFiveValues) {
    RegistryValues values = RunRegistryStepIn(home.path(), MakerUrl);
    EXPECT_TRUE(values.ShowLastWindow);
    EXPECT_EQ(values.Language, 1);

    // Pins the folder layout that the key path produces below the config home.
    EXPECT_EQ(StoreFile(), home.path() + "/Quillon/Velmora 3.0/values.conf");
    std::vector<SettingsValue> stored = Stored();
    ASSERT_EQ(stored.size(), 5u);
    const char* order[] = {"DisplayName", "Version", "URL", "ShowLastWindow", "Language"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(stored[i].name, order[i]);
    EXPECT_EQ(stored[0].type, SettingsValueType::String);
    EXPECT_EQ(stored[0].text, "Velmora");
    EXPECT_EQ(stored[1].text, "3.0");
    EXPECT_EQ(stored[2].text, MakerUrl);
    EXPECT_EQ(stored[3].type, SettingsValueType::Number);
    EXPECT_EQ(stored[3].number, 1);
    EXPECT_EQ(stored[4].type, SettingsValueType::Number);
    EXPECT_EQ(stored[4].number, 1);
}

// Every value is overwritten through a key, then a second run shows which are reset (the three
// identity strings) and which are kept.
TEST_F(RegistryStepTest, RestartRewritesIdentityAndKeepsUserValues) {
    RunRegistryStepIn(home.path(), MakerUrl);
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), VelmoraKeyPath));
    ASSERT_TRUE(WriteSettingsString(key, "DisplayName", "Edited"));
    ASSERT_TRUE(WriteSettingsString(key, "Version", "9.9"));
    ASSERT_TRUE(WriteSettingsString(key, "URL", "http://elsewhere.example"));
    ASSERT_TRUE(WriteSettingsBool(key, "ShowLastWindow", false));
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", 4));
    CloseSettingsKey(key);

    RegistryValues values = RunRegistryStepIn(home.path(), MakerUrl);
    EXPECT_FALSE(values.ShowLastWindow);
    EXPECT_EQ(values.Language, 4);
    std::vector<SettingsValue> stored = Stored();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(Named(stored, "DisplayName")->text, "Velmora");
    EXPECT_EQ(Named(stored, "Version")->text, "3.0");
    EXPECT_EQ(Named(stored, "URL")->text, MakerUrl);
    EXPECT_EQ(Named(stored, "ShowLastWindow")->number, 0);
    EXPECT_EQ(Named(stored, "Language")->number, 4);
}

// -7 reads as true and is stored back unchanged, not turned into 1.
TEST_F(RegistryStepTest, AnyNonZeroShowLastWindowIsTrue) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), VelmoraKeyPath));
    ASSERT_TRUE(WriteSettingsNumber(key, "ShowLastWindow", -7));
    CloseSettingsKey(key);
    EXPECT_TRUE(RunRegistryStepIn(home.path(), MakerUrl).ShowLastWindow);
    EXPECT_EQ(Named(Stored(), "ShowLastWindow")->number, -7);
}

// A string where a number belongs is ignored for the result but not overwritten, so the file still
// holds the text afterwards.
TEST_F(RegistryStepTest, ValueOfTheWrongTypeKeepsTheDefaultAndIsLeftAlone) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), VelmoraKeyPath));
    ASSERT_TRUE(WriteSettingsString(key, "Language", "3"));
    ASSERT_TRUE(WriteSettingsString(key, "ShowLastWindow", "0"));
    CloseSettingsKey(key);

    RegistryValues values = RunRegistryStepIn(home.path(), MakerUrl);
    EXPECT_EQ(values.Language, 1);
    EXPECT_TRUE(values.ShowLastWindow);
    std::vector<SettingsValue> stored = Stored();
    EXPECT_EQ(Named(stored, "Language")->type, SettingsValueType::String);
    EXPECT_EQ(Named(stored, "Language")->text, "3");
    EXPECT_EQ(Named(stored, "ShowLastWindow")->type, SettingsValueType::String);
}

// A damaged store file counts as a key without values: the step starts
// over with the defaults and leaves a sound file behind.
struct DamagedStore {
    const char* name;
    const char* content;  // nullptr: no file at all
};

class DamagedStoreTest : public RegistryStepTest, public ::testing::WithParamInterface<DamagedStore> {};

// A null content also skips creating the folder, so the step must build the whole path itself.
TEST_P(DamagedStoreTest, StartsOverWithDefaults) {
    if (GetParam().content) {
        std::filesystem::create_directories(SettingsKeyFolder(home.path(), VelmoraKeyPath));
        ASSERT_TRUE(testsupport::WriteFileBytes(StoreFile(), GetParam().content));
    }
    RegistryValues values = RunRegistryStepIn(home.path(), MakerUrl);
    EXPECT_TRUE(values.ShowLastWindow);
    EXPECT_EQ(values.Language, 1);
    std::vector<SettingsValue> stored = Stored();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(Named(stored, "Language")->number, 1);
}

// The cases are: no file, an empty file, a binary-looking byte run, a number with no digits, a
// number beyond the 32-bit int range, an unknown type tag beside an empty value, and an
// unsupported escape in a name.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStoreTest,
    ::testing::Values(DamagedStore{"Missing", nullptr}, DamagedStore{"Empty", ""},
                      DamagedStore{"Binary", "\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe=\n\n\x00=="},
                      DamagedStore{"TruncatedNumber", "Language=number:"},
                      DamagedStore{"NumberTooBig", "Language=number:99999999999\n"},
                      DamagedStore{"UnknownType", "Language=float:1.5\nShowLastWindow=\n"},
                      DamagedStore{"BadEscape", "Language\\q=number:3\n"}),
    [](const ::testing::TestParamInfo<DamagedStore>& i) { return std::string(i.param.name); });

// A store that cannot be read, for root as for anyone: a link to itself
// cannot be opened, and a folder where the file belongs cannot be read.
TEST_F(RegistryStepTest, UnreadableStoreFileCountsAsEmpty) {
    // Each unreadable form gets its own home. The link's relative target resolves, in the same
    // folder, to the link itself.
    for (const bool folder : {false, true}) {
        testsupport::TempDir config;
        const std::string store = SettingsKeyFolder(config.path(), VelmoraKeyPath) + "/" + SettingsValuesFileName;
        std::filesystem::create_directories(SettingsKeyFolder(config.path(), VelmoraKeyPath));
        if (folder) ASSERT_TRUE(std::filesystem::create_directory(store));
        else ASSERT_EQ(symlink(SettingsValuesFileName, store.c_str()), 0);
        RegistryValues values = RunRegistryStepIn(config.path(), MakerUrl);
        EXPECT_EQ(values.Language, 1) << folder;
        EXPECT_TRUE(values.ShowLastWindow) << folder;
    }
}

// The step rewrites the store once, however many values it writes.
TEST_F(RegistryStepTest, StoreIsReplacedOncePerStep) {
    // inotify on the folder counts finished writes and files moved in. One of each means the new
    // content was written once under another name and then moved over the store.
    const std::string folder = SettingsKeyFolder(home.path(), VelmoraKeyPath);
    std::filesystem::create_directories(folder);
    // Covers an empty store and one holding a value to keep. Each is written before the watch
    // starts, so that write is not counted.
    for (const char* content : {"", "Language=number:2\n"}) {
        ASSERT_TRUE(testsupport::WriteFileBytes(StoreFile(), content));
        // The descriptor is nonblocking, so the read loop stops once the queued events are drained
        // instead of waiting for more.
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
        RunRegistryStepIn(home.path(), MakerUrl);
        int renames = 0, written = 0;
        // The buffer is aligned for inotify_event. Each record is a header plus e->len name bytes,
        // so p advances by both.
        alignas(inotify_event) char buf[8192];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                renames += (e->mask & IN_MOVED_TO) != 0;
                written += (e->mask & IN_CLOSE_WRITE) != 0;
                p += sizeof(inotify_event) + e->len;
            }
        }
        close(fd);
        EXPECT_EQ(renames, 1) << content;
        EXPECT_EQ(written, 1) << content;
        EXPECT_EQ(Stored().size(), 5u);
    }
}

// A store edited by hand: its own spelling of Language counts, and every
// line the step does not write stays as the person left it.
TEST_F(RegistryStepTest, HandEditedStoreIsReadAndKept) {
    // The input has CRLF endings, a comment line, blanks around '=' and ':', a bare number for
    // Language, and a line the step does not know.
    const std::string handEdited =
        "# my settings\r\n"
        "Language = 3 \r\n"
        "ShowLastWindow = number : 0\r\n"
        "Note=keep me\r\n";
    std::filesystem::create_directories(SettingsKeyFolder(home.path(), VelmoraKeyPath));
    ASSERT_TRUE(testsupport::WriteFileBytes(StoreFile(), handEdited));
    RegistryValues values = RunRegistryStepIn(home.path(), MakerUrl);
    EXPECT_EQ(values.Language, 3);
    EXPECT_FALSE(values.ShowLastWindow);
    // Only the three identity lines are appended, with CRLF to match the file. Language and
    // ShowLastWindow keep the person's spelling.
    EXPECT_EQ(testsupport::ReadFileBytes(StoreFile()),
              handEdited + "DisplayName=string:Velmora\r\nVersion=string:3.0\r\nURL=string:" + MakerUrl + "\r\n");
    // The next start finds the same values and leaves the file as it is.
    const std::string once = testsupport::ReadFileBytes(StoreFile());
    EXPECT_EQ(RunRegistryStepIn(home.path(), MakerUrl).Language, 3);
    EXPECT_EQ(testsupport::ReadFileBytes(StoreFile()), once);
}

// Folder creation fails, and the step returns defaults without changing the file that blocks it.
TEST_F(RegistryStepTest, KeyThatCannotBeCreatedLeavesTheDefaults) {
    // The config home is a file, so no folder can be made below it.
    ASSERT_TRUE(testsupport::WriteFileBytes(home.file("config"), "not a folder"));
    RegistryValues values = RunRegistryStepIn(home.file("config"), MakerUrl);
    EXPECT_TRUE(values.ShowLastWindow);
    EXPECT_EQ(values.Language, 1);
    EXPECT_EQ(testsupport::ReadFileBytes(home.file("config")), "not a folder");
}

}  // namespace
