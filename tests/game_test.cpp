// game_test.cpp -- the game object on a small campaign: start-up, modes, the level chain with its
// carried stocks, key and mouse routing, console commands, reshapes
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/cGame.h"
#include "base/cImage.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "terrainTestMaps.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// 13 is the ASCII carriage return, the code the keyboard callback receives for the Enter key.
constexpr unsigned char kEnter = 13;
// 27 is the ASCII escape code.
constexpr unsigned char kEscape = 27;

// One game folder for the whole program: three small levels, the first and the third without
// enemies. The first start writes the mesh caches, later starts read them.
testgame::GameFolder& campaign()
{
    // The folder is built once by an immediately invoked lambda and is never deleted, so every
    // test in the program runs against the same files. That includes the mesh caches the first
    // start writes.
    static testgame::GameFolder* folder = [] {
        auto* f = new testgame::GameFolder(true);
        // Each string is one row of a map, turned into a picture by testmaps::fill. Only the
        // second map holds a letter other than G and dots.
        const std::vector<std::vector<std::string>> maps = {
            {"G.......", "........", "........", "........"},
            {"G.......", "........", "........", ".......R"},
            {"........", "...G....", "........", "........"},
        };
        // The tests expect the levels to be numbered 1, 2, 3 in the order of these names.
        const char* names[] = {"01-first.bmp", "02-second.bmp", "03-third.bmp"};
        for (int i = 0; i < 3; ++i) {
            cImage picture;
            testmaps::fill(picture, maps[i]);
            // Written under maps/ inside the folder, which is where SetUp later changes the
            // working directory.
            picture.saveBmp(f->file(std::string("maps/") + names[i]).c_str());
        }
        return f;
    }();
    return *folder;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test draws or queries OpenGL, so a missing context stops the test here instead of
        // failing later inside the game.
        ASSERT_TRUE(testgl::available());
        // Resets the GL state, so a test that ends mid-change (shade model, projection stack)
        // cannot leak into the next one. The reshape test counts the projection stack depth
        // exactly.
        testgl::resetState();
        // The game loads maps/ and textures/ by relative path, so it must run inside the campaign
        // folder. The guard is held in a pointer so TearDown can end it after the game is gone.
        cd = std::make_unique<testutil::ScopedChdir>(campaign().path());
        // A fixed seed makes every game-random draw, and with it each level's play, repeat from
        // run to run.
        gameSrand(5);
        game = std::make_unique<cGame>();
        // The quit action only counts its calls, so quitting ends the test's game and not the test
        // program. TheQuitActionFreesTheLevelsThenQuits expects exactly one call.
        game->setQuitAction([this] { ++quits; });
    }

    void TearDown() override
    {
        // The game is destroyed first, while the working directory and GL state it used are still
        // in place. Only then is the directory restored and the state reset.
        game.reset();
        cd.reset();
        testgl::resetState();
    }

    // init with its log captured; the window is 800 x 600 as the game opens it.
    void start()
    {
        // Both streams are captured. Stderr is kept in log for the tests that check the order of
        // init's steps; stdout is thrown away.
        CaptureStderr();
        CaptureStdout();
        // An ASSERT in a void helper returns only from the helper, so a failed init leaves the
        // calling test running on a game that is not ready.
        ASSERT_TRUE(game->init());
        log = GetCapturedStderr();
        GetCapturedStdout();
        // Without this reshape the menu, console and projection have no window size to lay out
        // against.
        game->reshape(800, 600);
    }

    // One frame: update then display, with the settings log swallowed.
    int frame(int ms = 16)
    {
        CaptureStdout();
        game->update(ms);
        game->display();
        GetCapturedStdout();
        // Returns 0 while no level runs (menu, quit), so a test can compare one frame directly
        // against a level number, as in EXPECT_EQ(frame(), 2).
        return game->getLevel() ? game->getLevel()->getNumber() : 0;
    }

    // Plays until the running level is won and confirmed with Enter.
    void winLevel()
    {
        cLevel* level = game->getLevel();
        ASSERT_NE(level, nullptr);
        frame(60);  // the title ends
        // Enemies form a linked list through getNext. Damage of 1000 is taken as enough to remove
        // each one in the next frame.
        for (cEnemy* e = level->getEnemies(); e; e = e->getNext())
            e->takeDamage(1000.0f);
        frame();
        // One frame after the kills the level must report kWon; otherwise Enter below would not
        // confirm a win.
        ASSERT_EQ(level->getState(), cLevel::kWon);
        // Press and release confirm the win. The next level only starts on the following update,
        // which the callers drive with frame().
        game->keyboard(kEnter);
        game->keyboardUp(kEnter);
    }

    // Frames until the menu stands in the window's middle, then a click on its New Game row;
    // frames until it has slid away and started a level.
    void clickNewGame()
    {
        // At most 100 frames, so a menu that never settles fails the assert instead of hanging the
        // test.
        for (int i = 0; i < 100 && game->getMenu().getState() != cMenu::kShown; ++i)
            frame();
        ASSERT_EQ(game->getMenu().getState(), cMenu::kShown);
        // The click point is offset from the menu's anchor: with the anchor at (400, 300) it lands
        // at (350, 210), the point the comment above names as the New Game row.
        const int x = game->getMenu().getAnchorX() - 100 + 50;
        const int y = game->getMenu().getAnchorY() - 100 + 10;
        // The pointer moves onto the row before the press, then the press with the left-button
        // mask and a release with mask 0 follow, as a real click would.
        game->passiveMotion(x, y, 0, 0);
        game->mouse(cLevel::kButtonLeft, x, y);
        game->mouse(0, x, y);
        // Frames run until the menu has handed over to a level, again bounded by 100.
        for (int i = 0; i < 100 && game->getMode() == cGame::kModeMenu; ++i)
            frame();
    }

    void type(const std::string& text)
    {
        // Each character is sent as a press only, with no release, which is all the console needs
        // for typed text.
        for (char c : text)
            game->keyboard(static_cast<unsigned char>(c));
    }

    // Opens the console (fully), types the line and enters it.
    void command(const std::string& line)
    {
        cConsole* console = game->getConsole();
        // Only toggles when the console is closed, so sending a command to an already open console
        // does not close it first.
        if (!console->isOpen())
            game->keyboard('`');
        type(line);
        // Stdout is captured around Enter because commands such as god or showWater can print the
        // settings log.
        CaptureStdout();
        game->keyboard(kEnter);
        GetCapturedStdout();
    }

    // The newest n output lines, oldest first, without trailing blanks.
    std::vector<std::string> lastLines(int n) const
    {
        const cConsole* console = game->getConsole();
        const int rows = console->getRows();
        std::vector<std::string> lines;
        // Walks back through the console's circular buffer from the newest row. Stepping back from
        // row 1 wraps to rows - 1, so row 0, the input line, is never read. With 10 rows and
        // current 2 the rows read are 2, 1, 9, and so on.
        int r = console->getCurrent();
        for (int i = 0; i < n; ++i) {
            // Rows are fixed width, padded with spaces. For an all-space row find_last_not_of
            // returns npos, npos + 1 wraps to 0, and the whole row is erased, giving "".
            std::string line(console->getRow(r), static_cast<size_t>(console->getCols()));
            line.erase(line.find_last_not_of(' ') + 1);
            // Inserting at the front turns the backward walk into oldest-first order.
            lines.insert(lines.begin(), line);
            r = r == 1 ? rows - 1 : r - 1;
        }
        return lines;
    }

    std::unique_ptr<testutil::ScopedChdir> cd;
    std::unique_ptr<cGame> game;
    std::string log;
    int quits = 0;
};

TEST_F(GameTest, InitLogsItsStepsAndTheFirstUpdateStartsLevelOne)
{
    // Before init the game is in kModeNotReady, and the F3 press below must not reach the meter.
    EXPECT_EQ(game->getMode(), cGame::kModeNotReady);
    game->special(GLUT_KEY_F3);  // nothing before init
    EXPECT_FALSE(game->getFpsMeter().getOpaque());
    start();
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    ASSERT_NE(game->getConsole(), nullptr);
    EXPECT_TRUE(game->getFpsMeter().isVisible());
    // The first and last positions are checked against npos, and the three less-than checks chain
    // them. A missing middle entry yields npos, which is larger than any found position, so the
    // chain fails. All four entries must therefore be found, in this order.
    const size_t console = log.find("cGame: Creating console.. OK\n");
    const size_t textures = log.find("       textures/pistol.bmp .. OK\n");
    const size_t meshes = log.find("cMeshCont: Loading mesh from ");
    const size_t levels = log.find("cGame: Loading levels.. OK\n");
    EXPECT_NE(console, std::string::npos) << log;
    EXPECT_LT(console, textures);
    EXPECT_LT(textures, meshes);
    EXPECT_LT(meshes, levels);
    EXPECT_NE(levels, std::string::npos) << log;
    // The version line is the newest console line after init.
    EXPECT_EQ(lastLines(1)[0], "Kobbs  v.0.0.3.0001");

    frame(0);  // a step of 0 leaves the menu where it is
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    // A single 16 ms frame takes the menu away and starts level 1, which opens on its title.
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(game->getMode(), cGame::kModeLevel);
    EXPECT_EQ(game->getLevel()->getState(), cLevel::kTitle);
}

TEST_F(GameTest, WonLevelsChainWithTheirStocksAndTheCampaignStartsAgain)
{
    start();
    ASSERT_EQ(frame(), 1);
    // Stocks set here must reach the next level's squad unchanged.
    game->getLevel()->getSquad()->setGrenades(5);
    game->getLevel()->getSquad()->setRockets(6);
    winLevel();
    EXPECT_EQ(frame(), 2);  // the next update moves on
    cLevel* second = game->getLevel();
    EXPECT_EQ(second->getSquad()->getGrenades(), 5);
    EXPECT_EQ(second->getSquad()->getRockets(), 6);
    winLevel();
    EXPECT_EQ(frame(), 3);
    EXPECT_EQ(game->getLevel()->getSquad()->getGrenades(), 5);
    // Rockets left at 2 are what the completion message reports below.
    game->getLevel()->getSquad()->setRockets(2);
    winLevel();
    // After the last level the menu comes and stays, saying the campaign is complete, with the
    // stocks left; New Game starts the first level again, with a new leader's stocks.
    frame();
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    EXPECT_EQ(game->getLevel(), nullptr);
    const std::vector<std::string>& message = game->getMenu().getMessage();
    ASSERT_EQ(message.size(), 3u);
    EXPECT_EQ(message[0], "Campaign complete");
    // rfind with a start position of 0 is a starts-with test: the second line must begin with "in
    // 0:0", whatever follows.
    EXPECT_EQ(message[1].rfind("in 0:0", 0), 0u) << message[1];
    EXPECT_EQ(message[2], "Grenades 5  Rockets 2");
    // A hundred frames must not start a level: after the campaign is complete the menu waits for a
    // click.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(frame(), 0);
    EXPECT_EQ(game->getMenu().getState(), cMenu::kShown);
    clickNewGame();
    ASSERT_EQ(frame(), 1);
    // 100 grenades, not the 5 carried before, shows that a new game starts a fresh squad.
    EXPECT_EQ(game->getLevel()->getSquad()->getGrenades(), 100);
    EXPECT_TRUE(game->getMenu().getMessage().empty());
}

TEST_F(GameTest, EscapeGoesBackToTheMenuWhichRestartsTheCampaign)
{
    start();
    frame();
    winLevel();
    ASSERT_EQ(frame(), 2);
    // Escape from level 2 gives the menu on the next frame, keeps it for one more frame, and the
    // frame after that starts level 1, not level 2.
    game->keyboard(kEscape);
    game->keyboardUp(kEscape);
    frame();
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    frame();
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(game->getMode(), cGame::kModeLevel);
}

TEST_F(GameTest, TheMiddleButtonAloneMovesOnToTheNextLevel)
{
    start();
    ASSERT_EQ(frame(), 1);
    cLevel* first = game->getLevel();
    frame(60);
    // Left then middle: mask 3 goes to the level.
    game->mouse(1, 400, 300);
    // Masks are bit sets: 1 is the left button alone, 3 is left plus middle, 2 is the middle
    // alone. With both held the level keeps the input.
    game->mouse(3, 400, 300);
    EXPECT_EQ(game->getMode(), cGame::kModeLevel);
    // Releasing the left leaves the middle alone: back to the menu.
    game->mouse(2, 400, 300);
    // The switch to the menu happens inside the mouse call itself, not at the next frame, and the
    // level object is still the same one.
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    EXPECT_EQ(game->getLevel(), first);
    game->mouse(0, 400, 300);
    // The first frame after the switch keeps the menu, and the second starts level 2.
    frame();
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    EXPECT_EQ(frame(), 2);
}

TEST_F(GameTest, TheConsoleTakesTypedKeysFirst)
{
    start();
    frame();
    cLevel* level = game->getLevel();
    frame(60);
    cConsole* console = game->getConsole();
    // The backquote toggles the console.
    game->keyboard('`');
    EXPECT_TRUE(console->isOpen());
    // Typed letters go into the input line, never to the level.
    CaptureStdout();
    // Sent to the level, 'n' would switch the minimap off, as the 'N' below shows. While the
    // console is open, m_miniMap stays on and the letter lands in input row 0.
    game->keyboard('n');
    game->keyboardUp('n');
    GetCapturedStdout();
    EXPECT_TRUE(level->getSetup().m_miniMap);
    EXPECT_EQ(console->getRow(0)[0], 'n');
    // Escape is not the console's: its press reaches the level, its release does not.
    game->keyboard(kEscape);
    // The level counts Escape as held, but the release never reaches it, so it stays held. The
    // level nevertheless stays kRunning.
    EXPECT_TRUE(level->isKeyHeld(kEscape));
    game->keyboardUp(kEscape);
    EXPECT_TRUE(level->isKeyHeld(kEscape));
    EXPECT_EQ(level->getState(), cLevel::kRunning);
    // The toggle key closes it again (the console refuses it); then keys reach the level,
    // lower-cased.
    game->keyboard('~');
    // After '~' closes the console, keys go to the level, and 'N' is lower-cased to 'n' there.
    EXPECT_FALSE(console->isOpen());
    CaptureStdout();
    game->keyboard('N');
    game->keyboardUp('N');
    GetCapturedStdout();
    EXPECT_FALSE(level->getSetup().m_miniMap);
    EXPECT_EQ(console->getRow(0)[0], 'n');  // the typed text waits for the next opening
}

TEST_F(GameTest, FunctionKeysStepTheConsoleAndTheMeter)
{
    start();
    cConsole* console = game->getConsole();
    // 200 F1 presses are more than enough to hit the floor: opacity stops at 2. F2 likewise stops
    // at 254.
    for (int i = 0; i < 200; ++i)
        game->special(GLUT_KEY_F1);
    EXPECT_EQ(console->getOpacity(), 2);
    for (int i = 0; i < 200; ++i)
        game->special(GLUT_KEY_F2);
    EXPECT_EQ(console->getOpacity(), 254);
    // F3 toggles the meter between opaque and not.
    game->special(GLUT_KEY_F3);
    EXPECT_TRUE(game->getFpsMeter().getOpaque());
    game->special(GLUT_KEY_F3);
    EXPECT_FALSE(game->getFpsMeter().getOpaque());
}

// name becomes the test's name suffix through the generator lambda below, so each case needs a
// distinct name made of identifier characters.
struct CommandCase {
    const char* name;
    const char* line;
    std::vector<std::string> output;  // the newest lines, oldest first
};

// Joins the game fixture with a parameter, so every command case starts a fresh game.
class GameCommand : public GameTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(GameCommand, PrintsItsAnswer)
{
    const CommandCase& c = GetParam();
    start();
    // One frame first, so level 1 is running while the command is entered.
    frame();
    command(c.line);
    EXPECT_EQ(lastLines(static_cast<int>(c.output.size())), c.output);
}

// Notable cases: a line of only spaces prints the command list, and fpsx is not taken as fps. A
// 25-letter word is echoed as its first 19 letters, and the 12-letter argument of foo as its first
// 9. Bad syntax prints only the syntax line as the newest output.
INSTANTIATE_TEST_SUITE_P(
    Commands, GameCommand,
    ::testing::Values(
        CommandCase{"Empty", "   ",
                    {"Commands:", " about", " controls", " clear", " close", " fps [0|1]",
                     " god [0|1]", " shadeModel [FLAT|SMOOTH]", " showWater [0|1]"}},
        CommandCase{"About", "about", {">about", "Kobbs   build = 0.0.3.0001"}},
        CommandCase{"FpsOff", "fps 0", {">fps 0"}},
        CommandCase{"FpsTwoArgs", "fps 1 2", {" syntax: fps [0|1]"}},
        CommandCase{"FpsNoArg", "fps", {" syntax: fps [0|1]"}},
        CommandCase{"FpsBadWord", "fps 01", {" syntax: fps [0|1]"}},
        CommandCase{"GodOff", "god 0", {">god 0"}},
        CommandCase{"GodTrue", "god true", {" syntax: god [0|1]"}},
        CommandCase{"ShadeFlat", "shadeModel FLAT", {">shadeModel FLAT"}},
        CommandCase{"ShadeLowerCase", "shadeModel smooth", {" syntax: shadeModel [FLAT|SMOOTH]"}},
        CommandCase{"WaterOff", "showWater 0", {">showWater 0"}},
        CommandCase{"WaterBad", "showWater", {" syntax: showWater [0|1]"}},
        CommandCase{"Unknown", "foo a b", {" ! Unknown command \"foo a b\"."}},
        CommandCase{"WholeWordOnly", "fpsx", {" ! Unknown command \"fpsx\"."}},
        CommandCase{"LongWordCut", "abcdefghijklmnopqrstuvwxy",
                    {" ! Unknown command \"abcdefghijklmnopqrs\"."}},
        CommandCase{"LongArgumentCut", "foo abcdefghijkl",
                    {" ! Unknown command \"foo abcdefghi\"."}},
        CommandCase{"Controls", "controls",
                    {"", " camera setup:", "       [1]+mouse = rotate X",
                     "       [2]+mouse = rotate Z", "       [3]+mouse = zoom",
                     "       [SPACE]+mouse = move camera",
                     "       [h]     = glide back to the squad leader", ""}}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

TEST_F(GameTest, CommandsChangeWhatTheySay)
{
    start();
    frame();
    cLevel* level = game->getLevel();
    command("fps 0");
    EXPECT_FALSE(game->getFpsMeter().isVisible());
    command("fps 1");
    EXPECT_TRUE(game->getFpsMeter().isVisible());
    command("god 0");
    EXPECT_FALSE(level->getGodMode());
    command("god 1");
    EXPECT_TRUE(level->getGodMode());
    command("showWater 0");
    EXPECT_FALSE(level->getTerrain().getShowWater());
    command("shadeModel FLAT");
    GLint model = 0;
    // The shade model is read back from GL itself, so the command must change the GL state, not
    // just a stored value.
    glGetIntegerv(GL_SHADE_MODEL, &model);
    EXPECT_EQ(model, GL_FLAT);
    command("shadeModel SMOOTH");
    glGetIntegerv(GL_SHADE_MODEL, &model);
    EXPECT_EQ(model, GL_SMOOTH);
    command("controls");
    // rows - 1 lines are every output row of the console, since row 0 holds the input line.
    const std::vector<std::string> help = lastLines(game->getConsole()->getRows() - 1);
    EXPECT_NE(std::find(help.begin(), help.end(), "       [m]     = toggle FOV"), help.end());
    command("clear");
    // After clear, the newest line is blank and writing resumes at row 1, the first output row.
    EXPECT_EQ(lastLines(1)[0], "");
    EXPECT_EQ(game->getConsole()->getCurrent(), 1);
    command("close");
    // close still echoes its line before the console shuts.
    EXPECT_EQ(lastLines(1)[0], ">close");
    EXPECT_FALSE(game->getConsole()->isOpen());
}

TEST_F(GameTest, GodModeIsOnAgainAtTheStartOfTheNextLevel)
{
    start();
    frame();
    command("god 0");
    game->keyboard('`');  // closes the console
    EXPECT_FALSE(game->getLevel()->getGodMode());
    winLevel();
    EXPECT_EQ(frame(), 2);
    EXPECT_TRUE(game->getLevel()->getGodMode());
    // Level 1 played again (Escape starts the campaign over) has it on again too.
    game->keyboard(kEscape);
    game->keyboardUp(kEscape);
    // Up to 10 frames with an empty body, until level 1 is running again.
    for (int i = 0; i < 10 && frame() != 1; ++i) {
    }
    ASSERT_EQ(game->getLevel()->getNumber(), 1);
    EXPECT_TRUE(game->getLevel()->getGodMode());
}

TEST_F(GameTest, AHardGameStartsEveryLevelWithoutGodMode)
{
    // Set before init; god mode then stays off at the start of each level.
    game->setHard(true);
    start();
    EXPECT_EQ(frame(), 1);
    EXPECT_FALSE(game->getLevel()->getGodMode());
    winLevel();
    EXPECT_EQ(frame(), 2);
    EXPECT_FALSE(game->getLevel()->getGodMode());
}

TEST_F(GameTest, GodAndWaterEchoWithoutALevel)
{
    start();
    // With no level running, god and showWater still echo their lines.
    command("god 0");
    EXPECT_EQ(lastLines(1)[0], ">god 0");
    command("showWater 1");
    EXPECT_EQ(lastLines(1)[0], ">showWater 1");
}

TEST_F(GameTest, ReshapesKeepOneSavedPerspectiveAndReachEveryPart)
{
    start();
    frame();
    GLint depth = 0;
    // A hundred reshapes leave the projection stack at depth 2, so each reshape replaces the saved
    // perspective instead of pushing another.
    for (int i = 0; i < 100; ++i)
        game->reshape(640 + i, 480);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2);
    // A height of 0 is stored as 1. The console is expected to be 140 wide in a 300-wide window.
    game->reshape(300, 0);
    EXPECT_EQ(game->getRenderSetup().m_height, 1);
    EXPECT_EQ(game->getConsole()->getWidth(), 140);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2);
    // The frame keeps its pushes and pops balanced.
    frame();
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2);
}

TEST_F(GameTest, TheQuitActionFreesTheLevelsThenQuits)
{
    start();
    frame();
    // Quit frees the levels, the console and the running level before calling the quit action
    // once.
    game->onMenuItem(cGame::kMenuQuit);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(game->getLevels().getCount(), 0);
    EXPECT_EQ(game->getConsole(), nullptr);
    EXPECT_EQ(game->getLevel(), nullptr);
}

TEST_F(GameTest, MenuActionTwoLetsTheMenuLeaveAndStartTheNextLevel)
{
    start();
    // kMenuLeave sets the menu sliding away, and the next frame starts level 1.
    game->onMenuItem(cGame::kMenuLeave);
    EXPECT_EQ(game->getMenu().getState(), cMenu::kLeaving);
    EXPECT_EQ(frame(), 1);
}

TEST_F(GameTest, TheCampaignCanStartAtAnyLevelAndSaysSoWhenThereIsNone)
{
    // Set before init, which is when the start level is taken.
    game->setStartLevel(3);
    start();
    EXPECT_EQ(frame(), 3);
    winLevel();
    // After the last level wins, New Game starts the campaign again at level 1, not at the chosen
    // start.
    clickNewGame();
    EXPECT_EQ(frame(), 1) << "after the last level the campaign starts again";

    // Assigning destroys the old game while the test is still in the campaign folder.
    game = std::make_unique<cGame>();
    game->setStartLevel(4);
    start();
    EXPECT_NE(log.find("cGame: There is no level 4: the campaign has 3 levels. It starts at "
                       "level 1.\n"),
              std::string::npos)
        << log;
    std::string console;
    // The message may span several console rows, so the last three lines are joined with spaces
    // before the search.
    for (const std::string& line : lastLines(3))
        console += line + " ";
    EXPECT_NE(console.find("There is no level 4: the campaign has 3 levels. It starts at level 1."),
              std::string::npos)
        << console;
    EXPECT_EQ(frame(), 1);
}

TEST_F(GameTest, ThePlayersOwnMapsFollowTheCampaign)
{
    testutil::TempDir own;
    cImage picture;
    testmaps::fill(picture, {"G...", "...."});
    picture.saveBmp(own.file("mine.bmp").c_str());
    // Set before init, which loads the campaign's maps and then the player's.
    game->setUserMapFolder(own.path());
    start();
    EXPECT_NE(log.find("cGame: Loading levels from \"" + own.path() + "\" .. OK\n"),
              std::string::npos)
        << log;
    // Four levels: the campaign's three come first and the player's map sits at index 3.
    ASSERT_EQ(game->getLevels().getCount(), 4);
    EXPECT_EQ(game->getLevels().getLevel(3)->getPath(), own.file("mine.bmp"));

    // A folder that is not there is no error and adds nothing.
    game = std::make_unique<cGame>();
    // A folder that does not exist leaves the count at 3 and writes no "Loading levels from" line.
    game->setUserMapFolder(own.file("missing"));
    start();
    EXPECT_EQ(game->getLevels().getCount(), 3);
    EXPECT_EQ(log.find("Loading levels from"), std::string::npos) << log;
}

// A game in a folder of its own, whose maps each test writes.
class GameNoticeTest : public GameTest {
protected:
    void SetUp() override
    {
        // The base SetUp builds the game in the campaign folder. Its directory guard is ended
        // before the new one starts, so that ending the old guard cannot come after entering the
        // new folder.
        GameTest::SetUp();
        cd.reset();
        cd = std::make_unique<testutil::ScopedChdir>(m_folder.path());
    }
    void writeMap(const char* name, const std::vector<std::string>& rows)
    {
        cImage picture;
        testmaps::fill(picture, rows);
        picture.saveBmp(m_folder.file(std::string("maps/") + name).c_str());
    }
    std::string mapsFolder() const
    {
        // The expected notices are built from the canonical path, so links in the temporary
        // folder's path resolve the same way as in the game's text.
        return std::filesystem::canonical(m_folder.path()).string() + "/maps";
    }
    // Every output line of the console, oldest first, as one text.
    std::string consoleText() const
    {
        std::string text;
        // rows - 1 lines cover every output row, so this is the whole visible log.
        for (const std::string& line : lastLines(game->getConsole()->getRows() - 1))
            text += line + "\n";
        return text;
    }
    // One frame with the middle button pressed alone, then released.
    void middleButton()
    {
        // The middle button alone, pressed then released, leaves the level for the menu.
        game->mouse(cLevel::kButtonMiddle, 100, 100);
        game->mouse(0, 100, 100);
        frame();  // the menu arrives, leaves at once and starts the next level
        frame();
    }

    testgame::GameFolder m_folder{true};
};

TEST_F(GameNoticeTest, AnEmptyMapsFolderIsNoticedInTheConsoleAndTheWindow)
{
    start();
    const std::string notice = "No level to play: there is no map in \"" + mapsFolder() +
                               "\".\nTo fix it, rebuild or reinstall the game, which brings its "
                               "maps back, or put maps of your own (24-bit BMP pictures) into \"" +
                               mapsFolder() + "\". Then start the game again.";
    // With no maps at all, init sets the notice and logs it to stderr with the cGame prefix.
    EXPECT_EQ(game->getNotice(), notice);
    EXPECT_NE(log.find("cGame: " + notice + "\n"), std::string::npos) << log;
    // The console opens by itself so the notice is also readable there.
    EXPECT_TRUE(game->getConsole()->isOpen());
    EXPECT_NE(consoleText().find("No level to play: there is no map in"), std::string::npos)
        << consoleText();
    // Five frames start nothing: the game stays in the menu with no level while the notice stands.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(game->getMode(), cGame::kModeMenu);
    EXPECT_EQ(game->getLevel(), nullptr);
    EXPECT_EQ(game->getNotice(), notice) << "it stays while there is nothing to play";

    // Closed, the console leaves the window to the notice: light text on a dark box.
    game->reshape(testgl::kWidth, testgl::kHeight);
    // The backquote closes the console, and the animation step finishes its slide, so the frame
    // draws the notice uncovered.
    game->keyboard('`');
    game->getConsole()->animate(5000);  // slides all the way up
    ASSERT_EQ(game->getConsole()->getState(), cConsole::kClosed);
    frame();
    std::vector<unsigned char> pixels(testgl::kWidth * testgl::kHeight * 4);
    // Reads the back buffer the frame just drew into.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, testgl::kWidth, testgl::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int box = 0, text = 0;
    for (int y = 0; y < testgl::kHeight; ++y) {
        for (int x = 0; x < testgl::kWidth; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * testgl::kWidth + x) * 4];
            // A pixel counts as box only on the exact colour (20, 30, 30), and as text when all
            // three channels exceed 200.
            box += p[0] == 20 && p[1] == 30 && p[2] == 30;
            const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
            // glReadPixels rows start at the bottom, so y < kHeight - 40 excludes the top 40 rows.
            // Only the top-left 40 x 40 square is skipped: a pixel at (10, kHeight - 5) is not
            // counted.
            text += white && (x > 40 || y < testgl::kHeight - 40);  // not the drawn pointer
        }
    }
    // The box must cover over a quarter of the window, and more than 1000 light pixels must be
    // found.
    EXPECT_GT(box, testgl::kWidth * testgl::kHeight / 4);
    EXPECT_GT(text, 1000);
}

TEST_F(GameNoticeTest, ALevelThatCannotBeSetUpSaysWhyAndTheLastOneSaysNoneCan)
{
    // One map file holds text and one is empty, so neither reads as a picture.
    testutil::writeTextFile(m_folder.file("maps/01-text.bmp"), "not a picture");
    testutil::writeTextFile(m_folder.file("maps/02-empty.bmp"), "");
    start();
    // Init finds map files and gives no notice; the failure only shows when the first frame sets
    // up level 1.
    EXPECT_EQ(game->getNotice(), "");
    CaptureStderr();
    EXPECT_EQ(frame(), 1);
    std::string err = GetCapturedStderr();
    cLevel* first = game->getLevel();
    ASSERT_NE(first->getSetUpError(), "");
    // Stderr gets exactly the set-up error and a newline.
    EXPECT_EQ(err, first->getSetUpError() + "\n");
    EXPECT_EQ(game->getNotice(), "Level 1 cannot be played:\n" + first->getSetUpError() +
                                     "\nThe middle mouse button moves on to the next level.");
    EXPECT_EQ(first->getSetUpError().find("cLevel: cannot read map \"maps/01-text.bmp\": "), 0u);
    EXPECT_TRUE(game->getConsole()->isOpen());
    EXPECT_NE(consoleText().find("cLevel: cannot read map \"maps/01-text.bmp\":"),
              std::string::npos)
        << consoleText();

    // The second map fails too: now no level of the campaign can be played.
    CaptureStderr();
    // Moving on to level 2, which fails as well, turns the notice into the campaign-wide one.
    middleButton();
    err = GetCapturedStderr();
    // The failed level stays current in kNotSetUp instead of being skipped.
    ASSERT_EQ(game->getLevel()->getNumber(), 2);
    EXPECT_EQ(game->getLevel()->getState(), cLevel::kNotSetUp);
    const std::string none = "No level can be played: no map in \"" + mapsFolder() +
                             "\" could be set up (the console names each map and why).";
    EXPECT_EQ(game->getNotice().find(none), 0u) << game->getNotice();
    EXPECT_NE(err.find("cGame: " + none), std::string::npos) << err;
    EXPECT_NE(consoleText().find("No level can be played"), std::string::npos);
    // The console names the second failing map as well as the first.
    EXPECT_NE(consoleText().find("\"maps/02-empty.bmp\""), std::string::npos);
}

TEST_F(GameNoticeTest, ALevelThatSetsUpClearsTheNoticeAndTheConsoleItOpened)
{
    testutil::writeTextFile(m_folder.file("maps/01-text.bmp"), "not a picture");
    writeMap("02-good.bmp", {"G...", "...."});
    start();
    CaptureStderr();
    EXPECT_EQ(frame(), 1);
    GetCapturedStderr();
    EXPECT_NE(game->getNotice(), "");
    EXPECT_TRUE(game->getConsole()->isOpen());
    // Level 2 sets up, so the notice is cleared and the console that the failure opened closes
    // again.
    middleButton();
    EXPECT_EQ(game->getLevel()->getNumber(), 2);
    EXPECT_EQ(game->getLevel()->getState(), cLevel::kTitle);
    EXPECT_EQ(game->getNotice(), "");
    EXPECT_FALSE(game->getConsole()->isOpen());
    // Back at the broken level the count starts anew: one failure is not the whole campaign.
    middleButton();
    // The middle button on the last level leads back to level 1, through the menu. Frames run
    // until a level is playing.
    for (int i = 0; i < 5 && game->getMode() != cGame::kModeLevel; ++i)
        frame();
    ASSERT_EQ(game->getLevel()->getNumber(), 1);
    // Level 1 fails again, but the notice is the per-level one, not "No level can be played".
    EXPECT_EQ(game->getNotice().find("Level 1 cannot be played:"), 0u) << game->getNotice();
}

}  // namespace
