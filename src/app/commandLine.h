// commandLine.h -- the game's command-line options and the window-system ones passed on to freeglut
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The version the game reports; the window title carries the same.
constexpr const char* kGameVersion = "0.0.3.0001";

struct cOptions {
    bool m_help = false;
    bool m_version = false;
    bool m_fullscreen = false;
    std::string m_dataDir;  // --data DIR; empty: search for the game folder
    int m_level = 0;        // --level N; 0: the campaign starts at level 1
    bool m_hasSeed = false;
    uint32_t m_seed = 0;    // --seed N
    bool m_mute = false;    // --mute: no sound
    bool m_hard = false;    // --hard: every level starts with god mode off
    // Window-system arguments (-display NAME, -geometry WxH+X+Y, -sync, ...) for glutInit, in
    // their order, without the program name.
    std::vector<std::string> m_windowArgs;
};

// Reads argv[1 .. argc-1]. False for an unknown option, a missing or bad value, or a stray
// argument, with error as one line (without the program's name).
bool parseCommandLine(int argc, const char* const* argv, cOptions& options, std::string& error);

// The text --help prints.
std::string commandLineHelp();
