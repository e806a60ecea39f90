// sounds.cpp -- generator for the game's sounds
#include "mkdata.h"

bool makeSounds(const std::string& /*outDir*/)
{
    return true;
}
