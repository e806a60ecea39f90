// iMenu.h -- the main menu's listener: receives the menu's action codes
#pragma once

class iMenu {
public:
    // 0 the menu has left (start the next level), 1 quit, 2 the start row was clicked.
    virtual void onMenuItem(int code) = 0;

protected:
    // Listeners are never deleted through this interface.
    ~iMenu() = default;
};
