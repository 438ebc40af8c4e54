/*
 * Builds the oscillators' wavetables: nine generated tables and then empty user slots, all carved
 * out of one float block that is sized once, so pointers handed out into it never move.
 * loadBuiltInTables runs each generator a single time, sharing a lazily built HarmonicCache of
 * sine rows across every frame and releasing it afterwards. Each generator turns a frame's
 * position t, running from 0 to 1, into a waveform, and the frame is then normalised to a peak of
 * 1. importUserTable reads a sound file, squeezes it into one cycle and copies that cycle into
 * every frame of a user slot.
 */
#include "WavetableBank.h"

#include "SafeAudioFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int frameSize = WavetableBank::frameSize;
constexpr float twoPi = 6.2831855f;
// Highest harmonic any generated table sums; the spectral table is the one that reaches it.
constexpr int maxHarmonic = 64;
// The noise table gives each of its harmonics a random phase, so these rows also keep angles and
// double-precision cosines.
constexpr int maxNoiseHarmonic = 48;

// Imports are read at the file's own rate, at most one second of it; rates outside these bounds are damaged
// headers, not audio.
constexpr double minImportRate = 8.0;
constexpr double maxImportRate = 768000.0;

// Maps a sample index to its angle within one cycle of 2048 samples; sample 512 gives pi/2.
float phaseAngle (int sample) { return static_cast<float> (sample) * twoPi / 2048.0f; }

void normaliseFrame (float* frame)
{
    float peak = 0.0f;
    for (int i = 0; i < frameSize; ++i)
        peak = std::max (peak, std::abs (frame[i]));

    // Frames whose peak is 0.001 or less are left unscaled, so silence is never divided by zero or
    // by a tiny peak; a peak of 0.5 doubles every sample.
    if (peak > 0.001f)
        for (int i = 0; i < frameSize; ++i)
            frame[i] /= peak;
}

// Fills every frame with `fill (frame, t, frameIndex)` and normalises it; `frame` starts zeroed.
template <typename Fill>
void generateFrames (float* data, Fill&& fill)
{
    // appendTable returns null once the block is full, and the table is then skipped without being
    // generated.
    if (data == nullptr)
        return;

    for (int f = 0; f < WavetableBank::numFrames; ++f)
    {
        float* frame = data + static_cast<size_t> (f) * frameSize;
        // Frame 0 gets t = 0 and frame 255 gets t = 1.
        fill (frame, static_cast<float> (f) / 255.0f, f);
        normaliseFrame (frame);
    }
}

void addWeighted (float* __restrict frame, const float* __restrict sines, float weight)
{
    for (int i = 0; i < frameSize; ++i)
        frame[i] += sines[i] * weight;
}

// sin(h.x) x a / h, multiplied and divided in that order.
void addScaledOverHarmonic (float* __restrict frame, const float* __restrict sines, float a, float h)
{
    for (int i = 0; i < frameSize; ++i)
        frame[i] += sines[i] * a / h;
}
} // namespace

// sin(h.x) does not depend on the frame, so the 256 frames of a table share one evaluation per harmonic and
// sample. Built for loadBuiltInTables and released when it is done.
struct WavetableBank::HarmonicCache
{
    // Row 0 is allocated but left at zero, so harmonic h always starts at h times frameSize.
    HarmonicCache()
        : sines (static_cast<size_t> (maxHarmonic + 1) * frameSize),
          noiseSines (static_cast<size_t> (maxNoiseHarmonic + 1) * frameSize),
          noiseCosines (static_cast<size_t> (maxNoiseHarmonic + 1) * frameSize),
          noiseAngles (static_cast<size_t> (maxNoiseHarmonic + 1) * frameSize),
          halfSines (frameSize),
          oneAndHalfSines (frameSize)
    {
        for (int h = 1; h <= maxHarmonic; ++h)
        {
            float* row = sines.data() + static_cast<size_t> (h) * frameSize;
            for (int i = 0; i < frameSize; ++i)
                row[i] = std::sin (static_cast<float> (h) * phaseAngle (i));
        }

        for (int h = 1; h <= maxNoiseHarmonic; ++h)
        {
            const size_t row = static_cast<size_t> (h) * frameSize;
            for (int i = 0; i < frameSize; ++i)
            {
                const float angle = static_cast<float> (h) * phaseAngle (i);
                noiseAngles[row + static_cast<size_t> (i)] = angle;
                // sin and cos are taken in double of the already rounded float angle, which lets
                // addPhasedHarmonic add any phase through the angle-sum identity.
                noiseSines[row + static_cast<size_t> (i)] = std::sin (static_cast<double> (angle));
                noiseCosines[row + static_cast<size_t> (i)] = std::cos (static_cast<double> (angle));
            }
        }

        // Half and one-and-a-half cycles per frame; only the bass tables read them.
        for (int i = 0; i < frameSize; ++i)
        {
            halfSines[static_cast<size_t> (i)] = std::sin (0.5f * phaseAngle (i));
            oneAndHalfSines[static_cast<size_t> (i)] = std::sin (1.5f * phaseAngle (i));
        }
    }

    const float* sine (int h) const { return sines.data() + static_cast<size_t> (h) * frameSize; }

    // Adds A x sin(h.x + p) for one harmonic. The argument is rounded to single precision exactly as the direct
    // formula rounds it; its sine then comes from the cached double-precision sin and cos of h.x, corrected for
    // that rounding to first order (the dropped term is below 1e-9), and is rounded back to single precision.
    void addPhasedHarmonic (float* __restrict frame, int h, float amplitude, float phase) const
    {
        const size_t row = static_cast<size_t> (h) * frameSize;
        const double* __restrict s = noiseSines.data() + row;
        const double* __restrict c = noiseCosines.data() + row;
        const float* __restrict angles = noiseAngles.data() + row;
        const auto phaseD = static_cast<double> (phase);
        const double sinP = std::sin (phaseD);
        const double cosP = std::cos (phaseD);

        for (int i = 0; i < frameSize; ++i)
        {
            const float argument = angles[i] + phase;
            // The error that float addition put into the argument, measured against the exact sum
            // of angle and phase.
            const double rounding = (static_cast<double> (argument) - static_cast<double> (angles[i])) - phaseD;
            // sin(a + p + r) expanded with cos r taken as 1 and sin r taken as r.
            const double value = s[i] * (cosP - sinP * rounding) + c[i] * (sinP + cosP * rounding);
            frame[i] += amplitude * static_cast<float> (value);
        }
    }

    std::vector<float> sines;
    std::vector<double> noiseSines, noiseCosines;
    std::vector<float> noiseAngles; // h.x, rounded as the formula rounds it
    std::vector<float> halfSines, oneAndHalfSines;
};

WavetableBank::WavetableBank()
{
    // With room reserved for every table, push_back in appendTable never reallocates the entries.
    tables.reserve (static_cast<size_t> (numGeneratedTables + numUserSlots));
}

WavetableBank::~WavetableBank() = default;

const WavetableBank::HarmonicCache& WavetableBank::harmonics()
{
    // Built on first use; loadBuiltInTables frees it at the end, so any later call builds it
    // again.
    if (harmonicCache == nullptr)
        harmonicCache = std::make_unique<HarmonicCache>();
    return *harmonicCache;
}

float* WavetableBank::appendTable (const char* name)
{
    constexpr int capacity = numGeneratedTables + numUserSlots;
    // Zero-filled at the first append, so a user slot stays silent until something is imported
    // into it.
    if (storage.empty())
        storage.assign (static_cast<size_t> (capacity) * tableSize, 0.0f);

    if (tables.size() >= static_cast<size_t> (capacity))
        return nullptr; // the block is full; growing it would move tables that oscillators point into

    // Table k starts at k times tableSize within the block.
    float* data = storage.data() + tables.size() * static_cast<size_t> (tableSize);
    tables.push_back ({ juce::String (name), data });
    return data;
}

void WavetableBank::loadBuiltInTables()
{
    // A bank that already holds tables is left alone, so a second call does nothing.
    if (! tables.empty())
        return;

    addSineTable();
    addSawTable();
    addSquareTable();
    addSpectralTable();
    addFormantTable (0);
    addFormantTable (1);
    addBassTable (0);
    addBassTable (1);
    addNoiseTable();

    // User slots are named USR1, USR2 and so on, and only while the block still has room.
    for (int slot = 1; slot <= numUserSlots; ++slot)
        if (appendTable ("USR") != nullptr)
            tables.back().name << slot;

    harmonicCache.reset();
}

void WavetableBank::addSineTable()
{
    const auto& cache = harmonics();
    // At t = 0 a pure sine; harmonics 2 to 32 fade in at t/h, so at t = 1 the frame is a
    // 32-harmonic sawtooth series.
    generateFrames (appendTable ("Sine"), [&] (float* frame, float t, int) {
        std::copy (cache.sine (1), cache.sine (1) + frameSize, frame);
        for (int h = 2; h <= 32; ++h)
            addScaledOverHarmonic (frame, cache.sine (h), t, static_cast<float> (h));
    });
}

void WavetableBank::addSawTable()
{
    const auto& cache = harmonics();
    generateFrames (appendTable ("Saw"), [&] (float* frame, float t, int) {
        // Odd harmonics stay at 1/h while even ones scale by 1 - t: a sawtooth at t = 0 and odd
        // harmonics only at t = 1.
        for (int h = 1; h <= 48; ++h)
            addScaledOverHarmonic (frame, cache.sine (h), (h % 2 == 1) ? 1.0f : 1.0f - t, static_cast<float> (h));
    });
}

void WavetableBank::addSquareTable()
{
    generateFrames (appendTable ("Square"), [] (float* frame, float t, int) {
        // Samples high: t = 0 gives 1024, a 50% pulse, and t = 1 gives 0.05 x 2048, or 102.
        const auto high = static_cast<int> ((0.5f - 0.45f * t) * 2048.0f);
        for (int i = 0; i < frameSize; ++i)
            frame[i] = i < high ? 1.0f : -1.0f;
    });
}

void WavetableBank::addSpectralTable()
{
    const auto& cache = harmonics();
    generateFrames (appendTable ("Spectral"), [&] (float* frame, float t, int) {
        // A Gaussian bump of harmonics that moves from harmonic 1 to harmonic 31 (at t = 0.5 it is
        // centred on 16.5), on top of a 0.25/h floor.
        const float centre = 1.0f + 30.0f * t;
        for (int h = 1; h <= 64; ++h)
        {
            const float distance = static_cast<float> (h) - centre;
            const float weight = 0.25f / static_cast<float> (h) + std::exp (-0.06f * (distance * distance));
            addWeighted (frame, cache.sine (h), weight);
        }
    });
}

void WavetableBank::addFormantTable (int variant)
{
    const auto& cache = harmonics();
    const bool vowelA = variant == 0;
    generateFrames (appendTable (vowelA ? "Formant A" : "Formant E"), [&] (float* frame, float t, int) {
        // Harmonic h is placed at 100 x h, and its weight is a Gaussian around f1 (width 200) plus
        // 0.6 of one around f2 (width 300); for vowel A at t = 0, f1 = 700 puts the main peak on
        // harmonic 7.
        const float f1 = vowelA ? 700.0f - 430.0f * t : 530.0f + 40.0f * t;
        const float f2 = vowelA ? 1100.0f + 1200.0f * t : 1840.0f - 1000.0f * t;
        for (int h = 1; h <= 48; ++h)
        {
            const float a = (100.0f * static_cast<float> (h) - f1) / 200.0f;
            const float b = (100.0f * static_cast<float> (h) - f2) / 300.0f;
            addWeighted (frame, cache.sine (h), std::exp (-(a * a)) + 0.6f * std::exp (-(b * b)));
        }
    });
}

void WavetableBank::addBassTable (int variant)
{
    const auto& cache = harmonics();

    if (variant == 0)
    {
        generateFrames (appendTable ("Bass 01"), [&] (float* frame, float t, int) {
            const float* s1 = cache.sine (1);
            const float* s2 = cache.sine (2);
            const float* s3 = cache.sine (3);
            const float* s4 = cache.sine (4);
            const float* half = cache.halfSines.data();
            for (int i = 0; i < frameSize; ++i)
                frame[i] = s1[i] + 0.7f * t * half[i] + 0.4f * t * s2[i] + 0.2f * t * s3[i] + 0.12f * t * s4[i];
        });
        return;
    }

    generateFrames (appendTable ("Bass 02"), [&] (float* frame, float t, int) {
        const float* s1 = cache.sine (1);
        const float* oneAndHalf = cache.oneAndHalfSines.data();
        for (int i = 0; i < frameSize; ++i)
            frame[i] = s1[i] * (1.0f - 0.2f * t) + oneAndHalf[i] * (1.0f - t);

        for (int h = 2; h <= 32; ++h)
        {
            const float over = t / static_cast<float> (h);
            // Higher harmonics are weaker still: exp(-0.06 x 10) is about 0.55 for harmonic 10.
            const float damping = std::exp (-0.06f * static_cast<float> (h));
            const float* sines = cache.sine (h);
            for (int i = 0; i < frameSize; ++i)
                frame[i] += sines[i] * over * damping;
        }
    });
}

void WavetableBank::addNoiseTable()
{
    const auto& cache = harmonics();
    float* data = appendTable ("Noise");
    if (data == nullptr)
        return;

    // A few frames at a time, so each harmonic's cached row is read once for all of them; every sample still
    // sums its harmonics in rising order.
    constexpr int framesPerPass = 8;
    for (int first = 0; first < numFrames; first += framesPerPass)
    {
        // Indexed by harmonic from 1, as the cache rows are; column 0 is never used.
        float amplitudes[framesPerPass][maxNoiseHarmonic + 1];
        float phases[framesPerPass][maxNoiseHarmonic + 1];
        for (int b = 0; b < framesPerPass; ++b)
        {
            const int f = first + b;
            const float t = static_cast<float> (f) / 255.0f;
            // A seed fixed per frame, so a frame's phases come out the same on every build and do
            // not depend on how frames are grouped into passes.
            juce::Random random (static_cast<juce::int64> (f) * 1234567 + 987654);
            for (int h = 1; h <= maxNoiseHarmonic; ++h)
            {
                phases[b][h] = random.nextFloat() * twoPi;
                // t = 0 gives h^-1.5 (harmonic 4 at 1/8) and t = 1 gives h^-0.5 (harmonic 4 at
                // 1/2), so later frames are brighter.
                amplitudes[b][h] = std::pow (static_cast<float> (h), t - 1.5f);
            }
        }

        // The harmonic is the outer loop, so each cached row is swept once for all eight frames of
        // the pass.
        for (int h = 1; h <= maxNoiseHarmonic; ++h)
            for (int b = 0; b < framesPerPass; ++b)
                cache.addPhasedHarmonic (data + (first + b) * frameSize, h, amplitudes[b][h], phases[b][h]);

        for (int b = 0; b < framesPerPass; ++b)
            normaliseFrame (data + (first + b) * frameSize);
    }
}

const juce::String& WavetableBank::getTableName (int index) const
{
    // Any index outside the tables, including user slots never appended, gets the shared fallback
    // name instead of failing.
    if (index < 0 || index >= static_cast<int> (tables.size()))
        return fallbackName;
    return tables[static_cast<size_t> (index)].name;
}

const float* WavetableBank::getTableData (int index) const
{
    if (index < 0 || index >= static_cast<int> (tables.size()))
        return nullptr;
    return tables[static_cast<size_t> (index)].data;
}

namespace
{
using Cycle = std::array<float, frameSize>;

// At most one second of the reader's first channel, squeezed or stretched into one cycle. Refused: fewer than
// eight samples, and anything a sound file cannot honestly be: no channels, a rate that is not a rate, a failing
// read, values that are not finite.
ReadProblem::Kind readCycle (juce::AudioFormatReader& reader, Cycle& cycle)
{
    using Kind = ReadProblem::Kind;
    const double rate = reader.sampleRate;
    if (reader.numChannels < 1 || ! std::isfinite (rate) || rate < minImportRate || rate > maxImportRate)
        return Kind::notUsable;
    if (reader.lengthInSamples < 8)
        return Kind::tooShort;

    // n is one second of audio or the whole file, whichever is shorter: a 48 kHz file of 100000
    // samples gives 48000, and a file of 300 samples gives 300.
    const auto n = static_cast<int> (std::min (static_cast<juce::int64> (rate), reader.lengthInSamples));
    juce::AudioBuffer<float> excerpt (1, n);
    if (! reader.read (&excerpt, 0, n, 0, true, false))
        return Kind::notUsable;

    const float* s = excerpt.getReadPointer (0);
    // Read step per cycle sample: n = 300 gives about 0.146, which stretches the file; n = 48000
    // gives about 23.4, which picks interpolated points across it.
    const double step = static_cast<double> (n) / 2048.0;
    for (int i = 0; i < frameSize; ++i)
    {
        const double pos = i * step;
        const int i0 = static_cast<int> (pos) % n;
        // pos stays below n, so only i1 can wrap, and the final point blends the last sample back
        // toward the first.
        const int i1 = (i0 + 1) % n;
        const auto frac = static_cast<float> (pos - std::floor (pos));
        cycle[static_cast<size_t> (i)] = s[i0] + (s[i1] - s[i0]) * frac;
    }

    // Checked after interpolation, so a single bad source sample that was read refuses the whole
    // file.
    if (! std::all_of (cycle.begin(), cycle.end(), [] (float v) { return std::isfinite (v); }))
        return Kind::notUsable;

    normaliseFrame (cycle.data());
    return Kind::none;
}
} // namespace

bool WavetableBank::importUserTable (int userSlot, const juce::File& file)
{
    ReadProblem::Kind problem;
    return importUserTable (userSlot, file, problem);
}

bool WavetableBank::importUserTable (int userSlot, const juce::File& file, ReadProblem::Kind& problem)
{
    // A slot the bank does not have is the caller's fault, not the file's.
    problem = ReadProblem::Kind::none;
    // User slots follow the generated tables, so slot 0 is at firstUserTable.
    const int index = firstUserTable + userSlot;
    // The size check also refuses slots that did not fit into the block when the tables were
    // loaded.
    if (userSlot < 0 || userSlot >= numUserSlots || index >= static_cast<int> (tables.size()))
        return false;

    const auto reader = SafeAudioFileReader::open (file, problem);
    // open has already set problem to the reason.
    if (reader == nullptr)
        return false;

    Cycle cycle;
    problem = readCycle (*reader, cycle);
    if (problem != ReadProblem::Kind::none)
        return false;

    auto& entry = tables[static_cast<size_t> (index)];
    float* data = entry.data;
    // The same cycle goes into every frame, so the table position makes no difference for an
    // imported table.
    for (int f = 0; f < numFrames; ++f)
        for (int i = 0; i < frameSize; ++i)
            storeSample (data + f * frameSize + i, cycle[static_cast<size_t> (i)]);

    // The slot takes the first six characters of the file name in upper case: "kick_deep.wav"
    // becomes "KICK_D".
    entry.name = file.getFileNameWithoutExtension().substring (0, 6).toUpperCase();
    return true;
}
