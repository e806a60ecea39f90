// textures.cpp -- generator for the game's textures
#include "mkdata.h"

bool makeTextures(const std::string& /*outDir*/)
{
    return true;
}
