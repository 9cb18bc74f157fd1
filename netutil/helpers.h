#pragma once
// Path, file and URL helpers shared by the network code and the worker.
// Byte strings throughout; failures come back as an empty string or false.
#include <string>

// Folder of the running executable, without a trailing "/" (set at start-up).
extern std::string AppDir;
// Current directory as it was at start-up; "/" for the root, otherwise no
// trailing "/". Later changes of the current directory do not affect it.
extern std::string StartDir;

// Fills StartDir from the current directory, once: a later call while it
// holds a value changes nothing.
void CaptureStartDir();

// The folder of the running executable (from /proc/self/exe), without a
// trailing "/"; empty when it cannot be determined.
std::string ExecutableFolder();

// Full path of a file name: empty gives StartDir, a relative name is joined to
// StartDir, the first doubled "/" collapses once, whole "." names drop and
// whole ".." names climb. Empty when it cannot be formed (a climb above the
// root, no StartDir for a relative name, a NUL byte in the name).
std::string ExpandPath(const std::string& path);

// The whole file as bytes; empty when it is missing or cannot be read, or is
// larger than the machine's memory or than the memory that can be had.
std::string FileToString(const std::string& fileName);
// Appends the whole file's bytes to out, growing it once to hold them and
// roomAfter bytes more, so that a large file is never held twice. False (out
// unchanged) when the file is missing, cannot be read or does not fit in
// memory.
bool AppendFileToString(std::string& out, const std::string& fileName, std::size_t roomAfter = 0);

// Creates or replaces the file with exactly these bytes; true when every byte
// was written (empty data gives an empty file and true).
bool StringToFile(const std::string& fileName, const std::string& data);

// The six parts of a URL, each empty when absent. Port stays text.
struct UrlParts {
    std::string Scheme;
    std::string User;
    std::string Password;
    std::string Host;
    std::string Port;
    std::string Path;  // from the first "/" of the authority on, query included
};

UrlParts SplitUrl(const std::string& url);
void SplitUrl(const std::string& url, std::string& scheme, std::string& user,
              std::string& password, std::string& host, std::string& port,
              std::string& path);
