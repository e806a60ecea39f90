// cLevelPreview.h -- shows a level's landscape from a slowly circling camera
#pragma once

class cLevel;
class cTexture;

// Until the playable level draws itself, the game window and the screenshot tool show each
// level's generated landscape: ground, trees and moving water under a sun.
class cLevelPreview {
public:
    // The level must have generated its terrain (cLevel::loadMap); the textures supply the grass.
    void setLevel(cLevel* level, const cTexture* textures);
    // Turns the camera and moves the water; dt in milliseconds.
    void update(int dt);
    // Draws the whole scene into a window of the given size, clearing it first.
    void draw(int width, int height) const;
    // Camera heading around the map centre, degrees.
    void setHeading(float degrees) { m_heading = degrees; }

private:
    cLevel* m_level = nullptr;
    const cTexture* m_textures = nullptr;
    float m_heading = 30.0f;
};
