// platform_test.cpp -- folder listing, the random generator and the multitexture lookup
#include <gtest/gtest.h>

#include <set>

#include "platform/folderList.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "support/glContext.h"
#include "support/testUtil.h"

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
    std::vector<std::string> names = {"stale"};
    EXPECT_FALSE(listFolder("/nonexistent/kobbs/maps", names));
    EXPECT_TRUE(names.empty());
}

TEST(GameRandom, RunsOverTheFifteenBitRangeAndRepeatsForASeed)
{
    gameSrand(1234);
    std::vector<int> first;
    int lo = kGameRandMax, hi = 0;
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

    gameSrand(1234);
    for (int expected : first)
        EXPECT_EQ(gameRand(), expected);
}

TEST(GlExtensions, MultitextureEntryPointsAreFound)
{
    ASSERT_TRUE(testgl::available());
    EXPECT_NE(kgl::glActiveTextureARB, nullptr);
    EXPECT_NE(kgl::glMultiTexCoord2fARB, nullptr);
    EXPECT_NE(kgl::glClientActiveTextureARB, nullptr);
}
