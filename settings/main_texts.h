#pragma once
// The main window's texts: section, key and built-in English default of
// each, byte for byte (trailing blanks belong to the text).
#include <string>

#include "settings/language.h"

namespace main_texts {

inline constexpr TextKey Step{"General", "Step", "Step"};
inline constexpr TextKey Results{"General", "Results", "Your results"};
inline constexpr TextKey Choose{"General", "Choose", "Choose your photo"};
inline constexpr TextKey Browse{"General", "Browse", "Browse"};
inline constexpr TextKey Requirements{"Requirements", "Requirements", "Photo Requirements"};
inline constexpr TextKey Start{"General", "Start", "Start"};
inline constexpr TextKey Stop{"General", "Stop", "Stop"};
inline constexpr TextKey YourPhoto{"General", "YourPhoto", "Your photo"};
inline constexpr TextKey PleaseChoose{"General", "PleaseChoose", "Please choose your photo !"};
// Its default names the server's host: use ErrorDefault(host).
inline constexpr TextKey Error{"General", "Error", ""};
inline constexpr TextKey Warning{"Message", "Warning", "Warning"};
inline constexpr TextKey HelpNotFound{"Message", "HelpNotFound", "Help file not found !"};

// Captions of the nine tab buttons, Button1Label to Button9Label.
inline constexpr TextKey Link[9] = {
    {"Link", "Link1", "Quick Start Guide "},
    {"Link", "Link2", "Star Gallery"},
    {"Link", "Link3", "Real Time Results"},
    {"Link", "Link4", "Free Games"},
    {"Link", "Link5", "Update"},
    {"Link", "Link6", "Support"},
    {"Link", "Link7", "Help"},
    {"Link", "Link8", "Tell a Friend"},
    {"Link", "Link9", "Tapcast"},
};

// Tooltips of the three caption buttons at the top right.
inline constexpr TextKey AboutTip{"Tooltip", "About", "About"};
inline constexpr TextKey MinimizeTip{"Tooltip", "Minimize", "Minimize"};
inline constexpr TextKey CloseTip{"Tooltip", "Close", "Close"};

// The help window's own texts: its title (also the heading of the whole
// file) and the link from a topic back to the whole file.
inline constexpr TextKey HelpTitle{"Help", "Title", "Velmora Help"};
inline constexpr TextKey HelpAllTopics{"Help", "AllTopics", "All help topics"};

// The recommendation mail: Body is its subject; Message1 to Message4 are
// the pieces of its body.
inline constexpr TextKey LetterBody{"Letter", "Body", "What if you have a Star Twin?"};
inline constexpr TextKey Message1{
    "Letter", "Message1",
    "Hello! What if you have a Star Twin? Velmora service helps you to find the matching between you and "};
inline constexpr TextKey Message2{
    "Letter", "Message2",
    "Super Celebrities. Just send your photo and the Velmora will show Celebrities portraits similar to "};
inline constexpr TextKey Message3{
    "Letter", "Message3",
    "yours. The service stores about 400 photos of famous people, and the database is growing up continuously. "};
// Its default names the maker's host: use Message4Default(host).
inline constexpr TextKey Message4{"Letter", "Message4", ""};

// "Error connect to " + serverHost.
std::string ErrorDefault(const std::string& serverHost);
// "Download Velmora" + three blanks + makerHost + "/velmora.".
std::string Message4Default(const std::string& makerHost);

// The host part of a URL ("http://user@host:8080/x" gives "host").
std::string UrlHost(const std::string& url);
// Hosts of the build's VELMORA_SERVER_BASE_URL and VELMORA_MAKER_SITE_URL.
std::string BuildServerHost();
std::string BuildMakerHost();

// The two texts with their host-dependent defaults, read from LanguageFile.
std::string ErrorText(const std::string& serverHost);
std::string Message4Text(const std::string& makerHost);

}  // namespace main_texts
