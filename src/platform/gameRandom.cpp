// gameRandom.cpp -- linear congruential generator with a 15-bit output, like the classic C rand
#include "platform/gameRandom.h"

namespace {
uint32_t g_randomState = 1;
}

void gameSrand(uint32_t seed)
{
    g_randomState = seed;
}

int gameRand()
{
    g_randomState = g_randomState * 1103515245u + 12345u;
    return static_cast<int>((g_randomState >> 16) & kGameRandMax);
}
