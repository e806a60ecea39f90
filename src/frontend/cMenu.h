// cMenu.h -- the main menu: slides in and out, hit-tests four item rows, reports its actions
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cImage.h"

class iMenu;

class cMenu {
public:
    // Slide states.
    static constexpr int kShown = 0;
    static constexpr int kLeaving = 1;
    static constexpr int kArriving = 2;
    static constexpr int kHidden = 3;

    static constexpr int kItemCount = 4;
    static constexpr int kFontColors = 3;  // red, white, green
    static constexpr int kGlyphLists = 256;

    cMenu();
    ~cMenu();
    cMenu(const cMenu&) = delete;
    cMenu& operator=(const cMenu&) = delete;

    // Keeps the listener (not owned) and builds the menu's font and background from
    // "graphics/cornpoppy.bmp" and "graphics/fonta.bmp". False when the font picture could not
    // be read; the textures and lists are made all the same.
    bool init(iMenu* listener);
    void reshape(int w, int h);
    // kLeaving or kArriving, as the game chains levels: an arriving menu leaves again at once
    // unless one step brings it to the centre.
    void setState(int state)
    {
        m_state = state;
        m_stay = false;
    }
    // Arrives and stays shown until a row is clicked (at the end of the campaign).
    void arriveAndStay()
    {
        m_state = kArriving;
        m_stay = true;
    }
    // Lines shown below the rows while the menu is out (empty: none); cleared when it has left.
    void setMessage(const std::vector<std::string>& lines) { m_message = lines; }
    const std::vector<std::string>& getMessage() const { return m_message; }
    // Slides by ms milliseconds; reports 0 to the listener when the menu has left.
    void update(int ms);
    // Draws the menu where it is, under the pixel projection (origin top left, y down): the
    // game's name, the start and quit rows over their hit boxes, the message, on a dark panel.
    void draw() const;
    // Hit-tests the pointer against the item rows; the buttons are not used.
    void passiveMotion(unsigned char buttons, int x, int y);
    // Any button event: reports 2 (start) or 1 (quit) for the hovered row; the buttons are not used.
    void mouse(unsigned char buttons);

    int getState() const { return m_state; }
    int getAnchorX() const { return m_anchorX; }
    int getAnchorY() const { return m_anchorY; }
    int getHovered() const { return m_hovered; }
    const cImage& getImage() const { return m_image; }
    GLuint getFontBase() const { return m_fontBase; }
    // Font texture 0 red, 1 white, 2 green.
    GLuint getFontTexture(int color) const { return m_fontTextures[color]; }
    GLuint getBackgroundList() const { return m_backgroundList; }

private:
    void releaseGl();
    void report(int code);

    cImage m_image;
    int m_windowWidth;
    int m_windowHeight;
    int m_anchorX;
    int m_anchorY;
    int m_speed;
    int m_state;
    iMenu* m_listener;
    GLuint m_fontBase;
    GLuint m_fontTextures[kFontColors];
    const char* m_items[kItemCount];
    int16_t m_offsetX;
    int16_t m_offsetY;
    int16_t m_rowSpacing;
    int16_t m_hovered;
    GLuint m_backgroundList;
    bool m_stay = false;  // arriving to stay: the slide does not turn back
    std::vector<std::string> m_message;
};
