// cLevel.cpp -- level set-up from its map file, tidy-up, restart after a defeat, stocks
#include "level/cLevel.h"

#include <cmath>
#include <cstdio>

#include "assets/cSoundCont.h"
#include "base/cImage.h"
#include "units/unitChain.h"

namespace {

constexpr int kDaySpeed = 3600;          // day-cycle acceleration: a day lasts 24 s
constexpr int kShadowTreeStep = 10;      // only every tenth visible tree casts a shadow
constexpr float kStartCameraZ = -28.0f;  // the set-up camera's distance
constexpr int kStartStock = 99;          // grenades and rockets remembered before any play
constexpr int kSquadFollowers = 3;

const cPixel kRedPixel(255, 0, 0, 255);
const cPixel kGreenPixel(0, 255, 0, 255);

}  // namespace

cLevel::cLevel(int number) : m_number(number)
{
    setGrenades(kStartStock);
    setRockets(kStartStock);
}

cLevel::~cLevel()
{
    tidy();
    freeFont();
}

void cLevel::setFileName(const std::string& name, const std::string& folder)
{
    m_path = folder + "/" + name;
}

void cLevel::setContext(cTexture* textures, cSoundCont* sounds, cMeshCont* meshes)
{
    m_textures = textures;
    m_sounds = sounds;
    m_meshes = meshes;
}

// Reads the map picture at m_path, then builds the terrain from it, and builds the border only
// once the terrain exists. Either failure clears the picture and returns setUpFailed's false with
// the reason, so setUp can simply return.
bool cLevel::loadMap(cImage& map)
{
    if (!map.loadBmp(m_path.c_str())) {
        const std::string reason = map.getError();
        map.clear();
        return setUpFailed("cLevel: cannot read map \"" + m_path + "\": " + reason);
    }
    m_terrain.setSetup(&m_setup);
    m_terrain.setMeshes(m_meshes);
    if (!m_terrain.generate(map)) {
        m_border.release();
        map.clear();
        return setUpFailed("cLevel: cannot build the terrain of map \"" + m_path +
                           "\": " + m_terrain.getError());
    }
    m_border.build(m_terrain, m_meshes);
    return true;
}

// Keeps the line in m_setUpError and prints it to stderr; returning false lets each failing step
// write return setUpFailed(...).
bool cLevel::setUpFailed(const std::string& line)
{
    m_setUpError = line;
    std::fprintf(stderr, "%s\n", line.c_str());
    return false;
}

// The pointers are nulled after deleting, so the second tidy (setUp, then the destructor) deletes
// nothing twice.
void cLevel::deleteUnits()
{
    // Each head deletes the rest of its chain.
    delete m_squad;
    delete m_fallen;
    delete m_enemies;
    m_squad = nullptr;
    m_fallen = nullptr;
    m_enemies = nullptr;
}

// Runs from setUp and from the destructor. It frees projectiles and icons, clears every key, drops
// the route and leaves the level in kNotSetUp; the font is kept.
void cLevel::tidy()
{
    m_projectiles.freeAll();
    m_weaponPanel.freeIcons();
    for (bool& key : m_keys)
        key = false;
    deleteUnits();
    dropRoute();
    m_state = kNotSetUp;
}

// The first red cell makes the chain head, with its home at that cell; later cells are added
// through the head.
void cLevel::addEnemyAt(float x, float y)
{
    if (m_enemies) {
        m_enemies->addEnemy(x, y);
        return;
    }
    m_enemies = new cEnemy(nullptr);
    m_enemies->setResources(m_textures, m_sounds, m_meshes);
    m_enemies->setSetup(&m_setup);
    m_enemies->placeAt(x, y);
    m_enemies->setHome(x, y);
}

// Tidies first, so a level can be set up again over an old one; the day clock and day speed
// restart each time.
bool cLevel::setUp()
{
    m_dayClock = 0;
    m_daySpeed = kDaySpeed;
    m_god = true;
    tidy();
    m_camera.reset();
    m_setUpError.clear();

    const float lightPos[4] = {75.0f, 75.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        m_lightPos[i] = lightPos[i];
        m_lightDiffuse[i] = i < 3 ? 0.9f : 1.0f;
        m_shadowLight[i] = i < 3 ? 0.3f : 1.0f;
    }

    m_setup.m_shadowTreeStep = kShadowTreeStep;
    m_setup.init();
    m_setup.m_winW = &m_winW;
    m_setup.m_winH = &m_winH;
    m_setup.m_camera = &m_camera;

    cImage map;
    // Clears the route finder's map before loading, so a failed load leaves it no old terrain.
    m_routeFinder.setMap(nullptr, 0, 0);
    if (!loadMap(map))
        return false;
    const int w = map.getWidth();
    const int h = map.getHeight();
    if (!m_grid.resize(w, h)) {
        return setUpFailed("cLevel: cannot set up map \"" + m_path + "\": out of memory for " +
                           std::to_string(w) + " x " + std::to_string(h) + " cells");
    }
    m_routeFinder.setMap(m_terrain.getTypes(), w, h);
    // Half the map's diagonal: a 64 x 48 map gives sqrt(4096 + 2304) / 2 = 40.
    m_lightRadius = std::sqrt(static_cast<float>(w) * w + static_cast<float>(h) * h) / 2.0f;
    m_setup.snapshotMap();

    const cPixel* pixels = map.getData();
    const int cells = w * h;
    int green = 0;
    // Pixels run row by row, so cell i is at (i % w, i / w); with w = 64, i = 130 is (2, 2). The
    // last green pixel wins, and with none the squad starts at cell 0.
    for (int i = 0; i < cells; ++i) {
        if (pixels[i] == kRedPixel)
            addEnemyAt(static_cast<float>(i % w), static_cast<float>(i / w));
        else if (pixels[i] == kGreenPixel)
            green = i;
    }
    m_grid.clearAll();

    const float gx = static_cast<float>(green % w);
    const float gy = static_cast<float>(green / w);
    m_squad = new cSoldier(true);
    m_squad->setResources(m_textures, m_sounds, m_meshes);
    m_squad->setSetup(&m_setup);
    m_squad->placeAt(gx, gy);
    m_squad->setHome(gx, gy);
    for (int i = 0; i < kSquadFollowers; ++i)
        m_squad->addMember();

    m_projectiles.setSounds(m_sounds);
    // Centres the camera on the squad: a 64 x 48 map with the squad at (10, 20) gives (22, 4).
    m_camera.setPosition(static_cast<float>(w) / 2.0f - gx, static_cast<float>(h) / 2.0f - gy);
    m_camera.m_z = kStartCameraZ;
    m_weaponPanel.loadIcons();
    // The font is built once; tidy leaves it, and only the destructor frees it.
    if (m_fontBase == 0)
        buildFont();

    m_clock = 0;
    m_state = kTitle;
    return true;
}

// Each fallen soldier is unlinked before it is appended after the squad's tail, so m_fallen ends
// empty. With no squad left, the first one becomes m_squad. Its height is read after returnHome,
// at its home cell.
void cLevel::restart()
{
    // The fallen stand up in the order they fell; the first becomes the leader.
    cSoldier* tail = unitchain::last(m_squad);
    while (m_fallen) {
        cSoldier* soldier = m_fallen;
        m_fallen = soldier->getNext();
        soldier->setNext(nullptr);
        soldier->revive();
        soldier->returnHome();
        soldier->setZ(m_terrain.heightAt(soldier->getX(), soldier->getY()));
        soldier->setMood(cSoldier::kMoodFighting);
        if (tail)
            tail->setNext(soldier);
        else
            m_squad = soldier;
        tail = soldier;
    }
    // The head receives the remembered grenade and rocket stocks, set before any play or by
    // setGrenades and setRockets.
    if (m_squad) {
        m_squad->setGrenades(m_grenades);
        m_squad->setRockets(m_rockets);
        m_squad->giveBazooka();
    }
    for (cEnemy* e = m_enemies; e; e = e->getNext()) {
        e->revive();
        e->returnHome();
        e->rollAmmo();
        e->setAlert(false, false);
        e->setZ(m_terrain.heightAt(e->getX(), e->getY()));
    }
    dropRoute();
    m_camera.reset();
    if (m_squad)
        m_camera.setTarget(m_terrain.getWidth() / 2.0f - m_squad->getX(),
                           m_terrain.getHeight() / 2.0f - m_squad->getY());
    m_clock = 0;
    m_state = kTitle;
}

// The count is remembered even without a squad, so that restart can hand it to a squad later.
void cLevel::setGrenades(int n)
{
    m_grenades = n;
    if (m_squad)
        m_squad->setGrenades(n);
}

void cLevel::setRockets(int n)
{
    m_rockets = n;
    if (m_squad)
        m_squad->setRockets(n);
}
