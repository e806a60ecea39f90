// cWeaponPanel.h -- the weapon box (grenade and rocket buttons with stocks) and soldier panels
#pragma once

#include <GL/freeglut.h>

#include "base/cImage.h"
#include "frontend/cBitmapText.h"

// Draws in window pixels with the origin at the top left and y down.
class cWeaponPanel {
public:
    // Results of hitTest.
    static constexpr int kHitGrenade = 0;
    static constexpr int kHitRocket = 1;
    static constexpr int kHitNothing = 2;
    static constexpr int kBoxTop = 10;        // the level draws the weapon box here
    static constexpr int kPanelsTop = 100;    // first soldier panel
    static constexpr int kPanelSpacing = 50;  // between soldier panels

    cWeaponPanel();
    ~cWeaponPanel();
    cWeaponPanel(const cWeaponPanel&) = delete;
    cWeaponPanel& operator=(const cWeaponPanel&) = delete;

    // Reads the two icons from "graphics"; a missing icon stays empty and draws nothing.
    void loadIcons();
    // Frees the icons and the texts' glyph lists.
    void freeIcons();
    // The weapon box with its top at y; counts are shown clamped to 0..99.
    void drawWeapons(int y, int unused, int grenades, int rockets, bool rocketSelected);
    // One soldier's name on a health bar with its top at y; a dead soldier shows a cross.
    void drawMemberPanel(int y, const char* name, float health, bool highlight);
    // kHitGrenade or kHitRocket on a button of a box drawn at kBoxTop, else kHitNothing.
    int hitTest(int x, int y) const;

    const cImage& getGrenadeIcon() const { return m_grenadeIcon; }
    const cImage& getRocketIcon() const { return m_rocketIcon; }

private:
    cImage m_grenadeIcon;
    cImage m_rocketIcon;
    cBitmapText m_countText{GLUT_BITMAP_HELVETICA_18};
    cBitmapText m_nameText{GLUT_BITMAP_TIMES_ROMAN_24};
};
