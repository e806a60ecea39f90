// sounds.cpp -- generator for the game's sounds: shots, an explosion, radio calls, a laugh, a call
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mkdata.h"
#include "paint.h"

namespace {

// Synthesises each game sound into a float sample buffer and writes it as a 16-bit mono WAV. Shots
// and the explosion sum filtered noise bands and a gliding sine thump under exponential decays.
// The two radio calls place voice and hiss segments at sample offsets with mixInto and then pass
// the result through radio; the laugh and the bugle call are assembled the same way. Each
// generator that uses noise seeds its own cRandom with a fixed number, so every run writes the
// same files. writeWav normalises each buffer to kPeak, so the gains inside a generator only
// matter relative to one another.
constexpr int kRate = 22050;  // samples per second, 16-bit mono
constexpr float kPi = 3.14159265f;
constexpr float kPeak = 0.9f;  // loudest sample after normalising, of full scale

using Samples = std::vector<float>;

int samplesFor(float seconds)
{
    // Truncates: 0.45 s gives 9922 samples.
    return static_cast<int>(seconds * kRate);
}

// A second-order filter (the common audio cookbook forms); coefficients may change while running.
class cBiquad {
public:
    void lowPass(float freq, float q) { set(freq, q, 0); }
    void highPass(float freq, float q) { set(freq, q, 1); }
    void bandPass(float freq, float q) { set(freq, q, 2); }
    // Direct form I: output from the current input, two past inputs and two past outputs. The
    // history is kept when coefficients change, so retuning mid-stream does not restart the
    // filter. Until a set call, the default coefficients pass input through unchanged.
    float run(float x)
    {
        const float y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    void set(float freq, float q, int kind)
    {
        // Clamped to 10 Hz .. 9922.5 Hz, keeping w below the Nyquist point where the formulas stop
        // working.
        freq = std::clamp(freq, 10.0f, kRate * 0.45f);
        const float w = 2.0f * kPi * freq / kRate;
        // Higher q gives a smaller alpha and a narrower response around freq.
        const float alpha = std::sin(w) / (2.0f * q);
        const float c = std::cos(w);
        const float a0 = 1.0f + alpha;
        if (kind == 0) {
            m_b0 = (1.0f - c) / 2.0f;
            m_b1 = 1.0f - c;
            m_b2 = m_b0;
        } else if (kind == 1) {
            m_b0 = (1.0f + c) / 2.0f;
            m_b1 = -(1.0f + c);
            m_b2 = m_b0;
        } else {
            // Band-pass form with unity gain at the centre frequency.
            m_b0 = alpha;
            m_b1 = 0.0f;
            m_b2 = -alpha;
        }
        // Normalising by a0 up front lets run use the recurrence without a division.
        m_b0 /= a0;
        m_b1 /= a0;
        m_b2 /= a0;
        m_a1 = -2.0f * c / a0;
        m_a2 = (1.0f - alpha) / a0;
    }

    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_x1 = 0.0f, m_x2 = 0.0f, m_y1 = 0.0f, m_y2 = 0.0f;
};

float noise(cRandom& rnd)
{
    return rnd.range(-1.0f, 1.0f);
}

// Adds src into dst starting at sample `at`, scaled by gain, growing dst as needed.
void mixInto(Samples& dst, const Samples& src, int at, float gain = 1.0f)
{
    // Existing samples are summed with src, not replaced; new space is zero-filled, and at must
    // not be negative.
    if (dst.size() < static_cast<size_t>(at) + src.size())
        dst.resize(static_cast<size_t>(at) + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[at + i] += src[i] * gain;
}

// Short fades at both ends keep the start and stop of a sound free of clicks.
void fadeEdges(Samples& s, float inSeconds, float outSeconds)
{
    // Fade lengths are capped at the buffer length; a zero length skips its loop, so there is no
    // division by zero.
    const int in = std::min<int>(samplesFor(inSeconds), static_cast<int>(s.size()));
    const int out = std::min<int>(samplesFor(outSeconds), static_cast<int>(s.size()));
    for (int i = 0; i < in; ++i)
        s[i] *= static_cast<float>(i) / in;
    for (int i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / out;
}

bool writeWav(const std::string& path, Samples s)
{
    float peak = 0.0f;
    for (float v : s)
        peak = std::max(peak, std::fabs(v));
    // Normalisation puts the loudest sample at 0.9 of full scale; an all-silent buffer gets gain 0
    // instead of dividing by zero.
    const float gain = peak > 0.0f ? kPeak / peak : 0.0f;
    std::vector<uint8_t> bytes;
    // Writes the low n bytes of v, least significant first, as WAV requires.
    const auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const uint32_t dataSize = static_cast<uint32_t>(s.size() * 2);
    tag("RIFF");
    // The RIFF size is the 44-byte header minus 8 plus the data, two bytes per sample.
    put(36 + dataSize, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);          // PCM
    put(1, 2);          // mono
    put(kRate, 4);
    put(kRate * 2, 4);  // bytes per second
    put(2, 2);          // bytes per sample frame
    put(16, 2);         // bits per sample
    tag("data");
    put(dataSize, 4);
    for (float v : s) {
        // Symmetric scaling to ±32767; -32768 is never produced.
        const long q = std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767.0f);
        put(static_cast<uint32_t>(static_cast<int16_t>(q)) & 0xFFFFu, 2);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    // The whole file is built in memory and written at once; a failing fclose also counts as
    // failure.
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "kobbs_mkdata: cannot write %s\n", path.c_str());
    return ok;
}

// --- Shots and blasts -------------------------------------------------------------------------

struct ShotStyle {
    float crackDecay;  // seconds
    float bodyCutoff;  // Hz
    // Decay time constant in seconds of the low-passed body.
    float bodyDecay;
    float thumpFrom, thumpTo;  // Hz
    float tailDecay;
    float echoDelay;   // seconds, 0 for none
    // Seed of the noise shared by the crack, body and tail.
    uint32_t seed;
};

Samples makeShot(const ShotStyle& st)
{
    const int n = samplesFor(0.45f);
    Samples s(n, 0.0f);
    cRandom rnd(st.seed);
    cBiquad crackHp, bodyLp, tailLp;
    crackHp.highPass(1800.0f, 0.7f);
    bodyLp.lowPass(st.bodyCutoff, 0.8f);
    tailLp.lowPass(700.0f, 0.7f);
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // One noise sample feeds all three filters, so crack, body and tail are bands of the same
        // noise with different decays.
        const float w = noise(rnd);
        const float crack = crackHp.run(w) * std::exp(-t / st.crackDecay) * 1.2f;
        const float body = bodyLp.run(w) * std::exp(-t / st.bodyDecay) * 1.4f;
        // Glides from thumpFrom towards thumpTo with a 30 ms time constant: the first style starts
        // at 220 Hz and is near 131.5 Hz at 30 ms.
        const float freq = st.thumpTo + (st.thumpFrom - st.thumpTo) * std::exp(-t / 0.03f);
        // Accumulating phase rather than computing sin(freq * t) keeps the waveform continuous
        // while the pitch glides.
        phase += 2.0f * kPi * freq / kRate;
        const float thump = std::sin(phase) * std::exp(-t / 0.06f) * 0.9f;
        const float tail = tailLp.run(w) * std::exp(-t / st.tailDecay) * 0.5f;
        s[i] = crack + body + thump + tail;
    }
    if (st.echoDelay > 0.0f) {
        Samples echo = s;
        cBiquad soften;
        soften.lowPass(1200.0f, 0.7f);
        for (float& v : echo)
            v = soften.run(v);
        // The echo is a low-passed copy 0.35 as loud; the third style's 0.085 s delay is 1874
        // samples, lengthening the buffer by that much.
        mixInto(s, echo, samplesFor(st.echoDelay), 0.35f);
    }
    fadeEdges(s, 0.0005f, 0.05f);
    return s;
}

Samples makeExplosion()
{
    const int n = samplesFor(2.4f);
    Samples s(n, 0.0f);
    cRandom rnd(707);
    cBiquad crackHp, rumbleLp, rumbleLp2, midLp, debrisLp;
    crackHp.highPass(1200.0f, 0.7f);
    rumbleLp.lowPass(260.0f, 0.9f);
    rumbleLp2.lowPass(180.0f, 0.7f);
    midLp.lowPass(1400.0f, 0.7f);
    debrisLp.lowPass(3000.0f, 0.7f);
    // Leaky sum of white noise: each step keeps 99.5% and adds 8% of the new sample, clamped to
    // ±1, giving bass-heavy noise for the rumble.
    float brown = 0.0f;
    float phase = 0.0f;
    float wobble = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float w = noise(rnd);
        brown = std::clamp(brown * 0.995f + w * 0.08f, -1.0f, 1.0f);
        // Slow random swelling of the rumble.
        if (i % 441 == 0)
            wobble = rnd.range(0.6f, 1.0f);
        // 8 ms linear rise applied to every layer except the debris.
        const float attack = std::min(1.0f, t / 0.008f);
        const float crack = crackHp.run(w) * std::exp(-t / 0.035f) * 1.3f;
        const float mid = midLp.run(w) * std::exp(-t / 0.25f) * 0.9f;
        const float rumble =
            rumbleLp2.run(rumbleLp.run(brown)) * std::exp(-t / 0.75f) * 9.0f * wobble;
        const float freq = 28.0f + 60.0f * std::exp(-t / 0.12f);
        phase += 2.0f * kPi * freq / kRate;
        const float boom = std::sin(phase) * std::exp(-t / 0.3f) * 1.1f;
        // Debris: sparse clicks that thin out.
        float debris = 0.0f;
        // Click chance per sample starts at 0.4% and decays with a 0.5 s time constant. The filter
        // still runs on zero input, so each click rings out. The draws here and at 582 share rnd,
        // so reordering them changes the sound.
        if (t > 0.05f && rnd.unit() < 0.004f * std::exp(-t / 0.5f))
            debris = rnd.range(-0.6f, 0.6f);
        s[i] = attack * (crack + mid + rumble + boom) + debrisLp.run(debris);
    }
    fadeEdges(s, 0.0005f, 0.3f);
    return s;
}

// --- Voices -----------------------------------------------------------------------------------

// A vowel-like sound: a buzzing source shaped by two resonances, pitch and formants gliding
// linearly from the first to the second set over the duration.
struct Vowel {
    float seconds;
    float pitchFrom, pitchTo;  // Hz
    float f1From, f1To, f2From, f2To;
    float breath;              // share of noise in the source (0 voiced .. 1 whispered)
};

Samples voice(const Vowel& v, cRandom& rnd)
{
    const int n = samplesFor(v.seconds);
    Samples s(n, 0.0f);
    cBiquad f1, f2;
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Progress through the sound, from 0 to just under 1, drives the pitch and formant glides.
        const float k = static_cast<float>(i) / n;
        // Formants are retuned every 32 samples (about 1.45 ms) rather than every sample.
        if (i % 32 == 0) {
            f1.bandPass(v.f1From + (v.f1To - v.f1From) * k, 6.0f);
            f2.bandPass(v.f2From + (v.f2To - v.f2From) * k, 8.0f);
        }
        const float vibrato = 1.0f + 0.02f * std::sin(2.0f * kPi * 5.5f * i / kRate);
        // Phase counts cycles and is wrapped to [0, 1); the vibrato sways the pitch by ±2% at 5.5
        // Hz.
        phase += (v.pitchFrom + (v.pitchTo - v.pitchFrom) * k) * vibrato / kRate;
        phase -= std::floor(phase);
        const float buzz = 1.0f - 2.0f * phase;  // falling saw, rich in harmonics
        const float src = buzz * (1.0f - v.breath) + noise(rnd) * v.breath;
        // The level rises over the first twelfth and falls over the last eighth: a 0.12 s vowel
        // gets a 10 ms attack and a 15 ms release.
        const float env = std::min(1.0f, k * 12.0f) * std::min(1.0f, (1.0f - k) * 8.0f);
        s[i] = (f1.run(src) * 1.0f + f2.run(src) * 0.6f) * env;
    }
    return s;
}

// A burst of noise shaped for consonants and radio static.
Samples hiss(float seconds, float lowHz, float highHz, float decay, cRandom& rnd)
{
    const int n = samplesFor(seconds);
    Samples s(n, 0.0f);
    cBiquad hp, lp;
    hp.highPass(lowHz, 0.7f);
    lp.lowPass(highHz, 0.7f);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // A decay of zero or less keeps a constant level, which radio uses for static.
        s[i] = lp.run(hp.run(noise(rnd))) * (decay > 0.0f ? std::exp(-t / decay) : 1.0f);
    }
    fadeEdges(s, 0.003f, 0.01f);
    return s;
}

Samples tone(float seconds, float hz, float level)
{
    Samples s(samplesFor(seconds), 0.0f);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(2.0f * kPi * hz * i / kRate) * level;
    fadeEdges(s, 0.005f, 0.01f);
    return s;
}

// Makes speech sound like it came over a field radio: narrow band, a little overdriven, with
// static under it, a squelch burst at each end and a closing beep.
Samples radio(const Samples& speech, float beepHz, cRandom& rnd)
{
    const float lead = 0.09f;
    Samples out;
    // Layout: 90 ms of squelch, then speech with static under it, a beep starting 30 ms after the
    // speech, and a closing squelch 130 ms after it.
    mixInto(out, hiss(lead, 1500.0f, 4500.0f, 0.03f, rnd), 0, 0.5f);
    Samples band = speech;
    cBiquad hp, lp, hp2, lp2;
    hp.highPass(450.0f, 0.7f);
    // Each band edge is filtered twice for steeper slopes; every pass needs its own filter so the
    // histories stay separate.
    hp2.highPass(450.0f, 0.7f);
    lp.lowPass(2800.0f, 0.7f);
    lp2.lowPass(2800.0f, 0.7f);
    // Starting above zero keeps a silent input from dividing by zero.
    float peak = 1e-6f;
    for (float& v : band) {
        v = lp2.run(lp.run(hp2.run(hp.run(v))));
        peak = std::max(peak, std::fabs(v));
    }
    for (float& v : band)
        v = std::tanh(2.5f * v / peak);
    const int at = samplesFor(lead);
    mixInto(out, band, at, 0.8f);
    mixInto(out, hiss(speech.size() / static_cast<float>(kRate), 800.0f, 3500.0f, 0.0f, rnd), at,
            0.12f);
    const int end = at + static_cast<int>(speech.size());
    mixInto(out, tone(0.09f, beepHz, 0.5f), end + samplesFor(0.03f));
    mixInto(out, hiss(0.16f, 1200.0f, 5000.0f, 0.05f, rnd), end + samplesFor(0.13f), 0.6f);
    fadeEdges(out, 0.002f, 0.02f);
    return out;
}

Samples makeRoger()
{
    cRandom rnd(1101);
    Samples speech;
    int at = 0;
    // "ro-" then "-ger": a rolled start, an open o, a soft g, an er.
    mixInto(speech, voice({0.05f, 125, 135, 350, 450, 1100, 1000, 0.35f}, rnd), at);
    at += samplesFor(0.045f);
    mixInto(speech, voice({0.17f, 138, 128, 500, 480, 900, 850, 0.05f}, rnd), at);
    at += samplesFor(0.2f);
    mixInto(speech, hiss(0.03f, 1500.0f, 3000.0f, 0.02f, rnd), at, 0.4f);
    at += samplesFor(0.025f);
    mixInto(speech, voice({0.2f, 122, 100, 480, 450, 1300, 1250, 0.05f}, rnd), at);
    return radio(speech, 1000.0f, rnd);
}

Samples makeClear()
{
    cRandom rnd(1202);
    Samples speech;
    int at = 0;
    // "clear": a k click, an l gliding into ee, falling into er.
    mixInto(speech, hiss(0.035f, 1800.0f, 4000.0f, 0.012f, rnd), at, 0.8f);
    at += samplesFor(0.04f);
    mixInto(speech, voice({0.06f, 150, 155, 380, 320, 1000, 2000, 0.1f}, rnd), at);
    at += samplesFor(0.055f);
    mixInto(speech, voice({0.16f, 155, 140, 300, 320, 2300, 2100, 0.03f}, rnd), at);
    at += samplesFor(0.15f);
    mixInto(speech, voice({0.18f, 138, 105, 450, 480, 1600, 1300, 0.05f}, rnd), at);
    Samples out = radio(speech, 1250.0f, rnd);
    // A second, lower beep starts 0.12 s before the end, over the closing squelch.
    mixInto(out, tone(0.08f, 900.0f, 0.45f), static_cast<int>(out.size()) - samplesFor(0.12f));
    return out;
}

Samples makeLaugh()
{
    cRandom rnd(1303);
    Samples s;
    int at = 0;
    // Six syllables falling from 240 Hz to 172 Hz; each is a breathy "h" then a voiced vowel 50 ms
    // later, with 40 ms of gap after it and a longer final one.
    const float pitches[] = {240, 228, 215, 200, 186, 172};
    for (int k = 0; k < 6; ++k) {
        const float p = pitches[k];
        // "h": breath through the open vowel; then a bright "a".
        mixInto(s, voice({0.06f, p, p, 750, 760, 1250, 1250, 0.95f}, rnd), at, 0.7f);
        at += samplesFor(0.05f);
        const float len = (k == 5) ? 0.26f : 0.12f;
        mixInto(s, voice({len, p * 1.04f, p * 0.92f, 780, 700, 1300, 1150, 0.08f}, rnd), at);
        at += samplesFor(len + 0.04f);
    }
    fadeEdges(s, 0.002f, 0.05f);
    return s;
}

// A short bugle call: a rising brass figure over a snare roll.
Samples makeJingle()
{
    cRandom rnd(1404);
    struct Note {
        float hz, start, length;
    };
    const Note notes[] = {{392.0f, 0.00f, 0.11f}, {523.3f, 0.13f, 0.11f}, {659.3f, 0.26f, 0.11f},
                          {784.0f, 0.39f, 0.20f}, {659.3f, 0.61f, 0.09f}, {784.0f, 0.72f, 0.45f}};
    Samples s;
    for (const Note& nt : notes) {
        // Each note gets its own buffer, filter and phase and is mixed in at its start time.
        const int n = samplesFor(nt.length);
        Samples note(n, 0.0f);
        cBiquad lp;
        lp.lowPass(2200.0f, 0.8f);
        float phase = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += nt.hz * (1.0f + 0.004f * std::sin(2.0f * kPi * 6.0f * t)) / kRate;
            phase -= std::floor(phase);
            const float saw = 1.0f - 2.0f * phase;
            // 15 ms attack, and a 30 ms release ending exactly at the note's length; a 0.11 s note
            // is at one third strength at 0.1 s.
            const float env = std::min(1.0f, t / 0.015f) * std::min(1.0f, (nt.length - t) / 0.03f);
            note[i] = lp.run(saw) * env;
        }
        mixInto(s, note, samplesFor(nt.start));
    }
    // Seven snare taps every 130 ms, louder on even counts.
    for (int k = 0; k < 7; ++k)
        mixInto(s, hiss(0.06f, 1500.0f, 7000.0f, 0.02f, rnd), samplesFor(k * 0.13f),
                k % 2 ? 0.12f : 0.2f);
    fadeEdges(s, 0.002f, 0.08f);
    return s;
}

}  // namespace

bool makeSounds(const std::string& outDir)
{
    const std::string dir = outDir + "/sounds/";
    // Three distinct guns: a snappy pistol, a heavier one, and one with a slap-back echo.
    const ShotStyle shots[] = {{0.010f, 3200.0f, 0.045f, 220.0f, 80.0f, 0.10f, 0.0f, 401},
                               {0.014f, 2000.0f, 0.070f, 160.0f, 55.0f, 0.14f, 0.0f, 402},
                               {0.008f, 2600.0f, 0.050f, 260.0f, 90.0f, 0.09f, 0.085f, 403}};
    bool ok = true;
    for (int k = 0; k < 3; ++k)
        ok = writeWav(dir + "pistol" + std::to_string(k + 1) + ".wav", makeShot(shots[k])) && ok;
    ok = writeWav(dir + "explode.wav", makeExplosion()) && ok;
    ok = writeWav(dir + "roger.wav", makeRoger()) && ok;
    ok = writeWav(dir + "clear.wav", makeClear()) && ok;
    ok = writeWav(dir + "laught.wav", makeLaugh()) && ok;
    ok = writeWav(dir + "ctsm.wav", makeJingle()) && ok;
    return ok;
}
