/*
 * Joins the link buttons' texts by plain string concatenation and replaces substrings with ASCII
 * letters matched in any case. SendToPhoneUrl feeds its joined URL through ReplaceAllIgnoringCase,
 * which tests each position with MatchesAt.
 */
#include "app/link_texts.h"

namespace link_texts {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesAt(const std::string& text, std::size_t at, const std::string& what) {
    // The length check comes before the loop so it never reads past the text; callers pass at
    // below text.size(), so the subtraction cannot wrap.
    if (text.size() - at < what.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (Lower(text[at + i]) != Lower(what[i])) return false;
    return true;
}

}  // namespace

std::string RecommendationMail(const std::string& subject, const std::string& m1,
                               const std::string& m2, const std::string& m3,
                               const std::string& m4) {
    return "mailto: ?" + std::string("subject=") + subject + " &body=" + m1 + m2 + m3 + '\r' + m4;
}

std::string SendToPhoneUrl(const std::string& phoneServiceUrl, const std::string& resultUrl) {
    return ReplaceAllIgnoringCase(phoneServiceUrl + PhoneRequest + resultUrl, "/k/", "/wp2/");
}

std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from,
                                   const std::string& to) {
    // An empty pattern would match at every position without moving on, so the text comes back
    // unchanged.
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (MatchesAt(text, i, from)) {
            out += to;
            // Skipping the whole match keeps the scan off what was just matched: "/K/K/" with
            // "/k/" to "/wp2/" gives "/wp2/K/", because the middle slash was used up.
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace link_texts
