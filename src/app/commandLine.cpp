// commandLine.cpp -- parsing the options: the game's own, then freeglut's window-system ones
#include "app/commandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kMaxLevel = 1000000;  // far beyond any campaign; keeps the number an int

// freeglut's own options, with whether each takes a value.
struct WindowOption {
    const char* name;
    bool takesValue;
};
// Matched against the whole argument, so a window option never takes the --name=value form; its
// value is always the next argument.
const WindowOption kWindowOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false}};

// A decimal number in [low, high]: digits only, no sign, no blanks.
bool readNumber(const std::string& text, unsigned long long low, unsigned long long high,
                unsigned long long& value)
{
    // Leading zeros pass ("007" is 7), while "", "+5", "-1" and " 5" fail before strtoull runs.
    // Twenty digits is the most an unsigned long long can need, and errno catches a value past its
    // range.
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, cOptions& options, std::string& error)
{
    // Options may repeat: a later value replaces an earlier one, and flags simply stay set.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--name=value" and "--name value" both give a value to an option that takes one.
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        const size_t equals = arg.find('=');
        // Only a "--" option with '=' is split: "--level=3" gives name "--level" and value "3",
        // while "-h=1" stays whole and is reported as unknown.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        // i is captured by reference, so taking the next argument also skips it in the loop. That
        // argument is taken even when it starts with '-', so "--data --mute" names a folder called
        // "--mute".
        const auto takeValue = [&](const char* what) {
            if (inlineValue)
                return true;
            if (i + 1 >= argc) {
                error = name + " needs " + what;
                return false;
            }
            value = argv[++i];
            return true;
        };
        // A flag given as "--mute=1" fails with this error instead of being accepted.
        const auto noValue = [&] {
            if (inlineValue)
                error = name + " takes no value";
            return !inlineValue;
        };

        if (name == "--help" || name == "-h") {
            if (!noValue())
                return false;
            options.m_help = true;
        } else if (name == "--version") {
            if (!noValue())
                return false;
            options.m_version = true;
        } else if (name == "--fullscreen") {
            if (!noValue())
                return false;
            options.m_fullscreen = true;
        } else if (name == "--mute") {
            if (!noValue())
                return false;
            options.m_mute = true;
        } else if (name == "--hard") {
            if (!noValue())
                return false;
            options.m_hard = true;
        } else if (name == "--data") {
            if (!takeValue("a folder"))
                return false;
            // "--data=" has an empty inline value, which takeValue accepts, so it is refused here.
            if (value.empty()) {
                error = "--data needs a folder";
                return false;
            }
            options.m_dataDir = value;
        } else if (name == "--level") {
            unsigned long long n = 0;
            if (!takeValue("a level number") || !readNumber(value, 1, kMaxLevel, n)) {
                // takeValue has already set a message when the value is absent; only a present but
                // bad value gets this one, e.g. "--level=0" or "--level x".
                if (error.empty())
                    error = "--level needs a level number from 1 up, not '" + value + "'";
                return false;
            }
            options.m_level = static_cast<int>(n);
        } else if (name == "--seed") {
            unsigned long long n = 0;
            // The range check on 0 .. UINT32_MAX lets the cast below keep every accepted value.
            if (!takeValue("a number") || !readNumber(value, 0, UINT32_MAX, n)) {
                if (error.empty())
                    error = "--seed needs a number from 0 to 4294967295, not '" + value + "'";
                return false;
            }
            options.m_hasSeed = true;
            options.m_seed = static_cast<uint32_t>(n);
        } else {
            const WindowOption* window = nullptr;
            // The scan runs over every entry, and the last match would win; the names all differ,
            // so at most one matches.
            for (const WindowOption& w : kWindowOptions)
                window = arg == w.name ? &w : window;
            if (!window) {
                // A lone "-" counts as a stray argument, not an option.
                const bool option = arg.size() > 1 && arg[0] == '-';
                error = (option ? "unknown option '" : "unexpected argument '") + arg +
                        "' (kobbs --help lists the options)";
                return false;
            }
            options.m_windowArgs.push_back(arg);
            // The option and its value stay adjacent in m_windowArgs, in command-line order, for
            // glutInit.
            if (window->takesValue) {
                if (i + 1 >= argc) {
                    error = arg + " needs a value";
                    return false;
                }
                options.m_windowArgs.push_back(argv[++i]);
            }
        }
    }
    // Reaching the end means every argument was accepted; options not given keep their defaults.
    return true;
}

std::string commandLineHelp()
{
    return "Usage: kobbs [OPTION]...\n"
           "Kobbs, a real-time squad tactics game: lead your soldiers with the mouse and clear\n"
           "every level of enemies.\n"
           "\n"
           "  --data DIR     play with the game data in DIR (its folders textures, graphics,\n"
           "                 models, sounds and maps)\n"
           "  --fullscreen   start in full screen (the x key switches back)\n"
           "  --hard         no god mode: enemy fire hurts the squad from the start of every level\n"
           "  --level N      start the campaign at level N\n"
           "  --mute         play without sound (KOBBS_SOUND=0 does the same)\n"
           "  --seed N       seed the random generator with N (0 to 4294967295) to replay a run\n"
           "  --help         show this text and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Window-system options go on to freeglut: -display NAME, -geometry WxH+X+Y, -sync,\n"
           "-direct, -indirect, -iconic, -gldebug.\n"
           "\n"
           "Without --data the game data is looked for in the working folder, then beside the\n"
           "executable, then in the installed data folder. An installed game keeps its model\n"
           "caches in $XDG_CACHE_HOME/kobbs and also plays the maps in $XDG_DATA_HOME/kobbs/maps.\n"
           "In the game the backquote key opens the console; its command 'controls' lists\n"
           "the keys.\n";
}
