// maps.cpp -- generator for the game's levels
#include "mkdata.h"

bool makeMaps(const std::string& /*dataDir*/, const std::string& /*outDir*/)
{
    return true;
}
