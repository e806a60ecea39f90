// level_test.cpp -- a real level on a small map: set-up, keys, mouse orders, states and rules
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/canvas.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "terrainTestMaps.h"
#include "units/cBullet.h"
#include "units/cGrenade.h"
#include "units/cRocket.h"

namespace {

using Rows = std::vector<std::string>;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Key codes passed to keyDown and keyUp just as letters are. The key-by-state table and the won
// and lost tests use them to confirm, revive or leave.
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
// The size handed to reshape and drawTexts. Its centre (400, 300) is where most mouse tests click,
// and the blank-screen probes lie inside it.
constexpr int kWinW = 800;
constexpr int kWinH = 600;

// A map of w x h plain cells with the squad at (gx, gy) and enemies at the given cells.
Rows openField(int w, int h, int gx, int gy, const std::vector<std::pair<int, int>>& enemies)
{
    // Rows are indexed [y][x], with row 0 the picture's bottom, so gy picks the row and gx the
    // column. Two enemies given the same cell leave a single 'R' there.
    Rows rows = testmaps::uniform(w, h, '.');
    rows[gy][gx] = 'G';
    for (const auto& e : enemies)
        rows[e.second][e.first] = 'R';
    return rows;
}

// Walks the getNext chain from its head into a vector, so tests can count and index members. A
// null head, as after loseSquad, gives an empty vector.
std::vector<cSoldier*> members(cSoldier* chain)
{
    std::vector<cSoldier*> out;
    for (cSoldier* s = chain; s; s = s->getNext())
        out.push_back(s);
    return out;
}

// Same walk over the enemy chain from getEnemies, keeping chain order, which the set-up test
// checks cell by cell.
std::vector<cEnemy*> enemiesOf(const cLevel& level)
{
    std::vector<cEnemy*> out;
    for (cEnemy* e = level.getEnemies(); e; e = e->getNext())
        out.push_back(e);
    return out;
}

// Members are built in declaration order, so the folder exists before cd changes into its path.
// They are destroyed in reverse, so the level goes first while the folder and working directory
// still stand.
class LevelTest : public ::testing::Test {
protected:
    // Each test starts with a working GL context in a reset state and the game's random sequence
    // seeded with 11, so the draws made by 'q' and the units repeat from run to run.
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        gameSrand(11);
    }

    // Saves rows as maps/<name> (rows[0] is the picture's bottom row) and sets up a level of it.
    cLevel& play(const Rows& rows, int number = 1, const std::string& name = "map.bmp")
    {
        // The map is written as a picture into the test folder's maps directory, and setUp reads
        // it back by the same name. A second play replaces the previous level.
        cImage picture;
        testmaps::fill(picture, rows);
        EXPECT_TRUE(picture.saveBmp(folder.file("maps/" + name).c_str()));
        level = std::make_unique<cLevel>(number);
        level->setFileName(name);
        level->setContext(nullptr, nullptr, nullptr);
        level->reshape(kWinW, kWinH);
        // setUp's printed chatter is captured and dropped so test output stays readable. The level
        // comes back in the title state; tests call run() to reach kRunning.
        CaptureStdout();
        const bool ok = level->setUp();
        GetCapturedStdout();
        EXPECT_TRUE(ok);
        return *level;
    }

    // Title to running: the title ends in the 2-D pass once 50 ms have gone by.
    void run()
    {
        level->update(60);
        level->drawTexts(kWinW, kWinH);
        // An ASSERT failing here returns only from this helper, not from the calling test.
        ASSERT_EQ(level->getState(), cLevel::kRunning);
    }

    // Kills every squad member and ticks until the fallen pass has taken them all.
    void loseSquad()
    {
        // 1000 damage is far above the 100 health a revived soldier gets. The fallen pass takes
        // one fallen leader per update, so ten 10 ms ticks leave room for all four members.
        for (cSoldier* s : members(level->getSquad()))
            s->takeDamage(1000.0f);
        for (int i = 0; i < 10 && level->getSquad(); ++i)
            level->update(10);
        ASSERT_EQ(level->getSquad(), nullptr);
    }

    // The setting keys print a line, as the switch test shows, so the press and release run under
    // a captured stdout.
    static void toggle(cLevel& l, unsigned char key)
    {
        CaptureStdout();
        l.keyDown(key);
        l.keyUp(key);
        GetCapturedStdout();
    }

    testgame::GameFolder folder;
    testutil::ScopedChdir cd{folder.path()};
    std::unique_ptr<cLevel> level;
};

// Worked example of the head: in row-major index order (y * 12 + x), (1,1) is 13, (8,7) is 92 and
// (9,8) is 105. So (1,1) heads the chain, followed by the newest, (9,8), then (8,7).
TEST_F(LevelTest, SetUpPlacesTheSquadAndEnemiesAndCentresTheCamera)
{
    cLevel& l = play(openField(12, 10, 3, 2, {{8, 7}, {9, 8}, {1, 1}}));
    EXPECT_EQ(l.getState(), cLevel::kTitle);
    EXPECT_TRUE(l.getGodMode());
    const std::vector<cSoldier*> squad = members(l.getSquad());
    ASSERT_EQ(squad.size(), 4u);
    EXPECT_EQ(squad[0]->getX(), 3.0f);
    EXPECT_EQ(squad[0]->getY(), 2.0f);
    EXPECT_TRUE(squad[0]->hasBazooka());
    for (size_t i = 1; i < squad.size(); ++i)
        EXPECT_FALSE(squad[i]->hasBazooka()) << i;
    // The head is the first red pixel in index order, the others follow it newest first.
    const std::vector<cEnemy*> enemies = enemiesOf(l);
    ASSERT_EQ(enemies.size(), 3u);
    EXPECT_EQ(enemies[0]->getX(), 1.0f);
    EXPECT_EQ(enemies[0]->getY(), 1.0f);
    EXPECT_EQ(enemies[1]->getX(), 9.0f);
    EXPECT_EQ(enemies[2]->getX(), 8.0f);
    const cCamera& cam = l.getCamera();
    // The camera holds the map centre minus the looked-at point: 12/2 - 3 = 3 and 10/2 - 2 = 3.
    EXPECT_FLOAT_EQ(cam.m_x, 12 / 2.0f - 3);
    EXPECT_FLOAT_EQ(cam.m_y, 10 / 2.0f - 2);
    EXPECT_EQ(cam.m_z, -28.0f);
    EXPECT_EQ(cam.m_pitch, -35.0f);
    EXPECT_EQ(cam.m_heading, 0.0f);
    EXPECT_EQ(l.getGrid().getWidth(), 12);
    EXPECT_EQ(l.getGrid().getHeight(), 10);
}

// An extra member and a live bullet are added before the second setUp. The checks then show that
// the chains are rebuilt from the map alone and that ids keep rising past every id of the first
// run.
TEST_F(LevelTest, SettingUpTwiceLeavesNoUnitOfTheFirstRun)
{
    cLevel& l = play(openField(10, 10, 2, 2, {{7, 7}, {8, 8}}));
    int firstMax = 0;
    for (cSoldier* s : members(l.getSquad()))
        firstMax = std::max(firstMax, s->getId());
    for (cEnemy* e : enemiesOf(l))
        firstMax = std::max(firstMax, e->getId());
    l.getSquad()->addMember();
    l.getProjectiles().addBullet(1, 1, 0, 40, 0);

    CaptureStdout();
    ASSERT_TRUE(l.setUp());
    GetCapturedStdout();
    const std::vector<cSoldier*> squad = members(l.getSquad());
    EXPECT_EQ(squad.size(), 4u);
    EXPECT_EQ(enemiesOf(l).size(), 2u);
    EXPECT_EQ(l.getFallen(), nullptr);
    EXPECT_EQ(l.getProjectiles().getBullets(), nullptr);
    for (cSoldier* s : squad)
        EXPECT_GT(s->getId(), firstMax);
    for (cEnemy* e : enemiesOf(l))
        EXPECT_GT(e->getId(), firstMax);
}

// No map file exists here, so setUp fails before any state is built. Both streams are captured,
// and stderr is read first to inspect the single error line.
TEST_F(LevelTest, AnUnreadableMapLeavesTheLevelNotSetUpWithOneLine)
{
    level = std::make_unique<cLevel>(1);
    level->setFileName("missing.bmp");
    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(level->setUp());
    const std::string log = GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_NE(log.find("maps/missing.bmp"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot open"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(level->getState(), cLevel::kNotSetUp);
    EXPECT_EQ(level->update(16), cLevel::kResultNotSetUp);
    EXPECT_EQ(level->getSquad(), nullptr);

    // Nothing at all is drawn.
    testgl::Canvas canvas(kWinW, kWinH);
    ASSERT_TRUE(canvas.ok());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    level->render();
    level->drawTexts(kWinW, kWinH);
    // Window points spread over the screen. Each must keep the cleared black, showing that render
    // and drawTexts draw nothing on a level that is not set up.
    for (const auto& p : {std::pair<int, int>{20, 560}, {400, 300}, {120, 120}, {50, 450}})
        EXPECT_EQ(testgl::readPixel(p.first, p.second).r, 0) << p.first << "," << p.second;
}

// In the title no win is judged: the first update(16) leaves kTitle. The first running update sets
// kWon but still returns kResultNone. Enter sets kAdvancing, and only the update after it reports
// kResultNextLevel.
TEST_F(LevelTest, AMapWithoutEnemiesIsWonOnTheFirstRunningTick)
{
    cLevel& l = play(openField(8, 8, 3, 3, {}));
    EXPECT_EQ(l.getEnemies(), nullptr);
    l.update(16);
    EXPECT_EQ(l.getState(), cLevel::kTitle);
    run();
    EXPECT_EQ(l.update(16), cLevel::kResultNone);
    EXPECT_EQ(l.getState(), cLevel::kWon);
    for (cSoldier* s : members(l.getSquad()))
        EXPECT_EQ(s->getMood(), cSoldier::kMoodCelebrating);
    // Enter confirms; the next update asks for the next level.
    l.keyUp(kEnter);
    EXPECT_EQ(l.getState(), cLevel::kAdvancing);
    EXPECT_EQ(l.update(16), cLevel::kResultNextLevel);
}

// The loop stops with one member still alive, so the level is still running. The last enemy's
// death and the last member's move to the fallen chain then happen in one update, and the win
// takes precedence over the loss.
TEST_F(LevelTest, DefeatAndVictoryInTheSameTickGiveWon)
{
    cLevel& l = play(openField(10, 10, 2, 2, {{8, 8}}));
    run();
    for (cSoldier* s : members(l.getSquad()))
        s->takeDamage(1000.0f);
    // The fallen pass moves one fallen leader per tick; the last one goes in the tick in which
    // the last enemy is found dead.
    while (l.getSquad() && l.getSquad()->getNext())
        l.update(10);
    ASSERT_NE(l.getSquad(), nullptr);
    EXPECT_EQ(l.getState(), cLevel::kRunning);
    l.getEnemies()->takeDamage(1000.0f);
    l.update(10);
    EXPECT_EQ(l.getSquad(), nullptr);
    EXPECT_EQ(l.getState(), cLevel::kWon);
}

// Leader at (2,2) and enemy at (5,5) are about 4.24 apart, so one update alerts the enemy. Losing
// the squad clears the alert and leaves all four soldiers on the fallen chain.
TEST_F(LevelTest, LosingTheSquadLosesTheLevelAndCalmsTheEnemies)
{
    cLevel& l = play(openField(10, 10, 2, 2, {{5, 5}}));
    run();
    l.update(10);
    ASSERT_TRUE(l.getEnemies()->isAlert());  // the leader is within 20 units
    loseSquad();
    EXPECT_EQ(l.getState(), cLevel::kLost);
    EXPECT_FALSE(l.getEnemies()->isAlert());
    EXPECT_EQ(members(l.getFallen()).size(), 4u);
}

// One row of the table: the state to reach, the key pressed and released there, and the state
// expected afterwards.
struct KeyByStateCase {
    const char* name;
    int state;
    unsigned char key;
    int expected;
};

class LevelKeyByState : public LevelTest, public ::testing::WithParamInterface<KeyByStateCase> {
protected:
    // Drives a fresh level from the title to the requested state by the same steps other tests
    // use. Pause comes from 'p', loss from loseSquad, and a win from killing the only enemy and
    // ticking once.
    void reach(int state)
    {
        if (state == cLevel::kTitle)
            return;
        run();
        if (state == cLevel::kPaused)
            level->keyUp('p');
        if (state == cLevel::kLost)
            loseSquad();
        if (state == cLevel::kWon) {
            level->getEnemies()->takeDamage(1000.0f);
            level->update(10);
        }
        ASSERT_EQ(level->getState(), state);
    }
};

TEST_P(LevelKeyByState, KeyChangesTheStateOnlyWhereItShould)
{
    const KeyByStateCase& c = GetParam();
    play(openField(10, 10, 2, 2, {{8, 8}}));
    reach(c.state);
    level->keyDown(c.key);
    level->keyUp(c.key);
    EXPECT_EQ(level->getState(), c.expected);
}

// Read across: Escape leaves from title, running and lost but not from paused or won. 'p' toggles
// only between running and paused. Enter moves on from won, goes back to the title from lost, and
// does nothing while running.
INSTANTIATE_TEST_SUITE_P(
    States, LevelKeyByState,
    ::testing::Values(KeyByStateCase{"EscInTitle", cLevel::kTitle, kEscape, cLevel::kLeaving},
                      KeyByStateCase{"EscRunning", cLevel::kRunning, kEscape, cLevel::kLeaving},
                      KeyByStateCase{"EscLost", cLevel::kLost, kEscape, cLevel::kLeaving},
                      KeyByStateCase{"EscPaused", cLevel::kPaused, kEscape, cLevel::kPaused},
                      KeyByStateCase{"EscWon", cLevel::kWon, kEscape, cLevel::kWon},
                      KeyByStateCase{"PauseRunning", cLevel::kRunning, 'p', cLevel::kPaused},
                      KeyByStateCase{"PausePaused", cLevel::kPaused, 'p', cLevel::kRunning},
                      KeyByStateCase{"PauseWon", cLevel::kWon, 'p', cLevel::kWon},
                      KeyByStateCase{"PauseLost", cLevel::kLost, 'p', cLevel::kLost},
                      KeyByStateCase{"EnterRunning", cLevel::kRunning, kEnter, cLevel::kRunning},
                      KeyByStateCase{"EnterWon", cLevel::kWon, kEnter, cLevel::kAdvancing},
                      KeyByStateCase{"EnterLost", cLevel::kLost, kEnter, cLevel::kTitle}),
    [](const ::testing::TestParamInfo<KeyByStateCase>& i) { return std::string(i.param.name); });

// Escape in the title sets kLeaving. From then on each update answers kResultMenu, and the answer
// repeats on a second call.
TEST_F(LevelTest, LeavingAndAdvancingAnswerTheGame)
{
    cLevel& l = play(openField(8, 8, 1, 1, {{6, 6}}));
    l.keyUp(kEscape);
    EXPECT_EQ(l.update(16), cLevel::kResultMenu);
    EXPECT_EQ(l.update(16), cLevel::kResultMenu);
}

// Removing the last enemy with 'w' does not win at once. The win is found by the next running
// update.
TEST_F(LevelTest, RemovingTheOnlyEnemyWinsTheNextRunningTick)
{
    cLevel& l = play(openField(10, 10, 2, 2, {{8, 8}}));
    run();
    l.keyUp('w');
    EXPECT_EQ(l.getEnemies(), nullptr);
    EXPECT_EQ(l.getState(), cLevel::kRunning);
    l.update(10);
    EXPECT_EQ(l.getState(), cLevel::kWon);
}

// Unit keys act even in the title. 'k' takes each enemy from 100 down to 65. Six presses of 's' on
// five members stop at one member, so the squad is never emptied by this key.
TEST_F(LevelTest, UnitKeysAddRemoveAndHurt)
{
    cLevel& l = play(openField(10, 10, 2, 2, {{8, 8}}));
    l.keyUp('q');
    l.keyUp('q');
    EXPECT_EQ(enemiesOf(l).size(), 3u);
    for (cEnemy* e : enemiesOf(l)) {
        EXPECT_GE(e->getX(), 0.0f);
        EXPECT_LE(e->getX(), 10.0f);
    }
    l.keyUp('w');
    EXPECT_EQ(enemiesOf(l).size(), 2u);
    l.keyUp('k');
    for (cEnemy* e : enemiesOf(l))
        EXPECT_FLOAT_EQ(e->getHealth(), 65.0f);

    l.keyUp('a');
    EXPECT_EQ(members(l.getSquad()).size(), 5u);
    for (int i = 0; i < 6; ++i)
        l.keyUp('s');
    EXPECT_EQ(members(l.getSquad()).size(), 1u);

    // Unit keys work while paused too; 'w' twice on two enemies empties the chain.
    run();
    l.keyUp('p');
    l.keyUp('w');
    l.keyUp('w');
    EXPECT_EQ(l.getEnemies(), nullptr);
    l.keyUp('q');
    ASSERT_NE(l.getEnemies(), nullptr);
    EXPECT_FALSE(l.getEnemies()->hasNext());
}

// Each switch starts on, flips off with one key and prints a line ending in " = 0". The shadow
// step starts at 10, goes up by one with '+', and twenty presses of '-' stop at 1.
TEST_F(LevelTest, SettingKeysToggleTheSwitchesAndTheShadowStep)
{
    cLevel& l = play(openField(6, 6, 1, 1, {}));
    cGameSetup& setup = l.getSetup();
    struct Switch {
        unsigned char key;
        bool* value;
    } switches[] = {{'d', &setup.m_dayCycle},   {'f', &setup.m_dynamicShadows},
                    {'g', &setup.m_autoLod},    {'l', &setup.m_lifeMeters},
                    {'m', &setup.m_fov},        {'n', &setup.m_miniMap}};
    for (const Switch& s : switches) {
        ASSERT_TRUE(*s.value) << s.key;
        CaptureStdout();
        l.keyUp(s.key);
        const std::string out = GetCapturedStdout();
        EXPECT_FALSE(*s.value) << s.key;
        EXPECT_NE(out.find(" = 0\n"), std::string::npos) << out;
    }
    EXPECT_EQ(setup.m_shadowTreeStep, 10);
    l.keyUp('+');
    EXPECT_EQ(setup.m_shadowTreeStep, 11);
    for (int i = 0; i < 20; ++i)
        l.keyUp('-');
    EXPECT_EQ(setup.m_shadowTreeStep, 1);
    EXPECT_TRUE(l.getUseRocket());
    l.keyUp('t');
    EXPECT_FALSE(l.getUseRocket());
}

// Two presses of 'b' set every soldier and the enemy to level 2, and one 'v' brings both back to
// 1.
TEST_F(LevelTest, LodKeysStepEveryUnit)
{
    cLevel& l = play(openField(8, 8, 1, 1, {{6, 6}}));
    l.keyUp('b');
    l.keyUp('b');
    for (cSoldier* s : members(l.getSquad()))
        EXPECT_EQ(s->getLod(), 2);
    EXPECT_EQ(l.getEnemies()->getLod(), 2);
    l.keyUp('v');
    EXPECT_EQ(l.getEnemies()->getLod(), 1);
    EXPECT_EQ(l.getSquad()->getLod(), 1);
}

// The map's first two rows are water. While paused, update still returns kResultNone, the camera
// glides toward its moved target and the water changes. Soldiers, enemies, bullets and the light
// position stay where they were.
TEST_F(LevelTest, PausedTheCameraAndWaterMoveWhileUnitsStand)
{
    cLevel& l = play({"WWWW....", "WWWW....", "...G....", "........", ".......R", "........"});
    run();
    l.update(10);
    l.getProjectiles().addBullet(1.0f, 1.0f, 0.0f, 40.0f, 0);
    l.keyUp('p');
    cCamera& cam = l.getCamera();
    cam.setTarget(cam.m_x + 5.0f, cam.m_y);
    const float camX = cam.m_x;
    const float water = l.getTerrain().getWater()[0];
    std::vector<float> xs;
    for (cSoldier* s : members(l.getSquad()))
        xs.push_back(s->getX());
    const float enemyX = l.getEnemies()->getX();
    const float bulletX = l.getProjectiles().getBullets()->getX();
    const float light = l.getLightPos()[0];

    EXPECT_EQ(l.update(100), cLevel::kResultNone);
    EXPECT_GT(cam.m_x, camX);
    EXPECT_NE(l.getTerrain().getWater()[0], water);
    size_t i = 0;
    for (cSoldier* s : members(l.getSquad()))
        EXPECT_EQ(s->getX(), xs[i++]);
    EXPECT_EQ(l.getEnemies()->getX(), enemyX);
    EXPECT_EQ(l.getProjectiles().getBullets()->getX(), bulletX);
    EXPECT_EQ(l.getLightPos()[0], light);
}

// Window points (20, 40) and (70, 45) choose grenade and rocket. A click there changes neither the
// leader's destination nor the camera target.
TEST_F(LevelTest, LeftClickOnAWeaponButtonOnlyChoosesTheWeapon)
{
    cLevel& l = play(openField(20, 20, 5, 5, {{18, 18}}));
    run();
    cSoldier* leader = l.getSquad();
    const float destX = leader->m_destX;
    const cCamera& cam = l.getCamera();
    const float targetX = cam.m_targetX;
    const float targetY = cam.m_targetY;

    l.mouseButton(cLevel::kButtonLeft, 20, 40);
    EXPECT_FALSE(l.getUseRocket());
    l.mouseButton(cLevel::kButtonLeft, 70, 45);
    EXPECT_TRUE(l.getUseRocket());
    EXPECT_EQ(leader->m_destX, destX);
    EXPECT_EQ(cam.m_targetX, targetX);
    EXPECT_EQ(cam.m_targetY, targetY);
}

// On a 30-wide map the centre is 15, so the point under the window's centre is 15 - cam.m_x.
// Clicking it cancels firing, sets the talk expression and moves the camera target only by the
// small picking error.
TEST_F(LevelTest, LeftClickOnTheGroundSendsTheLeaderWhereThePointerIs)
{
    cLevel& l = play(openField(30, 30, 10, 10, {{28, 28}}));
    run();
    cCamera& cam = l.getCamera();
    cam.setPosition(cam.m_x - 3.0f, cam.m_y - 2.0f);  // look beside the squad
    // The window's centre shows the point the camera looks at.
    const float lookX = 15.0f - cam.m_x;
    const float lookY = 15.0f - cam.m_y;
    l.getSquad()->fireOn(0, 0);
    l.mouseButton(cLevel::kButtonLeft, kWinW / 2, kWinH / 2);
    cSoldier* leader = l.getSquad();
    EXPECT_NEAR(leader->m_destX, lookX, 0.05f);
    EXPECT_NEAR(leader->m_destY, lookY, 0.05f);
    EXPECT_TRUE(leader->isMoving());
    EXPECT_FALSE(leader->m_firing);
    EXPECT_EQ(leader->m_expression, cUnit::kTalk);
    EXPECT_NEAR(cam.m_targetX, cam.m_x, 0.05f);
    EXPECT_NEAR(cam.m_targetY, cam.m_y, 0.05f);

    // A point lower in the window lies nearer the camera: smaller y on the map.
    l.mouseButton(cLevel::kButtonLeft, kWinW / 2, kWinH - 50);
    EXPECT_LT(leader->m_destY, lookY - 1.0f);
    EXPECT_NEAR(leader->m_destX, lookX, 0.05f);
}

// The right button fires only in the running state. A drag with the right button alone keeps every
// member firing. Adding the left button, a release (buttons 0) or a press while paused leaves them
// not firing.
TEST_F(LevelTest, MouseOrdersNeedTheRunningState)
{
    cLevel& l = play(openField(20, 20, 5, 5, {{18, 18}}));
    l.mouseButton(cLevel::kButtonRight, 400, 300);
    EXPECT_FALSE(l.getSquad()->m_firing);  // still the title
    run();
    l.mouseButton(cLevel::kButtonRight, 400, 300);
    for (cSoldier* s : members(l.getSquad()))
        EXPECT_TRUE(s->m_firing);
    // Dragging with the right button alone keeps firing; anything else stops it.
    l.mouseDrag(cLevel::kButtonRight, 410, 300, 10, 0);
    EXPECT_TRUE(l.getSquad()->m_firing);
    l.mouseDrag(cLevel::kButtonRight | cLevel::kButtonLeft, 420, 300, 10, 0);
    EXPECT_FALSE(l.getSquad()->m_firing);
    l.mouseButton(cLevel::kButtonRight, 400, 300);
    l.mouseButton(0, 400, 300);
    EXPECT_FALSE(l.getSquad()->m_firing);
    l.keyUp('p');
    l.mouseButton(cLevel::kButtonRight, 400, 300);
    EXPECT_FALSE(l.getSquad()->m_firing);
}

// Both buttons together throw the chosen weapon, and the rocket is chosen at first. Each throw
// takes one from the leader's stock, and an empty stock of the chosen weapon throws nothing, even
// when the other weapon has stock.
TEST_F(LevelTest, BothButtonsThrowTheChosenWeaponWhileStocksLast)
{
    cLevel& l = play(openField(30, 30, 10, 10, {{28, 28}}));
    run();
    l.setRockets(1);
    l.setGrenades(0);
    l.mouseButton(cLevel::kButtonLeft | cLevel::kButtonRight, 400, 200);
    ASSERT_NE(l.getProjectiles().getRockets(), nullptr);
    EXPECT_EQ(l.getSquad()->getRockets(), 0);
    cRocket* first = l.getProjectiles().getRockets();
    l.mouseButton(cLevel::kButtonLeft | cLevel::kButtonRight, 400, 200);
    EXPECT_EQ(l.getProjectiles().getRockets(), first);  // none left: nothing more

    // Grenade chosen but none left: nothing, even though a rocket remains.
    l.mouseButton(cLevel::kButtonLeft, 20, 40);
    l.setRockets(5);
    l.mouseButton(cLevel::kButtonLeft | cLevel::kButtonRight, 400, 200);
    EXPECT_EQ(l.getProjectiles().getGrenades(), nullptr);
    EXPECT_EQ(l.getProjectiles().getRockets(), first);
    EXPECT_EQ(l.getSquad()->getRockets(), 5);
    l.setGrenades(2);
    l.mouseButton(cLevel::kButtonLeft | cLevel::kButtonRight, 400, 200);
    ASSERT_NE(l.getProjectiles().getGrenades(), nullptr);
    EXPECT_EQ(l.getSquad()->getGrenades(), 1);
    EXPECT_EQ(l.getProjectiles().getGrenades()->m_startX, l.getSquad()->getX());
}

// Per case: camera.reset() gives z -25 and pitch -35. With the key held, a mouse move applies the
// listed changes: '3' zooms on vertical motion, '1' pitches, '2' turns the heading and space pans.
TEST_F(LevelTest, CameraFollowsTheMouseWithNumberKeysHeld)
{
    struct Case {
        unsigned char key;
        int dx, dy;
        float cx, cy, cz, heading, pitch;  // changes expected
    } cases[] = {
        {'3', 0, 10, 0, 0, -5, 0, 0},  {'3', 0, -7, 0, 0, 3, 0, 0},
        {'1', 0, 9, 0, 0, 0, 0, 4},    {'2', 12, 0, 0, 0, 0, 12, 0},
        {' ', 10, 0, 1, 0, 0, 0, 0},   {' ', 0, 20, 0, -2, 0, 0, 0},
    };
    cLevel& l = play(openField(10, 10, 5, 5, {}));
    for (const Case& c : cases) {
        cCamera& cam = l.getCamera();
        cam.reset();
        l.keyDown(c.key);
        l.mouseMove(0, 100, 100, c.dx, c.dy);
        l.keyUp(c.key);
        EXPECT_FLOAT_EQ(cam.m_x, c.cx) << c.key;
        EXPECT_FLOAT_EQ(cam.m_y, c.cy) << c.key;
        EXPECT_FLOAT_EQ(cam.m_z, -25.0f + c.cz) << c.key;
        EXPECT_FLOAT_EQ(cam.m_heading, c.heading) << c.key;
        EXPECT_FLOAT_EQ(cam.m_pitch, -35.0f + c.pitch) << c.key;
    }
    // At heading 90 the same pan moves along -y.
    cCamera& cam = l.getCamera();
    // After a 90-degree rotation, a horizontal pan of 10 moves the camera 1 along -y instead of
    // along x. This shows the pan follows the heading.
    cam.reset();
    cam.rotate(90.0f);
    l.keyDown(' ');
    l.mouseMove(0, 100, 100, 10, 0);
    EXPECT_NEAR(cam.m_x, 0.0f, 1e-5f);
    EXPECT_NEAR(cam.m_y, -1.0f, 1e-5f);
    // Zoom stops at its limits.
    l.keyUp(' ');
    l.keyDown('3');
    l.mouseMove(0, 100, 100, 0, -2000);
    EXPECT_EQ(cam.m_z, -1.0f);
    l.mouseMove(0, 100, 100, 0, 4000);
    EXPECT_EQ(cam.m_z, -500.0f);
}

// Worked values: with the squad at (2,3) on a 10 x 10 map, m_x = 5 - 2 = 3 and m_y = 5 - 3 = 2. z
// is the set-up's -28.
TEST_F(LevelTest, CameraReportGoesToStandardError)
{
    cLevel& l = play(openField(10, 10, 2, 3, {}));
    CaptureStderr();
    l.keyUp('c');
    EXPECT_EQ(GetCapturedStderr(), "camera: \n  m_x = 3\n  m_y = 2\n  m_z = -28\n");
}

// Sixty presses of 'q' must keep every new enemy inside the 40 x 8 map. At least one must land
// past x = 20.
TEST_F(LevelTest, EnemiesAddedWithQLandAllOverAWideMap)
{
    cLevel& l = play(openField(40, 8, 2, 2, {{30, 6}}));
    for (int i = 0; i < 60; ++i)
        l.keyUp('q');
    float maxX = 0.0f;
    for (cEnemy* e : enemiesOf(l)) {
        EXPECT_GE(e->getX(), 0.0f);
        EXPECT_LE(e->getX(), 40.0f);
        EXPECT_GE(e->getY(), 0.0f);
        EXPECT_LE(e->getY(), 8.0f);
        maxX = std::max(maxX, e->getX());
    }
    EXPECT_GT(maxX, 20.0f) << "across the whole width";
}

// Two updates follow each death so the fallen pass has moved that soldier before the next one
// falls. The fallen chain then starts with the earliest to fall.
TEST_F(LevelTest, AfterADefeatEnterRevivesTheFallenInTheOrderTheyFell)
{
    cLevel& l = play(openField(16, 12, 3, 3, {{9, 9}}));
    run();
    l.setGrenades(7);
    l.setRockets(4);
    const std::vector<cSoldier*> squad = members(l.getSquad());
    cEnemy* enemy = l.getEnemies();
    enemy->takeDamage(30.0f);
    enemy->placeAt(6.0f, 6.0f);
    // They fall in the order: third, leader, fourth, second.
    for (int index : {2, 0, 3, 1}) {
        squad[index]->takeDamage(1000.0f);
        l.update(10);
        l.update(10);
    }
    ASSERT_EQ(l.getSquad(), nullptr);
    ASSERT_EQ(l.getState(), cLevel::kLost);
    const std::vector<cSoldier*> fallen = members(l.getFallen());
    ASSERT_EQ(fallen.size(), 4u);
    EXPECT_EQ(fallen[0], squad[2]);
    EXPECT_EQ(fallen[1], squad[0]);

    // Enter after a loss rebuilds the squad in falling order and returns to the title with the
    // clock at 0. The new head alone gets the bazooka and the level's stocks. The wounded, moved
    // enemy goes back to its home cell (9), full health and calm.
    l.keyUp(kEnter);
    EXPECT_EQ(l.getState(), cLevel::kTitle);
    EXPECT_EQ(l.getClock(), 0);
    EXPECT_EQ(l.getFallen(), nullptr);
    const std::vector<cSoldier*> revived = members(l.getSquad());
    ASSERT_EQ(revived.size(), 4u);
    const std::vector<cSoldier*> expected = {squad[2], squad[0], squad[3], squad[1]};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(revived[i], expected[i]) << i;
        EXPECT_TRUE(revived[i]->isAlive());
        EXPECT_EQ(revived[i]->getHealth(), 100.0f);
        EXPECT_EQ(revived[i]->getMood(), cSoldier::kMoodFighting);
        EXPECT_EQ(revived[i]->getX(), revived[i]->m_homeX);
        EXPECT_EQ(revived[i]->hasBazooka(), i == 0);
    }
    EXPECT_EQ(revived[0]->getGrenades(), 7);
    EXPECT_EQ(revived[0]->getRockets(), 4);
    EXPECT_EQ(enemy->getHealth(), 100.0f);
    EXPECT_EQ(enemy->getX(), 9.0f);
    EXPECT_FALSE(enemy->isAlert());
    // The view glides from the map's centre back to the new leader.
    const cCamera& cam = l.getCamera();
    // The camera is reset (x 0, z -25) and its target is set to the centre minus the new leader:
    // 16/2 and 12/2 give 8 and 6.
    EXPECT_EQ(cam.m_x, 0.0f);
    EXPECT_EQ(cam.m_z, -25.0f);
    EXPECT_FLOAT_EQ(cam.m_targetX, 8.0f - revived[0]->getX());
    EXPECT_FLOAT_EQ(cam.m_targetY, 6.0f - revived[0]->getY());
}

TEST_F(LevelTest, StocksCarryToTheLeader)
{
    cLevel& l = play(openField(8, 8, 1, 1, {{6, 6}}));
    // The level's stock (99) is not handed to a new game's leader, who keeps 100. setGrenades and
    // setRockets do reach him, and a win copies his remaining counts back into the level.
    EXPECT_EQ(l.getGrenades(), 99);
    EXPECT_EQ(l.getSquad()->getGrenades(), 100);  // a new game's leader keeps his own
    l.setGrenades(12);
    l.setRockets(3);
    EXPECT_EQ(l.getSquad()->getGrenades(), 12);
    EXPECT_EQ(l.getSquad()->getRockets(), 3);
    // At victory the level remembers what the leader had left.
    run();
    l.getSquad()->setGrenades(5);
    l.getEnemies()->takeDamage(1000.0f);
    l.update(10);
    ASSERT_EQ(l.getState(), cLevel::kWon);
    EXPECT_EQ(l.getGrenades(), 5);
    EXPECT_EQ(l.getRockets(), 3);
}

TEST_F(LevelTest, GodModeKeepsEnemyFireOffTheSquad)
{
    cLevel& l = play(openField(20, 20, 5, 5, {{15, 15}}));
    run();
    // Four soldiers at 100 each sum to 400. The sum stays there only when god mode is on; the
    // god-mode pass runs first.
    auto squadHealth = [&l] {
        float sum = 0.0f;
        for (cSoldier* s : members(l.getSquad()))
            sum += s->getHealth();
        return sum;
    };
    // A bullet along the squad's row, against the squad's start cell.
    for (bool god : {true, false}) {
        l.setGodMode(god);
        l.getProjectiles().addBullet(1.5f, 5.5f, 0.0f, 40.0f, cBullet::kOwnerEnemy);
        for (int i = 0; i < 10; ++i)
            l.update(10);
        EXPECT_EQ(squadHealth() < 400.0f, !god) << god;
    }
}

TEST_F(LevelTest, DayCyclePhasesFollowTheLightsAngle)
{
    // One day takes 24 s of cycle time: the angle is 2 pi * dayClock / 24000.
    struct Case {
        int dayClock;
        int phase;
    } cases[] = {
        {700, cLevel::kDay},     // 0.18 rad: the phase stays as it was (day at first)
        {800, cLevel::kDay},     // 0.21
        {10000, cLevel::kDay},   // 2.62, below pi - 0.5 = 2.64
        {10200, cLevel::kDusk},  // 2.67
        {12700, cLevel::kDusk},  // 3.32, below pi + 0.2 = 3.34
        {12800, cLevel::kNight}, // 3.35
        {23900, cLevel::kNight}, // 6.26
        {24500, cLevel::kNight}, // 0.13 of the next day: still night
        {24900, cLevel::kDay},   // 0.24
    };
    cLevel& l = play(openField(10, 10, 2, 2, {}));
    run();
    int clock = 0;
    // Each update advances by the difference from the last value, so the cycle clock lands exactly
    // on every dayClock in the table.
    for (const Case& c : cases) {
        l.update(c.dayClock - clock);
        clock = c.dayClock;
        EXPECT_EQ(l.getDayPhase(), c.phase) << c.dayClock;
    }
    // At night the light stands over (W/2, W/2) at the height of half the diagonal, dimmed.
    l.update(12800 + 24000 - clock);
    ASSERT_EQ(l.getDayPhase(), cLevel::kNight);
    // Half the diagonal of the 10 x 10 map: sqrt(200) / 2, about 7.07. The x position 5 is half
    // the width.
    const float r = std::sqrt(200.0f) / 2.0f;
    EXPECT_NEAR(l.getLightPos()[0], 5.0f, 1e-4f);
    EXPECT_NEAR(l.getLightPos()[2], r, 1e-4f);
    EXPECT_FLOAT_EQ(l.getShadowLight()[0], 0.1f);
    EXPECT_LT(l.getLightDiffuse()[0], 0.9f);

    // The next morning the sun brightens back to its full colour and no further.
    l.update(24000 + 1000 - 12800);
    ASSERT_EQ(l.getDayPhase(), cLevel::kDay);
    float brightest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        l.update(10);
        brightest = std::max(brightest, l.getLightDiffuse()[1]);
    }
    EXPECT_FLOAT_EQ(brightest, 0.9f);
    EXPECT_FLOAT_EQ(l.getLightDiffuse()[0], 0.9f);
    EXPECT_FLOAT_EQ(l.getLightDiffuse()[2], 0.9f);

    // Switched off: a fixed sun at three quarters of pi, full colours.
    toggle(l, 'd');
    l.update(10);
    EXPECT_EQ(l.getDayPhase(), cLevel::kDay);
    EXPECT_NEAR(l.getLightPos()[0], 5.0f + r * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(l.getLightPos()[2], r * std::sqrt(0.5f), 1e-4f);
    EXPECT_FLOAT_EQ(l.getLightDiffuse()[2], 0.9f);
    EXPECT_FLOAT_EQ(l.getShadowLight()[2], 0.3f);
}

TEST_F(LevelTest, TheDayGoesOnAfterTenMinutesOfPlay)
{
    // Ten minutes are 25 whole days; 10.2 s into the next one it is dusk, 12.8 s in night.
    cLevel& l = play(openField(10, 10, 2, 2, {}));
    run();
    // 600 updates of 1000 ms make 600 s, that is 25 days of 24 s each, so the cycle is back at the
    // start of a day before the 10200.
    for (int i = 0; i < 600; ++i)
        l.update(1000);
    l.update(10200);
    EXPECT_EQ(l.getDayPhase(), cLevel::kDusk);
    const float a = 2.0f * 3.14159265f * 10200.0f / 24000.0f;
    const float r = std::sqrt(200.0f) / 2.0f;
    EXPECT_NEAR(l.getLightPos()[0], 5.0f - std::cos(a) * r, 1e-3f);
    EXPECT_NEAR(l.getLightPos()[2], std::sin(a) * r, 1e-3f);
    // 10200 + 2600 = 12800, past pi + 0.2, so night.
    l.update(2600);
    EXPECT_EQ(l.getDayPhase(), cLevel::kNight);
}

// Dusk fades the sun towards blue at the same pace at any frame rate: half a second of dusk
// played in 1 ms ticks or in 50 ms ticks gives the same colour; 1.3 s more reach the floor.
TEST_F(LevelTest, DuskFadesTheSunTowardsBlueWithTimeNotFrames)
{
    // The same dusk is played once with 1 ms ticks and once with 50 ms ticks. run is a loop
    // variable here and hides the member, which is why the helper is called through this.
    float colour[2][3];
    const int tick[2] = {1, 50};
    for (int run = 0; run < 2; ++run) {
        cLevel& l = play(openField(10, 10, 2, 2, {}));
        this->run();
        // 10000 plus the 600 ms loop ends near 10600. Dusk starts at pi - 0.5, about 10090, so
        // roughly half a second of it is played.
        l.update(10000);  // 2.62 rad: the end of the day, full sun
        ASSERT_EQ(l.getDayPhase(), cLevel::kDay);
        ASSERT_FLOAT_EQ(l.getLightDiffuse()[0], 0.9f);
        for (int t = 0; t < 600; t += tick[run])
            l.update(tick[run]);
        ASSERT_EQ(l.getDayPhase(), cLevel::kDusk);
        for (int i = 0; i < 3; ++i)
            colour[run][i] = l.getLightDiffuse()[i];
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(colour[0][i], colour[1][i], 0.035f) << i;
    // About 0.5 s of dusk at 0.01 per 16 ms: red and green near 0.58, blue at its floor.
    EXPECT_NEAR(colour[0][0], 0.58f, 0.04f);
    EXPECT_NEAR(colour[0][1], 0.58f, 0.04f);
    EXPECT_FLOAT_EQ(colour[0][2], 0.85f);
    // level now holds the second, 50 ms run. After 1.3 s more, red and green sit at their floor of
    // 0.1, blue stays at 0.85, and the shadow light reads 0.3.
    cLevel& l = *level;
    for (int i = 0; i < 1300; i += 10)
        l.update(10);
    EXPECT_FLOAT_EQ(l.getLightDiffuse()[0], 0.1f);
    EXPECT_FLOAT_EQ(l.getLightDiffuse()[1], 0.1f);
    EXPECT_FLOAT_EQ(l.getLightDiffuse()[2], 0.85f);
    EXPECT_FLOAT_EQ(l.getShadowLight()[0], 0.3f);
}

}  // namespace
