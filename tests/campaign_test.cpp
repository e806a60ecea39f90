// campaign_test.cpp -- a scripted player wins the whole campaign through the game object's own
// operations: the pointer over the nearest enemy, left clicks to walk, the right button to fire,
// grenades now and then, Enter after each victory
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/cGame.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "units/cBullet.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr int kStep = 16;          // ms per tick, as at 60 frames per second
constexpr int kDrawEvery = 8;      // the player looks at every eighth frame
constexpr int kWinW = 320;
constexpr int kWinH = 240;
constexpr int kLevelBound = 3 * 60 * 1000;  // game time a level may take before the test fails
constexpr float kFireRange = 15.0f;         // bullets fly 18
constexpr float kGrenadeRange = 18.0f;      // grenades fly at most 20
constexpr int kGrenadeEvery = 3000;         // ms between two grenades
constexpr int kClickEvery = 500;            // ms between two walk orders
constexpr int kWaypointCells = 10;          // how far along its path the player clicks
constexpr unsigned char kEnter = 13;

struct LevelResult {
    int number = 0;
    int gameTime = 0;  // ms
    int shots = 0;     // the squad's bullets
    int grenadesThrown = 0;
    int startGrenades = 0;
    int startRockets = 0;
    int endGrenades = 0;
    int endRockets = 0;
    int survivors = 0;
    float health = 0.0f;  // the squad's, summed
};

// Plays like a person who sees the screen: every order goes through the pointer and the keys.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(cGame& game) : m_game(game) {}

    // One frame: the game's update, every few frames its drawing, then the player's reaction.
    void tick()
    {
        m_game.update(kStep);
        if (m_frame++ % kDrawEvery == 0)
            m_game.display();
        cLevel* level = m_game.getLevel();
        if (m_game.getMode() == cGame::kModeMenu &&
            m_game.getMenu().getState() == cMenu::kShown) {
            // The menu stands in the middle: New Game, on its first row.
            const int x = m_game.getMenu().getAnchorX() - 50;
            const int y = m_game.getMenu().getAnchorY() - 90;
            m_game.passiveMotion(x, y, 0, 0);
            m_game.mouse(1, x, y);
            m_game.mouse(0, x, y);
            return;
        }
        if (m_game.getMode() != cGame::kModeLevel || !level)
            return;
        m_clock += kStep;
        if (level != m_level) {
            m_level = level;
            m_weaponChosen = false;  // each level's weapon box starts on the rocket
        }
        if (level->getState() == cLevel::kWon) {
            release();
            m_game.keyboard(kEnter);
            m_game.keyboardUp(kEnter);
            return;
        }
        if (level->getState() == cLevel::kRunning)
            act(*level);
        countShots(*level);
    }

    // Typed into the console like a person would: open, type, Enter, close.
    void console(const std::string& line)
    {
        m_game.keyboard('`');
        for (char c : line)
            m_game.keyboard(static_cast<unsigned char>(c));
        m_game.keyboard(kEnter);
        m_game.keyboard('`');
    }

    int takeShots()
    {
        const int n = m_shots;
        m_shots = 0;
        return n;
    }
    int takeGrenades()
    {
        const int n = m_grenades;
        m_grenades = 0;
        return n;
    }

private:
    void act(cLevel& level)
    {
        cSoldier* leader = level.getSquad();
        cEnemy* target = nearestEnemy(level, leader);
        if (!leader || !target)
            return;
        const cTerrain& terrain = level.getTerrain();
        const float d = distance(leader->getX(), leader->getY(), target->getX(), target->getY());
        const bool clear = lineClear(terrain, leader->getX(), leader->getY(), target->getX(),
                                     target->getY());
        int px = 0, py = 0;
        if (d <= kFireRange && clear && toWindow(level, target->getX(), target->getY(), px, py)) {
            // In range: hold fire on the enemy, a grenade now and then.
            if (!m_weaponChosen) {
                click(20, 40, 1);  // the grenade button of the weapon box
                m_weaponChosen = true;
            }
            if (m_buttons != 4) {
                pointAt(px, py);
                press(4);
            } else {
                pointAt(px, py);
            }
            if (d <= kGrenadeRange && m_clock - m_lastGrenade >= kGrenadeEvery) {
                const int before = leader->getGrenades();
                press(5);
                press(4);
                if (leader->getGrenades() < before)
                    ++m_grenades;
                m_lastGrenade = m_clock;
            }
            return;
        }
        // Otherwise walk towards it round the woods.
        if (m_buttons != 0)
            release();
        if (m_clock - m_lastClick < kClickEvery && leader->isMoving())
            return;
        float wx = target->getX(), wy = target->getY();
        waypoint(terrain, leader->getX(), leader->getY(), target->getX(), target->getY(), wx, wy);
        toWindow(level, wx, wy, px, py);
        // Off the screen: click at the window's edge in that direction; the view follows.
        px = std::clamp(px, 110, kWinW - 5);
        py = std::clamp(py, 5, kWinH - 5);
        click(px, py, 1);
        m_lastClick = m_clock;
    }

    static float distance(float x1, float y1, float x2, float y2)
    {
        return std::hypot(x1 - x2, y1 - y2);
    }

    static cEnemy* nearestEnemy(cLevel& level, cSoldier* leader)
    {
        cEnemy* best = nullptr;
        float bestD = 1e30f;
        for (cEnemy* e = level.getEnemies(); e && leader; e = e->getNext()) {
            if (!e->isAlive())
                continue;
            const float d = distance(leader->getX(), leader->getY(), e->getX(), e->getY());
            if (d < bestD) {
                bestD = d;
                best = e;
            }
        }
        return best;
    }

    static bool passable(const cTerrain& terrain, float x, float y)
    {
        const int t = terrain.cellTypeAt(x, y);
        return t != cTerrain::kForest && t != cTerrain::kOutside;
    }

    // No forest in any cell the straight line between the two points passes through.
    static bool lineClear(const cTerrain& terrain, float x1, float y1, float x2, float y2)
    {
        int cx = static_cast<int>(std::floor(x1)), cy = static_cast<int>(std::floor(y1));
        const int ex = static_cast<int>(std::floor(x2)), ey = static_cast<int>(std::floor(y2));
        const float dx = x2 - x1, dy = y2 - y1;
        const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
        // Distance along the line, as a fraction, to the next cell border in x and in y.
        float tx = dx != 0 ? ((sx > 0 ? cx + 1 - x1 : x1 - cx) / std::fabs(dx)) : 2.0f;
        float ty = dy != 0 ? ((sy > 0 ? cy + 1 - y1 : y1 - cy) / std::fabs(dy)) : 2.0f;
        const float stepX = dx != 0 ? 1.0f / std::fabs(dx) : 2.0f;
        const float stepY = dy != 0 ? 1.0f / std::fabs(dy) : 2.0f;
        for (;;) {
            if (!passable(terrain, cx + 0.5f, cy + 0.5f))
                return false;
            if (cx == ex && cy == ey)
                return true;
            if (tx > 1.0f && ty > 1.0f)
                return true;
            if (tx < ty) {
                cx += sx;
                tx += stepX;
            } else {
                cy += sy;
                ty += stepY;
            }
        }
    }

    // A point along the shortest way round the woods that can be walked to in a straight line.
    static void waypoint(const cTerrain& terrain, float fx, float fy, float tx, float ty,
                         float& wx, float& wy)
    {
        const int w = static_cast<int>(terrain.getWidth());
        const int h = static_cast<int>(terrain.getHeight());
        auto cell = [w](int x, int y) { return y * w + x; };
        const int sx = std::clamp(static_cast<int>(fx), 0, w - 1);
        const int sy = std::clamp(static_cast<int>(fy), 0, h - 1);
        const int gx = std::clamp(static_cast<int>(tx), 0, w - 1);
        const int gy = std::clamp(static_cast<int>(ty), 0, h - 1);
        std::vector<int> from(static_cast<size_t>(w * h), -1);
        std::deque<int> open;
        from[cell(gx, gy)] = cell(gx, gy);
        open.push_back(cell(gx, gy));
        // Searched from the goal, so each cell points one step nearer to it.
        while (!open.empty() && from[cell(sx, sy)] < 0) {
            const int c = open.front();
            open.pop_front();
            const int cx = c % w, cy = c / w;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    if (from[cell(nx, ny)] >= 0 || !passable(terrain, nx + 0.5f, ny + 0.5f))
                        continue;
                    // No corner cutting past a forest cell.
                    if (!passable(terrain, cx + 0.5f, ny + 0.5f) ||
                        !passable(terrain, nx + 0.5f, cy + 0.5f))
                        continue;
                    from[cell(nx, ny)] = c;
                    open.push_back(cell(nx, ny));
                }
            }
        }
        if (from[cell(sx, sy)] < 0)
            return;  // no way found: straight at it
        // At least to the middle of its own cell, from where the next cell is always clear.
        wx = sx + 0.5f;
        wy = sy + 0.5f;
        int c = cell(sx, sy);
        for (int i = 0; i < kWaypointCells && from[c] != c; ++i) {
            const int next = from[c];
            const float nx = next % w + 0.5f, ny = next / w + 0.5f;
            if (!lineClear(terrain, fx, fy, nx, ny))
                break;
            wx = nx;
            wy = ny;
            c = next;
        }
    }

    // Window pixel (origin top left) of a ground point in the last drawn frame.
    static bool toWindow(cLevel& level, float x, float y, int& px, int& py)
    {
        const cGameSetup& s = level.getSetup();
        GLdouble wx, wy, wz;
        if (gluProject(x, y, level.getTerrain().heightAt(x, y), s.m_modelView, s.m_projection,
                       s.m_viewport, &wx, &wy, &wz) != GL_TRUE)
            return false;
        px = static_cast<int>(wx);
        py = kWinH - static_cast<int>(wy);
        return wz < 1.0 && px >= 0 && px < kWinW && py >= 0 && py < kWinH;
    }

    void pointAt(int x, int y)
    {
        if (m_buttons)
            m_game.motion(x, y, x - m_x, y - m_y);
        else
            m_game.passiveMotion(x, y, x - m_x, y - m_y);
        m_x = x;
        m_y = y;
    }

    void press(int buttons)
    {
        m_buttons = static_cast<uint8_t>(buttons);
        m_game.mouse(m_buttons, m_x, m_y);
    }

    void release()
    {
        if (m_buttons != 0)
            press(0);
    }

    void click(int x, int y, int button)
    {
        release();
        pointAt(x, y);
        press(button);
        press(0);
    }

    // Bullets of the squad that left in this tick: they have flown exactly one step.
    void countShots(cLevel& level)
    {
        for (cBullet* b = level.getProjectiles().getBullets(); b; b = b->getNext()) {
            if (b->getOwner() == cBullet::kOwnerSquad && b->m_elapsed == kStep)
                ++m_shots;
        }
    }

    cGame& m_game;
    int m_frame = 0;
    int m_clock = 0;
    int m_x = 0, m_y = 0;
    uint8_t m_buttons = 0;
    int m_lastClick = -kClickEvery;
    int m_lastGrenade = 0;
    bool m_weaponChosen = false;
    cLevel* m_level = nullptr;
    int m_shots = 0;
    int m_grenades = 0;
};

class CampaignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        std::filesystem::copy(std::string(KOBBS_GAME_DIR) + "/maps", folder.file("maps"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        cd = std::make_unique<testutil::ScopedChdir>(folder.path());
        gameSrand(2024);
        game = std::make_unique<cGame>();
        CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(game->init());
        testing::internal::GetCapturedStderr();
        GetCapturedStdout();
        game->reshape(kWinW, kWinH);
        player = std::make_unique<ScriptedPlayer>(*game);
    }

    void TearDown() override
    {
        player.reset();
        game.reset();
        cd.reset();
        testgl::resetState();
    }

    // Plays the level that is running until the next one starts; false when the bound ran out.
    bool playLevel(LevelResult& result)
    {
        cLevel* level = game->getLevel();
        result.number = level->getNumber();
        result.startGrenades = level->getSquad()->getGrenades();
        result.startRockets = level->getSquad()->getRockets();
        for (int t = 0; t <= kLevelBound; t += kStep) {
            if (t % 2000 == 0)
                trace(*level, t);
            if (level->getState() == cLevel::kRunning)
                result.gameTime += kStep;
            int survivors = 0;
            float health = 0.0f;
            for (cSoldier* s = level->getSquad(); s; s = s->getNext()) {
                ++survivors;
                health += s->getHealth();
            }
            result.survivors = survivors;
            result.health = health;
            CaptureStdout();
            player->tick();
            GetCapturedStdout();
            if (game->getLevel() != level)
                break;
            if (level->getState() == cLevel::kLost)
                return false;
        }
        result.endGrenades = level->getGrenades();
        result.endRockets = level->getRockets();
        result.shots = player->takeShots();
        result.grenadesThrown = player->takeGrenades();
        return game->getLevel() != level;
    }

    // With KOBBS_TRACE set, where the squad and the enemies are, for a level that is not won.
    static void trace(cLevel& level, int t)
    {
        cSoldier* l = level.getSquad();
        if (!std::getenv("KOBBS_TRACE") || !l)
            return;
        std::fprintf(stderr, "t=%d state=%d leader=(%.1f,%.1f) dest=(%.1f,%.1f) moving=%d\n", t,
                     level.getState(), l->getX(), l->getY(), l->m_destX, l->m_destY,
                     l->isMoving());
        for (cEnemy* e = level.getEnemies(); e; e = e->getNext()) {
            if (e->isAlive())
                std::fprintf(stderr, "  enemy (%.1f,%.1f)\n", e->getX(), e->getY());
        }
    }

    // Frames until the menu has started a level.
    void untilLevel()
    {
        for (int i = 0; i < 200 && game->getMode() != cGame::kModeLevel; ++i) {
            CaptureStdout();
            player->tick();
            GetCapturedStdout();
        }
        ASSERT_EQ(game->getMode(), cGame::kModeLevel);
    }

    static void report(const LevelResult& r)
    {
        std::printf("level %d: %6.1f s of play, %4d shots, %2d grenades thrown, "
                    "stocks %3d/%3d -> %3d/%3d, %d of the squad standing with %.0f health\n",
                    r.number, r.gameTime / 1000.0, r.shots, r.grenadesThrown, r.startGrenades,
                    r.startRockets, r.endGrenades, r.endRockets, r.survivors, r.health);
    }

    testgame::GameFolder folder{true};
    std::unique_ptr<testutil::ScopedChdir> cd;
    std::unique_ptr<cGame> game;
    std::unique_ptr<ScriptedPlayer> player;
};

TEST_F(CampaignTest, AScriptedPlayerWinsEveryLevelInOrder)
{
    untilLevel();
    const int count = game->getLevels().getCount();
    ASSERT_GE(count, 1);
    std::vector<LevelResult> results;
    for (int n = 1; n <= count; ++n) {
        ASSERT_EQ(game->getLevel()->getNumber(), n);
        LevelResult result;
        const bool won = playLevel(result);
        report(result);
        ASSERT_TRUE(won) << "level " << n << " was not won within the bound";
        if (!results.empty()) {
            // The stocks the last level ended with are where this one started.
            EXPECT_EQ(result.startGrenades, results.back().endGrenades) << n;
            EXPECT_EQ(result.startRockets, results.back().endRockets) << n;
        }
        EXPECT_GT(result.shots, 0) << n;
        results.push_back(result);
        if (n < count) {
            ASSERT_EQ(game->getMode(), cGame::kModeLevel);
        }
    }
    EXPECT_GT(results.front().grenadesThrown + results.back().grenadesThrown, 0);
    EXPECT_LT(results.back().endGrenades, results.front().startGrenades);
    // After the last level the menu says the campaign is complete; New Game starts it again at
    // level one.
    ASSERT_EQ(game->getMode(), cGame::kModeMenu);
    ASSERT_FALSE(game->getMenu().getMessage().empty());
    EXPECT_EQ(game->getMenu().getMessage()[0], "Campaign complete");
    untilLevel();
    EXPECT_EQ(game->getLevel()->getNumber(), 1);
}

// The enemies' fire hurts once god mode is off, and still the squad wins: the first levels are
// played until one has cost the squad some health.
TEST_F(CampaignTest, WithoutGodModeTheFirstLevelsAreStillWon)
{
    untilLevel();
    bool hurt = false;
    for (int n = 1; n <= 4 && !hurt; ++n) {
        ASSERT_EQ(game->getLevel()->getNumber(), n);
        player->console("god 0");
        ASSERT_FALSE(game->getLevel()->getGodMode());
        LevelResult result;
        const bool won = playLevel(result);
        report(result);
        ASSERT_TRUE(won) << "the squad lost level " << n;
        hurt = result.health < 100.0f * result.survivors || result.survivors < 4;
    }
    EXPECT_TRUE(hurt) << "no enemy ever hit the squad";
}

}  // namespace
