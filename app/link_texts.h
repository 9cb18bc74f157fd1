#pragma once
// The texts the link buttons hand to the desktop's shell, built from the
// build's base URLs (scheme and host, no trailing "/").
#include <string>

namespace link_texts {

inline constexpr const char* VelmoraPage = "/velmora";
inline constexpr const char* SupportPage = "/support";
inline constexpr const char* StarGalleryPage = "/cgi-bin/index/s/";
inline constexpr const char* RealTimeResultsPage = "/cgi-bin/index/h/";
inline constexpr const char* PhoneRequest = "/req.php?account=mirava&image=";

// "mailto: ?subject=" + subject + " &body=" + m1 + m2 + m3 + CR + m4, every
// piece as it is: nothing escaped, no recipient.
std::string RecommendationMail(const std::string& subject, const std::string& m1,
                               const std::string& m2, const std::string& m3,
                               const std::string& m4);

// phoneServiceUrl + PhoneRequest + resultUrl (not encoded), with every "/k/"
// in any letter case turned into "/wp2/".
std::string SendToPhoneUrl(const std::string& phoneServiceUrl, const std::string& resultUrl);

// Every occurrence of `from` (ASCII letters matched in any case) replaced
// by `to`, left to right, without rescanning what was put in.
std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from,
                                   const std::string& to);

}  // namespace link_texts
