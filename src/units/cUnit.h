// cUnit.h -- what soldiers and enemies share: walking, facing, health, the face, shots, drawing
#pragma once

class cGameSetup;
class cMeshCont;
class cSoundCont;
class cTerrain;
class cTexture;

// Ids handed out so far; every unit takes the next one (the first unit gets 1). Never reused, so
// 0 never names a unit.
extern int g_nextUnitId;

// The common body of cSoldier and cEnemy. No virtual operations: the derived classes call these
// directly. Times are milliseconds, distances world units (one map cell), angles in members
// degrees.
class cUnit {
public:
    // Ground types under a unit, as the terrain reports them.
    static constexpr int kGroundPlain = 0;
    static constexpr int kGroundWater = 1;
    static constexpr int kGroundForest = 2;
    static constexpr int kGround3 = 3;
    static constexpr int kGround4 = 4;
    static constexpr int kGroundOutside = 5;
    // m_deathState values.
    static constexpr int kAlive = 0;
    static constexpr int kDead = 1;     // just killed, sinking or lying
    static constexpr int kSettled = 2;  // a fallen squad member at rest
    // Face expressions: the rows of the face textures.
    static constexpr int kSmile = 0;
    static constexpr int kAngry = 1;
    static constexpr int kLaugh = 2;
    static constexpr int kCry = 3;
    static constexpr int kTalk = 4;
    static constexpr int kExpressions = 5;
    static constexpr int kLodCount = 4;

    cUnit();
    cUnit(const cUnit&) = delete;
    cUnit& operator=(const cUnit&) = delete;

    // Stores the shared stores and picks a random start frame of the walk.
    void setResources(cTexture* textures, cSoundCont* sounds, cMeshCont* meshes);
    void setSetup(cGameSetup* setup) { m_setup = setup; }
    // Position and destination become (x, y); the unit stands.
    void placeAt(float x, float y);
    void setHome(float x, float y);
    // Back on the start point (position and destination); m_moving is kept.
    void returnHome();
    // Full health, clock 0, alive.
    void revive();
    // New destination (a repeated destination changes nothing).
    void moveTo(float x, float y);
    // Turns the body towards a point.
    void lookAt(float x, float y);
    // One tick along the path at the speed of m_ground, which the caller sets first.
    void walk(int dt);
    void takeDamage(float amount);
    // Expression e (0 outside 0..4) for n steps of 80 ms (n < 1: 10..29 random steps).
    void setExpression(int expression, int steps);
    // Advances the unit's clock, the eyelids and the expressions; every tick, dead or alive.
    void tickFace(int dt);
    // Starts the muzzle flash and plays the gun sound.
    void shotEffect();
    // Draws head, weapons, hands, feet and the muzzle flash in the level's scene.
    void drawBody();
    // The health bar above the unit, in the 2-D pass (window pixels, origin top left).
    void drawLifeMeter();
    void lodCoarser();
    void lodFiner();

    float getX() const { return m_x; }
    float getY() const { return m_y; }
    float getZ() const { return m_z; }
    void setZ(float z) { m_z = z; }
    int getId() const { return m_id; }
    float getHealth() const { return m_health; }
    bool isAlive() const { return m_deathState == kAlive; }
    int getRockets() const { return m_rockets; }
    int getGrenades() const { return m_grenades; }
    void setRockets(int n) { m_rockets = n; }
    void setGrenades(int n) { m_grenades = n; }
    void setBazooka(bool on) { m_hasBazooka = on; }
    bool hasBazooka() const { return m_hasBazooka; }
    bool isMoving() const { return m_moving; }
    int getLod() const { return m_lod; }

    // First and last frame of the walk (the head's frame range at the finest detail); 0, 0
    // without meshes.
    int firstFrame() const;
    int lastFrame() const;

    float m_frameStep;     // distance walked per animation frame
    int m_gunSound;        // sound played for each shot: 4, 5 or 6
    int m_id;
    int m_deathState;
    float m_homeX, m_homeY;
    float m_x, m_y, m_z;   // m_z is the height the body is drawn at
    float m_heading;       // facing of head, hands and weapons, degrees
    int m_ground;          // ground type under the unit
    float m_destX, m_destY;
    float m_walkHeading;   // direction to the destination, degrees: where the feet point
    float m_health;        // 100 full, 0 dead
    float m_speedPlain;    // units per second on every other ground type
    float m_speedGround4;
    float m_speedGround3;
    float m_speedWater;
    bool m_moving;
    bool m_firing;         // a fire order is held
    int m_reloadTime;      // ms between two shots
    int m_reloadLeft;      // ms until the next shot may go
    int m_idleTimer;       // ms until an idle enemy looks or steps again
    int m_clock;           // the unit's own clock; also time since death and into a jump
    int m_rockets;
    int m_grenades;
    bool m_hasBazooka;
    cMeshCont* m_meshes;
    cTexture* m_textures;
    cSoundCont* m_sounds;
    cGameSetup* m_setup;
    int m_blinkPhase;      // eyelid frame 0..6
    int m_blinkNext;       // clock time of the next eyelid step
    bool m_blinkClosing;
    int m_blinkStep;       // ms per eyelid step
    int m_frame;           // animation frame of every body part
    float m_frameTravel;   // distance walked since the last frame change
    int m_expression;
    int m_exprFrame;       // steps shown of the current expression
    int m_exprNext;        // clock time of the next expression step
    int m_exprStep;        // ms per expression step
    int m_exprLength;      // steps the current expression lasts
    int m_exprRandomAt;    // clock time of the next random expression; -1 none pending
    float m_bodyColor[4];  // the head's colour
    float m_limbColor[4];  // hands, feet and weapons
    float m_lifeColor[3];  // the life meter's bar
    int m_flash;           // muzzle-flash counter; -1 no flash
    int m_lod;             // level of detail 0 (finest) .. 3

protected:
    ~cUnit() = default;

    // Sets m_clock to 0 and moves the face's timers back with it, so that blinking and a running
    // expression go on at their pace when the clock restarts (death, revival, victory jumps).
    void restartClock();
    // Advances m_frame by one, wrapping past the last frame to the first.
    void stepFrame();
    // Takes frame steps while more than one frame's distance has been walked.
    void stepFrames();
    // One walk step at the speed of the ground here; a step that ends on forest or outside the
    // map is taken back and the unit stops there. Then m_ground and m_z from the ground where it
    // ends, the body sunk into water and into ground of type 4.
    void walkAndStand(const cTerrain* terrain, int dt);
    // m_ground and m_z from the terrain under the unit (plain ground at 0 without one).
    void groundHere(const cTerrain* terrain);
    // The terrain's type and height at (x, y) (plain at 0 without one). Where the unit stood on
    // its last step, on land of the same map, it remembers them instead of asking again.
    void groundAt(const cTerrain* terrain, float x, float y, int& type, float& height);
    // Paints the unit's five-pixel cross into the minimap picture while the minimap is on.
    void markMiniMap(unsigned char r, unsigned char g, unsigned char b);

private:
    // The ground under the unit's last step: where, on which map, and what it was. Most units
    // stand still most of the time, and asking the map again would wait on memory.
    const cTerrain* m_stoodOn = nullptr;
    unsigned m_stoodGeneration = 0;
    float m_stoodX = 0.0f;
    float m_stoodY = 0.0f;
    int m_stoodType = 0;
    float m_stoodHeight = 0.0f;
};
