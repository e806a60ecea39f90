// folderSearch_test.cpp -- where the game looks for its data: each place found or not, and the
// message that names every folder tried with what it lacks
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/gameFolder.h"
#include "support/testUtil.h"

namespace {

namespace fs = std::filesystem;

// Makes the data folders in dir, all of them or all but those named in leaveOut.
void makeGameData(const std::string& dir, const std::vector<std::string>& leaveOut = {})
{
    for (const char* data : kGameDataFolders) {
        bool left = false;
        for (const std::string& l : leaveOut)
            left = left || l == data;
        if (!left)
            fs::create_directories(fs::path(dir) / data);
    }
}

// A tree laid out like a moved install: work/, prefix/bin (the executable's folder),
// prefix/share/kobbs, and a folder the game was built to be installed in.
class FolderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* d : {"work", "prefix/bin", "prefix/share/kobbs", "built-for/kobbs"})
            fs::create_directories(m_root.file(d));
    }
    std::vector<cFolderPlace> places() const
    {
        return gameFolderPlaces(work(), bin(), "../share/kobbs", builtFor());
    }
    std::string work() const { return m_root.file("work"); }
    std::string bin() const { return m_root.file("prefix/bin"); }
    std::string share() const { return m_root.file("prefix/share/kobbs"); }
    std::string builtFor() const { return m_root.file("built-for/kobbs"); }

    testutil::TempDir m_root;
};

TEST_F(FolderSearch, AFolderLacksWhatIsNotThere)
{
    EXPECT_EQ(missingGameData(work()), "no textures, graphics, models, sounds, maps");
    makeGameData(work(), {"graphics", "maps"});
    EXPECT_EQ(missingGameData(work()), "no graphics, maps");
    // A file where a data folder belongs is not that folder.
    testutil::writeTextFile(m_root.file("work/maps"), "x");
    EXPECT_EQ(missingGameData(work()), "no graphics, maps");
    makeGameData(work(), {"maps"});
    EXPECT_EQ(missingGameData(work()), "no maps");
    fs::remove(m_root.file("work/maps"));
    makeGameData(work());
    EXPECT_EQ(missingGameData(work()), "");
    EXPECT_EQ(missingGameData(m_root.file("nowhere")), "does not exist");
    testutil::writeTextFile(m_root.file("plain"), "x");
    EXPECT_EQ(missingGameData(m_root.file("plain")), "not a folder");
}

TEST_F(FolderSearch, PlacesComeInOrderAndAFolderReachedTwiceIsOnePlace)
{
    const std::vector<cFolderPlace> all = places();
    ASSERT_EQ(all.size(), 4u);
    const struct {
        std::string path;
        const char* what;
        bool installed;
    } expected[] = {{work(), "the working folder", false},
                    {bin(), "beside the executable", false},
                    {share(), "the installed data folder", true},
                    {builtFor(), "the installed data folder", true}};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].m_path, expected[i].path);
        EXPECT_EQ(all[i].m_what, expected[i].what);
        EXPECT_EQ(all[i].m_installed, expected[i].installed);
    }

    // Started in the executable's folder, of a game installed where it was built for.
    const std::vector<cFolderPlace> same =
        gameFolderPlaces(bin() + "/", bin(), "../share/kobbs", share() + "/../kobbs");
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].m_what, "the working folder, beside the executable");
    EXPECT_FALSE(same[0].m_installed);
    EXPECT_EQ(same[1].m_path, share());
    EXPECT_TRUE(same[1].m_installed);

    // Unknown folders are left out; an installed folder started in stays installed.
    const std::vector<cFolderPlace> unknown = gameFolderPlaces(share(), "", "../share/kobbs", share());
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].m_what, "the working folder, the installed data folder");
    EXPECT_TRUE(unknown[0].m_installed);
}

TEST_F(FolderSearch, OneFolderHoweverItIsSpelt)
{
    fs::create_directory_symlink(share(), m_root.file("link"));
    EXPECT_TRUE(sameFolder(share(), bin() + "/../share/kobbs/"));
    EXPECT_TRUE(sameFolder(share(), m_root.file("link")));
    EXPECT_TRUE(sameFolder(share() + "/maps", m_root.file("link/maps")))
        << "also for a folder that does not exist yet";
    EXPECT_FALSE(sameFolder(share(), bin()));
}

TEST_F(FolderSearch, TheFirstPlaceHoldingTheDataIsChosen)
{
    // Each place in turn holds the data, with every place before it lacking something.
    const struct {
        const char* name;
        std::string holds;
        bool installed;
    } cases[] = {{"working folder", work(), false},
                 {"beside the executable", bin(), false},
                 {"installed, moved", share(), true},
                 {"installed where built for", builtFor(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& dir : {work(), bin(), share(), builtFor()})
            fs::remove_all(dir);
        for (const std::string& dir : {work(), bin(), share(), builtFor()})
            fs::create_directories(dir);
        makeGameData(c.holds);
        // Places after it hold data too; places before it hold all but the maps.
        bool before = true;
        for (const std::string& dir : {work(), bin(), share(), builtFor()}) {
            if (dir == c.holds)
                before = false;
            else
                makeGameData(dir, before ? std::vector<std::string>{"maps"}
                                         : std::vector<std::string>{});
        }
        cFolderPlace found;
        std::string report = "stale";
        ASSERT_TRUE(findGameFolder(places(), found, report));
        EXPECT_EQ(found.m_path, c.holds);
        EXPECT_EQ(found.m_installed, c.installed);
        EXPECT_EQ(report, "");
    }
}

TEST_F(FolderSearch, NotFoundNamesEveryPlaceAndWhatItLacks)
{
    makeGameData(work(), {"maps"});
    makeGameData(share(), {"textures", "sounds"});
    fs::remove_all(builtFor());
    cFolderPlace found;
    found.m_path = "untouched";
    std::string report;
    EXPECT_FALSE(findGameFolder(places(), found, report));
    EXPECT_EQ(found.m_path, "untouched");
    EXPECT_EQ(report,
              "kobbs: the game data was not found. Looked in:\n"
              "  " + work() + " (the working folder): no maps\n"
              "  " + bin() + " (beside the executable): no textures, graphics, models, sounds, maps\n"
              "  " + share() + " (the installed data folder): no textures, sounds\n"
              "  " + builtFor() + " (the installed data folder): does not exist\n"
              "The game data is the folders textures, graphics, models, sounds and maps that\n"
              "the build makes. Start kobbs in its game folder, name that folder with\n"
              "--data DIR, or install the game (cmake --install).\n");
}

TEST_F(FolderSearch, ANamedFolderIsTheOnlyPlaceAndInstalledWhenItIsTheInstalledOne)
{
    const cFolderPlace other = namedGameFolder(work(), places());
    EXPECT_EQ(other.m_path, work());
    EXPECT_EQ(other.m_what, "named with --data");
    EXPECT_FALSE(other.m_installed);
    // The installed folder, however it is spelt, is never written to.
    EXPECT_TRUE(namedGameFolder(bin() + "/../share/kobbs/", places()).m_installed);
    EXPECT_TRUE(namedGameFolder(builtFor(), places()).m_installed);

    makeGameData(bin());  // found by the search, but not where the player pointed
    cFolderPlace found;
    std::string report;
    EXPECT_FALSE(findGameFolder({other}, found, report));
    EXPECT_EQ(report.substr(0, report.find("The game data")),
              "kobbs: the game data was not found. Looked in:\n"
              "  " + work() + " (named with --data): no textures, graphics, models, sounds, maps\n");
    makeGameData(work());
    EXPECT_TRUE(findGameFolder({other}, found, report));
    EXPECT_EQ(found.m_path, work());
}

}  // namespace
