// fuzzGame.h -- one real game object for the harnesses and the soak: a hidden window, a private
// game folder as the working directory, and cGame initialised there
#pragma once

#include <initializer_list>
#include <string>

class cGame;

namespace kfuzz {

// Opens the hidden window (w x h), makes a private game folder from gameDir whose "maps" holds
// copies of the named files of gameDir's "maps" (all of them when none is named), changes into
// it and initialises a game there, reshaped to w x h. The game lives until stopGame or the end of
// the process. Null when any step fails.
cGame* startGame(const std::string& gameDir, const std::initializer_list<const char*>& maps, int w,
                 int h);
// Destroys the game, the window and the folder; the working directory is restored.
void stopGame();

}  // namespace kfuzz
