#pragma once
// The server's web pages. The result page is also read by the Velmora client,
// which cuts it into tags: its first picture is the user's portrait (src
// beginning /cgi-bin/index/v/), then come the three look-alikes in rank order
// (src beginning /stars/, the name in alt), and no other picture.
#include <string>
#include <string_view>
#include <vector>

#include "server/gallery.h"
#include "server/result_store.h"

namespace velmora::server {

std::string HtmlEscape(std::string_view text);

std::string PortraitPath(const std::string& result_id);  // /cgi-bin/index/v/<id>.jpg
std::string StarPicturePath(const GalleryStar& star);     // /stars/<slug>.jpg

std::string ResultPage(const ResultRecord& result, const Gallery& gallery);
// The same result laid out for a phone screen (the send-to-phone link).
std::string PhoneResultPage(const ResultRecord& result, const Gallery& gallery);
std::string GalleryPage(const Gallery& gallery);
std::string LatestResultsPage(const std::vector<ResultRecord>& results, const Gallery& gallery);
std::string HomePage();
std::string ProductPage();
std::string SupportPage(std::string_view support_mail);
std::string PhoneServicePage(std::string_view account, std::string_view image_url);
std::string ServiceReadyPage();
std::string RedirectPage(std::string_view location);
std::string ErrorPage(int status, std::string_view title, std::string_view message);

}  // namespace velmora::server
