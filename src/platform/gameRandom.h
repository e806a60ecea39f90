// gameRandom.h -- the game's one random generator, with the C library's classic 0..32767 range
#pragma once

#include <cstdint>

// Largest value gameRand returns; the game's random ranges divide by it.
constexpr int kGameRandMax = 32767;

// Seeds the process-wide generator (once at start-up with the time; tests use fixed seeds).
void gameSrand(uint32_t seed);

// Next value in 0..kGameRandMax.
int gameRand();
