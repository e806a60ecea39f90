// cSoundCont.h -- the game's eight sounds, each open three times so copies can overlap
#pragma once

class cSoundCont {
public:
    static constexpr int kSounds = 8;
    static constexpr int kCopies = 3;  // copies of each sound that can sound at once

    // The switch is on unless the environment variable KOBBS_SOUND is "0".
    cSoundCont();
    // Closes the sounds if they were loaded.
    ~cSoundCont();
    cSoundCont(const cSoundCont&) = delete;
    cSoundCont& operator=(const cSoundCont&) = delete;

    // Opens every sound three times, logging one line per sound. Does nothing while switched off.
    // Always true: a sound that fails to open is logged and its plays fail silently; without an
    // audio device one line says so and no sound is opened.
    bool load();
    // Plays the next copy of sound s (0 ... 7) from its start, without waiting for it.
    void play(int s);
    // Closes every copy of every sound, if they were loaded.
    void closeAll();
    // Before load: switches the sounds on or off (--mute).
    void setEnabled(bool on) { m_enabled = on; }

    int m_nextInstance[kSounds] = {};
    const char* m_soundFile[kSounds] = {};
    bool m_loaded;
    bool m_enabled;
};
