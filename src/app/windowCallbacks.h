// windowCallbacks.h -- the freeglut callbacks around the one game object: frame pacing, full
// screen, the pointer's steps and the fatal way out
#pragma once

#include <cstdint>

class cGame;

// The one game object; the callbacks forward every event to it.
extern cGame* g_game;
// The window size as the last reshape gave it (unclamped).
extern int32_t g_windowWidth;
extern int32_t g_windowHeight;
// Frames back to back (true, the default) or one every few milliseconds; F5 switches.
extern bool g_fullPowerMode;
// Whether a pacing timer is waiting to fire; at most one chain runs.
extern bool g_pacingTimerRunning;
extern bool g_fullscreen;
// The pointer position of the last mouse, motion or passive-motion event.
extern int32_t g_lastMouseX;
extern int32_t g_lastMouseY;
// Buttons held: 1 left, 2 middle, 4 right.
extern uint8_t g_mouseButtons;
// Elapsed-time stamp of the previous frame, ms.
extern int32_t g_lastFrameTime;
// Frames drawn since the start.
extern uint64_t g_framesDrawn;

// Delay of the first pacing timer and of the one-shot init timer, ms.
constexpr int kFirstTimerDelay = 20;

// Logs "ERR: " and the message and "Closing game. Bye.", frees the game and ends the process
// with status 1.
[[noreturn]] void fatalExit(const char* message);

// Registers every callback on the current window and starts the two timers.
void registerWindowCallbacks();
// --fullscreen: the window fills the screen; the x key later restores the size it opened with.
void startFullScreen();

// The callbacks themselves, for freeglut and for tests that play a window's events.
void onDisplay();
void onRedisplayTimer(int value);
void onInitTimer(int value);
void onReshape(int w, int h);
void onKeyboard(unsigned char key, int x, int y);
void onKeyboardUp(unsigned char key, int x, int y);
void onSpecial(int key, int x, int y);
void onSpecialUp(int key, int x, int y);
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
void onPassiveMotion(int x, int y);
