// cFpsMeter.h -- the frame rate in large stroke digits at the top right of the window
#pragma once

class cFpsMeter {
public:
    static constexpr int kSampleWindow = 500;  // ms between rate samples

    cFpsMeter();

    // Keeps the window size the digits are placed in.
    void reshape(int w, int h);
    // Counts this frame at the game clock's time, samples the rate and draws it if visible.
    void draw();
    // The same with the elapsed time given, in milliseconds.
    void draw(int now);

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    // A black backdrop behind the digits.
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool getOpaque() const { return m_opaque; }
    // The rate shown: frames per second over the last sample window.
    unsigned getFps() const { return m_fps; }

private:
    int m_marginX;
    int m_marginY;
    int m_windowWidth;
    int m_windowHeight;
    bool m_visible;
    int m_now;
    int m_lastSample;
    int m_frames;
    unsigned m_fps;
    bool m_opaque;
    unsigned m_lowThreshold;
};
