// Where the program finds its data and keeps its working files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/core/file_places.h"
#include "support/env_guard.h"
#include "support/test_paths.h"

namespace {

// The tree under the temporary root mimics an installation (prefix/bin next to
// prefix/share/velmora) and a build output (build/bin with no share folder). DataFolderFor is
// given the program's folder and returns the share/velmora folder beside that program folder only
// while that directory exists; otherwise it returns the program folder itself.
TEST(FilePlaces, DataLiesInShareVelmoraOfAnInstallationElseBesideTheProgram) {
    testsupport::TempDir root;
    const std::string prefix = root.path() + "/opt/v";
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(root.path() + "/build/bin");
    // Before the data is installed the program's own folder is all there is.
    EXPECT_EQ(DataFolderFor(prefix + "/bin"), prefix + "/bin");
    // Once share/velmora exists, the same call switches to it. The build tree has no such folder,
    // so it still yields its own bin.
    std::filesystem::create_directories(prefix + "/share/velmora");
    EXPECT_EQ(DataFolderFor(prefix + "/bin"), prefix + "/share/velmora");
    EXPECT_EQ(DataFolderFor(root.path() + "/build/bin"), root.path() + "/build/bin");
    // A plain file of that name is no data folder.
    ASSERT_TRUE(testsupport::WriteFileBytes(root.path() + "/build/share", "x"));
    // build/share is now a regular file, so build/share/velmora cannot be a directory and the
    // result stays build/bin.
    EXPECT_EQ(DataFolderFor(root.path() + "/build/bin"), root.path() + "/build/bin");
}

// PluginFileFor looks for the plugin beside the program first, then in prefix/lib/velmora. A
// candidate counts only if it is a regular file. When neither qualifies, the path beside the
// program is returned anyway.
TEST(FilePlaces, PluginBesideTheProgramElseInLibVelmoraOfAnInstallation) {
    testsupport::TempDir root;
    const std::string prefix = root.path() + "/opt/v";
    const std::string build = root.path() + "/build/bin";
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(build);
    const std::string name = "libplugin.so";
    // Neither there: the path beside the program, for the opening to name.
    EXPECT_EQ(PluginFileFor(prefix + "/bin", name), prefix + "/bin/" + name);
    // A folder of that name is no plugin.
    std::filesystem::create_directories(prefix + "/lib/velmora/" + name);
    EXPECT_EQ(PluginFileFor(prefix + "/bin", name), prefix + "/bin/" + name);
    // The directory must go before a regular file can be written at the same path.
    std::filesystem::remove(prefix + "/lib/velmora/" + name);
    ASSERT_TRUE(testsupport::WriteFileBytes(prefix + "/lib/velmora/" + name, "x"));
    // Only the installed copy exists here, so it is chosen over the absent file beside the
    // program.
    EXPECT_EQ(PluginFileFor(prefix + "/bin", name), prefix + "/lib/velmora/" + name);
    // The build folder keeps it beside the program; that one comes first.
    ASSERT_TRUE(testsupport::WriteFileBytes(build + "/" + name, "x"));
    EXPECT_EQ(PluginFileFor(build, name), build + "/" + name);
    // With copies in both places, the one beside the program wins even though lib/velmora still
    // holds a file.
    ASSERT_TRUE(testsupport::WriteFileBytes(prefix + "/bin/" + name, "x"));
    EXPECT_EQ(PluginFileFor(prefix + "/bin", name), prefix + "/bin/" + name);
}

// HOME is pinned so the fallback is fixed. XDG_CACHE_HOME is used only when it is absolute, with
// trailing slashes dropped, and velmora is appended. Examples: "/var/cache/ann//" gives
// "/var/cache/ann/velmora" and "/" gives "/velmora", not "//velmora". Empty, unset and relative
// values all fall back to /home/ann/.cache.
TEST(FilePlaces, WorkingFolderFollowsTheCacheHomeOrTheHome) {
    testsupport::ScopedEnv home("HOME", std::string("/home/ann"));
    struct Case {
        // An unset variable and an empty one are separate cases, so the Case struct needs a null
        // marker.
        const char* cacheHome;  // nullptr: unset
        const char* folder;
    } const cases[] = {
        {"/var/cache/ann", "/var/cache/ann/velmora"},
        {"/var/cache/ann//", "/var/cache/ann/velmora"},
        {nullptr, "/home/ann/.cache/velmora"},
        {"", "/home/ann/.cache/velmora"},
        {"relative/cache", "/home/ann/.cache/velmora"},
        {"/", "/velmora"},
    };
    for (const Case& c : cases) {
        // The guard lives inside the loop body, so each case's value is restored before the next
        // case sets its own.
        testsupport::ScopedEnv cache("XDG_CACHE_HOME",
                                     c.cacheHome ? std::optional<std::string>(c.cacheHome) : std::nullopt);
        EXPECT_EQ(WorkingFolder(), c.folder) << (c.cacheHome ? c.cacheHome : "(unset)");
        // WorkingFile joins the name with exactly one slash, so the "/" case gives
        // "/velmora/0.jpg".
        EXPECT_EQ(WorkingFile("0.jpg"), std::string(c.folder) + "/0.jpg");
    }
}

// With both variables removed, the home folder comes from the user database. Its value differs
// between machines, so only the result's shape is checked.
TEST(FilePlaces, WithoutHomeInTheEnvironmentTheUserDatabaseGivesIt) {
    testsupport::ScopedEnv home("HOME", std::nullopt);
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    const std::string folder = WorkingFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(folder.ends_with("/.cache/velmora")) << folder;
}

// Both the missing parent and the working folder itself must come out with owner-only permissions.
TEST(FilePlaces, WorkingFolderIsMadeForTheUserAloneWithItsParents) {
    testsupport::TempDir root;
    const std::string cacheHome = root.path() + "/new/cache";
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", cacheHome);
    ASSERT_TRUE(MakeWorkingFolder());
    for (const std::string& made : {cacheHome, cacheHome + "/velmora"}) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // Again: the folder is there and stays as it is.
    ASSERT_EQ(chmod((cacheHome + "/velmora").c_str(), 0750), 0);
    EXPECT_TRUE(MakeWorkingFolder());
    struct stat st {};
    ASSERT_EQ(stat((cacheHome + "/velmora").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// There are two refusals. In the first, the cache home is a regular file, so nothing can be made
// under it. In the second, the folder exists but grants no write permission, so being there is not
// enough.
TEST(FilePlaces, WorkingFolderThatCannotBeMadeOrWrittenIsRefused) {
    testsupport::TempDir root;
    ASSERT_TRUE(testsupport::WriteFileBytes(root.file("file"), "x"));
    {
        testsupport::ScopedEnv cache("XDG_CACHE_HOME", root.file("file"));
        EXPECT_FALSE(MakeWorkingFolder());
    }
    {
        // A working folder the user may not write to (root may write anywhere).
        if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
        std::filesystem::create_directories(root.file("ro/velmora"));
        // 0500 gives the owner read and search but no write.
        ASSERT_EQ(chmod(root.file("ro/velmora").c_str(), 0500), 0);
        testsupport::ScopedEnv cache("XDG_CACHE_HOME", root.file("ro"));
        EXPECT_FALSE(MakeWorkingFolder());
    }
}

}  // namespace
