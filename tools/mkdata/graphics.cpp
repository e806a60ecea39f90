// graphics.cpp -- generator for the game's graphics
#include "mkdata.h"

bool makeGraphics(const std::string& /*outDir*/)
{
    return true;
}
