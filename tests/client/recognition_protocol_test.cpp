// The conversation with the recognition server, run by the real worker
// against a scripted server on 127.0.0.1: what goes out, which events come
// back in which order, and the working files left in the user's working folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/recognition_protocol.h"
#include "client/server_base_url.h"
#include "client/worker.h"
#include "netutil/helpers.h"
#include "support/env_guard.h"
#include "support/test_paths.h"
#include "tests/client/script_server.h"

namespace {

using testserver::Answer;
using testserver::Reply;
using testserver::Request;
using testserver::ScriptServer;

// Runs the real TThPhAss worker against one ScriptServer shared by the suite, whose handler Route
// answers from a Script the test sets with SetScript. Each test gets a fresh worker, photo folder
// and cache folder, and the worker's event callback records its output fields and the working
// files into seen_. Events reach that callback only when PumpUntil calls ProcessSynchronizeQueue
// on the test thread, so every wait goes through it. Probe and SubmitAndWait post one request and
// pump until its events arrive; tests then check event order, fields, files and the requests the
// server recorded.
const std::string ProbeUrlPath = "/cgi-bin/index/u/&z=u2";
const std::string UploadUrlPath = "/cgi-bin/index/u/";

// Picture bodies hold every kind of byte, NUL and line ends included.
std::string PictureFor(const std::string& path) {
    // Each picture body embeds the requested path between fixed byte runs, so a saved file shows
    // which path it came from; the explicit length of 5 keeps the NUL in the first run.
    return std::string("\xFF\xD8\0\r\n", 5) + path + std::string("\x00\x7F\x80\xFF\xD9", 5);
}

// The file names recorded with every event and checked after a run.
const char* const WorkingFiles[] = {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"};

// One record per event, copied from the worker when the callback runs, so later submissions that
// overwrite the worker's fields cannot change it.
struct Seen {
    int code;
    int submission;
    std::string starName1, starName2, starName3, resultUrl;
    // The working files as they stood when the event arrived; none when absent.
    std::map<std::string, std::optional<std::string>> files;
};

// What the scripted server answers; the test sets it before it posts.
struct Script {
    std::string page;                  // the result page
    // "DEFAULT" makes Route send the suite server's /result/page.htm; any other non-empty value
    // goes out as the Location unchanged.
    std::string location = "DEFAULT";  // Location of the upload answer ("" for none)
};

class ProtocolTest : public ::testing::Test {
protected:
    // One server for the whole suite, since the client reads the base URL once; every test
    // therefore sees the same URL.
    static void SetUpTestSuite() {
        server_ = new ScriptServer();
        // Read once by the client, on first use.
        setenv("VELMORA_SERVER_BASE_URL", server_->BaseUrl().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // A fresh cache folder per test keeps working files of one test from showing up in the
        // next; TearDown restores the variable.
        cacheEnv_.emplace("XDG_CACHE_HOME", cache_.path());
        photo_ = std::string("\xFF\xD8\xFF\xE0photo\0bytes\r\n\xFF\xD9", 18);
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file("my photo.jpg"), photo_));
        // Clearing the records makes Requests() show only this test's traffic, and the handler
        // replaces whatever an earlier test installed.
        server_->ClearRecords();
        server_->SetHandler([this](const Request& r) { return Route(r); });
        WorkerSeams seams;
        seams.Sleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        worker_ = std::make_unique<TThPhAss>(
            [this](int code) {
                // The callback reads raw_, which is set just after construction, so no event may
                // be delivered before that assignment.
                Seen s{code, raw_->EventSubmissionId, raw_->StarName1, raw_->StarName2, raw_->StarName3,
                       raw_->ResultUrl, {}};
                for (const char* name : WorkingFiles)
                    s.files[name] = Exists(name) ? std::optional<std::string>(Working(name)) : std::nullopt;
                seen_.push_back(std::move(s));
            },
            seams);
        raw_ = worker_.get();
    }

    void TearDown() override {
        // The worker goes first, so nothing it still runs outlives the handler and cache setting
        // cleared after it.
        worker_.reset();
        server_->SetHandler({});
        cacheEnv_.reset();
    }

    // Route may run on the server's side while the test calls SetScript, so it copies script_
    // under the mutex and answers from the copy. The probe gets a keep-alive answer setting cookie
    // sid=s1; the upload gets a 302 to the Location, or 200 when the Location is empty;
    // /result/page.htm gets the scripted page; every other path gets PictureFor(path). With the
    // default Script, an upload is redirected to BaseUrl()+"/result/page.htm", which the worker
    // then fetches.
    Reply Route(const Request& r) {
        Script script;
        {
            std::lock_guard<std::mutex> lock(scriptMutex_);
            script = script_;
        }
        const std::string path = r.Path();
        if (path == ProbeUrlPath)
            return Reply(Answer("200 OK", "Connection: Keep-Alive\r\nSet-Cookie: sid=s1; path=/\r\n", "probe"));
        if (path == UploadUrlPath) {
            if (script.location.empty()) return Reply(Answer("200 OK", "Connection: Keep-Alive\r\n", "no redirect"));
            const std::string location =
                script.location == "DEFAULT" ? server_->BaseUrl() + "/result/page.htm" : script.location;
            return Reply(Answer("302 Found", "Connection: Keep-Alive\r\nLocation: " + location + "\r\n", ""));
        }
        if (path == "/result/page.htm") return Reply(Answer("200 OK", "Connection: Keep-Alive\r\n", script.page));
        return Reply(Answer("200 OK", "Connection: Keep-Alive\r\n", PictureFor(path)));
    }

    void SetScript(const std::string& page, const std::string& location = "DEFAULT") {
        std::lock_guard<std::mutex> lock(scriptMutex_);
        script_.page = page;
        script_.location = location;
    }

    template <class Pred>
    void PumpUntil(Pred pred) {
        // The predicate is checked before each pass, so events already delivered end the wait at
        // once; otherwise each pass delivers queued worker events on this thread and sleeps 1 ms,
        // failing after 30 seconds.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!pred()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the worker never got there";
            raw_->ProcessSynchronizeQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Probe() {
        // Any new event ends the wait, since a probe gives exactly one event, weProbeOk or
        // weFailed.
        const std::size_t before = seen_.size();
        raw_->PostProbe();
        PumpUntil([&] { return seen_.size() > before; });
    }

    // Posts one submission and waits for its last event; gives its events.
    std::vector<int> SubmitAndWait(int leftX = 101, int leftY = 102, int rightX = 201, int rightY = 202,
                                   int gender = 1) {
        raw_->PhotoPath = dir_.file(photoName_);
        raw_->LeftEyeX = leftX;
        raw_->LeftEyeY = leftY;
        raw_->RightEyeX = rightX;
        raw_->RightEyeY = rightY;
        raw_->Gender = gender;
        // first marks where this submission's events begin; the wait ends when the newest event is
        // weDone or weFailed, and every event from first on must carry the id PostSubmit returned.
        const std::size_t first = seen_.size();
        const int id = raw_->PostSubmit();
        PumpUntil([&] {
            return seen_.size() > first && (seen_.back().code == weDone || seen_.back().code == weFailed);
        });
        std::vector<int> codes;
        for (std::size_t i = first; i < seen_.size(); ++i) {
            codes.push_back(seen_[i].code);
            EXPECT_EQ(seen_[i].submission, id);
        }
        return codes;
    }

    // Posts a submission whose request for `hangingPath` the server never
    // answers and, once that request is in, ends the worker as the main
    // window's close does. Gives how long the close took.
    std::chrono::milliseconds CloseWhileWaitingFor(const std::string& hangingPath) {
        // Every path but hangingPath is routed as usual. The close starts only once the server has
        // recorded that request, so the worker is blocked waiting on it; the time measured covers
        // both AbortExchange and the worker's destruction.
        server_->SetHandler(
            [this, hangingPath](const Request& r) { return r.Path() == hangingPath ? Reply::Hang("") : Route(r); });
        raw_->PhotoPath = dir_.file(photoName_);
        raw_->PostSubmit();
        PumpUntil([&] {
            for (const Request& r : server_->Requests())
                if (r.Path() == hangingPath) return true;
            return false;
        });
        const auto start = std::chrono::steady_clock::now();
        raw_->AbortExchange();
        worker_.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // The working folder: "velmora" in the user's cache.
    std::string WorkFile(const std::string& name) const { return cache_.path() + "/velmora/" + name; }
    std::string Working(const std::string& name) const { return testsupport::ReadFileBytes(WorkFile(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(WorkFile(name)); }
    std::string Url(const std::string& path) const { return server_->BaseUrl() + path; }

    // The paths the server was asked for, in order.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const Request& r : server_->Requests()) paths.push_back(r.Path());
        return paths;
    }

    static ScriptServer* server_;
    testsupport::TempDir dir_;
    testsupport::TempDir cache_;
    std::optional<testsupport::ScopedEnv> cacheEnv_;
    std::string photo_;
    std::string photoName_ = "my photo.jpg";  // the photo SubmitAndWait sends
    std::mutex scriptMutex_;
    Script script_;
    std::unique_ptr<TThPhAss> worker_;
    TThPhAss* raw_ = nullptr;
    std::vector<Seen> seen_;  // main thread only
};

ScriptServer* ProtocolTest::server_ = nullptr;

// The suite setup set the variable before any client call, so the first read already gives the
// scripted server.
TEST_F(ProtocolTest, ServerBaseUrlComesFromTheEnvironment) { EXPECT_EQ(ServerBaseUrl(), server_->BaseUrl()); }

TEST_F(ProtocolTest, ProbeAnswersAndItsCookieGoesOutWithLaterRequests) {
    Probe();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, weProbeOk);
    // The probe is not a submission, so its event carries submission 0.
    EXPECT_EQ(seen_[0].submission, 0);
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].line, "GET /cgi-bin/index/u/&z=u2 HTTP/1.1");
    // The probe is the first request, so it goes out with neither a Referer nor a cookie.
    EXPECT_FALSE(requests[0].HasHeader("Referer"));
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
}

TEST_F(ProtocolTest, ProbeWithoutAnAnswerFails) {
    // The handler answers every request with Reply("", true), and the probe then ends in weFailed.
    server_->SetHandler([](const Request&) { return Reply("", true); });
    Probe();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, weFailed);
}

TEST_F(ProtocolTest, PortraitBeforeThreeStarsGivesTheFullSequenceAndEveryFile) {
    // The page mixes quoting styles and case: the /cgi-bin/index/v/ image is the portrait, /STARS/
    // in upper case still counts as a star, and the alt attribute carries an entity.
    const std::string page =
        "<html><body><img src=\"/cgi-bin/index/v/u17.jpg\" width=128>\n<p>You look like</p>"
        "<IMG SRC=\"/STARS/Ann.JPG\" ALT=\"Ann &amp; Co\"><img src='/stars/bob.jpg' alt='Bob Bee'>"
        "<img alt=Cy src=/stars/cy.jpg></body></html>";
    SetScript(page);
    Probe();
    server_->ClearRecords();

    // A negative left X checks that the coordinate goes into the form as written.
    const std::vector<int> events = SubmitAndWait(-7, 102, 201, 202, 1);
    EXPECT_EQ(events, (std::vector<int>{weUploaded, weUserPicture, weUserPictureSaved, weStar1, weStar1Saved, weStar2,
                                        weStar2Saved, weStar3, weStar3Saved, weDone}));
    // Output fields arrive before the events that announce them.
    const Seen& uploaded = seen_[1];
    EXPECT_EQ(uploaded.resultUrl, Url("/result/page.htm"));
    EXPECT_EQ(seen_[4].starName1, "Ann & Co");
    EXPECT_EQ(seen_[6].starName2, "Bob Bee");
    EXPECT_EQ(seen_[8].starName3, "Cy");

    // result.htm is there before the first picture event; each picture file
    // is written after its download starts and before its ...Saved event.
    EXPECT_EQ(uploaded.files.at("result.htm"), std::nullopt);
    // From index 2, the first picture event, result.htm holds the page for the rest of the
    // exchange.
    for (std::size_t i = 2; i < seen_.size(); ++i) EXPECT_EQ(seen_[i].files.at("result.htm"), page) << i;
    const std::pair<int, const char*> pictures[] = {{weUserPicture, "0.jpg"}, {weStar1, "1.jpg"}, {weStar2, "2.jpg"},
                                                    {weStar3, "3.jpg"}};
    const std::map<std::string, std::string> sources = {{"0.jpg", "/cgi-bin/index/v/u17.jpg"}, {"1.jpg", "/STARS/Ann.JPG"},
                                                        {"2.jpg", "/stars/bob.jpg"}, {"3.jpg", "/stars/cy.jpg"}};
    for (std::size_t i = 1; i < seen_.size(); ++i) {
        for (const auto& [started, file] : pictures) {
            if (seen_[i].code == started) {
                EXPECT_EQ(seen_[i].files.at(file), std::nullopt) << file;
            }
            // The loop takes each ...Saved code to be its start code plus 10, and expects the file
            // to hold that picture only from the Saved event on.
            if (seen_[i].code == started + 10) {
                EXPECT_EQ(seen_[i].files.at(file), PictureFor(sources.at(file))) << file;
            }
        }
    }

    EXPECT_EQ(Working("result.htm"), page);
    EXPECT_EQ(Working("0.jpg"), PictureFor("/cgi-bin/index/v/u17.jpg"));
    EXPECT_EQ(Working("1.jpg"), PictureFor("/STARS/Ann.JPG"));
    EXPECT_EQ(Working("2.jpg"), PictureFor("/stars/bob.jpg"));
    EXPECT_EQ(Working("3.jpg"), PictureFor("/stars/cy.jpg"));

    const auto requests = server_->Requests();
    // ClearRecords after the probe leaves six requests: upload, result page and four pictures, in
    // page order.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(Paths(), (std::vector<std::string>{UploadUrlPath, "/result/page.htm", "/cgi-bin/index/v/u17.jpg",
                                                 "/STARS/Ann.JPG", "/stars/bob.jpg", "/stars/cy.jpg"}));
    // Each request names the one before it as Referer: the upload names the probe, the result page
    // names the upload, every picture names the result page; all of them carry the probe's cookie.
    EXPECT_EQ(requests[0].Header("Referer"), Url(ProbeUrlPath));
    EXPECT_EQ(requests[1].Header("Referer"), Url(UploadUrlPath));
    for (std::size_t i = 2; i < requests.size(); ++i) EXPECT_EQ(requests[i].Header("Referer"), Url("/result/page.htm"));
    for (const Request& r : requests) EXPECT_EQ(r.Header("Cookie"), "sid=s1");

    // The upload form: eleven parts in their order, byte for byte.
    const std::string contentType = requests[0].Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=---------------------------";
    ASSERT_EQ(contentType.substr(0, prefix.size()), prefix);
    // The expected body reuses the boundary taken from the request header, so only the parts and
    // their order are compared; xl carries the -7 given above.
    TMime expected(contentType.substr(prefix.size()));
    expected.AddField("send", "1");
    expected.AddField("fs", "");
    expected.AddField("z", "");
    expected.AddField("xl", "-7");
    expected.AddField("yl", "102");
    expected.AddField("xr", "201");
    expected.AddField("yr", "202");
    expected.AddFile("foto", dir_.file("my photo.jpg"));
    expected.AddField("gender", "1");
    expected.AddField("x", "23");
    expected.AddField("y", "14");
    expected.Finish();
    EXPECT_EQ(requests[0].body, expected.Body);
    // These finds check raw bytes without relying on TMime: the xl field and the file part with
    // its name, type and photo bytes.
    EXPECT_NE(requests[0].body.find("name=\"xl\"\r\n\r\n-7\r\n"), std::string::npos);
    EXPECT_NE(requests[0].body.find("filename=\"" + dir_.file("my photo.jpg") + "\"\r\n"
                                    "Content-Type: image/pjpeg\r\n\r\n" + photo_ + "\r\n"),
              std::string::npos);
}

TEST_F(ProtocolTest, OnlyTheFirstThreeStarsAreNamedAndFetched) {
    SetScript("<img src=/stars/1.jpg alt=One><img src=/stars/2.jpg alt=Two>"
              "<img src=/stars/3.jpg alt=Three><img src=/stars/4.jpg alt=Four>");
    const std::vector<int> events = SubmitAndWait();
    // The fourth image is neither named nor fetched, and StarName3 holds the third alt.
    EXPECT_EQ(events, (std::vector<int>{weUploaded, weStar1, weStar1Saved, weStar2, weStar2Saved, weStar3,
                                        weStar3Saved, weDone}));
    EXPECT_EQ(raw_->StarName3, "Three");
    for (const std::string& path : Paths()) EXPECT_NE(path, "/stars/4.jpg");
    EXPECT_EQ(Working("3.jpg"), PictureFor("/stars/3.jpg"));
}

TEST_F(ProtocolTest, EveryPortraitIsFetchedIntoTheSameFile) {
    SetScript("<img src=/cgi-bin/index/v/a.jpg><img src=\"/CGI-BIN/Index/V/b.jpg\">");
    const std::vector<int> events = SubmitAndWait();
    // Both portraits match the prefix regardless of case, each gets its own pair of events, and
    // the later one overwrites 0.jpg.
    EXPECT_EQ(events, (std::vector<int>{weUploaded, weUserPicture, weUserPictureSaved, weUserPicture,
                                        weUserPictureSaved, weDone}));
    EXPECT_EQ(Working("0.jpg"), PictureFor("/CGI-BIN/Index/V/b.jpg"));
}

TEST_F(ProtocolTest, SourcesThatDoNotBeginWithAPrefixAreIgnored) {
    // An absolute URL, a relative path, an image tag, a commented-out tag, spaces around "=" and a
    // link: none of them is fetched or announced.
    SetScript("<img src=\"" + Url("/stars/abs.jpg") + "\" alt=Abs><img src=stars/rel.jpg alt=Rel>"
              "<image src=/stars/notimg.jpg alt=Image><!-- <img src=/stars/comment.jpg alt=C> -->"
              "<img src = /stars/spaced.jpg alt=Spaced><a href=/stars/a.jpg>link</a>");
    const std::vector<int> events = SubmitAndWait();
    EXPECT_EQ(events, (std::vector<int>{weUploaded, weDone}));
    EXPECT_EQ(Paths(), (std::vector<std::string>{UploadUrlPath, "/result/page.htm"}));
}

TEST_F(ProtocolTest, StarWithoutAltGetsAnEmptyNameAndIsStillFetched) {
    SetScript("<img src=\"/stars/nameless.jpg\">");
    const std::vector<int> events = SubmitAndWait();
    // A star without alt still gets both events, an empty StarName1 and its file.
    EXPECT_EQ(events, (std::vector<int>{weUploaded, weStar1, weStar1Saved, weDone}));
    EXPECT_EQ(raw_->StarName1, "");
    EXPECT_EQ(Working("1.jpg"), PictureFor("/stars/nameless.jpg"));
}

TEST_F(ProtocolTest, EverySubmissionStartsWithThreeEmptyStarNames) {
    const std::string three = "<img src=/stars/1.jpg alt=One><img src=/stars/2.jpg alt=Two><img src=/stars/3.jpg alt=Three>";
    SetScript(three);
    SubmitAndWait();
    ASSERT_EQ(seen_.back().starName3, "Three");

    // A page naming one star: the other two boxes have no name.
    SetScript("<img src=/stars/a.jpg alt=Alone>");
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weUploaded, weStar1, weStar1Saved, weDone}));
    EXPECT_EQ(seen_.back().starName1, "Alone");
    EXPECT_EQ(seen_.back().starName2, "");
    EXPECT_EQ(seen_.back().starName3, "");

    // The result page request fails after a page that named three: the
    // page is empty and so is every name.
    SetScript(three);
    SubmitAndWait();
    ASSERT_EQ(seen_.back().starName1, "One");
    // A server made and destroyed at once leaves its port with no listener, so a Location pointing
    // there makes the result page request fail.
    int closedPort;
    {
        ScriptServer gone;
        closedPort = gone.Port();
    }
    SetScript(three, "http://127.0.0.1:" + std::to_string(closedPort) + "/result/page.htm");
    // The failed result page still gives weUploaded then weDone, with result.htm written empty and
    // all three names cleared in both events.
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weUploaded, weDone}));
    EXPECT_EQ(Working("result.htm"), "");
    for (const Seen& s : {seen_[seen_.size() - 2], seen_.back()}) {
        EXPECT_EQ(s.starName1, "");
        EXPECT_EQ(s.starName2, "");
        EXPECT_EQ(s.starName3, "");
    }
}

TEST_F(ProtocolTest, StarNamesHaveTheirCharacterReferencesDecodedAndNothingElse) {
    const std::string page =
        "<img src=\"/stars/a&amp;b.jpg\" alt=\"Tom &amp; Jerry &lt;3 &quot;&apos; Ren&#233;e&#xE9; &copy; AT&T\">";
    SetScript(page);
    SubmitAndWait();
    EXPECT_EQ(raw_->StarName1, "Tom & Jerry <3 \"' Ren\xC3\xA9" "e\xC3\xA9 &copy; AT&T");
    EXPECT_EQ(Working("result.htm"), page);
    EXPECT_EQ(Paths().back(), "/stars/a&amp;b.jpg");  // the source goes out as written
}

TEST_F(ProtocolTest, PictureAnswered404OrNotAtAllStillGivesItsFileAndBothEvents) {
    // A 404 body is saved as the picture, and a picture never answered leaves an empty file; every
    // picture still gets both its events.
    SetScript("<img src=/stars/missing.jpg alt=M><img src=/stars/silent.jpg alt=S><img src=/cgi-bin/index/v/gone.jpg>");
    server_->SetHandler([this](const Request& r) {
        if (r.Path() == "/stars/missing.jpg")
            return Reply(Answer("404 Not Found", "Connection: Keep-Alive\r\n", "not here"));
        if (r.Path() == "/stars/silent.jpg" || r.Path() == "/cgi-bin/index/v/gone.jpg") return Reply("", true);
        return Route(r);
    });
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weUploaded, weStar1, weStar1Saved, weStar2, weStar2Saved,
                                                 weUserPicture, weUserPictureSaved, weDone}));
    EXPECT_EQ(Working("1.jpg"), "not here");
    ASSERT_TRUE(Exists("2.jpg"));
    EXPECT_EQ(Working("2.jpg"), "");
    ASSERT_TRUE(Exists("0.jpg"));
    EXPECT_EQ(Working("0.jpg"), "");
    EXPECT_EQ(raw_->StarName2, "S");
}

TEST_F(ProtocolTest, UploadWithoutAnyAnswerFailsOnceAndLeavesNoFile) {
    Probe();  // the upload then goes over the kept connection
    server_->ClearRecords();
    // These stale copies go into the photo folder; the check below is on the working folder.
    for (const char* name : WorkingFiles) ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file(name), "stale"));
    SetScript("<img src=/stars/x.jpg>");
    server_->SetHandler([this](const Request& r) { return r.Method() == "POST" ? Reply("", true) : Route(r); });
    // An unanswered upload gives a single weFailed, and the upload is sent only once.
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weFailed}));
    for (const char* name : WorkingFiles) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_EQ(Paths(), (std::vector<std::string>{UploadUrlPath}));  // never sent twice
}

TEST_F(ProtocolTest, PhotoLargerThanMemoryGoesOutEmptyAndTheRefusedUploadFails) {
    // Sparse: it takes no disk space.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(pages, 0);
    photoName_ = "huge.jpg";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file(photoName_), "\xFF\xD8"));
    ASSERT_EQ(::truncate(dir_.file(photoName_).c_str(), static_cast<off_t>(pages) * pageSize * 4), 0);
    // An empty Location makes the upload answer 200 with no redirect, which ends the submission in
    // weFailed.
    SetScript("", "");  // the server refuses: no Location
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weFailed}));
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The file part is empty: the blank line after its headers is followed directly by the part's
    // closing CRLF.
    EXPECT_NE(requests[0].body.find("filename=\"" + dir_.file(photoName_) + "\"\r\nContent-Type: image/pjpeg\r\n\r\n\r\n"),
              std::string::npos);
}

TEST_F(ProtocolTest, PageWithoutPicturesGivesTheResultPageThenDone) {
    SetScript("<html><p>No face found.</p></html>");
    const std::vector<int> events = SubmitAndWait();
    // With no pictures the page is still saved, and no picture file is written.
    EXPECT_EQ(events, (std::vector<int>{weUploaded, weDone}));
    EXPECT_EQ(Working("result.htm"), "<html><p>No face found.</p></html>");
    EXPECT_FALSE(Exists("0.jpg"));
}

TEST_F(ProtocolTest, UploadAnsweredWithoutLocationFailsAndLeavesNoFile) {
    // Files of an earlier exchange must not pass for this one's.
    std::filesystem::create_directories(cache_.path() + "/velmora");
    for (const char* name : {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"})
        ASSERT_TRUE(testsupport::WriteFileBytes(WorkFile(name), "stale"));
    SetScript("<img src=/stars/x.jpg>", "");
    const std::vector<int> events = SubmitAndWait();
    EXPECT_EQ(events, (std::vector<int>{weFailed}));
    for (const char* name : {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"}) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_EQ(Paths(), (std::vector<std::string>{UploadUrlPath}));
}

TEST_F(ProtocolTest, WorkingFolderThatCannotBeMadeFailsTheSubmissionBeforeTheUpload) {
    SetScript("<img src=/stars/x.jpg alt=X>");
    // A plain file where the cache folder should be.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file("cache"), "x"));
    // XDG_CACHE_HOME names a plain file, so the working folder cannot be made under it and no
    // request goes out.
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", dir_.file("cache"));
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weFailed}));
    EXPECT_TRUE(Paths().empty());
}

TEST_F(ProtocolTest, FilesGoToAWorkingFolderMadeForTheUserAlone) {
    SetScript("<img src=/stars/x.jpg alt=X>");
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weUploaded, weStar1, weStar1Saved, weDone}));
    struct stat st {};
    ASSERT_EQ(stat((cache_.path() + "/velmora").c_str(), &st), 0);
    // Only the owner may read, write or enter the working folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Working("1.jpg"), PictureFor("/stars/x.jpg"));
}

TEST_F(ProtocolTest, LocationIsUsedExactlyAsReceived) {
    // A second server answers its own result path with a one-star page and every other path with
    // "pic".
    ScriptServer elsewhere([](const Request& r) {
        return Reply(Answer("200 OK", "", r.Path() == "/other/result" ? "<img src=/stars/e.jpg alt=E>" : "pic"));
    });
    SetScript("", elsewhere.BaseUrl() + "/other/result");
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weUploaded, weStar1, weStar1Saved, weDone}));
    EXPECT_EQ(Working("result.htm"), "<img src=/stars/e.jpg alt=E>");
    // The result page comes from the Location's server, while the star picture is still requested
    // from the suite server.
    EXPECT_EQ(Paths(), (std::vector<std::string>{UploadUrlPath, "/stars/e.jpg"}));  // pictures from ServerBaseUrl

    // A relative Location is not resolved against the server: nothing answers it.
    server_->ClearRecords();
    SetScript("<img src=/stars/x.jpg>", "/result/page.htm");
    EXPECT_EQ(SubmitAndWait(), (std::vector<int>{weUploaded, weDone}));
    // A relative Location is kept as ResultUrl unchanged; its fetch fails, so result.htm is empty
    // and only the upload reaches the suite server.
    EXPECT_EQ(raw_->ResultUrl, "/result/page.htm");
    EXPECT_EQ(Working("result.htm"), "");
    EXPECT_EQ(Paths(), (std::vector<std::string>{UploadUrlPath}));
}

TEST_F(ProtocolTest, NextUploadNamesTheLastUrlOfTheSubmissionBeforeAsReferer) {
    SetScript("<img src=/stars/s.jpg alt=S><img src=/cgi-bin/index/v/last.jpg>");
    SubmitAndWait();
    SetScript("<p>nothing</p>");
    SubmitAndWait();
    SetScript("", "");
    SubmitAndWait();
    SubmitAndWait();

    std::vector<std::string> uploadReferers;
    for (const Request& r : server_->Requests())
        if (r.Method() == "POST") uploadReferers.push_back(r.Header("Referer"));
    // Traced: the first upload has no Referer since nothing came before; the second names the
    // first submission's last picture; the third names the result page of the second, which had no
    // pictures; the fourth names the third's upload, which got no Location.
    EXPECT_EQ(uploadReferers, (std::vector<std::string>{"", Url("/cgi-bin/index/v/last.jpg"), Url("/result/page.htm"),
                                                        Url(UploadUrlPath)}));
}

// Long enough that a close waiting for the server's silence to time out
// cannot pass for a quick one.
class LongSocketWait {
public:
    // Raises the socket I/O limit to 5 seconds for the scope and restores the saved limits on
    // destruction.
    LongSocketWait() : saved_(SockLimits()) { SockLimits().IoMs = 5000; }
    ~LongSocketWait() { SockLimits() = saved_; }

private:
    SockTimeouts saved_;
};

TEST_F(ProtocolTest, CloseDuringAnUploadNeverAnsweredEndsAtOnceWithNoEventOrFile) {
    LongSocketWait wait;
    SetScript("<img src=/stars/x.jpg alt=X>");
    // With a 5 second I/O limit in force, a close under one second shows the abort did not wait
    // for the server to time out.
    EXPECT_LT(CloseWhileWaitingFor(UploadUrlPath), std::chrono::seconds(1));
    // A close during the upload leaves no event at all and no working file.
    EXPECT_TRUE(seen_.empty());  // not even weFailed
    for (const char* name : WorkingFiles) EXPECT_FALSE(Exists(name)) << name;
}

TEST_F(ProtocolTest, CloseWhileTheResultPageIsNeverAnsweredEndsAtOnceAndWritesNothing) {
    LongSocketWait wait;
    SetScript("<img src=/stars/x.jpg alt=X>");
    EXPECT_LT(CloseWhileWaitingFor("/result/page.htm"), std::chrono::seconds(1));
    // The upload was answered, so only weUploaded arrives, and the close leaves no working file.
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, weUploaded);
    for (const char* name : WorkingFiles) EXPECT_FALSE(Exists(name)) << name;
}

TEST(WorkerReference, StartWorkerAndStopWorkerManageTheOneWorker) {
    // The global Worker must be unset on entry; StartWorker sets it and StopWorker clears it.
    ASSERT_EQ(Worker, nullptr);
    std::vector<int> events;
    StartWorker([&](int code) { events.push_back(code); });
    ASSERT_NE(Worker, nullptr);
    Worker->Command.store(9);  // ignored
    StopWorker();
    EXPECT_EQ(Worker, nullptr);
    // Starting and stopping with only an ignored command stored gives no event.
    EXPECT_TRUE(events.empty());
}

}  // namespace
