// Path, file and URL helpers.
#include "netutil/helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

// Sets StartDir and AppDir for one test and puts the old values back.
class WithDirs {
public:
    // The current globals are saved before they are overwritten, and the destructor puts them back
    // even when a check in the test fails.
    WithDirs(const std::string& start, const std::string& app)
        : oldStart_(StartDir), oldApp_(AppDir) {
        StartDir = start;
        AppDir = app;
    }
    ~WithDirs() {
        StartDir = oldStart_;
        AppDir = oldApp_;
    }

private:
    std::string oldStart_, oldApp_;
};

// start becomes StartDir for one row; path is a std::string so that a row can hold an embedded
// NUL.
struct PathCase {
    const char* start;
    std::string path;
    std::string expected;
};

// A relative path is joined to StartDir before "." and ".." are resolved. For example, "../x" with
// StartDir "/home/u" becomes "/home/u/../x", the ".." drops "u", and the result is "/home/x".
// Climbing above the root, a relative path with an empty StartDir, and a NUL each give "".
TEST(ExpandPath, Table) {
    const std::vector<PathCase> cases = {
        {"/home/u", "", "/home/u"},                       // empty gives StartDir
        {"/home/u", "x.jpg", "/home/u/x.jpg"},            // relative join
        {"/", "x.jpg", "/x.jpg"},                         // join with the root collapses
        {"/home/u", "/abs/x.jpg", "/abs/x.jpg"},          // absolute stays
        {"/home/u", "/a//b//c", "/a/b//c"},               // only the first doubled "/" collapses
        {"/home/u", "sub//x", "/home/u/sub/x"},
        {"/home/u", "/a/b/../c", "/a/c"},
        {"/home/u", "../x", "/home/x"},
        {"/home/u", "/a/..", "/"},
        {"/home/u", "/a/b/../..", "/"},
        {"/home/u", "/..", ""},                           // above the root
        {"/home/u", "/a/../../x", ""},
        {"/", "..", ""},
        {"/home/u", "/a/..photos/x.jpg", "/a/..photos/x.jpg"},  // names that begin with dots stay
        {"/home/u", "/a/.../x", "/a/.../x"},
        {"/home/u", "/a/b../x", "/a/b../x"},
        {"/home/u", "/a/.hidden/x", "/a/.hidden/x"},
        {"/home/u", "/a/./b/.", "/a/b"},                  // "." steps drop
        {"/home/u", "./x", "/home/u/x"},
        {"/home/u", ".", "/home/u"},
        {"/home/u", "/a/b/", "/a/b/"},
        {"/home/u", "/a/b//c//../d", "/a/b/d"},          // ".." after a kept doubled "/"
        {"", "rel", ""},                                  // no StartDir to join with
        {"/home/u", std::string("/a\0b", 4), ""},          // a NUL would open another file
    };
    for (const PathCase& c : cases) {
        // Each row builds its own WithDirs, so StartDir is reset per row; AppDir is held at
        // "/app", and no expected result depends on it.
        WithDirs dirs(c.start, "/app");
        EXPECT_EQ(ExpandPath(c.path), c.expected) << "start " << c.start << ", path " << c.path;
    }
}

// WithDirs empties StartDir first, so the first CaptureStartDir sees no earlier value; the second
// call, made after chdir("/"), must keep the first capture.
TEST(StartDir, CapturedOnceFromTheCurrentDirectory) {
    testsupport::TempDir tmp;
    WithDirs dirs("", "");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
    CaptureStartDir();
    std::string captured = StartDir;
    ASSERT_EQ(::chdir("/"), 0);
    CaptureStartDir();  // a later call changes nothing
    EXPECT_EQ(StartDir, captured);
    char real[4096];
    ASSERT_NE(::realpath(tmp.path().c_str(), real), nullptr);
    // realpath resolves any symlinks in the temporary folder's path, and the captured value must
    // equal this resolved form.
    EXPECT_EQ(captured, real);
    ASSERT_EQ(::chdir(old), 0);
}

TEST(ExecutableFolder, IsTheFolderOfThisTest) {
    std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    struct stat st {};
    // program_invocation_short_name is glibc's name for the running program, so finding it in the
    // folder proves the folder is this executable's own.
    EXPECT_EQ(::stat((folder + "/" + program_invocation_short_name).c_str(), &st), 0) << folder;
}

// Members are built in declaration order, so tmp exists before dirs points StartDir and AppDir at
// it. They are destroyed in reverse order, so the globals are restored before tmp goes away.
class FileHelpers : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    WithDirs dirs{tmp.path(), tmp.path()};
};

TEST_F(FileHelpers, FileToStringReadsExactBytes) {
    // The 8 bytes include a NUL, CR LF and bytes above 0x7F, so a read that stops at a NUL or
    // translates line ends would differ.
    const std::string bytes("a\0b\r\n\xff\x80z", 8);
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("bin"), bytes));
    EXPECT_EQ(FileToString(tmp.file("bin")), bytes);
    EXPECT_EQ(FileToString("bin"), bytes) << "relative to StartDir";
}

// A read-only file still reads, since only read access is needed; an empty file, a missing file
// and a folder all give "".
TEST_F(FileHelpers, FileToStringOfReadOnlyEmptyAndMissingFiles) {
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("ro"), "kept"));
    ASSERT_EQ(::chmod(tmp.file("ro").c_str(), 0444), 0);
    EXPECT_EQ(FileToString(tmp.file("ro")), "kept");

    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("empty"), ""));
    EXPECT_EQ(FileToString(tmp.file("empty")), "");
    EXPECT_EQ(FileToString(tmp.file("missing")), "");
    EXPECT_EQ(FileToString(tmp.path()), "") << "a folder is no file";
}

// The sparse file is four times physical memory: for example, 4,000,000 pages of 4096 bytes make
// 65,536,000,000 bytes. FileToString must give "" for it; cutting the file back to 2 bytes then
// shows that its size alone caused the empty result.
TEST_F(FileHelpers, FileToStringOfAFileLargerThanMemoryIsEmpty) {
    // Sparse: it takes no disk space, and it is never read.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(pages, 0);
    ASSERT_GT(pageSize, 0);
    const off_t size = static_cast<off_t>(pages) * pageSize * 4;
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("huge.jpg"), "\xFF\xD8"));
    ASSERT_EQ(::truncate(tmp.file("huge.jpg").c_str(), size), 0) << std::strerror(errno);
    EXPECT_EQ(FileToString(tmp.file("huge.jpg")), "");
    // The same file cut back to size reads as before.
    ASSERT_EQ(::truncate(tmp.file("huge.jpg").c_str(), 2), 0);
    EXPECT_EQ(FileToString(tmp.file("huge.jpg")), "\xFF\xD8");
}

// A decoy me.jpg directly in tmp catches any reading that treats the leading dots of "..photos" as
// a path step.
TEST_F(FileHelpers, FileToStringOfAFolderNamedWithDots) {
    // "..photos" is a folder, not a step up: the right file must be read.
    ASSERT_EQ(::mkdir(tmp.file("..photos").c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("..photos/me.jpg"), "mine"));
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("me.jpg"), "other"));
    EXPECT_EQ(FileToString("..photos/me.jpg"), "mine");
}

// The 1000-byte file must end up exactly 6 bytes long, so the write truncates rather than
// overwrites in place; the relative empty write must then leave a 0-byte file.
TEST_F(FileHelpers, StringToFileReplacesALongerFile) {
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("f"), std::string(1000, 'o')));
    const std::string bytes("new\0\r\n", 6);
    EXPECT_TRUE(StringToFile(tmp.file("f"), bytes));
    EXPECT_EQ(testsupport::ReadFileBytes(tmp.file("f")), bytes);

    EXPECT_TRUE(StringToFile("f", ""));
    struct stat st {};
    ASSERT_EQ(::stat(tmp.file("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

// The three failures are a missing parent folder, "/..", which ExpandPath turns into "", and a
// folder without write permission (0555).
TEST_F(FileHelpers, StringToFileFailures) {
    EXPECT_FALSE(StringToFile(tmp.file("no/such/folder/f"), "x"));
    EXPECT_FALSE(StringToFile("/..", "x"));
    if (::geteuid() != 0) {  // root writes anywhere
        ASSERT_EQ(::mkdir(tmp.file("locked").c_str(), 0555), 0);
        EXPECT_FALSE(StringToFile(tmp.file("locked/f"), "x"));
    }
}

struct UrlCase {
    std::string url;
    UrlParts expected;
};

// From the rows: a leading "/" with no scheme defaults to http, and a scheme followed by ":" alone
// is lower-cased, while one before "://" keeps its case. mailto splits user from host at the last
// "@". With no "/" after the host, a query stays in the host, and a ":" with nothing after it
// gives an empty port.
TEST(SplitUrl, Table) {
    // scheme, user, password, host, port, path
    const std::vector<UrlCase> cases = {
        {"", {"", "", "", "", "", ""}},
        {"http://server:8080/a/b?c=1", {"http", "", "", "server", "8080", "/a/b?c=1"}},
        {"/cgi-bin/x", {"http", "", "", "", "", "/cgi-bin/x"}},
        {"HTTP:/x", {"http", "", "", "", "", "/x"}},
        {"http://server?q=1", {"http", "", "", "server?q=1", "", ""}},
        {"http://server:/x", {"http", "", "", "server", "", "/x"}},
        {"mailto:someone@example.com", {"mailto", "someone", "", "example.com", "", ""}},
        {"MAILTO:a@b@c", {"mailto", "a@b", "", "c", "", ""}},
        {"ftp://u:p@h:21/f", {"ftp", "u", "p", "h", "21", "/f"}},
        {"HtTp://h/", {"HtTp", "", "", "h", "", "/"}},    // scheme as written before "://"
        {"http://u@h/p", {"http", "u", "", "h", "", "/p"}},
        {"http://u:p:q@h:1/p", {"http", "u", "p:q", "h", "1", "/p"}},
        {"http://u@h:p@x", {"http", "u@h", "p", "x", "", ""}},  // the last "@" wins
        {"/", {"http", "", "", "", "", ""}},
        {"//host:81/p", {"http", "", "", "", "", "/host:81/p"}},  // the authority starts at the 2nd "/"
        {"http:/", {"http", "", "", "", "", ""}},
        {"http:", {"http", "", "", "", "", ""}},
        {"http:xy", {"http", "", "", "", "", "xy"}},      // 7th character not "/"
        {"host:80/p", {"", "", "", "host", "80", "/p"}},
        {"plain", {"", "", "", "plain", "", ""}},
    };
    for (const UrlCase& c : cases) {
        UrlParts p = SplitUrl(c.url);
        // The trace is set before the six checks, so any failure names the URL.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(p.Scheme, c.expected.Scheme);
        EXPECT_EQ(p.User, c.expected.User);
        EXPECT_EQ(p.Password, c.expected.Password);
        EXPECT_EQ(p.Host, c.expected.Host);
        EXPECT_EQ(p.Port, c.expected.Port);
        EXPECT_EQ(p.Path, c.expected.Path);
    }
}

// In this overload every out-parameter is written, even when the result is empty, so none of the
// "old" values survives.
TEST(SplitUrl, OutParametersAreAllOverwritten) {
    std::string s = "old", u = "old", pw = "old", h = "old", po = "old", pa = "old";
    SplitUrl("http://h:1", s, u, pw, h, po, pa);
    EXPECT_EQ(std::vector<std::string>({s, u, pw, h, po, pa}),
              std::vector<std::string>({"http", "", "", "h", "1", ""}));
}

}  // namespace
