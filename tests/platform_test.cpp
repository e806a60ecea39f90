// platform_test.cpp -- folder listing, the user's folders, the random generator and the
// multitexture lookup
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/fileAccess.h"
#include "platform/folderList.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "platform/userFolders.h"
#include "support/glContext.h"
#include "support/testUtil.h"

// Listing keeps hidden entries and subfolders and sorts by byte value, not by number or case. So
// "10.bmp" comes before "9.bmp" because '1' is below '9', upper case comes before lower case, and
// the name whose first byte is above every ASCII byte sorts last.
TEST(FolderList, ListsEveryEntrySortedByteWise)
{
    testutil::TempDir dir;
    for (const char* name : {"b.bmp", "a.bmp", "B.bmp", ".hidden", "\xc3\xa9t\xc3\xa9.bmp", "10.bmp", "9.bmp"})
        testutil::writeTextFile(dir.file(name), "x");
    testutil::makeDir(dir.file("sub"));

    std::vector<std::string> names;
    ASSERT_TRUE(listFolder(dir.path(), names));
    const std::vector<std::string> expected = {".hidden", "10.bmp", "9.bmp", "B.bmp", "a.bmp",
                                               "b.bmp",   "sub",    "\xc3\xa9t\xc3\xa9.bmp"};
    EXPECT_EQ(names, expected);
}

TEST(FolderList, MissingFolderFailsAndClears)
{
    // The stale entry checks that a failed listing empties the vector instead of leaving earlier
    // contents behind.
    std::vector<std::string> names = {"stale"};
    EXPECT_FALSE(listFolder("/nonexistent/kobbs/maps", names));
    EXPECT_TRUE(names.empty());
}

// Only regular files are opened, and nothing else is waited on: a named pipe's open would wait
// for a writer for ever, a device's read might never end.
TEST(RegularFile, OpensRegularFilesAndRefusesTheRestUnread)
{
    testutil::TempDir dir;
    testutil::writeTextFile(dir.file("plain"), "12345");
    // A fixed seconds and nanoseconds pair lets the test check stat.modifiedNs exactly: 1700000000
    // * 1000000000 + 123456789 = 1700000000123456789.
    struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("plain").c_str(), times, 0), 0);
    testutil::makeDir(dir.file("folder"));
    testutil::makeFifo(dir.file("pipe"));
    const struct {
        std::string path;
        const char* error;
    } refused[] = {{dir.file("missing"), "cannot open: No such file or directory"},
                   {dir.file("folder"), "not a regular file (a folder)"},
                   {dir.file("pipe"), "not a regular file (a named pipe)"},
                   {"/dev/null", "not a regular file (a character device)"}};
    // Each refused path goes through all three entry points. The descriptor form returns -1, the
    // stdio form nullptr, and the read form false, with the same error text.
    for (const auto& c : refused) {
        testutil::FifoWatchdog watchdog(c.path);
        std::string error;
        EXPECT_EQ(openRegularFile(c.path.c_str(), error), -1) << c.path;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(openRegularFileStdio(c.path.c_str(), error), nullptr) << c.path;
        std::string bytes;
        EXPECT_FALSE(readRegularFile(c.path.c_str(), 100, bytes, error)) << c.path;
        EXPECT_EQ(error, c.error);
        // The watchdog must never have been released, so none of the three calls may be left
        // waiting on the pipe.
        EXPECT_FALSE(watchdog.released()) << c.path;
    }

    std::string error, bytes;
    cFileStat stat;
    const int fd = openRegularFile(dir.file("plain").c_str(), error, &stat);
    ASSERT_GE(fd, 0) << error;
    close(fd);
    // The stat filled in by the successful open reports the five bytes written and the exact time
    // set above.
    EXPECT_EQ(stat.size, 5u);
    EXPECT_EQ(stat.modifiedNs, 1700000000123456789LL);
    ASSERT_TRUE(readRegularFile(dir.file("plain").c_str(), 5, bytes, error)) << error;
    EXPECT_EQ(bytes, "12345");
    // The size limit is inclusive: five bytes pass with a limit of 5 but fail with 4, and the
    // error names the limit.
    EXPECT_FALSE(readRegularFile(dir.file("plain").c_str(), 4, bytes, error));
    EXPECT_EQ(error, "larger than 4 bytes");
}

// A replaced file holds all of the new bytes or, when they cannot be written, all of the old
// ones; no temporary file is left either way.
TEST(ReplaceFile, AllOfTheNewBytesOrAllOfTheOld)
{
    testutil::TempDir dir;
    const std::string path = dir.file("cache.m");
    // After every successful or failed replacement, the folder must hold only the target itself,
    // with no temporary file left beside it.
    const auto folderHoldsOnlyTheFile = [&] {
        std::vector<std::string> names;
        return listFolder(dir.path(), names) && names == std::vector<std::string>{"cache.m"};
    };
    const auto content = [&] {
        const auto bytes = testutil::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    std::string error;
    EXPECT_EQ(replaceFile(path, "first", error), kReplaceOk) << error;
    EXPECT_EQ(replaceFile(path, "second and longer", error), kReplaceOk) << error;
    EXPECT_EQ(content(), "second and longer");
    EXPECT_TRUE(folderHoldsOnlyTheFile());

    // A writer killed before its rename left its temporary file; the next replacement removes
    // it, but not that of a writer still running (here the test's parent process).
    const pid_t gone = fork();
    // The child exits at once and is reaped by waitpid, so its pid names a process that is no
    // longer running. That makes its temporary file count as abandoned.
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string abandoned = path + ".tmp-" + std::to_string(gone) + "-0";
    const std::string running = path + ".tmp-" + std::to_string(getppid()) + "-0";
    testutil::writeTextFile(abandoned, "torn");
    testutil::writeTextFile(running, "being written");
    EXPECT_EQ(replaceFile(path, "second and longer", error), kReplaceOk) << error;
    EXPECT_FALSE(testutil::fileExists(abandoned));
    EXPECT_TRUE(testutil::fileExists(running));
    // The running writer's file is removed by hand so that the folder check further down sees only
    // cache.m.
    std::remove(running.c_str());

    // A missing parent folder fails when the temporary file is created, and the error holds only
    // the system's message text.
    EXPECT_EQ(replaceFile(dir.file("no/such/folder/cache.m"), "x", error), kReplaceCannotCreate);
    EXPECT_EQ(error, "No such file or directory");

    // A write cut short, here by a limit on the size of files the process may write: the kernel
    // refuses the write instead of sending its signal, which is ignored meanwhile.
    const std::string big(64 * 1024, 'b');
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The 4096-byte limit lies far below the 64 KiB being written, so the write is cut short.
    small.rlim_cur = 4096;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const cReplaceFailure result = replaceFile(path, big, error);
    // The limit and the signal handler are restored straight after the call, before any check, so
    // the rest of the test writes under the saved settings.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, kReplaceCannotWrite);
    EXPECT_EQ(error, "File too large");
    // The old content survives the failed write whole.
    EXPECT_EQ(content(), "second and longer");
    EXPECT_TRUE(folderHoldsOnlyTheFile());
}

namespace {

// Sets (or, with no value, unsets) an environment variable for the scope.
class ScopedEnv {
public:
    // The old value is copied into the optional because a later setenv may overwrite the memory
    // that getenv's pointer refers to.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // The previous state is restored, including removing a variable that was unset before the
        // scope.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

// Each case gives both XDG variables the same value. An absolute value is returned as given, while
// a relative, empty or unset one falls back to HOME followed by /.cache or /.local/share.
TEST(UserFolders, XdgHomesAreAbsoluteOrFallBackBelowTheHomeFolder)
{
    const struct {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        const char* cache;
        const char* data;
    } cases[] = {
        {std::string("/x/cache"), std::string("/home/p"), "/x/cache", "/x/cache"},
        // A relative XDG path is to be ignored, and so is an empty one.
        {std::string("rel/cache"), std::string("/home/p"), "/home/p/.cache", "/home/p/.local/share"},
        {std::string(""), std::string("/home/p"), "/home/p/.cache", "/home/p/.local/share"},
        {std::nullopt, std::string("/home/p"), "/home/p/.cache", "/home/p/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? *c.xdg : "unset");
        ScopedEnv cacheVar("XDG_CACHE_HOME", c.xdg);
        ScopedEnv dataVar("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(xdgCacheHome(), c.cache);
        EXPECT_EQ(xdgDataHome(), c.data);
    }
    // Without HOME the password database names the home folder.
    ScopedEnv cacheVar("XDG_CACHE_HOME", std::nullopt);
    // With HOME unset the home folder is not known to the test, so only the result's shape is
    // checked: it is absolute and ends in "/.cache".
    ScopedEnv home("HOME", std::nullopt);
    const std::string cache = xdgCacheHome();
    ASSERT_FALSE(cache.empty());
    EXPECT_EQ(cache[0], '/');
    EXPECT_EQ(cache.substr(cache.size() - 7), "/.cache");
}

TEST(UserFolders, ExecutableAndWorkingFolders)
{
    // KOBBS_BUILD_DIR is a string literal joined to "/tests" at compile time. The executable's
    // folder stays fixed even though the working folder is changed below.
    EXPECT_EQ(executableFolder(), KOBBS_BUILD_DIR "/tests");
    testutil::TempDir dir;
    testutil::ScopedChdir cd(dir.path());
    // The comparison uses the canonical form of the temporary folder, because the expected value
    // is the fully resolved path.
    EXPECT_EQ(workingFolder(), std::filesystem::canonical(dir.path()).string());
}

TEST(UserFolders, MakeFoldersCreatesEveryParentOrSaysWhyNot)
{
    testutil::TempDir dir;
    std::string error;
    // makeFolders creates every missing parent, and it also succeeds when the folder already
    // exists.
    EXPECT_TRUE(makeFolders(dir.file("a/b/c"), error));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(makeFolders(dir.file("a/b/c"), error)) << "an existing folder is fine";
    testutil::writeTextFile(dir.file("file"), "x");
    // A path through a regular file fails, as does a path that is itself a regular file, and both
    // report a non-empty reason.
    EXPECT_FALSE(makeFolders(dir.file("file/sub"), error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(makeFolders(dir.file("file"), error));
    EXPECT_FALSE(error.empty());
}

TEST(GameRandom, RunsOverTheFifteenBitRangeAndRepeatsForASeed)
{
    gameSrand(1234);
    std::vector<int> first;
    int lo = kGameRandMax, hi = 0;
    // Over 200000 draws the generator must stay within 0 .. kGameRandMax and reach both ends of
    // that range.
    for (int i = 0; i < 200000; ++i) {
        const int r = gameRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kGameRandMax);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        if (i < 10)
            first.push_back(r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, kGameRandMax);

    // Reseeding with the same value must repeat the first ten draws in order.
    gameSrand(1234);
    for (int expected : first)
        EXPECT_EQ(gameRand(), expected);
}

TEST(GlExtensions, MultitextureEntryPointsAreFound)
{
    // The entry points are only looked up for a live GL context, so the test stops here when none
    // is available.
    ASSERT_TRUE(testgl::available());
    EXPECT_NE(kgl::glActiveTextureARB, nullptr);
    EXPECT_NE(kgl::glMultiTexCoord2fARB, nullptr);
    EXPECT_NE(kgl::glClientActiveTextureARB, nullptr);
}
