// cCursor.h -- the game's own mouse pointer: a triangle whose tip pulses between white and red
#pragma once

class cCursor {
public:
    cCursor();

    // Draws the pointer with its tip at (x, y) in a w x h window, at the game clock's time.
    void draw(int x, int y, int w, int h);
    // The same with the elapsed time given, in milliseconds.
    void draw(int x, int y, int w, int h, int now);

    bool isVisible() const { return m_visible; }
    // The pulse shared by every cursor: 0 red tip .. 1 white tip, and whether it is rising.
    static float getPulse();
    static bool isPulseRising();

private:
    bool m_visible;
    int m_now;
    int m_lastTime;
};
