/*
 * Tests how a stored language number becomes the texts the windows show. LanguageFileName and
 * LanguageCode map numbers to files and codes. OpenLanguageFile and ReleaseLanguageFile set and
 * clear a shared current file that LangText reads. main_texts builds the host-bearing texts.
 * Because the open file is process-wide state, each fixture releases it in TearDown so that one
 * test's file cannot leak into the next.
 */
#include "settings/language.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "settings/main_texts.h"
#include "settings/registry_step.h"
#include "support/test_paths.h"

namespace {

// Numbers 1 to 5 pick a language; every other row, both int extremes included, falls back to
// English.
TEST(LanguageFileName, ChoiceTable) {
    struct Row {
        int language;
        const char* file;
        const char* code;
    };
    const Row table[] = {
        {1, "English.ini", "en"}, {2, "German.ini", "de"},      {3, "French.ini", "fr"},
        {4, "Italian.ini", "it"}, {5, "Spanish.ini", "es"},     {0, "English.ini", "en"},
        {6, "English.ini", "en"}, {-1, "English.ini", "en"},    {INT_MIN, "English.ini", "en"},
        {INT_MAX, "English.ini", "en"}, {257, "English.ini", "en"},
    };
    for (const Row& row : table) {
        EXPECT_EQ(LanguageFileName(row.language), row.file) << row.language;
        EXPECT_EQ(LanguageCode(row.language), row.code) << row.language;
    }
}

class LanguageFileTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseLanguageFile(); }
    testsupport::TempDir appDir;
};

// The file is released first so the test starts with no file, whatever ran before. Both an
// explicit default and a TextKey's built-in default come back.
TEST_F(LanguageFileTest, NotOpenGivesDefaults) {
    ReleaseLanguageFile();
    EXPECT_EQ(LangText("Link", "Link1", "Quick Start Guide "), "Quick Start Guide ");
    EXPECT_EQ(LangText(main_texts::Results), "Your results");
}

// Keys the file lacks still get their built-in English texts, so a partial translation is
// completed with English.
TEST_F(LanguageFileTest, ReadsTheOpenFileUntilReleased) {
    ASSERT_TRUE(testsupport::WriteFileBytes(appDir.file("German.ini"), "[General]\nResults=Ihre Ergebnisse\n"));
    OpenLanguageFile(appDir.file("German.ini"));
    EXPECT_EQ(LangText(main_texts::Results), "Ihre Ergebnisse");
    EXPECT_EQ(LangText(main_texts::Step), "Step");
    ReleaseLanguageFile();
    EXPECT_EQ(LangText(main_texts::Results), "Your results");
}

// The handle names a path that does not exist yet, and writing the file later changes both
// results, so these functions read the file on each call. An empty Error value stays empty instead
// of being replaced by the computed default.
TEST_F(LanguageFileTest, ComputedDefaultsNameTheHost) {
    OpenLanguageFile(appDir.file("English.ini"));  // not there
    EXPECT_EQ(main_texts::ErrorText("recognition.example"), "Error connect to recognition.example");
    EXPECT_EQ(main_texts::Message4Text("maker.example"), "Download Velmora   maker.example/velmora.");
    ASSERT_TRUE(testsupport::WriteFileBytes(appDir.file("English.ini"), "[General]\nError=\n[Letter]\nMessage4=M4\n"));
    EXPECT_EQ(main_texts::ErrorText("recognition.example"), "");
    EXPECT_EQ(main_texts::Message4Text("maker.example"), "M4");
}

// From a stored Language value to the texts the windows see: the value picks
// the file, and a missing file gives the built-in texts, never another file.
struct ChoiceCase {
    int language;
    const char* expectedStep;
};

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void TearDown() override { ReleaseLanguageFile(); }
};

// The Language number follows the same path as at start-up: it is written to the store, read back
// by the registry step, turned into a file name and opened.
TEST_P(LanguageChoice, StoredValuePicksTheFile) {
    testsupport::TempDir configHome, appDir;
    ASSERT_TRUE(testsupport::WriteFileBytes(appDir.file("English.ini"), "[General]\nStep=English file\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(appDir.file("German.ini"), "[General]\nStep=Schritt\n"));
    // French.ini is missing on purpose.
    SettingsKey key;
    ASSERT_TRUE(OpenSettingsKeyIn(key, configHome.path(), VelmoraKeyPath));
    ASSERT_TRUE(WriteSettingsNumber(key, "Language", GetParam().language));
    CloseSettingsKey(key);

    RegistryValues values = RunRegistryStepIn(configHome.path(), "http://maker.example");
    EXPECT_EQ(values.Language, GetParam().language);
    // French.ini is absent, so 3 opens nothing and yields the built-in "Step", not the English
    // file. The values 0, 6 and -1 all map to English.ini.
    OpenLanguageFile(appDir.file(LanguageFileName(values.Language)));
    EXPECT_EQ(LangText(main_texts::Step), GetParam().expectedStep);
}

INSTANTIATE_TEST_SUITE_P(Values, LanguageChoice,
                         ::testing::Values(ChoiceCase{0, "English file"}, ChoiceCase{1, "English file"},
                                           ChoiceCase{2, "Schritt"}, ChoiceCase{3, "Step"},
                                           ChoiceCase{6, "English file"}, ChoiceCase{-1, "English file"}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& i) {
                             // Test names allow only letters, digits and underscores, so -1
                             // becomes LanguageMinus1.
                             return "Language" + std::string(i.param.language < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(i.param.language));
                         });

TEST(UrlHost, SplitsLikeTheUrlHelpers) {
    const std::pair<const char*, const char*> table[] = {
        {"http://127.0.0.1:8317", "127.0.0.1"},
        {"http://server:8080/a/b?c=1", "server"},
        {"https://www.example.com", "www.example.com"},
        {"http://user:pw@host:81/x", "host"},
        {"http://user@host/x", "host"},
        {"http://server:/x", "server"},
        {"http://server?q=1", "server?q=1"},
        {"maker.example", "maker.example"},
        {"", ""},
    };
    for (const auto& [url, host] : table) EXPECT_EQ(main_texts::UrlHost(url), host) << url;
}

}  // namespace
