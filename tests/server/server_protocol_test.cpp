// The server as the Velmora client meets it: raw HTTP/1.1 exchanges with the
// client's own request layout, answers read with the client's framing, and
// the result page cut into tags by the client's scanner.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "netutil/html_scanner.h"
#include "server/gallery.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "server/recognition_server.h"
#include "support/test_paths.h"
#include "tests/server/server_test_support.h"

namespace vs = velmora::server;
namespace fs = std::filesystem;
using servertest::ClientForm;
using servertest::ClientGetRequest;
using servertest::ClientPostRequest;
using servertest::Exchange;
using servertest::HttpAnswer;
using servertest::Marked;

namespace {

struct PageImage {
    std::string src, alt;
};

// The img tags of a page, found as the client finds them.
std::vector<PageImage> Images(const std::string& page) {
    // pos is 1-based, as the substr(pos - 1) shows. NextTag advances pos and len over the page and
    // returns 0 at the end. Only results of kind 1 are examined, and of those only tags named img
    // are kept.
    std::vector<PageImage> out;
    std::int64_t pos = 1, len = 0;
    while (int kind = NextTag(page, pos, len)) {
        if (kind != 1) continue;
        const std::string tag = page.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
        if (TagName(tag) == "img") out.push_back({TagAttr(tag, "src"), TagAttr(tag, "alt")});
    }
    return out;
}

// A prefix longer than s compares unequal, so the result is false.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Every answer the client reads must be framed by Content-Length: without it
// the client would read until the server closes the connection.
void ExpectClientFraming(const HttpAnswer& a) {
    EXPECT_TRUE(a.arrived);
    EXPECT_TRUE(a.Has("Content-Length")) << a.status_line;
    EXPECT_TRUE(a.framed) << a.status_line;
    // Header() returns an empty string when the header is absent, so this requires that no
    // Transfer-Encoding is sent at all.
    EXPECT_EQ(a.Header("Transfer-Encoding"), "");
}

// One server, gallery and photo are shared by every test in the suite. They are created in
// SetUpTestSuite and deleted in TearDownTestSuite, so results stored by one test stay on disk for
// later ones.
class ServerProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new testsupport::TempDir;
        vs::ServerConfig config;
        config.address = "127.0.0.1";
        // Port 0 lets the server take a free port; port() asks the running server which one it
        // got.
        config.port = 0;
        config.data_dir = data_->file("data");
        server_ = new vs::RecognitionServer(config);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        // A separate copy of the gallery, so tests can look up the returned slugs and compare
        // names and genders.
        ASSERT_TRUE(vs::LoadGallery(gallery_, &error)) << error;
        // A 240 x 260 photo with the right pupil at (95, 110) and the left at (150, 106); the
        // uploads below mark exactly these points.
        photo_ = servertest::Jpeg(servertest::PupilPhoto(240, 260, {95, 110}, {150, 106}));
    }
    static void TearDownTestSuite() {
        delete server_;
        delete data_;
    }
    static int port() { return server_->port(); }
    static std::size_t StoredResults() {
        std::size_t n = 0;
        // Counts every entry in data/results. A directory_iterator throws if that folder does not
        // exist.
        for (auto it = fs::directory_iterator(data_->file("data/results")); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }
    static HttpAnswer Upload(const servertest::UploadFields& fields, const std::string& skip = "") {
        // The same boundary tail goes into the Content-Type header and the body, so they match;
        // skip leaves one named field out.
        return Exchange(port(), ClientPostRequest("0123456789ab", ClientForm("0123456789ab", fields, skip)));
    }

    static testsupport::TempDir* data_;
    static vs::RecognitionServer* server_;
    static vs::Gallery gallery_;
    static std::string photo_;
};
testsupport::TempDir* ServerProtocolTest::data_ = nullptr;
vs::RecognitionServer* ServerProtocolTest::server_ = nullptr;
vs::Gallery ServerProtocolTest::gallery_;
std::string ServerProtocolTest::photo_;

TEST_F(ServerProtocolTest, ProbeAnswersAndSetsASessionCookie) {
    const HttpAnswer a = Exchange(port(), ClientGetRequest("/cgi-bin/index/u/&z=u2"));
    EXPECT_EQ(a.status, 200);
    ExpectClientFraming(a);
    const std::string cookie = a.Header("Set-Cookie");
    const std::size_t eq = cookie.find('=');
    ASSERT_NE(eq, std::string::npos) << cookie;
    // The ';' must come at least two characters after '=', so the value is not empty: in "sid=ab;
    // Path=/" '=' is at 3 and ';' at 6. A cookie with no ';' also passes, because npos is larger
    // than any index.
    EXPECT_GT(cookie.find(';'), eq + 1) << "the cookie has a value";
    // A client that already holds the cookie is not given another one.
    const HttpAnswer again = Exchange(port(), ClientGetRequest("/cgi-bin/index/u/&z=u2", cookie.substr(0, cookie.find(';'))));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.Header("Set-Cookie"), "");
}

// One whole request as the client makes it: upload, result page, pictures.
TEST_F(ServerProtocolTest, UploadLeadsToAResultPageWithThePortraitAndThreeStars) {
    // Marked takes the right eye first: right (95, 110), left (150, 106), gender female.
    const HttpAnswer up = Upload(Marked(photo_, 95, 110, 150, 106, vs::kGenderFemale));
    ASSERT_EQ(up.status, 302) << up.body;
    ExpectClientFraming(up);
    const std::string location = up.Header("Location");
    const std::string base = "http://127.0.0.1:" + std::to_string(port()) + "/";
    // Location must be absolute and carry the server's real port.
    ASSERT_TRUE(StartsWith(location, base)) << location;
    EXPECT_NE(location.find("/k/"), std::string::npos) << location;

    const HttpAnswer page = Exchange(port(), ClientGetRequest(servertest::UrlPath(location)));
    ASSERT_EQ(page.status, 200);
    ExpectClientFraming(page);
    const auto images = Images(page.body);
    // One portrait followed by three look-alikes.
    ASSERT_EQ(images.size(), 4u) << page.body;
    EXPECT_TRUE(StartsWith(images[0].src, "/cgi-bin/index/v/")) << images[0].src;
    std::set<std::string> names;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(StartsWith(images[i].src, "/stars/")) << images[i].src;
        // Drops the 7 characters of "/stars/" and the 4 of ".jpg": for "/stars/ann.jpg" (14
        // characters) this is substr(7, 3), which gives "ann".
        const std::string slug = images[i].src.substr(7, images[i].src.size() - 7 - 4);
        const vs::GalleryStar* star = vs::FindStar(gallery_, slug);
        ASSERT_NE(star, nullptr) << slug;
        EXPECT_EQ(images[i].alt, star->name);
        EXPECT_EQ(star->gender, vs::kGenderFemale);
        names.insert(star->name);
    }
    // The three look-alikes are three different stars.
    EXPECT_EQ(names.size(), 3u);
    // Each look-alike says in one line what is alike.
    std::size_t lines = 0;
    // Searching again from at + 1 moves past each match. at + 18 is the first character after the
    // 18-character opening tag, so each line must have text before any further markup.
    for (std::size_t at = 0; (at = page.body.find("<span class=\"why\">", at)) != std::string::npos; ++at) {
        ++lines;
        EXPECT_NE(page.body[at + 18], '<');
    }
    EXPECT_EQ(lines, 3u);

    // The client fetches each picture at ServerBaseUrl + src.
    for (const auto& img : images) {
        SCOPED_TRACE(img.src);
        const HttpAnswer pic = Exchange(port(), ClientGetRequest(img.src));
        ASSERT_EQ(pic.status, 200);
        ExpectClientFraming(pic);
        EXPECT_EQ(pic.Header("Content-Type"), "image/jpeg");
        const vs::JpegDecodeResult decoded = vs::DecodeJpeg(pic.body);
        ASSERT_EQ(decoded.status, vs::JpegStatus::Ok);
        // Every picture, the portrait included, is at most 128 pixels on each side.
        EXPECT_LE(decoded.image.width, 128);
        EXPECT_LE(decoded.image.height, 128);
    }

    // The send-to-phone link: the client turns "/k/" into "/wp2/".
    std::string phone = servertest::UrlPath(location);
    // Replaces the 3 characters of "/k/" with "/wp2/".
    phone.replace(phone.find("/k/"), 3, "/wp2/");
    const HttpAnswer phone_page = Exchange(port(), ClientGetRequest(phone));
    EXPECT_EQ(phone_page.status, 200);
    // The phone page names the top look-alike.
    EXPECT_NE(phone_page.body.find(images[1].alt), std::string::npos);
    const std::string service = "/req.php?account=mirava&image=http://127.0.0.1:" + std::to_string(port()) + phone;
    const HttpAnswer service_page = Exchange(port(), ClientGetRequest(service));
    EXPECT_EQ(service_page.status, 200);
    // The service page must link back to exactly the absolute phone URL it was given.
    EXPECT_NE(service_page.body.find("href=\"http://127.0.0.1:" + std::to_string(port()) + phone + "\""),
              std::string::npos);

    // The latest results list this one.
    const std::string id = location.substr(location.rfind('/') + 1);
    const HttpAnswer latest = Exchange(port(), ClientGetRequest("/cgi-bin/index/h/"));
    EXPECT_EQ(latest.status, 200);
    EXPECT_NE(latest.body.find("/cgi-bin/index/k/" + id), std::string::npos);
}

TEST_F(ServerProtocolTest, AStarsOwnPortraitRanksThatStarFirst) {
    // Covers the first and last stars of the gallery. Each star's own picture is marked at the
    // fixed eye points of star portraits and with its gender.
    for (const vs::GalleryStar* star : {&gallery_.stars.front(), &gallery_.stars.back()}) {
        SCOPED_TRACE(star->slug);
        const HttpAnswer up = Upload(Marked(std::string(star->jpeg), static_cast<int>(vs::kStarRightEye.x),
                                            static_cast<int>(vs::kStarRightEye.y), static_cast<int>(vs::kStarLeftEye.x),
                                            static_cast<int>(vs::kStarLeftEye.y), star->gender));
        ASSERT_EQ(up.status, 302) << up.body;
        const auto images = Images(Exchange(port(), ClientGetRequest(servertest::UrlPath(up.Header("Location")))).body);
        ASSERT_EQ(images.size(), 4u);
        EXPECT_EQ(images[1].alt, star->name);
        // The top look-alike (images[1]) must be the star itself, by name and by picture path.
        EXPECT_EQ(images[1].src, "/stars/" + star->slug + ".jpg");
    }
}

TEST_F(ServerProtocolTest, EveryLinkButtonOpensAPage) {
    for (const std::string path : {"/", "/velmora", "/support", "/req.php?account=mirava&image=", "/cgi-bin/index/s/",
                                   "/cgi-bin/index/h/"}) {
        SCOPED_TRACE(path);
        const HttpAnswer a = Exchange(port(), ClientGetRequest(path));
        EXPECT_EQ(a.status, 200);
        ExpectClientFraming(a);
        EXPECT_TRUE(StartsWith(a.Header("Content-Type"), "text/html"));
        EXPECT_NE(a.body.find("</html>"), std::string::npos);
    }
    const std::string gallery_page = Exchange(port(), ClientGetRequest("/cgi-bin/index/s/")).body;
    // The gallery page has exactly one img per star.
    EXPECT_EQ(Images(gallery_page).size(), gallery_.stars.size());
    for (const auto& star : gallery_.stars) EXPECT_NE(gallery_page.find(star.name), std::string::npos) << star.name;
    // Whatever comes back to a page is escaped, never markup.
    const HttpAnswer hostile = Exchange(port(), ClientGetRequest("/req.php?account=%3Cb%3E&image=http://x/%22%3E%3Cscript%3E"));
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos);
    EXPECT_EQ(hostile.body.find("<b>"), std::string::npos);
}

TEST_F(ServerProtocolTest, UnknownAddressesGive404Pages) {
    // The 20-character ids look like stored ones but were never stored. The ".." path must not
    // reach anything outside the stars folder.
    for (const std::string path : {"/nothing", "/stars/nobody.jpg", "/cgi-bin/index/k/0123456789abcdef0123",
                                   "/cgi-bin/index/v/0123456789abcdef0123.jpg", "/stars/../server.cpp"}) {
        SCOPED_TRACE(path);
        const HttpAnswer a = Exchange(port(), ClientGetRequest(path));
        EXPECT_EQ(a.status, 404);
        ExpectClientFraming(a);
        EXPECT_TRUE(StartsWith(a.Header("Content-Type"), "text/html"));
    }
}

// Every bad upload: 400, a short HTML explanation, no Location (the client
// then shows its connection error), and nothing stored.
TEST_F(ServerProtocolTest, BadUploadsAreRefusedWithoutLocationAndStoreNothing) {
    // Keeps the first two thirds of the photo.
    const std::string truncated = photo_.substr(0, photo_.size() * 2 / 3);
    std::string huge = photo_;  // the header claims 8000 x 7000 pixels
    // Finds the SOF0 frame header; if the encoder wrote no baseline frame, this assert fails.
    const std::size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Offset 5 skips the marker (2 bytes), the length (2) and the precision (1), which lands on
    // the two-byte height and then the two-byte width. Four bytes are swapped for four, so the
    // file keeps its size.
    huge.replace(sof + 5, 4, std::string("\x1B\x58\x1F\x40", 4));
    struct Case {
        const char* what;
        servertest::UploadFields fields;
        std::string skip;
    };
    // The photo is 240 x 260, so x = 240 and y = 260 are just outside it. 95 to 102 puts the eyes
    // 7 px apart. Only genders 0 and 1 are valid. In the brace-listed case, "9x5" lands in xr.
    // skip names the field that is left out.
    const Case cases[] = {
        {"photo is a PNG", Marked("\x89PNG\r\n\x1a\nIHDR", 95, 110, 150, 106, 0), ""},
        {"photo is text", Marked("hello", 95, 110, 150, 106, 0), ""},
        {"photo is empty", Marked("", 95, 110, 150, 106, 0), ""},
        {"truncated JPEG", Marked(truncated, 95, 110, 150, 106, 0), ""},
        {"over 50 megapixels", Marked(huge, 95, 110, 150, 106, 0), ""},
        {"eye right of the photo", Marked(photo_, 95, 110, 240, 106, 0), ""},
        {"eye below the photo", Marked(photo_, 95, 260, 150, 106, 0), ""},
        {"negative coordinate", Marked(photo_, -5, 110, 150, 106, 0), ""},
        {"eyes 7 px apart", Marked(photo_, 95, 110, 102, 110, 0), ""},
        {"gender 2", Marked(photo_, 95, 110, 150, 106, 2), ""},
        {"gender -1", Marked(photo_, 95, 110, 150, 106, -1), ""},
        {"coordinate not a number", {"150", "106", "9x5", "110", "0", photo_}, ""},
        {"missing foto", Marked(photo_, 95, 110, 150, 106, 0), "foto"},
        {"missing xl", Marked(photo_, 95, 110, 150, 106, 0), "xl"},
        {"missing yl", Marked(photo_, 95, 110, 150, 106, 0), "yl"},
        {"missing xr", Marked(photo_, 95, 110, 150, 106, 0), "xr"},
        {"missing yr", Marked(photo_, 95, 110, 150, 106, 0), "yr"},
        {"missing gender", Marked(photo_, 95, 110, 150, 106, 0), "gender"},
    };
    // Snapshot taken before the loop, so results stored by earlier tests in the suite do not
    // count.
    const std::size_t stored = StoredResults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer a = Upload(c.fields, c.skip);
        EXPECT_EQ(a.status, 400);
        EXPECT_FALSE(a.Has("Location"));
        ExpectClientFraming(a);
        EXPECT_TRUE(StartsWith(a.Header("Content-Type"), "text/html"));
        EXPECT_NE(a.body.find("</html>"), std::string::npos);
    }
    // Bodies that are not a usable form at all.
    const std::string form = ClientForm("0123456789ab", Marked(photo_, 95, 110, 150, 106, 0));
    // Removing the last 50 bytes drops the closing boundary. The second body keeps its own
    // boundary while the header names a different one. The third is not multipart at all.
    const std::string raw[] = {
        ClientPostRequest("0123456789ab", form.substr(0, form.size() - 50)),  // no closing boundary
        ClientPostRequest("ffffffffffff", form),                              // another boundary
        "POST /cgi-bin/index/u/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 9\r\n\r\nxl=1&yl=2",
    };
    for (const auto& request : raw) {
        const HttpAnswer a = Exchange(port(), request);
        EXPECT_EQ(a.status, 400);
        EXPECT_FALSE(a.Has("Location"));
        ExpectClientFraming(a);
    }
    // No refused request may leave a result behind.
    EXPECT_EQ(StoredResults(), stored);
}

TEST_F(ServerProtocolTest, ABodyOverTwentyMegabytesIsRefused) {
    servertest::UploadFields fields = Marked(photo_, 95, 110, 150, 106, 0);
    // 20 MiB, that is 20,971,520 bytes.
    const std::size_t limit = 20u * 1024 * 1024;
    // Pads the photo with zero bytes so the form is exactly limit + 1 bytes: a 30,000-byte form
    // gets 20,941,521 bytes of padding.
    fields.photo += std::string(limit - ClientForm("0123456789ab", fields).size() + 1, '\0');
    const std::string body = ClientForm("0123456789ab", fields);
    ASSERT_EQ(body.size(), limit + 1);
    const HttpAnswer a = Exchange(port(), ClientPostRequest("0123456789ab", body));
    EXPECT_EQ(a.status, 400);
    EXPECT_FALSE(a.Has("Location"));
    ExpectClientFraming(a);
    // One byte less is a valid upload (a JPEG may carry data after its end).
    fields.photo.pop_back();
    EXPECT_EQ(Upload(fields).status, 302);
}

// Damaged photos never take the server down: each gets an answer, and the
// server still answers afterwards.
TEST_F(ServerProtocolTest, DamagedPhotosNeverBreakTheServer) {
    // A fixed seed makes every run damage the photos in the same way, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    for (int i = 0; i < 24; ++i) {
        std::string photo = photo_;
        // 1 to 12 random bytes are overwritten at random offsets.
        const int flips = 1 + static_cast<int>(random() % 12);
        for (int f = 0; f < flips; ++f) photo[random() % photo.size()] = static_cast<char>(random() & 0xFF);
        // Every third photo (i = 0, 3, 6, ...) is also cut to a random shorter length.
        if (i % 3 == 0) photo.resize(random() % photo.size());
        const HttpAnswer a = Upload(Marked(photo, 95, 110, 150, 106, 1));
        ASSERT_TRUE(a.arrived) << "photo " << i;
        EXPECT_TRUE(a.status == 302 || a.status == 400) << a.status_line;
        // Location comes exactly with a 302 and never with a 400.
        EXPECT_EQ(a.Has("Location"), a.status == 302);
    }
    // The server still answers after all the damaged uploads.
    EXPECT_EQ(Exchange(port(), ClientGetRequest("/cgi-bin/index/u/&z=u2")).status, 200);
}

TEST_F(ServerProtocolTest, EightConcurrentUploadsAllSucceed) {
    constexpr int kClients = 8;
    std::vector<std::string> photos;
    for (int i = 0; i < kClients; ++i)
        photos.push_back(servertest::Jpeg(servertest::PupilPhoto(200 + 8 * i, 220, {70.0 + i, 100}, {125.0 + i, 98.0 + i})));
    std::vector<HttpAnswer> answers(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] { answers[i] = Upload(Marked(photos[i], 70 + i, 100, 125 + i, 98 + i, i % 2)); });
    for (auto& t : clients) t.join();
    std::set<std::string> locations;
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(answers[i].status, 302) << answers[i].body;
        locations.insert(answers[i].Header("Location"));
        const HttpAnswer page = Exchange(port(), ClientGetRequest(servertest::UrlPath(answers[i].Header("Location"))));
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(Images(page.body).size(), 4u);
    }
    // Eight different Locations: no two uploads shared a result.
    EXPECT_EQ(locations.size(), static_cast<std::size_t>(kClients));
}

// The client sends its next request on the same connection after reading
// an answer; each answer is framed by its length.
TEST_F(ServerProtocolTest, AnswersOnOneConnectionFollowEachOther) {
    // A single connection for both requests. The second Read works only if the first one consumed
    // exactly Content-Length bytes of body.
    servertest::Connection c(port());
    ASSERT_TRUE(c.Send(ClientGetRequest("/cgi-bin/index/u/&z=u2")));
    const HttpAnswer first = c.Read();
    EXPECT_EQ(first.status, 200);
    ExpectClientFraming(first);
    ASSERT_TRUE(c.Send(ClientGetRequest("/velmora")));
    const HttpAnswer second = c.Read();
    EXPECT_EQ(second.status, 200);
    ExpectClientFraming(second);
    EXPECT_NE(second.body.find("Velmora 3.0"), std::string::npos);
}

}  // namespace
