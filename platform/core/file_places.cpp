/*
 * Resolves where the program's files live, with no stored state. DataFolderFor and PluginFileFor
 * probe an installation prefix, the parent of the executable's folder, using stat, and fall back
 * to the executable's folder. WorkingFolder derives a per-user cache path from XDG_CACHE_HOME,
 * HOME or the password database at each call. MakeWorkingFolder creates that path and checks it is
 * usable.
 */
#include "platform/core/file_places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kFolderName = "velmora";

bool IsFolder(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder that holds `exeFolder`: the installation's prefix for "<prefix>/bin".
std::string ParentOf(const std::string& exeFolder) {
    // "/usr/bin" gives "/usr"; "/bin" gives an empty prefix, so the paths built from it start at
    // the root.
    const std::size_t slash = exeFolder.rfind('/');
    return slash == std::string::npos ? std::string() : exeFolder.substr(0, slash);
}

std::string Home() {
    const char* home = std::getenv("HOME");
    // An empty or relative HOME is ignored in favour of the password database.
    if (home && home[0] == '/') return home;
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* found = nullptr;
    // If the entry does not fit in the fixed buffer, the call fails and no home is returned.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir &&
        pw.pw_dir[0] == '/')
        return pw.pw_dir;
    return {};
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// mkdir -p with mode 0700 for every folder it makes.
bool MakeFolders(const std::string& path) {
    if (IsFolder(path)) return true;
    // The search starts at index 1, so "/a/b" makes "/a" and then "/a/b" without trying an empty
    // part.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        // EEXIST lets existing parents pass; a plain file of that name also passes here, which the
        // final IsFolder check catches.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return IsFolder(path);
}

}  // namespace

std::string DataFolderFor(const std::string& exeFolder) {
    if (exeFolder.rfind('/') != std::string::npos) {
        const std::string installed = ParentOf(exeFolder) + "/share/" + kFolderName;
        if (IsFolder(installed)) return installed;
    }
    return exeFolder;
}

std::string PluginFileFor(const std::string& exeFolder, const std::string& name) {
    const std::string beside = exeFolder + "/" + name;
    if (IsFile(beside)) return beside;
    if (exeFolder.rfind('/') != std::string::npos) {
        const std::string installed = ParentOf(exeFolder) + "/lib/" + kFolderName + "/" + name;
        if (IsFile(installed)) return installed;
    }
    return beside;
}

std::string WorkingFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = WithoutTrailingSlashes(cache);
    } else {
        const std::string home = Home();
        if (home.empty()) return {};
        base = WithoutTrailingSlashes(home) + "/.cache";
    }
    // XDG_CACHE_HOME set to "/" would otherwise give "//velmora"; clearing it gives "/velmora".
    if (base == "/") base.clear();
    return base + "/" + kFolderName;
}

std::string WorkingFile(const std::string& name) {
    const std::string folder = WorkingFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool MakeWorkingFolder() {
    const std::string folder = WorkingFolder();
    // access checks write and search permission, both needed to create files inside the folder.
    return !folder.empty() && MakeFolders(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}
