// install_test.cpp -- the game installed into a prefix: where its files go, that the desktop
// entry and the metainfo validate, and that the installed game never writes into its data folder
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "support/gameProcess.h"
#include "support/testUtil.h"
#include "terrainTestMaps.h"

namespace {

using namespace testgame;
namespace fs = std::filesystem;

// These paths are relative to the install prefix.
const char* const kDesktopFile = "share/applications/io.github.kobbs.Kobbs.desktop";
const char* const kMetainfoFile = "share/metainfo/io.github.kobbs.Kobbs.metainfo.xml";
const char* const kIconFile = "share/icons/hicolor/256x256/apps/kobbs.png";
// The mesh cache files the game is expected to write to the user's cache folder the first time it
// starts.
const char* const kCacheNames[] = {"kobb.m", "kobb_L2.m", "kobb_L4.m", "kobb_L8.m", "flame.m",
                                   "trees.m"};

// One install of the test build for the whole program.
class Install : public ::testing::Test {
protected:
    // Installs the build once, into a fresh temporary prefix, for every test in the suite. The
    // status and output are kept rather than asserted here, so each test's SetUp fails with the
    // install log. The build folder comes in as a string literal joined into the shell command.
    static void SetUpTestSuite()
    {
        s_prefix = new testutil::TempDir;
        s_status = runStatus("cmake --install '" KOBBS_BUILD_DIR "' --prefix '" +
                                 s_prefix->path() + "'",
                             s_output);
    }
    // One test makes the data folder read-only, and this step gives it write permission back.
    // Deleting the TempDir removes the prefix.
    static void TearDownTestSuite()
    {
        // A read-only data folder would keep the temporary prefix from being removed.
        runStatus("chmod -R u+w '" + s_prefix->path() + "'", s_output);
        delete s_prefix;
        s_prefix = nullptr;
    }
    // Every test first requires the install to have succeeded, and prints the install log if it
    // did not.
    void SetUp() override { ASSERT_EQ(s_status, 0) << s_output; }

    static std::string file(const std::string& name) { return s_prefix->file(name); }
    static std::string data() { return file("share/kobbs"); }

    static testutil::TempDir* s_prefix;
    static int s_status;
    static std::string s_output;
};

testutil::TempDir* Install::s_prefix = nullptr;
// Starts at -1, so the suite counts as failed if the install never ran.
int Install::s_status = -1;
std::string Install::s_output;

TEST_F(Install, TheGameItsDataAndItsDesktopFilesGoToTheirPlaces)
{
    // The installed program must at least be executable by its owner.
    EXPECT_EQ(fs::status(file("bin/kobbs")).permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    for (const char* folder : {"textures", "graphics", "models", "sounds", "maps"})
        EXPECT_FALSE(fs::is_empty(data() + "/" + folder)) << folder;
    EXPECT_TRUE(testutil::fileExists(data() + "/models/kobb.ASE"));
    EXPECT_TRUE(testutil::fileExists(data() + "/graphics/fonta.bmp"));
    // Neither mesh caches nor the build's own hidden files are installed.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data())) {
        const std::string name = e.path().filename().string();
        // A .m extension marks the mesh caches listed in kCacheNames.
        EXPECT_NE(e.path().extension(), ".m") << e.path();
        EXPECT_NE(name[0], '.') << e.path();
    }
    EXPECT_FALSE(testutil::fileExists(data() + "/kobbs"));

    // The icon: a 256 x 256 PNG.
    const std::vector<unsigned char> png = testutil::readFile(file(kIconFile));
    // A PNG begins with an 8-byte signature followed by the IHDR chunk, whose width and height are
    // big-endian 32-bit values at offsets 16 and 20. The file must be longer than 24 bytes so that
    // reading up to offset 23 stays in bounds.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto be32 = [&](size_t at) {
        return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), 256);
    EXPECT_EQ(be32(20), 256);

    std::string out;
    // Both validators must exit with 0. desktop-file-validate must also print nothing, because it
    // reports even warnings on its output. --no-net keeps appstreamcli from going online.
    EXPECT_EQ(runStatus("desktop-file-validate '" + file(kDesktopFile) + "'", out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(runStatus("appstreamcli validate --no-net '" + file(kMetainfoFile) + "'", out), 0)
        << out;
}

TEST_F(Install, TheInstalledGameKeepsItsCachesInTheUsersCacheAndPlaysTheUsersMaps)
{
    testutil::TempDir home;
    const std::string cache = home.file("cache");     // made by the game
    const std::string own = home.file("data/kobbs/maps");
    fs::create_directories(own);
    std::vector<std::string> snow = testmaps::uniform(40, 40, '.');
    snow[10][10] = 'G';
    snow[38][38] = 'R';
    snow[39][0] = 'S';
    cImage picture;
    testmaps::fill(picture, snow);
    picture.saveBmp((own + "/mine.bmp").c_str());
    // The player's maps come after the installed ones, so the player's map is level installedMaps
    // + 1.
    const int installedMaps = static_cast<int>(
        std::distance(fs::directory_iterator(data() + "/maps"), fs::directory_iterator()));
    // With the data folder read-only, the game cannot keep its caches there. Finding the caches
    // under XDG_CACHE_HOME and no .m file in the data folder shows where they went.
    ASSERT_EQ(runStatus("chmod -R a-w '" + data() + "'", s_output), 0) << s_output;
    fs::create_directories(home.file("work"));

    GameProcess::Options options;
    options.binary = file("bin/kobbs");
    options.env = {{"XDG_CACHE_HOME", cache}, {"XDG_DATA_HOME", home.file("data")}};
    // The player's map comes after the installed ones.
    options.args = {"--level", std::to_string(installedMaps + 1)};
    // The game counts as started once its standard output shows the line "LOD = 1".
    const auto started = [](GameProcess& game) {
        return game.waitFor([&] { return game.out().find("LOD = 1\n") != std::string::npos; });
    };
    {
        // The braces scope the game object, so it is destroyed before the caches are checked and
        // before the second start.
        GameProcess game(home.file("work"), options);
        ASSERT_TRUE(started(game)) << game.err();
        const std::string err = game.err();
        EXPECT_NE(err.find("Game folder: " + data() + " (the installed data folder)\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("cMeshCont: Loading mesh from \"models/kobb.ASE\" .. \n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("cGame: Loading levels from \"" + own + "\" .. OK\n"), std::string::npos)
            << err;
        EXPECT_EQ(err.find("There is no level"), std::string::npos) << err;
        GameWindow window;
        ASSERT_TRUE(window.find(game.pid()));
        // The first start imports the models, which takes a while under the sanitizers.
        const auto snow = [](const Pixel& p) { return p.r > 150 && p.g > 150 && p.b > 150; };
        EXPECT_TRUE(game.waitFor([&] {
            return countPixels(window.screenshot(), 0, 0, kWindowW, kWindowH, snow) >
                   kWindowW * kWindowH / 4;
        })) << "the player's own snow field";
    }
    for (const char* name : kCacheNames)
        EXPECT_TRUE(testutil::fileExists(cache + "/kobbs/" + name)) << name;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data()))
        EXPECT_NE(e.path().extension(), ".m") << e.path();

    // The next start reads them there.
    {
        // On the second start, every mesh must load from the cache path, with OK.
        GameProcess again(home.file("work"), options);
        ASSERT_TRUE(started(again)) << again.err();
        for (const char* name : kCacheNames)
            EXPECT_NE(again.err().find("cMeshCont: Loading mesh from \"" + cache + "/kobbs/" +
                                       name + "\" .. OK\n"),
                      std::string::npos)
                << name << "\n"
                << again.err();
    }

    // Installed where the user's data folder is (a prefix of ~/.local): its maps count once.
    options.env = {{"XDG_CACHE_HOME", cache}, {"XDG_DATA_HOME", file("share")}};
    // Here XDG_DATA_HOME is the prefix's share folder, so the user's maps folder and the installed
    // maps folder are the same. The game must not list it twice: level installedMaps + 1 must not
    // exist, and no second "Loading levels from" line may appear.
    GameProcess shared(home.file("work"), options);
    const std::string once = "cGame: There is no level " + std::to_string(installedMaps + 1) +
                             ": the campaign has " + std::to_string(installedMaps) + " levels.";
    EXPECT_TRUE(shared.waitFor([&] { return shared.err().find(once) != std::string::npos; }))
        << shared.err();
    EXPECT_EQ(shared.err().find("Loading levels from"), std::string::npos) << shared.err();
}

}  // namespace
