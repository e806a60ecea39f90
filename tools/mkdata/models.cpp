// models.cpp -- generator for the game's models
#include "mkdata.h"

bool makeModels(const std::string& /*outDir*/)
{
    return true;
}
