// cGameCommands.cpp -- the console's commands and the two help texts they print
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/cGame.h"
#include "level/cLevel.h"

namespace {

constexpr int kCommandSize = 20;  // the handler keeps at most 19 characters of a command
constexpr int kArgSize = 10;      // and at most 9 of each argument
// Arguments past the fourth are never read, because onCommand clamps the count to this.
constexpr int kMaxArgs = 4;

// Each table ends with an entry starting with '_'.
const char* const kCommandList[] = {
    "\n about",
    "\n controls",
    "\n clear",
    "\n close",
    "\n fps [0|1]",
    "\n god [0|1]",
    "\n shadeModel [FLAT|SMOOTH]",
    "\n showWater [0|1]",
    "_",
};

const char* const kControls[] = {
    "\n mouse:\n",
    "       LMB     = move soldier\n",
    "       RMB     = shoot\n",
    "       RMB+LMB = shoot rocket/throw grenade\n",
    "       MMB     = leave for the next level\n",
    " \n",
    " keyboard:\n",
    "       [F1/F2] = console transparency\n",
    "       [F3]    = toggle fps transparent/opaque\n",
    "       [F4]    = mouse lock report (always off)\n",
    "       [F5]    = full power mode toggle\n",
    "       [~]     = console toggle\n",
    "\n",
    " special in level:\n",
    "       [a]/[s] = add/remove soldier\n",
    "       [q]/[w] = add/remove enemy soldier\n",
    "       [t]     = toggle between grenades and rockets\n",
    "       [k]     = hurt all enemies\n",
    "       [p]     = pause game\n",
    "       [ESC]   = leave, the campaign starts again\n",
    "\n",
    " display in level:\n",
    "       [v]/[b] = inc/dec LOD (lower means better model)\n",
    "       [g]     = toggle auto LOD\n",
    "       [f]     = toggle dynamic shadows\n",
    "       [+]/[-] = inc/dec shadow trees density\n",
    "       [d]     = toggle daycycle\n",
    "       [l]     = toggle lifemeters\n",
    "       [m]     = toggle FOV\n",
    "       [n]     = toggle minimap\n",
    "\n",
    " camera setup:\n",
    "       [1]+mouse = rotate X\n",
    "       [2]+mouse = rotate Z\n",
    "       [3]+mouse = zoom\n",
    "       [SPACE]+mouse = move camera\n",
    "       [h]     = glide back to the squad leader\n",
    "_",
};

// Prints the entries in order, stopping at (and not printing) the first one whose first character
// is '_'. A table passed here must hold such an entry, or the loop reads past its end.
void printTable(cConsole& console, const char* const* table)
{
    for (int i = 0; table[i][0] != '_'; ++i)
        console.print(table[i]);
}

// A switch command with exactly one argument, one of two words: false prints its syntax line.
bool oneOf(int argc, const char* arg, const char* off, const char* on, bool& value)
{
    // Example: "fps 1" gives argc 1 and arg "1", so value becomes true. "fps", "fps 1 0" and "fps
    // 2" all return false and leave value as it was.
    if (argc != 1)
        return false;
    if (std::strcmp(arg, off) == 0) {
        value = false;
        return true;
    }
    if (std::strcmp(arg, on) == 0) {
        value = true;
        return true;
    }
    return false;
}

}  // namespace

void cGame::onCommand()
{
    // With no console there is nothing to read the line from or print to, so the call does
    // nothing.
    if (!m_console)
        return;
    cConsole& console = *m_console;
    int argc = console.argCount();
    if (argc > kMaxArgs)
        argc = kMaxArgs;
    char command[kCommandSize];
    // Zeroed so that argument slots getArg does not fill read as empty strings, which keeps the
    // echo below well formed when no argument was given.
    char args[kMaxArgs][kArgSize] = {};
    console.getCommand(command, kCommandSize);
    for (int i = 0; i < argc; ++i)
        console.getArg(args[i], kArgSize, i + 1);

    // Echo of an accepted switch: the command and its argument.
    char echo[kCommandSize + kArgSize + 4];
    // Built before the command is known, but printed only after a switch accepts its argument,
    // e.g. "\n>god 0".
    std::snprintf(echo, sizeof echo, "\n>%s %s", command, args[0]);
    bool on = false;

    // An empty line lists the commands.
    if (command[0] == '\0') {
        console.print("\nCommands:");
        printTable(console, kCommandList);
    } else if (std::strcmp(command, "about") == 0) {
        console.print("\n>about");
        console.print("\nKobbs   build = 0.0.3.0001");
    } else if (std::strcmp(command, "controls") == 0) {
        console.print("\nControls:");
        printTable(console, kControls);
    } else if (std::strcmp(command, "clear") == 0) {
        console.clear();
    } else if (std::strcmp(command, "close") == 0) {
        console.print("\n>close");
        console.close();
    } else if (std::strcmp(command, "fps") == 0) {
        // A bad switch prints its syntax and returns without the echo, so only accepted values are
        // confirmed.
        if (!oneOf(argc, args[0], "0", "1", on)) {
            console.print("\n syntax: fps [0|1]");
            return;
        }
        m_fpsMeter.setVisible(on);
        console.print(echo);
    } else if (std::strcmp(command, "shadeModel") == 0) {
        if (!oneOf(argc, args[0], "FLAT", "SMOOTH", on)) {
            console.print("\n syntax: shadeModel [FLAT|SMOOTH]");
            return;
        }
        // Changes the shading mode of the current GL context directly; it lasts until other code
        // calls glShadeModel again, as cRenderSetup::apply and cLevelPreview::draw do.
        glShadeModel(on ? GL_SMOOTH : GL_FLAT);
        console.print(echo);
    } else if (std::strcmp(command, "showWater") == 0) {
        if (!oneOf(argc, args[0], "0", "1", on)) {
            console.print("\n syntax: showWater [0|1]");
            return;
        }
        // With no level the setting is dropped, yet the echo is still printed.
        if (m_level)
            m_level->setShowWater(on);
        console.print(echo);
    } else if (std::strcmp(command, "god") == 0) {
        if (!oneOf(argc, args[0], "0", "1", on)) {
            console.print("\n syntax: god [0|1]");
            return;
        }
        // Applies to the current level only, and like showWater is skipped silently when there is
        // none.
        if (m_level)
            m_level->setGodMode(on);
        console.print(echo);
    } else {
        // "\n ! Unknown command "word arg1 arg2".
        char message[kCommandSize + kMaxArgs * kArgSize + 32];
        // Each later snprintf writes from the end of the text so far, so the arguments are
        // appended in order: "foo a b" prints \n ! Unknown command "foo a b".
        int length = std::snprintf(message, sizeof message, "\n ! Unknown command \"%s", command);
        for (int i = 0; i < argc; ++i)
            length += std::snprintf(message + length, sizeof message - length, " %s", args[i]);
        std::snprintf(message + length, sizeof message - length, "\".");
        console.print(message);
    }
}
