// sound_test.cpp -- the sound container's commands and the command layer playing them through SDL
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assets/cSoundCont.h"
#include "platform/soundCommands.h"
#include "support/testUtil.h"

namespace {

using testutil::ScopedChdir;
using testutil::TempDir;

// Indexed by sound number, and the order must match the container's own table, since the tests
// compare m_soundFile[s] with kFiles[s] and play sounds 1, 2, 4 and 7 by index.
const char* const kFiles[cSoundCont::kSounds] = {
    "sounds/ctsm.wav",    "sounds/roger.wav",   "sounds/clear.wav",   "sounds/laught.wav",
    "sounds/pistol1.wav", "sounds/pistol2.wav", "sounds/pistol3.wav", "sounds/explode.wav",
};

// Little-endian, low byte first: 0x1234 becomes 0x34 then 0x12, as WAV headers and samples need.
void put16(std::vector<unsigned char>& b, uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
// Low half first, so 0x00010002 is written as 02 00 01 00.
void put32(std::vector<unsigned char>& b, uint32_t v)
{
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

// A mono 16-bit PCM WAV file holding a 440 Hz sine burst.
void writeWav(const std::string& path, double seconds)
{
    const uint32_t rate = 22050;
    // Truncated to whole frames: 0.5 s gives 11025 frames and 30 s gives 661500.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<unsigned char> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: 36 header bytes plus the data, so 0.5 s
    // gives 36 + 22050 = 22086.
    put32(b, 36 + frames * 2);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of the fmt chunk for plain PCM.
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, rate);
    // Byte rate is rate times the 2-byte frame, so 44100 bytes per second.
    put32(b, rate * 2);
    // Block align is 2 bytes per frame (one 16-bit channel), followed by 16 bits per sample.
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    // Data size is two bytes per frame, e.g. 22050 bytes for half a second.
    put32(b, frames * 2);
    // Casting through int16_t keeps negative samples in two's complement. An amplitude of 12000
    // gives nonzero bytes for waitForSound to find, since silence is all zero bytes.
    for (uint32_t i = 0; i < frames; ++i)
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(
                     12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))));
    testutil::writeFile(path, b);
}

// One command as the observer reported it, with the result code it returned.
struct Sent {
    std::string command;
    int result;
};

// Sets an environment variable for the life of the object and restores the old value after.
class ScopedEnv {
public:
    // The old value is copied before set() runs, because setenv may change the storage that
    // getenv's pointer refers to.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        set(value);
    }
    // Tells an unset variable apart from one set to an empty string, so each is restored as it
    // was.
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    // A null value unsets the variable, which lets tests try "unset" separately from "".
    void set(const char* value)
    {
        if (value)
            setenv(m_name.c_str(), value, 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// Every test runs in a fresh folder with the eight sounds, SDL's disk audio driver writing into
// that folder, and every command recorded.
class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sound files must exist before any container loads; the paths are relative because
        // m_chdir has already moved into m_dir.
        testutil::makeDir(m_dir.file("sounds"));
        for (const char* f : kFiles)
            writeWav(m_dir.file(f), 0.5);
        // Every command sent through the layer lands in m_sent. TearDown removes the observer, so
        // the lambda never outlives the fixture it captures.
        setSoundCommandObserver(
            [this](const char* command, int result) { m_sent.push_back({command, result}); });
    }
    void TearDown() override
    {
        // Sent while the observer is still set, so closing is recorded. Any alias a test leaves
        // open is closed here, before the check that SDL has shut down.
        sendSoundCommand("close all");
        setSoundCommandObserver(nullptr);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL left running";
    }

    // Drops the results so that command sequences can be compared as plain strings.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (const Sent& s : m_sent)
            out.push_back(s.command);
        return out;
    }

    // The same path the SDL_DISKAUDIOFILE member sets, so the disk driver writes where this reads.
    std::string diskFile() const { return m_dir.file("out.raw"); }

    // True once the disk driver has written a sample that is not silence; gives up after a while.
    bool waitForSound() const
    {
        // Polls every 10 ms and gives up after 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (nonSilentBytes() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Counts the nonzero bytes written so far; for 16-bit signed audio, silence is zero bytes.
    size_t nonSilentBytes() const
    {
        size_t n = 0;
        for (unsigned char c : testutil::readFile(diskFile()))
            n += c != 0;
        return n;
    }

    // Members are built in declaration order. m_dir comes first because m_chdir and m_diskFile use
    // its paths, and reverse destruction restores the environment and working folder before the
    // folder is removed.
    TempDir m_dir;
    ScopedChdir m_chdir{m_dir.path()};
    ScopedEnv m_driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv m_diskFile{"SDL_DISKAUDIOFILE", m_dir.file("out.raw").c_str()};
    // Forced to "1" so each test starts with sound on, whatever the outer environment holds.
    ScopedEnv m_switch{"KOBBS_SOUND", "1"};
    std::vector<Sent> m_sent;
};

// Only the exact string "0" turns sound off: unset, empty, "00" and "yes" all leave it on.
// Constructing a container never loads anything.
TEST_F(Sound, OnByDefaultOffWithKobbsSoundZeroOrMute)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, true}, {"0", false}, {"", true}, {"yes", true}, {"00", true},
                 {"1", true}};
    for (const auto& c : cases) {
        m_switch.set(c.value);
        cSoundCont sounds;
        EXPECT_EQ(sounds.m_enabled, c.on) << (c.value ? c.value : "(unset)");
        EXPECT_FALSE(sounds.m_loaded);
    }
    // --mute switches it off whatever the environment says.
    m_switch.set(nullptr);
    cSoundCont muted;
    muted.setEnabled(false);
    EXPECT_FALSE(muted.m_enabled);
}

TEST_F(Sound, SwitchedOffOpensAndPlaysNothing)
{
    // Switched off, load still reports success, but it prints nothing and sends no command. SDL
    // audio is never opened, so the disk file is never created.
    m_switch.set("0");
    {
        cSoundCont sounds;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(sounds.load());
        for (int s = 0; s < cSoundCont::kSounds; ++s)
            sounds.play(s);
        sounds.closeAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(sounds.m_loaded);
    }
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(soundAliasCount(), 0);
    EXPECT_FALSE(testutil::fileExists(diskFile()));
}

TEST_F(Sound, LoadOpensThreeCopiesOfEachSoundAndDestructionClosesThem)
{
    std::vector<std::string> opens, closes;
    std::string log;
    // Each sound gets kCopies aliases named "snd<sound>i<copy>", e.g. sound 3's last copy is
    // "snd3i2".
    for (int s = 0; s < cSoundCont::kSounds; ++s) {
        log += std::string("Loading sound \"") + kFiles[s] + "\" .. OK\n";
        for (int i = 0; i < cSoundCont::kCopies; ++i) {
            const std::string alias = "snd" + std::to_string(s) + "i" + std::to_string(i);
            opens.push_back(std::string("open ") + kFiles[s] + " alias " + alias);
            closes.push_back("close " + alias);
        }
    }
    {
        cSoundCont sounds;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(sounds.load());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), log);
        EXPECT_TRUE(sounds.m_loaded);
        EXPECT_EQ(commands(), opens);
        // 8 sounds times 3 copies.
        EXPECT_EQ(soundAliasCount(), 24);
        for (int s = 0; s < cSoundCont::kSounds; ++s) {
            EXPECT_STREQ(sounds.m_soundFile[s], kFiles[s]);
            EXPECT_EQ(sounds.m_nextInstance[s], 0);
        }
        // Cleared so that only the close commands sent by the destructor remain.
        m_sent.clear();
    }
    EXPECT_EQ(commands(), closes);
    for (const Sent& s : m_sent)
        EXPECT_EQ(s.result, 0) << s.command;
    EXPECT_EQ(soundAliasCount(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "closing the last alias shuts SDL down";
}

TEST_F(Sound, PlayWritesTheSoundToTheDevice)
{
    cSoundCont sounds;
    testing::internal::CaptureStderr();
    sounds.load();
    // Discards the loading lines.
    testing::internal::GetCapturedStderr();
    // Nothing plays yet: whatever the device has written so far is silence.
    EXPECT_EQ(nonSilentBytes(), 0u);
    m_sent.clear();
    sounds.play(1);
    // The first play of a sound uses copy 0.
    ASSERT_EQ(commands(), std::vector<std::string>{"play snd1i0 from 0"});
    EXPECT_EQ(m_sent[0].result, 0);
    EXPECT_TRUE(waitForSound()) << "no sound reached " << diskFile();
}

TEST_F(Sound, PlaysUseTheThreeCopiesInTurnAndTheyCanSoundTogether)
{
    // Long enough that no copy ends while the test looks at it.
    writeWav(m_dir.file("sounds/explode.wav"), 30.0);
    cSoundCont sounds;
    testing::internal::CaptureStderr();
    sounds.load();
    testing::internal::GetCapturedStderr();
    m_sent.clear();

    // Three plays take copies 0, 1 and 2. The fourth wraps to copy 0, leaving m_nextInstance[7] at
    // 4 mod 3 = 1.
    for (int k = 0; k < 3; ++k)
        sounds.play(7);
    for (const char* alias : {"snd7i0", "snd7i1", "snd7i2"})
        EXPECT_TRUE(soundAliasPlaying(alias)) << alias;
    EXPECT_FALSE(soundAliasPlaying("snd6i0"));
    sounds.play(7);
    sounds.play(4);

    EXPECT_EQ(commands(),
              (std::vector<std::string>{"play snd7i0 from 0", "play snd7i1 from 0",
                                        "play snd7i2 from 0", "play snd7i0 from 0",
                                        "play snd4i0 from 0"}));
    for (const Sent& s : m_sent)
        EXPECT_EQ(s.result, 0) << s.command;
    EXPECT_EQ(sounds.m_nextInstance[7], 1);
    EXPECT_EQ(sounds.m_nextInstance[4], 1);
    // A sound never played keeps its counter at 0.
    EXPECT_EQ(sounds.m_nextInstance[5], 0);

    // Indices outside the table are ignored.
    m_sent.clear();
    // Both -1 and kSounds (8) are out of range and send nothing.
    sounds.play(-1);
    sounds.play(cSoundCont::kSounds);
    EXPECT_TRUE(m_sent.empty());
}

// Each failing sound is one line with its reason: the system's for a file that cannot be read,
// the sound library's for one it cannot decode. A named pipe is refused unread.
TEST_F(Sound, MissingOrBrokenFilesFailTheirSoundOnly)
{
    // Three ways to fail: clear.wav is missing, laught.wav cannot be decoded, and pistol2.wav is a
    // named pipe.
    std::filesystem::remove(m_dir.file("sounds/clear.wav"));
    testutil::writeTextFile(m_dir.file("sounds/laught.wav"), "RIFF not really a wave");
    std::filesystem::remove(m_dir.file("sounds/pistol2.wav"));
    testutil::makeFifo(m_dir.file("sounds/pistol2.wav"));
    testutil::FifoWatchdog watchdog(m_dir.file("sounds/pistol2.wav"));
    cSoundCont sounds;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(sounds.load());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(watchdog.released());
    EXPECT_NE(log.find("Loading sound \"sounds/clear.wav\" .. FAILED (cannot open: No such file "
                       "or directory)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Loading sound \"sounds/pistol2.wav\" .. FAILED (not a regular file (a "
                       "named pipe))\n"),
              std::string::npos)
        << log;
    // The decoder's own words, whatever they are, on the sound's line.
    const std::string broken = "Loading sound \"sounds/laught.wav\" .. FAILED (";
    const size_t at = log.find(broken);
    ASSERT_NE(at, std::string::npos) << log;
    // Takes the text between "FAILED (" and the newline, with the -1 dropping the closing ')'. For
    // example, "FAILED (bad header)\n" gives "bad header".
    const std::string reason =
        log.substr(at + broken.size(), log.find('\n', at) - at - broken.size() - 1);
    EXPECT_FALSE(reason.empty()) << log;
    // The decoder's own message is expected here, not the layer's generic cannot-load text.
    EXPECT_NE(reason, soundCommandError(kSoundCannotLoad)) << log;
    EXPECT_NE(log.find("Loading sound \"sounds/roger.wav\" .. OK\n"), std::string::npos) << log;
    // One line per sound, failed or not: 8 in all.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), cSoundCont::kSounds) << log;
    EXPECT_TRUE(sounds.m_loaded);
    // The 5 sounds that loaded, times 3 copies.
    EXPECT_EQ(soundAliasCount(), 15);

    m_sent.clear();
    // Sound 2 failed to load, but play still sends its command. The command returns an error, and
    // the copy counter advances anyway.
    sounds.play(2);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].command, "play snd2i0 from 0");
    EXPECT_NE(m_sent[0].result, 0);
    EXPECT_EQ(sounds.m_nextInstance[2], 1);
}

TEST_F(Sound, WithoutAnAudioDeviceOneLineSaysSoAndTheGameGoesOn)
{
    // ALSA with an empty configuration finds no device and complains on standard error itself.
    testutil::writeTextFile(m_dir.file("asound.conf"), "# no devices here\n");
    ScopedEnv alsaConfig("ALSA_CONFIG_PATH", m_dir.file("asound.conf").c_str());
    // An unknown driver name, and ALSA with an empty configuration, must both end in the same
    // single line.
    for (const char* driver : {"no-such-driver", "alsa"}) {
        SCOPED_TRACE(driver);
        m_driver.set(driver);
        m_sent.clear();
        cSoundCont sounds;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(sounds.load());
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string reason = soundDeviceError();
        EXPECT_NE(reason, "");
        EXPECT_EQ(log, "cSoundCont: no audio device (" + reason +
                           "); the game plays without sound\n");
        // The first sound's three copies found no device; the others are not tried.
        ASSERT_EQ(m_sent.size(), 3u);
        for (const Sent& s : m_sent)
            EXPECT_EQ(s.result, kSoundNoDevice) << s.command;
        EXPECT_FALSE(sounds.m_loaded);
        EXPECT_EQ(soundAliasCount(), 0);
        sounds.play(0);
        EXPECT_NE(m_sent.back().result, 0);
    }
}

// Sound is on here through m_switch, yet closeAll sends nothing because the container never
// loaded.
TEST_F(Sound, ANeverLoadedContainerClosesNothing)
{
    {
        cSoundCont sounds;
        EXPECT_TRUE(sounds.m_enabled);
        sounds.closeAll();
    }
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(Sound, CommandLayerRefusesWhatItDoesNotUnderstand)
{
    // Cases include a 2000-character file name, a 100-character alias, the reserved alias "all"
    // and an unclosed quote. Each must give the code listed with it.
    const std::string longName(2000, 'a');
    const struct {
        std::string command;
        int result;
    } cases[] = {
        {"", kSoundUnknownCommand},
        {"   ", kSoundUnknownCommand},
        {"stop snd1i0", kSoundUnknownCommand},
        {"open", kSoundBadSyntax},
        {"open sounds/roger.wav", kSoundBadSyntax},
        {"open sounds/roger.wav alias", kSoundBadSyntax},
        {"open sounds/roger.wav as x", kSoundBadSyntax},
        {"open sounds/roger.wav alias x y", kSoundBadSyntax},
        {"open sounds/roger.wav alias all", kSoundBadSyntax},
        {"open \"sounds/roger.wav alias x", kSoundBadSyntax},
        {"open sounds/" + longName + " alias x", kSoundBadSyntax},
        {"open sounds/roger.wav alias " + std::string(100, 'x'), kSoundBadSyntax},
        {"open sounds/none.wav alias x", kSoundCannotLoad},
        {"play", kSoundBadSyntax},
        {"play x from", kSoundBadSyntax},
        {"play x from 5", kSoundBadSyntax},
        {"play x", kSoundUnknownAlias},
        {"close", kSoundBadSyntax},
        {"close x", kSoundUnknownAlias},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sendSoundCommand(c.command.c_str()), c.result) << c.command.substr(0, 60);
        // No rejected command may leave an alias behind or start SDL audio, not even the
        // well-formed open of a missing file.
        EXPECT_EQ(soundAliasCount(), 0);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << c.command.substr(0, 60);
    }
    EXPECT_EQ(sendSoundCommand(nullptr), kSoundBadSyntax);
    // Compares each neighbouring pair of codes from 0 up to kSoundCannotPlay + 1, so adjacent
    // codes never share a message.
    for (int r = 0; r <= kSoundCannotPlay; ++r)
        EXPECT_STRNE(soundCommandError(r), soundCommandError(r + 1));
}

TEST_F(Sound, CommandLayerOpensPlaysAndClosesAliases)
{
    // A quoted name with a space, a 5 MiB file (5 << 20 bytes, zero-padded past its header) and an
    // empty file are set up here. The last two must both be refused with kSoundCannotLoad.
    writeWav(m_dir.file("sounds/with space.wav"), 0.5);
    const std::string big = m_dir.file("sounds/big.wav");
    writeWav(big, 0.1);
    std::filesystem::resize_file(big, 5u << 20);
    testutil::writeFile(m_dir.file("sounds/empty.wav"), {});

    // Keywords and aliases ignore case, so "spaced" below collides with "Spaced".
    EXPECT_EQ(sendSoundCommand("OPEN \"sounds/with space.wav\" ALIAS Spaced"), kSoundOk);
    EXPECT_EQ(sendSoundCommand("open sounds/roger.wav alias spaced"), kSoundAliasInUse);
    EXPECT_EQ(sendSoundCommand("open sounds/big.wav alias big"), kSoundCannotLoad);
    EXPECT_EQ(sendSoundCommand("open sounds/empty.wav alias empty"), kSoundCannotLoad);
    EXPECT_EQ(sendSoundCommand("open sounds/roger.wav alias other"), kSoundOk);
    EXPECT_EQ(soundAliasCount(), 2);
    EXPECT_EQ(sendSoundCommand("play spaced"), kSoundOk);
    // "from 0" is optional, and 0 is the only position accepted; "from 5" was bad syntax above.
    EXPECT_EQ(sendSoundCommand("Play SPACED From 0"), kSoundOk);

    EXPECT_EQ(sendSoundCommand("close spaced"), kSoundOk);
    EXPECT_EQ(sendSoundCommand("play spaced from 0"), kSoundUnknownAlias);
    EXPECT_EQ(soundAliasCount(), 1);
    // SDL audio stays up while any alias is open.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "one alias is still open";
    // A new alias takes the free channel and can play beside the other.
    EXPECT_EQ(sendSoundCommand("open sounds/roger.wav alias third"), kSoundOk);
    EXPECT_EQ(sendSoundCommand("play third"), kSoundOk);
    EXPECT_EQ(sendSoundCommand("play other"), kSoundOk);

    EXPECT_EQ(sendSoundCommand("close all"), kSoundOk);
    EXPECT_EQ(soundAliasCount(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    // Closing all with nothing open still succeeds.
    EXPECT_EQ(sendSoundCommand("close all"), kSoundOk);
}

TEST_F(Sound, OpenAudioLeavesCtrlCAndTerminationToTheProcess)
{
    ASSERT_EQ(sendSoundCommand("open sounds/roger.wav alias a"), kSoundOk);
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction current;
        // A null new action only reads the current handler. Opening audio must have left SIGINT
        // and SIGTERM at their defaults.
        ASSERT_EQ(sigaction(sig, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << sig;
    }
}

}  // namespace
