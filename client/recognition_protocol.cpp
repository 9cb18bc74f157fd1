/*
 * Runs the exchange with the recognition server for a TThPhAss worker and reports each step
 * through Notify. Probe only requests ProbePath. Submit posts the eye points, photo and gender as
 * a multipart form, takes the answer's Location as the result address, fetches that page and hands
 * over to FetchResults. FetchResults saves the page, walks its img tags and downloads the star and
 * user pictures into the worker's files. After each request, an aborted exchange ends the run with
 * no further notice.
 */
#include "client/recognition_protocol.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "client/server_base_url.h"
#include "client/worker.h"
#include "netutil/character_references.h"
#include "netutil/helpers.h"
#include "netutil/html_scanner.h"
#include "platform/core/file_places.h"
#include "netutil/tmime.h"

namespace {

// Only the text is lowered, so the prefix must be given in lower case: "Stars/a.jpg" matches
// "stars/".
bool StartsWithLower(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The files this worker writes; none of an earlier submission may be taken
// for a result of this one.
void RemoveWorkingFiles(const TThPhAss& worker) {
    // Each path is removed whether or not it exists, and a failed removal is ignored.
    for (const std::string& path : {ResultPageFile(), worker.UserPictureFile, worker.StarPictureFile1,
                                    worker.StarPictureFile2, worker.StarPictureFile3})
        std::remove(path.c_str());
}

}  // namespace

std::string ResultPageFile() { return WorkingFile("result.htm"); }

void Probe(TThPhAss& worker) {
    worker.Client.Url = ServerBaseUrl() + ProbePath;
    worker.Notify(worker.Client.GetUrl() ? weProbeOk : weFailed);
}

void Submit(TThPhAss& worker) {
    if (worker.ExchangeAborted()) return;
    // With nowhere to keep the result the request cannot succeed: it fails
    // at once, as an unreachable server does.
    if (!MakeWorkingFolder()) {
        worker.Notify(weFailed);
        return;
    }
    RemoveWorkingFiles(worker);
    const SubmitRequest& request = worker.Request;
    THttpCli& client = worker.Client;

    TMime form;
    form.AddField("send", "1");
    form.AddField("fs", "");
    form.AddField("z", "");
    form.AddField("xl", std::to_string(request.LeftEyeX));
    form.AddField("yl", std::to_string(request.LeftEyeY));
    form.AddField("xr", std::to_string(request.RightEyeX));
    form.AddField("yr", std::to_string(request.RightEyeY));
    form.AddFile("foto", request.PhotoPath);
    form.AddField("gender", std::to_string(request.Gender));
    form.AddField("x", "23");
    form.AddField("y", "14");
    form.Finish();

    // The Referer becomes whatever Url the client last requested.
    client.Referer = client.Url;
    client.Url = ServerBaseUrl() + UploadPath;
    // The result is not checked here. A failed request leaves the answer headers empty, so
    // Location is empty and the upload is reported as failed.
    client.PostForm(form);
    if (worker.ExchangeAborted()) return;

    const std::string location = client.ResponseHeaders.Get("Location");
    if (location.empty()) {
        worker.Notify(weFailed);
        return;
    }
    worker.Notify(weUploaded, [&] { worker.ResultUrl = location; });

    client.Referer = client.Url;
    client.Url = location;
    // The result is not checked. An unanswered GET leaves an empty body, which FetchResults saves
    // as the page before ending with weDone.
    client.GetUrl();
    FetchResults(worker);
}

void FetchResults(TThPhAss& worker) {
    // After an abort nothing more is written: the program is closing.
    if (worker.ExchangeAborted()) return;
    THttpCli& client = worker.Client;
    client.Referer = client.Url;
    // The picture requests below replace the client's body.
    const std::string page = std::move(client.ResponseBody);
    StringToFile(ResultPageFile(), page);

    std::string* const starNames[3] = {&worker.StarName1, &worker.StarName2, &worker.StarName3};
    const std::string* const starFiles[3] = {&worker.StarPictureFile1, &worker.StarPictureFile2,
                                             &worker.StarPictureFile3};
    int starsFound = 0;
    // NextTag's position is 1-based, hence the pos - 1 when the tag is cut out.
    std::int64_t pos = 1;
    std::int64_t len = 0;
    for (;;) {
        const int kind = NextTag(page, pos, len);
        if (kind == 0) break;
        if (kind != 1) continue;
        const std::string tag = page.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
        if (TagName(tag) != "img") continue;
        const std::string src = TagAttr(tag, "src");

        // Only the first three matching images count. The counter picks the event, name and file:
        // the second star gives weStar1 + 1, StarName2 and StarPictureFile2.
        if (starsFound < 3 && StartsWithLower(src, StarPrefix)) {
            const int n = ++starsFound;
            const std::string alt = DecodeCharacterReferences(TagAttr(tag, "alt"));
            worker.Notify(weStar1 + n - 1, [&] { *starNames[n - 1] = alt; });
            client.Url = ServerBaseUrl() + src;
            client.GetUrl();
            if (worker.ExchangeAborted()) return;
            StringToFile(*starFiles[n - 1], client.ResponseBody);
            worker.Notify(weStar1Saved + n - 1);
        }
        // This test is separate from the star test, so every matching user picture is fetched, and
        // each one overwrites UserPictureFile.
        if (StartsWithLower(src, UserPicturePrefix)) {
            worker.Notify(weUserPicture);
            client.Url = ServerBaseUrl() + src;
            client.GetUrl();
            if (worker.ExchangeAborted()) return;
            StringToFile(worker.UserPictureFile, client.ResponseBody);
            worker.Notify(weUserPictureSaved);
        }
    }
    // It is sent even when the page held no star or user picture.
    worker.Notify(weDone);
}
