/*
 * Builds complete HTML pages as strings. Page wraps each body in the shared head, the inline
 * style, the navigation header and the footer. The page functions build their bodies from gallery
 * stars and result records, and ResultFigures lays out the user's portrait followed by the matched
 * stars. Text from records, titles and request values goes through HtmlEscape before it is
 * inserted. Captions handed to Figure are already HTML, so their callers escape the text inside
 * them.
 */
#include "server/html_pages.h"

#include <ctime>

namespace velmora::server {
namespace {

// Inlined into every page's head. The .small rules shrink figures and hide the resemblance line
// inside the cards of the latest-results page.
constexpr const char* kStyle = R"(
body{margin:0;font-family:"Liberation Sans",Arial,Helvetica,sans-serif;background:#eef2f7;color:#222}
header{background:linear-gradient(90deg,#0066cc,#3a8ee6);color:#fff;padding:14px 24px}
header a{color:#fff;text-decoration:none;margin-right:18px;font-size:15px}
header .brand{font-size:22px;font-weight:bold;margin-right:32px}
main{max-width:920px;margin:24px auto;padding:0 16px}
h1{color:#0066cc;font-size:26px;margin:8px 0 18px}
h2{color:#444;font-size:19px;margin:26px 0 10px}
.card{background:#fff;border-radius:12px;box-shadow:0 2px 8px rgba(0,0,0,.08);padding:18px 22px;margin-bottom:18px}
.row{display:flex;flex-wrap:wrap;gap:18px;align-items:flex-start}
figure{margin:0;text-align:center;width:136px}
figure img{border-radius:10px;box-shadow:0 1px 4px rgba(0,0,0,.25);background:#ddd}
figcaption{margin-top:6px;font-size:14px;line-height:1.35}
.score{display:block;color:#0066cc;font-weight:bold}
.rank{display:block;color:#666;font-size:12px}
.why{display:block;color:#555;font-size:12px;font-style:italic;margin-top:3px}
.small .why{display:none}
.arrow{font-size:40px;color:#9ab;align-self:center;padding:0 6px}
.small figure{width:70px}
.small figcaption{font-size:11px}
.muted{color:#666;font-size:14px}
.error{border-left:6px solid #c0392b}
a{color:#0066cc}
footer{color:#888;font-size:12px;text-align:center;margin:30px 0}
)";

// phone adds a viewport meta tag so small screens use the device width. The title is escaped and
// followed by the site name.
std::string Page(std::string_view title, const std::string& body, bool phone = false) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    if (phone) out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>" + HtmlEscape(title) + " - Velmora</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<header><a class=\"brand\" href=\"/\">Velmora</a>"
           "<a href=\"/cgi-bin/index/s/\">Star Gallery</a>"
           "<a href=\"/cgi-bin/index/h/\">Real Time Results</a>"
           "<a href=\"/velmora\">Velmora 3.0</a>"
           "<a href=\"/support\">Support</a></header>\n<main>\n";
    out += body;
    out += "</main>\n<footer>Velmora reference recognition server. Every star shown here is fictional"
           " and drawn by the program itself.</footer>\n</body>\n</html>\n";
    return out;
}

// src and alt are escaped, but caption is inserted as it is. Width and height are both size, so
// every picture is shown square.
std::string Figure(const std::string& src, std::string_view alt, int size, const std::string& caption) {
    const std::string px = std::to_string(size);
    return "<figure><img src=\"" + HtmlEscape(src) + "\" width=\"" + px + "\" height=\"" + px + "\" alt=\"" +
           HtmlEscape(alt) + "\"><figcaption>" + caption + "</figcaption></figure>\n";
}

// Milliseconds are truncated to whole seconds, so 61999 ms becomes 61 s. gmtime_r fills the local
// tm rather than shared static storage.
std::string UtcTime(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

// The user's portrait, then each matched star with its name and likeness.
std::string ResultFigures(const ResultRecord& r, const Gallery& g, int size) {
    // PortraitPath does not escape the id; Figure escapes the whole src.
    std::string out = Figure(PortraitPath(r.id), "Your normalised portrait", size, "<b>You</b>");
    out += "<div class=\"arrow\">&#8594;</div>\n";
    int rank = 0;
    for (const auto& m : r.matches) {
        const GalleryStar* star = FindStar(g, m.slug);
        // A match whose slug is no longer in the gallery is skipped. rank counts only the stars
        // shown, so matches A, a missing B, and C are numbered 1 and 2.
        if (!star) continue;
        ++rank;
        std::string caption = "<b>" + HtmlEscape(star->name) + "</b><span class=\"score\">" +
                                    std::to_string(LikenessPercent(m.distance)) +
                                    "% alike</span><span class=\"rank\">match " + std::to_string(rank) +
                                    "</span>";
        // The resemblance line appears only when the record has one, and CSS hides it in small
        // cards.
        if (!m.resemblance.empty()) caption += "<span class=\"why\">" + HtmlEscape(m.resemblance) + "</span>";
        out += Figure(StarPicturePath(*star), star->name, size, caption);
    }
    return out;
}

}  // namespace

// reserve uses the input length as a lower bound. Each of the five characters becomes an entity,
// for example "a<b" becomes "a&lt;b", so escaped text can go inside double- or single-quoted
// attributes as well as element content.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Ids and slugs go in unescaped; the callers escape them when they put a path into markup.
std::string PortraitPath(const std::string& result_id) { return "/cgi-bin/index/v/" + result_id + ".jpg"; }
std::string StarPicturePath(const GalleryStar& star) { return "/stars/" + star.slug + ".jpg"; }

// The full page shows 128 px figures and explains how the portrait was framed and weighed.
std::string ResultPage(const ResultRecord& result, const Gallery& gallery) {
    std::string body = "<h1>Your celebrity look-alikes</h1>\n<div class=\"card\"><div class=\"row\">\n";
    body += ResultFigures(result, gallery, 128);
    body += "</div></div>\n<p class=\"muted\">Your portrait is shown as the server used it: turned and scaled"
            " so that the two marked pupils lie on one level, framed like the stars. The likeness weighs the"
            " shapes around the eyes, nose and mouth together with skin tone, hair, glasses and beard; the line"
            " under each star says what you share.</p>\n";
    body += "<p class=\"muted\">Result " + HtmlEscape(result.id) + ", " + UtcTime(result.created_ms) +
            ". See also the <a href=\"/cgi-bin/index/h/\">latest results</a> and the"
            " <a href=\"/cgi-bin/index/s/\">whole gallery</a>.</p>\n";
    return Page("Your look-alikes", body);
}

// A shorter page for phones: 96 px figures, no explanation, and the viewport tag.
std::string PhoneResultPage(const ResultRecord& result, const Gallery& gallery) {
    std::string body = "<h1>Your look-alikes</h1>\n<div class=\"card\"><div class=\"row\">\n";
    body += ResultFigures(result, gallery, 96);
    body += "</div></div>\n";
    return Page("Your look-alikes", body, true);
}

std::string GalleryPage(const Gallery& gallery) {
    std::string body = "<h1>Star Gallery</h1>\n<p class=\"muted\">The fictional stars your photo is compared"
                       " with. Each portrait is drawn by the program from its own description of the face.</p>\n";
    // The women's section (gender 1) comes first, then the men's (0); stars with any other gender
    // value are not listed.
    for (int gender : {1, 0}) {
        body += gender == 1 ? "<h2>Women</h2>\n" : "<h2>Men</h2>\n";
        body += "<div class=\"card\"><div class=\"row\">\n";
        for (const auto& star : gallery.stars)
            if (star.gender == gender)
                body += Figure(StarPicturePath(star), star.name, 128, "<b>" + HtmlEscape(star.name) + "</b>");
        body += "</div></div>\n";
    }
    return Page("Star Gallery", body);
}

std::string LatestResultsPage(const std::vector<ResultRecord>& results, const Gallery& gallery) {
    std::string body = "<h1>Real Time Results</h1>\n";
    // With no results only this notice appears, since the loop then adds nothing.
    if (results.empty()) body += "<div class=\"card\"><p>No photo has been recognised yet.</p></div>\n";
    for (const auto& r : results) {
        // Each card's timestamp links to that result's own page by its escaped id.
        body += "<div class=\"card small\"><p class=\"muted\"><a href=\"/cgi-bin/index/k/" + HtmlEscape(r.id) +
                "\">" + UtcTime(r.created_ms) + "</a></p><div class=\"row\">\n";
        // 64 px figures inside cards marked small.
        body += ResultFigures(r, gallery, 64);
        body += "</div></div>\n";
    }
    return Page("Real Time Results", body);
}

std::string HomePage() {
    const std::string body =
        "<h1>Which star do you look like?</h1>\n<div class=\"card\"><p>Velmora compares a portrait photo with"
        " a gallery of stars and shows you your three closest look-alikes.</p>\n<ul>\n"
        "<li><a href=\"/velmora\">Velmora 3.0</a>: the desktop program</li>\n"
        "<li><a href=\"/cgi-bin/index/s/\">Star Gallery</a>: every star you can be matched with</li>\n"
        "<li><a href=\"/cgi-bin/index/h/\">Real Time Results</a>: the latest look-alikes found</li>\n"
        "<li><a href=\"/support\">Support</a>: help with the program</li>\n</ul></div>\n";
    return Page("Home", body);
}

std::string ProductPage() {
    const std::string body =
        "<h1>Velmora 3.0</h1>\n<div class=\"card\"><p><b>You have the latest version.</b></p>\n"
        "<p>How it works:</p>\n<ol>\n<li>Press <i>Browse</i> and choose a JPEG portrait photo.</li>\n"
        "<li>Click the centre of the portrait's right eye pupil, then the left one, and choose the gender.</li>\n"
        "<li>Press <i>Start</i>. Velmora sends the photo and the eye marks to the recognition server and"
        " reveals your three look-alikes one by one.</li>\n</ol>\n"
        "<p class=\"muted\">Best results come from a frontal photo with both eyes open, in even light.</p></div>\n";
    return Page("Velmora 3.0", body);
}

std::string SupportPage(std::string_view support_mail) {
    // Escaped once and used both as the link target and as its text. An empty address leaves the
    // contact section out.
    const std::string mail = HtmlEscape(support_mail);
    std::string body =
        "<h1>Support</h1>\n<div class=\"card\"><h2>The program says &quot;Error connect to&quot;</h2>\n"
        "<p>The recognition server did not answer or refused the photo. Check that the server runs, that the"
        " photo is a JPEG picture of at most 50 megapixels, and that both eye marks lie on the pupils.</p>\n"
        "<h2>The look-alikes seem random</h2>\n<p>Mark the pupils precisely: the face is turned and scaled"
        " from those two points. The result page shows the portrait as it was used.</p>\n";
    if (!mail.empty())
        body += "<h2>Contact</h2>\n<p>Write to <a href=\"mailto:" + mail + "\">" + mail + "</a>.</p>\n";
    body += "</div>\n";
    return Page("Support", body);
}

std::string PhoneServicePage(std::string_view account, std::string_view image_url) {
    std::string body = "<h1>Send to your phone</h1>\n<div class=\"card\">\n";
    // substr(0, n) on a shorter string returns the whole string, so short input simply compares
    // unequal. Only http and https addresses become links; anything else gets the notice instead.
    const bool web = image_url.substr(0, 7) == "http://" || image_url.substr(0, 8) == "https://";
    if (web) {
        const std::string url = HtmlEscape(image_url);
        body += "<p>Open this address on your phone to see your look-alikes:</p>\n<p><a href=\"" + url + "\">" +
                url + "</a></p>\n";
    } else {
        body += "<p>No result was named. Start a recognition in Velmora first.</p>\n";
    }
    // The account line appears only when one is given.
    if (!account.empty()) body += "<p class=\"muted\">Service account: " + HtmlEscape(account) + "</p>\n";
    body += "</div>\n";
    return Page("Send to phone", body, true);
}

std::string ServiceReadyPage() {
    return Page("Recognition service",
                "<h1>Recognition service</h1>\n<div class=\"card\"><p>The recognition service is ready.</p></div>\n");
}

std::string RedirectPage(std::string_view location) {
    const std::string url = HtmlEscape(location);
    // The escaped location is placed inside a double-quoted href.
    return Page("Your result", "<h1>Your result is ready</h1>\n<div class=\"card\"><p><a href=\"" + url +
                                   "\">See your look-alikes</a>.</p></div>\n");
}

std::string ErrorPage(int status, std::string_view title, std::string_view message) {
    // The title is escaped here for the heading, and Page escapes it again for the title element.
    // The status only appears as text in the page.
    return Page(title, "<h1>" + HtmlEscape(title) + "</h1>\n<div class=\"card error\"><p>" + HtmlEscape(message) +
                           "</p><p class=\"muted\">HTTP status " + std::to_string(status) + "</p></div>\n");
}

}  // namespace velmora::server
