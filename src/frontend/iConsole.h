// iConsole.h -- the console's listener: told when the user has entered a command line
#pragma once

class iConsole {
public:
    // Called after Enter; read the command back with argCount, getCommand and getArg.
    virtual void onCommand() = 0;

protected:
    // Listeners are never deleted through this interface.
    ~iConsole() = default;
};
