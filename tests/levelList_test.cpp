// levelList_test.cpp -- scanning the map folder, walking the campaign, loading a level's map
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "base/cImage.h"
#include "level/cLevel.h"
#include "level/cLevelList.h"
#include "platform/gameRandom.h"
#include "support/testUtil.h"
#include "terrainTestMaps.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using testutil::ScopedChdir;
using testutil::TempDir;

// Called with no argument, scanFolder reads "maps" under the working directory. getCurrent is -1
// while no level has been handed out.
TEST(LevelList, EmptyFolderScansWithZeroLevels)
{
    TempDir dir;
    testutil::makeDir(dir.file("maps"));
    ScopedChdir cd(dir.path());
    cLevelList list;
    EXPECT_TRUE(list.scanFolder());
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.nextLevel(), nullptr);
    EXPECT_EQ(list.getCurrent(), -1);
}

TEST(LevelList, MissingFolderFails)
{
    TempDir dir;
    ScopedChdir cd(dir.path());
    cLevelList list;
    EXPECT_FALSE(list.scanFolder());
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.nextLevel(), nullptr);
    // A plain file where the folder should be is no better.
    testutil::writeTextFile(dir.file("maps"), "not a folder");
    EXPECT_FALSE(list.scanFolder());
}

TEST(LevelList, EntriesInByteOrderWithoutHiddenNames)
{
    TempDir dir;
    testutil::makeDir(dir.file("maps"));
    // The names check the order. Byte order puts digits before upper case before lower case, and
    // "10" before "2". Entries whose names begin with a dot are skipped, files and folders alike.
    // Other files and subfolders are listed with no check of their extension.
    for (const char* name :
         {"b.bmp", "a.bmp", ".hidden.bmp", "C.bmp", "10.bmp", "2.bmp", "notes.txt"})
        testutil::writeTextFile(dir.file("maps/") + name, "x");
    testutil::makeDir(dir.file("maps/sub"));
    testutil::makeDir(dir.file("maps/.git"));
    ScopedChdir cd(dir.path());

    cLevelList list;
    ASSERT_TRUE(list.scanFolder());
    const char* expected[] = {"10.bmp", "2.bmp", "C.bmp", "a.bmp", "b.bmp", "notes.txt", "sub"};
    ASSERT_EQ(list.getCount(), 7);
    // Level numbers count from 1, while getCurrent counts from 0. getLevel(k) returns the same
    // object that nextLevel handed out.
    for (int k = 0; k < 7; ++k) {
        cLevel* level = list.nextLevel();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->getNumber(), k + 1);
        EXPECT_EQ(level->getPath(), std::string("maps/") + expected[k]);
        EXPECT_EQ(list.getCurrent(), k);
        EXPECT_EQ(list.getLevel(k), level);
    }
    // Past the last level the list rewinds itself.
    EXPECT_EQ(list.nextLevel(), nullptr);
    EXPECT_EQ(list.getCurrent(), -1);
    EXPECT_EQ(list.nextLevel()->getNumber(), 1);
}

TEST(LevelList, FolderCanBeNamed)
{
    TempDir dir;
    testutil::writeTextFile(dir.file("one.bmp"), "x");
    cLevelList list;
    ASSERT_TRUE(list.scanFolder(dir.path()));
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getLevel(0)->getPath(), dir.path() + "/one.bmp");
}

TEST(LevelList, RewindAndFreeAll)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"})
        testutil::writeTextFile(dir.file(name), "x");
    cLevelList list;
    ASSERT_TRUE(list.scanFolder(dir.path()));
    list.nextLevel();
    list.nextLevel();
    // After two levels have been handed out, rewind sets the position back to -1 and level 1 comes
    // next.
    list.rewind();
    EXPECT_EQ(list.getCurrent(), -1);
    EXPECT_EQ(list.nextLevel()->getNumber(), 1);

    // freeAll empties the list, and an index out of range gives null.
    list.freeAll();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCurrent(), -1);
    EXPECT_EQ(list.nextLevel(), nullptr);
    EXPECT_EQ(list.getLevel(0), nullptr);

    // A new scan replaces the old list entirely.
    ASSERT_TRUE(list.scanFolder(dir.path()));
    EXPECT_EQ(list.getCount(), 3);
    // A scan that fails still leaves the list empty; the old levels do not survive it.
    EXPECT_FALSE(list.scanFolder(dir.file("missing")));
    EXPECT_EQ(list.getCount(), 0);
}

TEST(LevelList, ASecondFolderAddsItsLevelsAfterTheFirst)
{
    TempDir game;
    TempDir own;
    for (const char* name : {"b", "a"})
        testutil::writeTextFile(game.file(name), "x");
    for (const char* name : {"z", ".hidden", "c"})
        testutil::writeTextFile(own.file(name), "x");
    cLevelList list;
    ASSERT_TRUE(list.scanFolder(game.path()));
    // Moving forward once first shows that appendFolder sets the position back to -1.
    list.nextLevel();
    cLevel* first = list.getLevel(0);
    // Only the new folder's names are sorted, and they go after the existing levels: a and b, then
    // c and z, numbered on from 3. The hidden name is skipped, and the existing level objects are
    // kept as they are.
    ASSERT_TRUE(list.appendFolder(own.path()));
    ASSERT_EQ(list.getCount(), 4);
    EXPECT_EQ(list.getLevel(0), first) << "the levels already there stay";
    EXPECT_EQ(list.getCurrent(), -1);
    const std::string paths[] = {game.file("a"), game.file("b"), own.file("c"), own.file("z")};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(list.getLevel(k)->getPath(), paths[k]);
        EXPECT_EQ(list.getLevel(k)->getNumber(), k + 1);
    }
    // A folder that cannot be listed adds nothing and changes nothing.
    EXPECT_FALSE(list.appendFolder(own.file("missing")));
    EXPECT_EQ(list.getCount(), 4);
    EXPECT_EQ(list.getLevel(3)->getPath(), own.file("z"));
    // An empty folder adds nothing either, and that is fine.
    TempDir empty;
    EXPECT_TRUE(list.appendFolder(empty.path()));
    EXPECT_EQ(list.getCount(), 4);
}

TEST(LevelList, StartAtHandsOutThatLevelNext)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"})
        testutil::writeTextFile(dir.file(name), "x");
    cLevelList list;
    ASSERT_TRUE(list.scanFolder(dir.path()));
    // startAt(n) makes level n the next one that nextLevel returns, whatever the previous position
    // was.
    for (int number : {3, 1, 2}) {
        ASSERT_TRUE(list.startAt(number));
        const cLevel* next = list.nextLevel();
        ASSERT_NE(next, nullptr) << number;
        EXPECT_EQ(next->getNumber(), number);
    }
    ASSERT_TRUE(list.startAt(3));
    list.nextLevel();
    EXPECT_EQ(list.nextLevel(), nullptr) << "after the last level the list rewinds";
    const cLevel* first = list.nextLevel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getNumber(), 1);
    // No such level: nothing changes.
    for (int number : {0, 4, -1}) {
        EXPECT_FALSE(list.startAt(number)) << number;
        EXPECT_EQ(list.getCurrent(), 0);
    }
}

TEST(LevelList, LongFileNamesKeepTheirWholePath)
{
    TempDir dir;
    testutil::makeDir(dir.file("maps"));
    // The whole path comes back, even though it is longer than 255 characters.
    const std::string name = std::string(250, 'n') + ".bmp";  // "maps/" + name: 259 characters
    testutil::writeTextFile(dir.file("maps/") + name, "x");
    ScopedChdir cd(dir.path());
    cLevelList list;
    ASSERT_TRUE(list.scanFolder());
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getLevel(0)->getPath(), "maps/" + name);
}

class LevelMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::makeDir(dir.file("maps"));
        // Every test starts from the same gameSrand seed.
        gameSrand(3);
    }

    // Scans the folder and answers level 1's loadMap with its standard-error output.
    bool load(std::string& log)
    {
        ScopedChdir cd(dir.path());
        EXPECT_TRUE(list.scanFolder());
        cLevel* level = list.nextLevel();
        EXPECT_NE(level, nullptr);
        if (!level)
            return false;
        cImage map;
        CaptureStderr();
        const bool ok = level->loadMap(map);
        log = GetCapturedStderr();
        return ok;
    }

    TempDir dir;
    cLevelList list;
};

TEST_F(LevelMap, ValidMapGeneratesTheTerrain)
{
    cImage picture;
    // cellTypeAt takes x as the column and y as the row, with cells one unit wide. (2.5, 0.5)
    // falls in the 'W' cell and (0.5, 1.5) in the 'F' cell, and the terrain is 3 units wide for
    // three columns.
    testmaps::fill(picture, {"..W", "F.R", "S.G"});
    ASSERT_TRUE(picture.saveBmp(dir.file("maps/level1.bmp").c_str()));
    std::string log;
    ASSERT_TRUE(load(log));
    EXPECT_EQ(log, "");
    cLevel& level = *list.getLevel(0);
    EXPECT_EQ(level.getTerrain().getWidth(), 3.0f);
    EXPECT_EQ(level.getTerrain().cellTypeAt(2.5f, 0.5f), cTerrain::kWater);
    EXPECT_EQ(level.getTerrain().cellTypeAt(0.5f, 1.5f), cTerrain::kForest);
    EXPECT_TRUE(level.getTerrain().isSnow());
    // The minimap picture went to the level's own settings record.
    EXPECT_EQ(level.getSetup().m_workImage.getWidth(), 3);
}

TEST_F(LevelMap, OneByOneMapIsALevel)
{
    cImage picture;
    testmaps::fill(picture, {"G"});
    ASSERT_TRUE(picture.saveBmp(dir.file("maps/tiny.bmp").c_str()));
    std::string log;
    // A single-cell map is accepted, with a terrain 1 unit wide.
    EXPECT_TRUE(load(log));
    EXPECT_EQ(list.getLevel(0)->getTerrain().getWidth(), 1.0f);
}

struct BadMapCase {
    const char* name;
    const char* fileName;
    // Creates the bad entry at the given path. reason is text the single log line must contain.
    void (*make)(const std::string& path);
    const char* reason;  // expected in the log line
};

class LevelBadMap : public LevelMap, public ::testing::WithParamInterface<BadMapCase> {};

// Each bad file must fail with one log line that names its path and the reason. The level's
// terrain must stay without heights or types, so heightAt gives 0.
TEST_P(LevelBadMap, FailsWithOneLineNamingTheFileAndTheReason)
{
    const BadMapCase& c = GetParam();
    c.make(dir.file("maps/") + c.fileName);
    testutil::FifoWatchdog watchdog(dir.file("maps/") + c.fileName);
    std::string log;
    EXPECT_FALSE(load(log));
    EXPECT_FALSE(watchdog.released());
    EXPECT_NE(log.find(std::string("maps/") + c.fileName), std::string::npos) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    const cTerrain& terrain = list.getLevel(0)->getTerrain();
    EXPECT_EQ(terrain.getHeights(), nullptr);
    EXPECT_EQ(terrain.getTypes(), nullptr);
    EXPECT_EQ(terrain.heightAt(0.5f, 0.5f), 0.0f);
}

void writeBigBmp(const std::string& path)
{
    // One column wider than cTerrain::kMaxMapSide, and one row high. The expected reason text,
    // 1025 x 1 against 1024, ties that constant to 1024.
    cImage strip(cTerrain::kMaxMapSide + 1, 1);
    strip.saveBmp(path.c_str());
}

// gtest names each instance after the case's name field. The cases are 80 bytes of text, the two
// bytes "BM" alone, a folder and a named pipe, each given a map's file name, plus a map that is
// too large.
INSTANTIATE_TEST_SUITE_P(
    Files, LevelBadMap,
    ::testing::Values(
        BadMapCase{"notABmp", "text.bmp",
                   [](const std::string& p) { testutil::writeTextFile(p, std::string(80, 'x')); },
                   "bad signature"},
        BadMapCase{"truncated", "short.bmp",
                   [](const std::string& p) { testutil::writeTextFile(p, "BM"); }, "too short"},
        BadMapCase{"subFolder", "folder", [](const std::string& p) { testutil::makeDir(p); },
                   "not a regular file (a folder)"},
        BadMapCase{"namedPipe", "pipe.bmp", [](const std::string& p) { testutil::makeFifo(p); },
                   "not a regular file (a named pipe)"},
        BadMapCase{"tooLarge", "huge.bmp", writeBigBmp,
                   "1025 x 1 cells is larger than the limit of 1024 x 1024"}),
    [](const ::testing::TestParamInfo<BadMapCase>& i) { return std::string(i.param.name); });

TEST_F(LevelMap, FileRemovedAfterTheScanIsReported)
{
    // The map is only the text "x". It is removed after the scan, so loadMap finds nothing to
    // open.
    testutil::writeTextFile(dir.file("maps/gone.bmp"), "x");
    {
        ScopedChdir cd(dir.path());
        ASSERT_TRUE(list.scanFolder());
    }
    std::remove(dir.file("maps/gone.bmp").c_str());
    ScopedChdir cd(dir.path());
    cImage map;
    CaptureStderr();
    // The removed level is still in the list. Loading it must fail, with a log that names its path
    // and says "cannot open".
    EXPECT_FALSE(list.nextLevel()->loadMap(map));
    const std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("maps/gone.bmp"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot open"), std::string::npos) << log;
}

}  // namespace
