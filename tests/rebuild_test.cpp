// rebuild_test.cpp -- building again repairs the generated game folder: a deleted or damaged
// file comes back as it was made, a level grid added or removed adds or removes its map, and a
// painted map stays
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gameProcess.h"
#include "support/testUtil.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = KOBBS_GAME_DIR;

// Rebuilds the game data of this build tree; returns what the build printed.
std::string rebuild(int& status)
{
    std::string out;
    status = testgame::runStatus("cmake --build '" KOBBS_BUILD_DIR "' --target game_data", out);
    return out;
}

// Puts the files back as they were when the test ends, whatever happened.
class SavedFiles {
public:
    explicit SavedFiles(const std::vector<std::string>& files)
    {
        for (const std::string& f : files)
            m_saved.push_back({f, testutil::readFile(f)});
    }
    ~SavedFiles()
    {
        for (const auto& [path, bytes] : m_saved)
            if (testutil::readFile(path) != bytes)
                testutil::writeFile(path, bytes);
    }
    const std::vector<unsigned char>& bytes(size_t i) const { return m_saved[i].second; }

private:
    std::vector<std::pair<std::string, std::vector<unsigned char>>> m_saved;
};

// Removes a file when the test ends, whatever happened.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd()
    {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

TEST(Rebuild, RestoresADeletedTextureAndADamagedOneAndLeavesPaintedMaps)
{
    const std::string grass = kGame + "/textures/grass.bmp";
    const std::string talk = kGame + "/textures/talk1.bmp";
    const std::string painted = kGame + "/maps/zz-painted-by-rebuild-test.bmp";
    SavedFiles saved({grass, talk});
    ASSERT_FALSE(saved.bytes(0).empty());
    RemovedAtEnd paintedMap{painted};
    testutil::writeTextFile(painted, "a map of the player's own");

    int status = -1;
    fs::remove(grass);
    std::string out = rebuild(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("textures/grass.bmp is missing"), std::string::npos) << out;
    EXPECT_EQ(testutil::readFile(grass), saved.bytes(0));

    std::vector<unsigned char> damaged = saved.bytes(1);
    damaged[damaged.size() / 2] ^= 0xff;
    testutil::writeFile(talk, damaged);
    out = rebuild(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("textures/talk1.bmp has changed"), std::string::npos) << out;
    EXPECT_EQ(testutil::readFile(talk), saved.bytes(1));

    // With nothing to repair, nothing is made again.
    std::error_code ec;
    const fs::file_time_type made = fs::last_write_time(grass, ec);
    ASSERT_FALSE(ec) << ec.message();
    out = rebuild(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("making the game data again"), std::string::npos) << out;
    EXPECT_EQ(fs::last_write_time(grass, ec), made);

    std::vector<unsigned char> expected;
    for (char c : std::string("a map of the player's own"))
        expected.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(testutil::readFile(painted), expected);
}

TEST(Rebuild, ALevelGridAddedOrRemovedAddsOrRemovesItsMap)
{
    const std::string grid = KOBBS_SOURCE_DIR "/data/levels/zz-rebuild-test.txt";
    const std::string map = kGame + "/maps/zz-rebuild-test.bmp";
    struct Cleanup {
        std::string grid;
        ~Cleanup()
        {
            std::error_code ec;
            if (fs::remove(grid, ec)) {
                int status = 0;
                rebuild(status);
            }
        }
    } cleanup{grid};
    testutil::writeTextFile(grid, "......\n.S..E.\n......\n");

    int status = -1;
    std::string out = rebuild(status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(testutil::fileExists(map)) << out;

    fs::remove(grid);
    out = rebuild(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("the grid of the map zz-rebuild-test.bmp is gone"), std::string::npos)
        << out;
    EXPECT_FALSE(testutil::fileExists(map)) << "a removed grid's map is not played any more";

    // A grid that comes back with an old time is still seen as new.
    testutil::writeTextFile(grid, "......\n.S..E.\n......\n");
    fs::last_write_time(grid, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    out = rebuild(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(testutil::fileExists(map)) << out;
}

}  // namespace
