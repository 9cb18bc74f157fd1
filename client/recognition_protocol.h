#pragma once
// The conversation with the recognition server, run on the worker thread
// through the worker's HTTP client. Results are the events raised through
// Notify, the worker's output fields and the working files in the user's
// working folder.
#include <string>

class TThPhAss;

// Paths below ServerBaseUrl.
inline constexpr const char* ProbePath = "/cgi-bin/index/u/&z=u2";
inline constexpr const char* UploadPath = "/cgi-bin/index/u/";
// Picture sources on the result page that count, compared in lower case.
inline constexpr const char* StarPrefix = "/stars/";
inline constexpr const char* UserPicturePrefix = "/cgi-bin/index/v/";

// One GET that tells whether the server answers: weProbeOk or weFailed.
void Probe(TThPhAss& worker);
// Uploads worker.Request, follows Location to the result page and fetches
// its pictures (FetchResults). Starts by removing the working files.
void Submit(TThPhAss& worker);
// Saves the result page the client holds as result.htm and downloads the
// pictures it names, raising their events in page order, then weDone.
void FetchResults(TThPhAss& worker);

// WorkingFile("result.htm")
std::string ResultPageFile();
