// soundCommands.h -- the multimedia command strings the sound container sends, played through SDL2_mixer
#pragma once

#include <functional>

// Results of sendSoundCommand: 0 is success, everything else a failure.
constexpr int kSoundOk = 0;
constexpr int kSoundUnknownCommand = 1;  // not open, play or close
constexpr int kSoundBadSyntax = 2;       // wrong words or arguments
constexpr int kSoundNoDevice = 3;        // the audio device could not be opened
constexpr int kSoundCannotLoad = 4;      // the file is missing, too large or not a sound
constexpr int kSoundAliasInUse = 5;
constexpr int kSoundUnknownAlias = 6;
constexpr int kSoundCannotPlay = 7;

// Carries out one command and returns 0 on success:
//   open <file> alias <name>   loads the file under the alias ("file" may be in double quotes)
//   play <name> [from 0]       plays the alias from its start and returns at once
//   close <name> | close all   stops and frees the alias (or every alias)
// Words are not case-sensitive. Every alias has a channel of its own, so all of them can sound at
// once. The audio device is opened with the first alias and shut down when the last one closes
// (or at exit).
int sendSoundCommand(const char* command);

// A short text for a result of sendSoundCommand.
const char* soundCommandError(int result);
// Why the audio device could not be opened the last time it failed (the audio library's words);
// empty if it never failed. The audio back-ends' own messages are kept off standard error.
const char* soundDeviceError();
// Why a sound file last failed to load (kSoundCannotLoad): the sound library's words for a file
// it cannot decode, or the system's for one it was not given ("No such file or directory", "not
// a regular file (a named pipe)").
const char* soundFileError();

// Called after every command with the command and its result; empty to stop observing.
using SoundCommandObserver = std::function<void(const char* command, int result)>;
void setSoundCommandObserver(SoundCommandObserver observer);

// How many aliases are open.
int soundAliasCount();
// Whether the alias is open and its channel is sounding.
bool soundAliasPlaying(const char* alias);
