// cSoundCont.cpp -- formats the open, play and close commands of the sounds and sends them
#include "assets/cSoundCont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/soundCommands.h"

namespace {

constexpr int kCommandSize = 256;  // characters of one command, with its end
const char* const kSwitchVariable = "KOBBS_SOUND";

const char* const kSoundFiles[cSoundCont::kSounds] = {
    "sounds/ctsm.wav",    "sounds/roger.wav",   "sounds/clear.wav",   "sounds/laught.wav",
    "sounds/pistol1.wav", "sounds/pistol2.wav", "sounds/pistol3.wav", "sounds/explode.wav",
};

// Formats and sends one command; a command that does not fit the buffer is not sent.
template <typename... Args>
int send(const char* format, Args... args)
{
    char command[kCommandSize];
    const int n = std::snprintf(command, sizeof command, format, args...);
    if (n < 0 || n >= kCommandSize)
        return kSoundBadSyntax;
    return sendSoundCommand(command);
}

}  // namespace

cSoundCont::cSoundCont() : m_loaded(false), m_enabled(false)
{
    const char* value = std::getenv(kSwitchVariable);
    m_enabled = !(value && std::strcmp(value, "0") == 0);
}

cSoundCont::~cSoundCont()
{
    closeAll();
}

bool cSoundCont::load()
{
    if (!m_enabled)
        return true;
    for (int s = 0; s < kSounds; ++s) {
        m_soundFile[s] = kSoundFiles[s];
        m_nextInstance[s] = 0;
        int failure = kSoundOk;
        std::string reason;
        for (int i = 0; i < kCopies; ++i) {
            const int result = send("open %s alias snd%di%d", m_soundFile[s], s, i);
            if (failure == kSoundOk && result != kSoundOk) {
                failure = result;
                reason = result == kSoundCannotLoad ? soundFileError() : soundCommandError(result);
            }
        }
        // Without an audio device no sound can open: one line says so, not one per sound.
        if (failure == kSoundNoDevice && soundAliasCount() == 0) {
            std::fprintf(stderr, "cSoundCont: no audio device (%s); the game plays without sound\n",
                         soundDeviceError());
            return true;
        }
        std::fprintf(stderr, "Loading sound \"%s\" .. ", m_soundFile[s]);
        if (failure == kSoundOk)
            std::fputs("OK\n", stderr);
        else
            std::fprintf(stderr, "FAILED (%s)\n", reason.c_str());
    }
    m_loaded = true;
    return true;
}

void cSoundCont::play(int s)
{
    if (!m_enabled || s < 0 || s >= kSounds)
        return;
    const int copy = m_nextInstance[s];
    m_nextInstance[s] = copy + 1 >= kCopies ? 0 : copy + 1;
    send("play snd%di%d from 0", s, copy);
}

void cSoundCont::closeAll()
{
    if (!m_loaded)
        return;
    for (int s = 0; s < kSounds; ++s)
        for (int i = 0; i < kCopies; ++i)
            send("close snd%di%d", s, i);
    m_loaded = false;
}
