// soundCommands.cpp -- a small interpreter of open/play/close sound commands on SDL2_mixer
#include "platform/soundCommands.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fileAccess.h"

namespace {

// Limits of what a command may ask for; beyond them the command is refused.
// A command is a few words and one file name: 1024 characters leave room for the game's paths.
constexpr size_t kMaxCommandLength = 1024;
// Aliases are short names such as "snd7i2"; 64 characters is plenty.
constexpr size_t kMaxAliasLength = 64;
// The mixer decodes a whole file into memory, once per copy: 4 MB is ample for the game's short
// clips and keeps a wrong file from taking hundreds of megabytes.
constexpr long kMaxSoundFileBytes = 4L << 20;
constexpr int kMixFrequency = 44100;                // Hz
constexpr int kMixOutputChannels = 2;               // stereo
constexpr int kMixChunkSize = 1024;                 // sample frames per mixing buffer

struct Alias {
    std::string name;  // lower case
    Mix_Chunk* chunk = nullptr;
    int channel = 0;
};

// Exists while at least one alias is open; owns every chunk.
struct Device {
    std::vector<Alias> aliases;
};

// Owned here, made by openDevice and freed by closeDevice. A plain pointer, not a static object,
// so that close commands sent by destructors that run after exit still find a valid state.
Device* g_device = nullptr;
bool g_exitHookSet = false;
SoundCommandObserver g_observer;
std::string g_deviceError;  // why the audio device last failed to open
std::string g_fileError;    // why a sound file last failed to load

std::string lowerCase(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits at blanks; a word that starts with a double quote runs to the next double quote.
bool splitWords(const char* text, std::vector<std::string>& words)
{
    const char* p = text;
    while (*p) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            if (!end)
                return false;
            words.emplace_back(p + 1, end);
            p = end + 1;
            continue;
        }
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        words.emplace_back(start, p);
    }
    return true;
}

void quitSdlIfUnused()
{
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

void closeDevice()
{
    if (!g_device)
        return;
    Mix_HaltChannel(-1);
    for (Alias& a : g_device->aliases)
        Mix_FreeChunk(a.chunk);
    delete g_device;
    g_device = nullptr;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    quitSdlIfUnused();
}

// Sends standard error to /dev/null while it lives: the audio back-ends (ALSA above all) print
// their own lines there when they find no device, in the middle of the game's log lines.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        m_saved = null >= 0 ? dup(STDERR_FILENO) : -1;
        if (m_saved >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved;
};

bool openDevice()
{
    if (g_device)
        return true;
    // SDL's own log would break into our log lines; our results say what failed. Its handlers
    // for Ctrl+C would only queue events nobody reads, so the process keeps the default ones.
    // (SDL forgets both settings when it quits, so they are made before every start.)
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool opened = false;
    {
        QuietStderr quiet;
        opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (opened && Mix_OpenAudio(kMixFrequency, MIX_DEFAULT_FORMAT, kMixOutputChannels,
                                    kMixChunkSize) != 0) {
            g_deviceError = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            opened = false;
        } else if (!opened) {
            g_deviceError = SDL_GetError();
        }
    }
    if (!opened) {
        quitSdlIfUnused();
        return false;
    }
    g_device = new Device;
    if (!g_exitHookSet) {
        std::atexit(closeDevice);
        g_exitHookSet = true;
    }
    return true;
}

Alias* findAlias(const std::string& name)
{
    if (!g_device)
        return nullptr;
    const std::string key = lowerCase(name);
    for (Alias& a : g_device->aliases)
        if (a.name == key)
            return &a;
    return nullptr;
}

bool channelTaken(int channel)
{
    for (const Alias& a : g_device->aliases)
        if (a.channel == channel)
            return true;
    return false;
}

// The lowest mixer channel no alias uses, allocated if need be; -1 if it cannot be.
int freeChannel()
{
    int channel = 0;
    while (channelTaken(channel))
        ++channel;
    if (Mix_AllocateChannels(-1) <= channel && Mix_AllocateChannels(channel + 1) <= channel)
        return -1;
    return channel;
}

// A regular file of a size the mixer may load; otherwise g_fileError says why. A named pipe or a
// device is refused before the mixer opens it, since its read would wait for ever.
bool fileAcceptable(const std::string& path)
{
    cFileStat stat;
    const int fd = openRegularFile(path.c_str(), g_fileError, &stat);
    if (fd < 0)
        return false;
    close(fd);
    if (stat.size == 0) {
        g_fileError = "the file is empty";
        return false;
    }
    if (stat.size > static_cast<uint64_t>(kMaxSoundFileBytes)) {
        g_fileError = "larger than " + std::to_string(kMaxSoundFileBytes >> 20) + " MB";
        return false;
    }
    return true;
}

int openAlias(const std::vector<std::string>& w)
{
    if (w.size() != 4 || lowerCase(w[2]) != "alias" || w[1].empty() || w[3].empty() ||
        w[3].size() > kMaxAliasLength || lowerCase(w[3]) == "all")
        return kSoundBadSyntax;
    if (findAlias(w[3]))
        return kSoundAliasInUse;
    if (!fileAcceptable(w[1]))
        return kSoundCannotLoad;
    if (!openDevice())
        return kSoundNoDevice;
    Alias a;
    a.name = lowerCase(w[3]);
    a.chunk = Mix_LoadWAV(w[1].c_str());
    if (!a.chunk)
        g_fileError = Mix_GetError();
    a.channel = a.chunk ? freeChannel() : -1;
    if (a.channel < 0) {
        const int result = a.chunk ? kSoundNoDevice : kSoundCannotLoad;
        Mix_FreeChunk(a.chunk);
        if (g_device->aliases.empty())
            closeDevice();
        return result;
    }
    g_device->aliases.push_back(a);
    return kSoundOk;
}

int playAlias(const std::vector<std::string>& w)
{
    const bool fromStart = w.size() == 4 && lowerCase(w[2]) == "from" && w[3] == "0";
    if (w.size() != 2 && !fromStart)
        return kSoundBadSyntax;
    const Alias* a = findAlias(w[1]);
    if (!a)
        return kSoundUnknownAlias;
    // Playing a channel that still sounds restarts it from the beginning.
    return Mix_PlayChannel(a->channel, a->chunk, 0) == a->channel ? kSoundOk : kSoundCannotPlay;
}

int closeAlias(const std::vector<std::string>& w)
{
    if (w.size() != 2)
        return kSoundBadSyntax;
    if (lowerCase(w[1]) == "all") {
        closeDevice();
        return kSoundOk;
    }
    Alias* a = findAlias(w[1]);
    if (!a)
        return kSoundUnknownAlias;
    Mix_HaltChannel(a->channel);
    Mix_FreeChunk(a->chunk);
    g_device->aliases.erase(g_device->aliases.begin() + (a - g_device->aliases.data()));
    if (g_device->aliases.empty())
        closeDevice();
    return kSoundOk;
}

int execute(const char* command)
{
    if (!command || std::strlen(command) > kMaxCommandLength)
        return kSoundBadSyntax;
    std::vector<std::string> words;
    if (!splitWords(command, words))
        return kSoundBadSyntax;
    if (words.empty())
        return kSoundUnknownCommand;
    const std::string verb = lowerCase(words[0]);
    if (verb == "open")
        return openAlias(words);
    if (verb == "play")
        return playAlias(words);
    if (verb == "close")
        return closeAlias(words);
    return kSoundUnknownCommand;
}

}  // namespace

int sendSoundCommand(const char* command)
{
    const int result = execute(command);
    if (g_observer)
        g_observer(command ? command : "", result);
    return result;
}

const char* soundCommandError(int result)
{
    switch (result) {
    case kSoundOk:
        return "no error";
    case kSoundUnknownCommand:
        return "unknown command";
    case kSoundBadSyntax:
        return "malformed command";
    case kSoundNoDevice:
        return "no audio device";
    case kSoundCannotLoad:
        return "cannot load the sound file";
    case kSoundAliasInUse:
        return "alias already in use";
    case kSoundUnknownAlias:
        return "unknown alias";
    case kSoundCannotPlay:
        return "cannot play";
    default:
        return "unknown error";
    }
}

const char* soundDeviceError()
{
    return g_deviceError.c_str();
}

const char* soundFileError()
{
    return g_fileError.c_str();
}

void setSoundCommandObserver(SoundCommandObserver observer)
{
    g_observer = std::move(observer);
}

int soundAliasCount()
{
    return g_device ? static_cast<int>(g_device->aliases.size()) : 0;
}

bool soundAliasPlaying(const char* alias)
{
    const Alias* a = alias ? findAlias(alias) : nullptr;
    return a && Mix_Playing(a->channel) != 0;
}
