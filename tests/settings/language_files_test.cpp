// The five shipped language files, as the build produced them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "settings/ini_file.h"
#include "settings/main_texts.h"
#include "support/test_paths.h"

namespace {

// Every name here is run through each LanguageFileContents test.
const char* const Languages[] = {"English", "German", "French", "Italian", "Spanish"};

// The path is relative to the build's binary folder, so the generated files are checked where the
// build left them.
std::string LanguagePath(const std::string& language) {
    return std::string(VELMORA_BIN_DIR) + "/../generated/lang/" + language + ".ini";
}

// The dialogs' texts with their built-in English defaults.
const TextKey DialogTexts[] = {
    {"Preview", "Preview", "Preview"},
    {"Preview", "Gender", "Please set your gender"},
    {"Preview", "Male", "Male"},
    {"Preview", "Female", "Female"},
    {"Preview", "RightEye", "Click to the portrait's RIGHT eye"},
    {"Preview", "LeftEye", "Click to the portrait's LEFT eye"},
    {"Preview", "Ready", "Ready! Close this window and press Start button !"},
    {"Preview", "Found", "Eyes found! Press Ok, or click the portrait's RIGHT eye to mark them yourself"},
    {"Preview", "BadPhoto", "This file cannot be opened as a JPEG photo."},
    {"Button", "Cancel", "Cancel"},
    {"Button", "Ok", "Ok"},
    {"Button", "Close", "Close"},
    {"Button", "Yes", "Yes"},
    {"Button", "No", "No"},
    {"Message", "Information", "Information"},
    {"Message", "Confirmation", "Confirmation"},
    {"Requirements", "Hint1",
     "You need to prepare the photo of your face as JPEG graphic format. The photo should be at least 320x240 "
     "pixels."},
    {"Requirements", "Hint2",
     "The photo should be the straightforward-looking portrait without turns around the vertical and horizontal "
     "directions."},
    {"Requirements", "Hint3",
     "You have to point out the centers of eye pupils in your face. Please, do it carefully, because all photos "
     "are re-scaled into the same size relatively the distance between eyes, so the result of the recognition "
     "often depends on the scaling precision."},
    {"Requirements", "Hint4",
     "Observe the results containing your portrait and 3 most matching stars, and have fun! We always show you 3 "
     "matching celebrities without the dependence on the submitted photo quality and content."},
    {"About", "About", "About"},
    {"About", "Version", "Version"},
    {"About", "License", "Freeware"},
    {"About", "Internet", "Internet"},
    {"About", "E-mail", "E-mail"},
};

// Gathers every main-window text from main_texts, with the Link entries last. The key count of the
// English file is checked against this total.
std::vector<TextKey> MainTexts() {
    using namespace main_texts;
    // Error and Message4 are absent here because their English text embeds a host; they are
    // checked on their own.
    std::vector<TextKey> all = {Step,    Results, Choose,       Browse,     Requirements, Start,    Stop,
                                YourPhoto, PleaseChoose, Warning, HelpNotFound, LetterBody, Message1, Message2,
                                Message3, AboutTip, MinimizeTip, CloseTip, HelpTitle, HelpAllTopics};
    for (const TextKey& link : Link) all.push_back(link);
    return all;
}

// Every (section, key) of a file, in lower case, with a count of how often
// each appears within its section.
std::map<std::string, int> KeysOf(const std::string& text) {
    // Lines are split on LF only. Empty lines and lines starting with ';' are skipped. A '[' line
    // names the section up to the first ']', or to the end of the line when there is none. Any
    // other line counts as a key up to '=', or as the whole line when '=' is absent. Blanks are
    // not trimmed.
    std::map<std::string, int> keys;
    std::string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        std::string key = line.substr(0, line.find('='));
        std::string id = section + "/" + key;
        // Ids are lower-cased to compare the way the reader matches, without case; [General] with
        // Step and [general] with STEP both become general/step.
        for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++keys[id];
    }
    return keys;
}

// Checks UTF-8 structure. The lead byte gives a length of 1 to 4, each following byte must have
// the form 10xxxxxx, and no sequence may run past the end.
bool IsUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // For example, 0xC3 gives 2 and 0xE2 gives 3. A stray continuation byte or a byte of 0xF8
        // and above gives 0 and fails.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // Only two-byte overlong leads, 0xC0 and 0xC1, are rejected. Longer overlong forms and
        // surrogates pass.
        if (n == 2 && c < 0xC2) return false;  // overlong
        i += n;
    }
    return true;
}

// The default "\x01" differs from every expected text, so a missing key fails with a visible
// difference instead of passing as the built-in default.
TEST(EnglishFile, HoldsTheBuiltInTexts) {
    IniFile english = OpenIniFile(LanguagePath("English"));
    for (const TextKey& t : MainTexts())
        EXPECT_EQ(ReadString(english, std::string(t.section), std::string(t.key), "\x01"), t.defaultValue)
            << t.section << "/" << t.key;
    for (const TextKey& t : DialogTexts)
        EXPECT_EQ(ReadString(english, std::string(t.section), std::string(t.key), "\x01"), t.defaultValue)
            << t.section << "/" << t.key;
    // The host-bearing texts are compared with what main_texts computes from the hosts the build
    // was configured with.
    EXPECT_EQ(ReadString(english, "General", "Error", ""), main_texts::ErrorDefault(main_texts::BuildServerHost()));
    EXPECT_EQ(ReadString(english, "Letter", "Message4", ""),
              main_texts::Message4Default(main_texts::BuildMakerHost()));
}

// Text returns raw bytes for the structural checks, and Value performs a real lookup through a new
// handle on each call.
class LanguageFileContents : public ::testing::TestWithParam<const char*> {
protected:
    std::string Text() const { return testsupport::ReadFileBytes(LanguagePath(GetParam())); }
    std::string Value(const char* section, const char* key) const {
        // A missing key returns the non-empty sentinel, so the emptiness checks below pass it.
        // Missing keys are caught instead by the key-set comparison with English.
        return ReadString(OpenIniFile(LanguagePath(GetParam())), section, key, "\x01missing");
    }
};

// Compares key sets, not values: each file must hold the same lower-cased section/key ids as
// English, each exactly once. An absent file reads as empty and fails at the first assertion.
TEST_P(LanguageFileContents, HasExactlyTheKeysOfEnglishOnceEach) {
    const std::string text = Text();
    ASSERT_FALSE(text.empty()) << LanguagePath(GetParam());
    std::map<std::string, int> keys = KeysOf(text);
    std::map<std::string, int> english = KeysOf(testsupport::ReadFileBytes(LanguagePath("English")));
    std::set<std::string> mine, theirs;
    for (const auto& [id, count] : keys) {
        mine.insert(id);
        EXPECT_EQ(count, 1) << id << " appears more than once";
    }
    for (const auto& [id, count] : english) theirs.insert(id);
    EXPECT_EQ(mine, theirs);
    // English must have one id per main text and dialog text plus the two host texts. A key added
    // to the code but not to the file, or the reverse, fails here.
    EXPECT_EQ(theirs.size(), MainTexts().size() + std::size(DialogTexts) + 2);  // + Error, Message4
}

TEST_P(LanguageFileContents, IsUtf8WithEveryValueFilled) {
    const std::string text = Text();
    EXPECT_TRUE(IsUtf8(text));
    // The placeholder prefix is searched in the raw text, so any marker the build left unreplaced
    // fails whichever key holds it.
    EXPECT_EQ(text.find("@VELMORA_"), std::string::npos) << "a host name was not filled in";
    for (const TextKey& t : DialogTexts)
        EXPECT_FALSE(Value(std::string(t.section).c_str(), std::string(t.key).c_str()).empty()) << t.key;
    for (const TextKey& t : MainTexts())
        EXPECT_FALSE(Value(std::string(t.section).c_str(), std::string(t.key).c_str()).empty()) << t.key;
}

TEST_P(LanguageFileContents, MailPiecesKeepTheirSeparatingBlanks) {
    // The pieces of the recommendation mail are joined without separators.
    for (const char* key : {"Message1", "Message2", "Message3"}) {
        std::string v = Value("Letter", key);
        ASSERT_FALSE(v.empty());
        // Without the trailing blank, two words would run together in the joined mail.
        EXPECT_EQ(v.back(), ' ') << key;
    }
    std::string link1 = Value("Link", "Link1");
    // Link1 is held to the same rule; its English default also ends in a blank.
    EXPECT_EQ(link1.back(), ' ');
}

// Each translation must end Error with the server host and contain the maker host, followed by the
// same path, inside Message4.
TEST_P(LanguageFileContents, HostsOfTheBuildAreNamed) {
    const std::string error = Value("General", "Error");
    const std::string host = main_texts::BuildServerHost();
    // This guard keeps substr from starting before the beginning of the string.
    ASSERT_GE(error.size(), host.size());
    EXPECT_EQ(error.substr(error.size() - host.size()), host);
    EXPECT_NE(Value("Letter", "Message4").find(main_texts::BuildMakerHost() + "/velmora."), std::string::npos);
}

// The Ready hint must quote the translated Start caption exactly, so renaming one without the
// other fails.
TEST_P(LanguageFileContents, ReadyNamesTheStartButtonByItsCaption) {
    EXPECT_NE(Value("Preview", "Ready").find(Value("General", "Start")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFileContents, ::testing::ValuesIn(Languages));

}  // namespace
