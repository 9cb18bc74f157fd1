/*
 * Tests the settings store, which keeps one key path's values as a text file in a folder under the
 * configuration home. OpenSettingsKeyIn loads that file into key.values. The tests expect Write
 * calls to change only that list, and CloseSettingsKey to write it back by replacing the file.
 * They cover how key paths map to folders, how the home is chosen from the environment, round
 * trips of awkward names and values, and typed reads. They also cover damaged and hand-edited
 * files, and check that a rewrite leaves unrelated lines byte for byte and keeps the file private.
 */
#include "platform/core/settings_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/env_guard.h"
#include "support/test_paths.h"

namespace {

// Backslash-separated key path whose folder most tests below use.
const char* const KeyPath = "Software\\Quillon\\Velmora 3.0";

TEST(SettingsKeyFolder, KeyPathBecomesFolders) {
    // A leading Software part is dropped whatever its case. Empty parts from doubled or edge
    // backslashes vanish. Any '.' or '..' part, a forward slash, or a path left with no parts
    // gives the empty string. The config home must be absolute, so a relative or empty home also
    // gives empty.
    const std::pair<std::string, std::string> table[] = {
        {"Software\\Quillon\\Velmora 3.0", "/home/u/.config/Quillon/Velmora 3.0"},
        {"software\\A", "/home/u/.config/A"},
        {"A\\Software", "/home/u/.config/A/Software"},
        {"\\A\\\\B\\", "/home/u/.config/A/B"},
        {"A\\..\\B", ""},
        {"A\\.", ""},
        {"A/B", ""},
        {"Software", ""},
        {"", ""},
    };
    for (const auto& [keyPath, folder] : table)
        EXPECT_EQ(SettingsKeyFolder("/home/u/.config/", keyPath), folder) << keyPath;
    EXPECT_EQ(SettingsKeyFolder("relative/home", "A"), "");
    EXPECT_EQ(SettingsKeyFolder("", "A"), "");
}

// Only an absolute XDG_CONFIG_HOME is used; a relative one is treated like an unset one, and HOME
// plus /.config takes its place.
TEST(SettingsConfigHome, XdgConfigHomeWhenAbsoluteElseHomeConfig) {
    testsupport::EnvGuard xdg("XDG_CONFIG_HOME"), home("HOME");
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(SettingsConfigHome(), "/elsewhere/config");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(SettingsConfigHome(), "/home/someone/.config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsConfigHome(), "/home/someone/.config");
    setenv("XDG_CONFIG_HOME", "/x", 1);
    // The values file is the key's folder under the chosen home plus values.conf.
    EXPECT_EQ(SettingsValuesFile(KeyPath), "/x/Quillon/Velmora 3.0/values.conf");
}

// Each test gets a fresh temporary config home. Reopened loads the key again from disk, so a check
// sees what the close wrote rather than what is in memory.
class SettingsStoreTest : public ::testing::Test {
protected:
    std::string Folder() const { return SettingsKeyFolder(home.path(), KeyPath); }
    std::string File() const { return Folder() + "/" + SettingsValuesFileName; }
    SettingsKey Reopened() const {
        SettingsKey key;
        EXPECT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
        return key;
    }
    testsupport::TempDir home;
};

TEST_F(SettingsStoreTest, ValuesSurviveReopeningWhateverTheyHold) {
    // The explicit length 18 keeps the embedded NUL and the trailing space; without it the literal
    // would end at the \0. Newline, CR, backslash and '=' check that the file format escapes them.
    const std::string awkward = std::string("line1\nline2\r\\=x\0y ", 18) + "Étape  ";
    {
        SettingsKey key;
        ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
        ASSERT_TRUE(WriteSettingsString(key, "Text", awkward));
        ASSERT_TRUE(WriteSettingsString(key, "Empty", ""));
        ASSERT_TRUE(WriteSettingsString(key, "odd=name\\", "v"));
        ASSERT_TRUE(WriteSettingsNumber(key, "Min", INT32_MIN));
        ASSERT_TRUE(WriteSettingsNumber(key, "Max", INT32_MAX));
        ASSERT_TRUE(WriteSettingsNumber(key, "Minus", -1));
        ASSERT_TRUE(WriteSettingsBool(key, "Flag", false));
        // Blanks at both ends of a name and of a value must survive, although the parser trims
        // unescaped blanks around its marks.
        ASSERT_TRUE(WriteSettingsString(key, " padded\t", "\t both ends  "));
        ASSERT_TRUE(CloseSettingsKey(key));
    }
    SettingsKey key = Reopened();
    // Eight distinct names were written, so eight values come back and none were merged.
    EXPECT_EQ(key.values.size(), 8u);
    EXPECT_EQ(ReadSettingsString(key, "Text"), awkward);
    EXPECT_EQ(ReadSettingsString(key, "Empty"), "");
    EXPECT_EQ(ReadSettingsString(key, "odd=name\\"), "v");
    EXPECT_EQ(ReadSettingsNumber(key, "Min"), INT32_MIN);
    EXPECT_EQ(ReadSettingsNumber(key, "Max"), INT32_MAX);
    EXPECT_EQ(ReadSettingsNumber(key, "Minus"), -1);
    EXPECT_EQ(ReadSettingsBool(key, "Flag"), false);
    EXPECT_EQ(ReadSettingsString(key, " padded\t"), "\t both ends  ");
}

TEST_F(SettingsStoreTest, NamesIgnoreCaseAndOverwriteInPlace) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", 2));
    // The second write finds the first by case-insensitive name and replaces its value, but the
    // spelling first used stays, as the reopened key shows.
    ASSERT_TRUE(WriteSettingsNumber(key, "LANGUAGE", 3));
    EXPECT_TRUE(SettingsValueExists(key, "language"));
    EXPECT_FALSE(SettingsValueExists(key, "Languag"));
    ASSERT_TRUE(CloseSettingsKey(key));
    SettingsKey again = Reopened();
    ASSERT_EQ(again.values.size(), 1u);
    EXPECT_EQ(again.values[0].name, "Language");
    EXPECT_EQ(ReadSettingsNumber(again, "language"), 3);
}

TEST_F(SettingsStoreTest, TypesAreKeptApart) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    ASSERT_TRUE(WriteSettingsString(key, "S", "12"));
    ASSERT_TRUE(WriteSettingsNumber(key, "N", 12));
    // A read asks for one type; a value stored under another type, or no value at all, gives
    // nullopt rather than a conversion.
    EXPECT_EQ(ReadSettingsNumber(key, "S"), std::nullopt);
    EXPECT_EQ(ReadSettingsBool(key, "S"), std::nullopt);
    EXPECT_EQ(ReadSettingsString(key, "N"), std::nullopt);
    EXPECT_EQ(ReadSettingsNumber(key, "Absent"), std::nullopt);
    // A rewrite with another type replaces the value.
    ASSERT_TRUE(WriteSettingsNumber(key, "S", 5));
    ASSERT_TRUE(CloseSettingsKey(key));
    EXPECT_EQ(ReadSettingsNumber(Reopened(), "S"), 5);
}

TEST_F(SettingsStoreTest, RewriteReplacesTheFileInOneStep) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    ASSERT_TRUE(WriteSettingsString(key, "A", std::string(4000, 'a')));
    ASSERT_TRUE(CloseSettingsKey(key));
    const std::string before = testsupport::ReadFileBytes(File());
    // A reader that opened the old file keeps reading the whole old file.
    int fd = open(File().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    ASSERT_TRUE(WriteSettingsString(key, "A", "short"));
    ASSERT_TRUE(CloseSettingsKey(key));
    // The buffer is 10 bytes larger than the old file, so a longer file would show up as a
    // mismatch.
    std::string seen(before.size() + 10, '\0');
    ssize_t n = read(fd, seen.data(), seen.size());
    close(fd);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, before);
    // No temporary file is left behind, and the store stays private.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(Folder())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), SettingsValuesFileName);
    }
    EXPECT_EQ(entries, 1u);
    struct stat st {};
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    // The values file is exactly 0600, and the folder grants nothing to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SettingsStoreTest, WriteRecreatesAFolderRemovedMeanwhile) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    // The folder tree goes away while the key is open; the close must create it again rather than
    // fail.
    std::filesystem::remove_all(home.path() + "/Quillon");
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", 5));
    ASSERT_TRUE(CloseSettingsKey(key));
    EXPECT_EQ(ReadSettingsNumber(Reopened(), "Language"), 5);
}

// One parsing case: the test name, the file text, and how many values should load from it.
struct StoreText {
    const char* name;
    std::string text;
    std::size_t values;
};

class StoreFileParsing : public ::testing::TestWithParam<StoreText> {};

// The text is written straight to values.conf. Opening must succeed whatever the file holds, and
// only well-formed lines count.
TEST_P(StoreFileParsing, DamagedLinesAreSkippedNeverFatal) {
    testsupport::TempDir home;
    std::filesystem::create_directories(SettingsKeyFolder(home.path(), KeyPath));
    ASSERT_TRUE(testsupport::WriteFileBytes(SettingsKeyFolder(home.path(), KeyPath) + "/values.conf", GetParam().text));
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    EXPECT_EQ(key.values.size(), GetParam().values);
}

// A number must fit 32 bits, read as either signed or unsigned, so 4294967296 and -2147483649 are
// dropped but 4294967295 is kept. An untyped value counts only if it reads as a number. A line
// ending in a lone backslash is dropped. Of names that differ only in case, the first line wins.
INSTANTIATE_TEST_SUITE_P(
    Files, StoreFileParsing,
    ::testing::Values(
        StoreText{"Empty", "", 0}, StoreText{"OnlyNewlines", "\n\n\r\n", 0},
        StoreText{"Binary", std::string("\0\xff\xfe=\x01number:", 12) + std::string(5000, '\xa5'), 0},
        StoreText{"BareText", "Language=one\nShowLastWindow=\n", 0}, StoreText{"EmptyName", "=number:1\n", 0},
        StoreText{"UnknownType", "Language=float:1.5\nA = number 1\n", 0},
        StoreText{"DanglingEscape", "Name\\=string:x\\\n", 0},
        StoreText{"NumberOutOfRange", "A=number:4294967296\nB=number:-2147483649\nC=number:12a\nD=number:\n", 0},
        StoreText{"NumberAsUnsigned32Bits", "A=number:4294967295\n", 1},
        StoreText{"GoodLineAmongBad", "garbage\nLanguage=number:3\n\x01\x02\n", 1},
        StoreText{"DuplicateKeepsFirst", "A=number:1\na=number:2\n", 1}),
    [](const ::testing::TestParamInfo<StoreText>& i) { return std::string(i.param.name); });

// An unsigned spelling keeps the same 32 bits: 4294967295 is 0xFFFFFFFF and reads as -1, and
// 2147483648 is 0x80000000 and reads as INT32_MIN.
TEST(StoreFileFormat, UnsignedSpellingReadsAsTheSame32Bits) {
    std::vector<SettingsValue> v = ParseSettingsValues("A=number:4294967295\nB=number:2147483648\n");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].number, -1);
    EXPECT_EQ(v[1].number, INT32_MIN);
}

// values.conf is a folder here. The open treats it as empty and succeeds, but the close cannot
// replace it, reports failure and leaves the folder in place.
TEST_F(SettingsStoreTest, StoreFileThatIsAFolderCountsAsEmpty) {
    std::filesystem::create_directories(File());
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    EXPECT_TRUE(key.values.empty());
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", 1));
    EXPECT_FALSE(CloseSettingsKey(key));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(SettingsStoreTest, UnreadableStoreFileCountsAsEmpty) {
    // A link to itself cannot be opened by anyone, root included.
    std::filesystem::create_directories(Folder());
    // The link points at its own name, relative to its folder, so opening it loops. The store
    // still opens empty, and the close puts a real file where the link was.
    ASSERT_EQ(symlink(SettingsValuesFileName, File().c_str()), 0);
    SettingsKey key = Reopened();
    EXPECT_TRUE(key.values.empty());
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", 3));
    ASSERT_TRUE(CloseSettingsKey(key));
    EXPECT_EQ(ReadSettingsNumber(Reopened(), "Language"), 3);
}

TEST_F(SettingsStoreTest, WritesReachTheFileOnlyAtTheClose) {
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, home.path(), KeyPath));
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", 2));
    ASSERT_TRUE(WriteSettingsString(key, "URL", "http://maker.example"));
    EXPECT_FALSE(std::filesystem::exists(File()));
    ASSERT_TRUE(CloseSettingsKey(key));
    // A fixed comment header comes first, then one name=type:value line per value in write order,
    // each ended by LF.
    EXPECT_EQ(testsupport::ReadFileBytes(File()),
              "# Velmora settings: name=string:text or name=number:32-bit value\n"
              "Language=number:2\nURL=string:http://maker.example\n");
    // A closed key takes no writes.
    EXPECT_FALSE(WriteSettingsNumber(key, "Language", 3));
    EXPECT_TRUE(CloseSettingsKey(key));
    EXPECT_EQ(ReadSettingsNumber(Reopened(), "Language"), 2);
}

// The start writes the same values every time: the file is replaced (a new
// inode, one fsync) only when a line's text changes.
TEST_F(SettingsStoreTest, FileIsReplacedOnlyWhenALineChanges) {
    // Each case seeds the file, then writes Language 2 and the URL. Differences only of name case
    // or line end count as no change. An untyped number, another value or a missing value changes
    // a line.
    struct Case {
        const char* name;
        const char* before;
        bool replaced;
    };
    const char* const header = "# Velmora settings: name=string:text or name=number:32-bit value\n";
    const Case cases[] = {
        {"the same values", "Language=number:2\nURL=string:http://maker.example\n", false},
        {"the same values, other case and CRLF", "language=number:2\r\nurl=string:http://maker.example\r\n", false},
        {"a hand-typed number", "Language=2\nURL=string:http://maker.example\n", true},
        {"another number", "Language=number:3\nURL=string:http://maker.example\n", true},
        {"another text", "Language=number:2\nURL=string:http://maker.example/\n", true},
        {"a value missing", "Language=number:2\n", true},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(Folder());
        testsupport::WriteFileBytes(File(), std::string(header) + c.before);
        struct stat was {};
        ASSERT_EQ(stat(File().c_str(), &was), 0);
        SettingsKey key = Reopened();
        ASSERT_TRUE(WriteSettingsNumber(key, "Language", 2));
        ASSERT_TRUE(WriteSettingsString(key, "URL", "http://maker.example"));
        ASSERT_TRUE(CloseSettingsKey(key));
        struct stat now {};
        ASSERT_EQ(stat(File().c_str(), &now), 0);
        // A new inode means the file was replaced rather than left as it was.
        EXPECT_EQ(now.st_ino != was.st_ino, c.replaced) << c.name;
        SettingsKey again = Reopened();
        EXPECT_EQ(ReadSettingsNumber(again, "Language"), 2) << c.name;
        EXPECT_EQ(ReadSettingsString(again, "URL"), "http://maker.example") << c.name;
    }
}

// The forms a person may type by hand, each read as Language 3.
class HandEditedValue : public ::testing::TestWithParam<const char*> {};

// Blanks, tabs and CR around the name, the '=' and the type mark are dropped, the mark ignores
// case, and a value without a mark reads as a number.
TEST_P(HandEditedValue, ReadsAsTheNumber) {
    std::vector<SettingsValue> v = ParseSettingsValues(GetParam());
    ASSERT_EQ(v.size(), 1u) << GetParam();
    EXPECT_EQ(v[0].name, "Language");
    EXPECT_EQ(v[0].type, SettingsValueType::Number);
    EXPECT_EQ(v[0].number, 3);
}

INSTANTIATE_TEST_SUITE_P(Forms, HandEditedValue,
                         ::testing::Values("Language=3", "Language=3 \n", "Language = 3\r\n",
                                           "Language = number:3", "Language=number : 3\r\n",
                                           "\t Language\t=\tNumber:\t3\t\n", "Language=number:3 \r\n"));

// Blanks around the string mark and around the value are trimmed, but the \s and \t escapes become
// a space and a tab that stay in the text.
TEST(StoreFileFormat, BlanksAroundStringMarksGoButEscapedOnesStay) {
    std::vector<SettingsValue> v =
        ParseSettingsValues("URL = string : http://a.example \r\nPad=string:\\sx\\t\n");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].text, "http://a.example");
    EXPECT_EQ(v[1].text, " x\t");
}

// A rewrite touches only the lines of the values written: comments, unknown
// and damaged lines, repeats and their line ends stay byte for byte.
TEST_F(SettingsStoreTest, RewriteKeepsEveryOtherLineByteForByte) {
    // The file mixes CRLF and LF, and holds a comment, a foreign line, a damaged number, a
    // repeated name and a last line without an end.
    const std::string handEdited =
        "# chosen by hand\r\n"
        "Language = number : 3 \r\n"
        "\r\n"
        "; not ours=at all\r\n"
        "Colour=string:blue\r\n"
        "Damaged=number:12a\r\n"
        "language=number:5\r\n"
        "Version=string:0.1\n"
        "Last line without end";
    std::filesystem::create_directories(Folder());
    ASSERT_TRUE(testsupport::WriteFileBytes(File(), handEdited));
    SettingsKey key = Reopened();
    // The first Language line wins, so this is 3 and not the later 5.
    EXPECT_EQ(ReadSettingsNumber(key, "Language"), 3);
    ASSERT_TRUE(WriteSettingsString(key, "Version", "3.0"));
    ASSERT_TRUE(WriteSettingsNumber(key, "LANGUAGE", 4));
    ASSERT_TRUE(WriteSettingsString(key, "DisplayName", "Velmora"));
    ASSERT_TRUE(CloseSettingsKey(key));
    // Only the first Language line and the Version line change, each keeping its own line end and
    // the first spelling of the name. The unterminated last line is ended with CRLF before the new
    // DisplayName line, which also ends in CRLF.
    EXPECT_EQ(testsupport::ReadFileBytes(File()),
              "# chosen by hand\r\n"
              "Language=number:4\r\n"
              "\r\n"
              "; not ours=at all\r\n"
              "Colour=string:blue\r\n"
              "Damaged=number:12a\r\n"
              "language=number:5\r\n"
              "Version=string:3.0\n"
              "Last line without end\r\n"
              "DisplayName=string:Velmora\r\n");
    SettingsKey again = Reopened();
    EXPECT_EQ(ReadSettingsNumber(again, "Language"), 4);
    EXPECT_EQ(ReadSettingsString(again, "Colour"), "blue");
}

}  // namespace
