/*
 * Tests the INI reader through OpenIniFile and ReadString. A table of small files drives one
 * parameterized lookup test, and separate tests check the 2047-byte value cap and how a handle
 * follows the file on disk. Each test writes raw bytes into a fresh temporary folder, opens the
 * file by path and compares one lookup with the expected string. The access tests show that
 * opening reads nothing. A file that is written, rewritten, replaced or removed after OpenIniFile
 * is seen as it is at each ReadString call.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/test_paths.h"

namespace {

// One table row holds the file's raw bytes, the section, key and default passed to ReadString, and
// the exact string it must return. The name becomes the test name, so it must be unique and made
// only of letters, digits and underscores.
struct LookupCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
};

// Each row isolates one rule. FirstKeyWins returns 1 because K matches k without case and the
// first match is taken. EmptyValueIsNotTheDefault shows that a present key with nothing after '='
// yields "" and not the default.
const LookupCase LookupCases[] = {
    {"SectionAndKeyIgnoreCase", "[GeNeRaL]\nsTeP=Schritt\n", "General", "STEP", "Step", "Schritt"},
    {"BlanksAroundKeyAndValue", "[A]\n \t key \t=  value  \t\n", "A", "key", "d", "value"},
    {"BlanksAroundSectionLine", "  [A]  \nk=v\n", "A", "k", "d", "v"},
    {"DoubleQuotesKeepBlanks", "[A]\nk=\"  x  \"\n", "A", "k", "d", "  x  "},
    {"SingleQuotesKeepBlanks", "[A]\nk=' y '\n", "A", "k", "d", " y "},
    {"OnlyOnePairOfQuotesGoes", "[A]\nk=\"\"a\"\"\n", "A", "k", "d", "\"a\""},
    {"MismatchedQuotesStay", "[A]\nk=\"abc'\n", "A", "k", "d", "\"abc'"},
    {"LoneQuoteStays", "[A]\nk=\"\n", "A", "k", "d", "\""},
    {"QuotesInsideStay", "[A]\nk=l'œil\n", "A", "k", "d", "l'œil"},
    {"EmptyValueIsNotTheDefault", "[A]\nk=\n", "A", "k", "default", ""},
    {"BlankValueIsEmpty", "[A]\nk=   \n", "A", "k", "default", ""},
    {"QuotedEmptyValue", "[A]\nk=\"\"\n", "A", "k", "default", ""},
    {"MissingKeyGivesDefaultUnchanged", "[A]\nother=1\n", "A", "k", "Quick Start Guide ", "Quick Start Guide "},
    {"MissingSectionGivesDefault", "[A]\nk=1\n", "B", "k", "d", "d"},
    {"KeyOfAnotherSectionIsNotSeen", "[A]\nk=1\n[B]\nj=2\n", "B", "k", "d", "d"},
    {"KeyBeforeAnySectionIsNotSeen", "k=1\n[A]\n", "A", "k", "d", "d"},
    {"FirstKeyWins", "[A]\nk=1\nK=2\n", "A", "k", "d", "1"},
    {"ValueMayHoldEquals", "[A]\nk=a=b\n", "A", "k", "d", "a=b"},
    {"CrLfLines", "[A]\r\nk=v\r\n[B]\r\nj=w\r\n", "B", "j", "d", "w"},
    {"ByteOrderMarkIgnored", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "d", "v"},
    {"LastLineWithoutNewline", "[A]\nk=v", "A", "k", "d", "v"},
    {"Utf8Value", "[General]\nStep=Étape\n", "general", "step", "Step", "Étape"},
    {"LineWithoutEqualsIsNoKey", "[A]\nk\n", "A", "k", "d", "d"},
};

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

// The content is written byte for byte, so CR, BOM and a missing final newline reach the reader
// unchanged.
TEST_P(IniLookup, FollowsTheLookupRules) {
    const LookupCase& c = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("t.ini"), c.content));
    IniFile file = OpenIniFile(dir.file("t.ini"));
    EXPECT_EQ(ReadString(file, c.section, c.key, c.defaultValue), c.expected);
}

// The name generator labels each instance with the row's name field instead of its index.
INSTANTIATE_TEST_SUITE_P(Rules, IniLookup, ::testing::ValuesIn(LookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& i) { return std::string(i.param.name); });

// This helper is used by the cap tests and always looks up A/k with default d. Each call gets its
// own folder, so calls never see each other's files.
std::string LookupIn(const std::string& content) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.file("t.ini"), content);
    return ReadString(OpenIniFile(dir.file("t.ini")), "A", "k", "d");
}

// Values keep at most 2047 bytes. Three thousand x's come back as 2047, exactly 2047 y's stay
// whole, and 2048 z's at end of file still lose one byte.
TEST(IniValueCap, LongValueIsCutAt2047) {
    EXPECT_EQ(LookupIn("[A]\nk=" + std::string(3000, 'x') + "\n"), std::string(2047, 'x'));
    EXPECT_EQ(LookupIn("[A]\nk=" + std::string(2047, 'y') + "\n"), std::string(2047, 'y'));
    EXPECT_EQ(LookupIn("[A]\nk=" + std::string(2048, 'z')), std::string(2047, 'z'));
}

// With its quotes the value is 2049 bytes. Stripping them first leaves 2047, which fits, so no q
// is cut.
TEST(IniValueCap, QuotesComeOffBeforeTheCut) {
    EXPECT_EQ(LookupIn("[A]\nk=\"" + std::string(2047, 'q') + "\"\n"), std::string(2047, 'q'));
}

// The cut backs off to a character start. With 2046 a's the two bytes of é would end at 2048, so é
// is dropped. With 2045 a's é ends at 2047, is kept, and b is cut instead.
TEST(IniValueCap, CutNeverSplitsAUtf8Character) {
    // "é" is two bytes; the second would lie past the cap.
    EXPECT_EQ(LookupIn("[A]\nk=" + std::string(2046, 'a') + "é\n"), std::string(2046, 'a'));
    // A character ending exactly at the cap stays whole.
    EXPECT_EQ(LookupIn("[A]\nk=" + std::string(2045, 'a') + "é" + "b\n"), std::string(2045, 'a') + "é");
}

// A missing path and a path naming a folder both act as a file with no keys, so the default comes
// back with its trailing blank intact.
TEST(IniFileAccess, MissingFileGivesDefaults) {
    testsupport::TempDir dir;
    IniFile file = OpenIniFile(dir.file("absent.ini"));
    EXPECT_EQ(ReadString(file, "Link", "Link1", "Quick Start Guide "), "Quick Start Guide ");
    IniFile folder = OpenIniFile(dir.path());
    EXPECT_EQ(ReadString(folder, "Link", "Link1", "d"), "d");
}

// The handle exists before the file does, yet the lookup sees the content. OpenIniFile therefore
// must not read or cache the file.
TEST(IniFileAccess, OpeningTouchesNoFile) {
    testsupport::TempDir dir;
    IniFile file = OpenIniFile(dir.file("later.ini"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("later.ini"), "[A]\nk=now\n"));
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "now");
}

// One handle is used across four states of the path. The same-size rewrite rules out a cache keyed
// on size and time, and the rename rules out holding the old file open.
TEST(IniFileAccess, EveryLookupSeesTheFileAsItIsNow) {
    testsupport::TempDir dir;
    const std::string path = dir.file("t.ini");
    IniFile file = OpenIniFile(path);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "[A]\nk=1\n"));
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "1");
    // Same size, rewritten in place within the same clock tick.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "[A]\nk=2\n"));
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "2");
    // Replaced by another file.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("new.ini"), "[A]\nk=3\n"));
    ASSERT_EQ(std::rename(dir.file("new.ini").c_str(), path.c_str()), 0);
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "3");
    // Removed.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "d");
}

TEST(IniFileAccess, ChangeKeepingSizeAndModificationTimeIsSeen) {
    // Copying tools that keep file times (cp -p, tar, rsync) can give a new
    // content the old size and the old modification time.
    testsupport::TempDir dir;
    const std::string path = dir.file("t.ini");
    // Access time and modification time are pinned to one fixed instant, so size and both times
    // match before and after the rewrite.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "[A]\nk=1\n"));
    // Flag 0 follows symlinks; old[0] sets the access time and old[1] the modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    IniFile file = OpenIniFile(path);
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "1");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "[A]\nk=2\n"));
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(ReadString(file, "A", "k", "d"), "2");
}

}  // namespace
