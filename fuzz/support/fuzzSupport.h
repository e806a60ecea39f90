// fuzzSupport.h -- what the fuzz harnesses, their replayers and the soak share: a hidden GL
// window, a private game folder, and the input written to a file for readers that take a path
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kfuzz {

// Opens a hidden freeglut window of w x h pixels with depth and stencil buffers and makes its
// context current (once per process; later calls only answer). False without a display.
bool openHiddenWindow(int w, int h);
// Destroys the window, so the driver's buffers are released before the leak check at exit.
void closeHiddenWindow();

// A private game folder for this process: "textures", "graphics" and "sounds" point at the
// generated game data, "models" is a copy (the game rewrites its caches there) and "maps" starts
// empty. Removed by removeGameFolder. Returns its path, or "" on failure.
std::string makeGameFolder(const std::string& gameDir);
void removeGameFolder(const std::string& path);

// Harnesses that change the working directory call this first from LLVMFuzzerInitialize: the
// relative folders and files of the command line (corpora, -artifact_prefix=) become absolute.
void makePathsAbsolute(int* argc, char*** argv);

// A scratch folder for this process, made at first use and removed at exit.
const std::string& scratchFolder();
// Writes bytes to scratchFolder()/name and returns the file's path.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);
// Writes bytes to path, replacing the file. False when it cannot be written.
bool writeFile(const std::string& path, const uint8_t* data, size_t size);

}  // namespace kfuzz
