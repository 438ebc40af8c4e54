/*
 * Measures the filter against models. The state-variable types are compared with the bilinear
 * transform of their analogue prototypes, and the four-pole type with a cascade of one-poles.
 * Further tests cover corner gains, slopes, cutoff clamping, the pre-shaper and drive curve, the
 * comb's delay and feedback, the formant bank, reset and finite output. Gains are measured at a
 * tiny probe level that keeps every nonlinear stage linear, and each model gain is scaled by the
 * pre-shaper's small-signal gain. Measuring runs samples through a filter, so most measurements
 * build a new one.
 */
#include "Engine/Filter.h"

#include "common/InputBounds.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double sr44 = 44100.0;
constexpr float preShaperGain = 0.978f; // small-signal gain of the fixed pre-shaper
constexpr float probeLevel = 1.0e-5f;   // keeps every nonlinear stage, state saturation included, linear

Filter makeFilter (FilterType type, float cutoff, float resonance = 0.0f, double sampleRate = sr44)
{
    Filter f;
    f.prepare (sampleRate, 512);
    f.setType (type);
    f.setCutoff (cutoff);
    f.setResonance (resonance);
    return f;
}

// Small-signal gain of the filter (pre-shaper included) for a sine at `frequency`.
double measuredGain (Filter& f, double frequency, double sampleRate = sr44)
{
    // Scales the probe sine down by probeLevel and the output back up by the same factor, so the
    // ratio sineGain sees is the filter's small-signal gain.
    return signal_measure::sineGain ([&] (float x) { return f.processSample (probeLevel * x) / probeLevel; },
                                     frequency, sampleRate, 8192, 16384);
}

// The state-variable stages are the bilinear transform of the analogue prototype with its corner at the cutoff.
double svfGain (FilterType type, double f, double fc, float resonance, double sampleRate)
{
    // Resonance is clamped to 0..0.9999 and mapped to q = (1 - r)^1.5, with damping k = 2q. At r =
    // 0, k = 2, so the denominator at s = j is 2j and the low-pass gain is 0.5, the -6 dB corner
    // checked below.
    const double q = std::pow (1.0 - std::clamp (static_cast<double> (resonance), 0.0, 0.9999), 1.5);
    const double k = 2.0 * q;
    // s is the prewarped ratio tan (πf / rate) / tan (πfc / rate), so at f = fc it is exactly j
    // and the model's corner sits on the cutoff despite the bilinear warping.
    const std::complex<double> s (0.0, std::tan (M_PI * f / sampleRate) / std::tan (M_PI * fc / sampleRate));
    const auto den = s * s + k * s + 1.0;

    switch (type)
    {
        case FilterType::LP12:  return std::abs (1.0 / den);
        case FilterType::HP12:  return std::abs (s * s / den);
        // HP24 is modelled as two identical HP12 stages, so its magnitude is the squared one,
        // which std::norm gives.
        case FilterType::HP24:  return std::norm (s * s / den);
        case FilterType::BP:    return std::abs (s / den);
        case FilterType::Notch: return std::abs ((s * s + 1.0) / den);
        default:                return 0.0;
    }
}

// At resonance 0 the ladder is four one-poles y += G (x - y) behind a 0.9 input gain.
double ladderGain (double f, double fc, double sampleRate)
{
    // g is the prewarped one-pole coefficient and G = g / (1 + g). Each stage responds as G / (1 -
    // (1 - G) z^-1). At DC z = 1, so every stage passes 1 and the cascade's DC gain is the 0.9
    // input gain.
    const double g = std::tan (M_PI * fc / sampleRate);
    const double G = g / (g + 1.0);
    const auto z1 = std::polar (1.0, -2.0 * M_PI * f / sampleRate);
    return 0.9 * std::pow (std::abs (G / (1.0 - (1.0 - G) * z1)), 4.0);
}

std::vector<float> impulseResponse (Filter& f, int length, float level = 0.5f)
{
    std::vector<float> out (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t> (i)] = f.processSample (i == 0 ? level : 0.0f);
    return out;
}

// memcmp compares bit patterns, so identical NaNs count as equal and -0 differs from +0, unlike
// ==.
bool bitwiseEqual (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Value 9, which is not in this list, is cast in tests below as a type whose output is the
// pre-shaped input alone.
const std::vector<FilterType> allTypes { FilterType::LP12, FilterType::LP24, FilterType::HP12, FilterType::HP24,
                                         FilterType::BP,   FilterType::Notch, FilterType::Comb, FilterType::Formant };
} // namespace

TEST (FilterResponse, StateVariableTypesMatchTheirTransferFunctions)
{
    struct Case
    {
        FilterType type;
        float cutoff;
        float resonance;
    };
    const Case cases[] {
        { FilterType::LP12, 200.0f, 0.0f },   { FilterType::LP12, 1000.0f, 0.0f }, { FilterType::LP12, 5000.0f, 0.0f },
        { FilterType::LP12, 20000.0f, 0.0f }, { FilterType::LP12, 1000.0f, 0.9f }, { FilterType::HP12, 200.0f, 0.0f },
        { FilterType::HP12, 5000.0f, 0.0f },  { FilterType::HP24, 1000.0f, 0.0f }, { FilterType::BP, 1000.0f, 0.0f },
        { FilterType::BP, 5000.0f, 0.9f },    { FilterType::Notch, 1000.0f, 0.0f }, { FilterType::Notch, 5000.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        for (const double ratio : { 0.25, 0.5, 1.0, 2.0, 4.0 })
        {
            const double f = c.cutoff * ratio;
            // Frequencies at or above 0.45 of the rate are skipped; for LP12 at 20000 Hz, only the
            // 5000 and 10000 Hz points remain.
            if (f >= 0.45 * sr44)
                continue;

            auto filter = makeFilter (c.type, c.cutoff, c.resonance);
            const double expected = preShaperGain * svfGain (c.type, f, c.cutoff, c.resonance, sr44);
            const double measured = measuredGain (filter, f);
            SCOPED_TRACE ("type " + std::to_string (static_cast<int> (c.type)) + ", cutoff " + std::to_string (c.cutoff)
                          + ", resonance " + std::to_string (c.resonance) + ", at " + std::to_string (f) + " Hz");

            // Below 0.01 a dB comparison swings wildly, so a plain ceiling of 0.02 is checked
            // instead; the notch at its own cutoff is such a point.
            if (expected > 0.01)
                EXPECT_NEAR (signal_measure::toDb (measured), signal_measure::toDb (expected), 0.2);
            else
                EXPECT_LT (measured, 0.02); // the notch's null
        }
    }
}

TEST (FilterResponse, CornerGainsAndSlopes)
{
    // At resonance 0 the 12 dB stages are 6 dB down at the cutoff and the band-pass passes half.
    auto lp = makeFilter (FilterType::LP12, 1000.0f);
    // Expected 0.5 × 0.978 = 0.489.
    EXPECT_NEAR (measuredGain (lp, 1000.0), 0.5 * preShaperGain, 0.005);
    auto bp = makeFilter (FilterType::BP, 1000.0f);
    EXPECT_NEAR (measuredGain (bp, 1000.0), 0.5 * preShaperGain, 0.005);
    auto notch = makeFilter (FilterType::Notch, 1000.0f);
    EXPECT_LT (signal_measure::toDb (measuredGain (notch, 1000.0)), -40.0);

    auto lpDc = makeFilter (FilterType::LP12, 1000.0f);
    // 20 Hz lies far enough below a 1000 Hz corner that the low-pass passes the pre-shaper's gain
    // whole.
    EXPECT_NEAR (measuredGain (lpDc, 20.0), preShaperGain, 0.005);

    // Octave slopes well inside the band.
    const auto slope = [] (FilterType type, float cutoff, double f1)
    {
        auto a = makeFilter (type, cutoff);
        auto b = makeFilter (type, cutoff);
        // Each end of the octave is measured on its own new filter, so state from the first
        // measurement cannot colour the second.
        return signal_measure::toDb (measuredGain (b, 2.0 * f1)) - signal_measure::toDb (measuredGain (a, f1));
    };
    // Each probe sits at least two octaves from its corner, where the 12 and 24 dB per octave
    // asymptotes hold within the tolerance.
    EXPECT_NEAR (slope (FilterType::LP12, 200.0f, 1600.0), -12.0, 1.0);
    EXPECT_NEAR (slope (FilterType::HP12, 4000.0f, 250.0), 12.0, 1.0);
    EXPECT_NEAR (slope (FilterType::HP24, 4000.0f, 250.0), 24.0, 1.5);
    EXPECT_NEAR (slope (FilterType::LP24, 1000.0f, 2000.0), -24.0, 1.5);
}

TEST (FilterResponse, LadderMatchesFourOnePolesAtResonanceZero)
{
    for (const float cutoff : { 500.0f, 2000.0f, 8000.0f })
    {
        // Corner of the four-pole cascade, found on the model, then checked on the signal.
        double lo = 1.0, hi = cutoff;
        // Bisects the model for its -3 dB frequency: each one-pole is already 3 dB down at the
        // cutoff, so the cascade's corner lies below it. Sixty halvings of [1, cutoff] pin that
        // corner far below a hertz.
        const double dc = ladderGain (1.0, cutoff, sr44);
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (ladderGain (mid, cutoff, sr44) > dc / std::sqrt (2.0) ? lo : hi) = mid;
        }

        // Checks a quarter of, exactly at and four times the corner found on the model.
        for (const double f : { 0.25 * lo, lo, 4.0 * lo })
        {
            auto filter = makeFilter (FilterType::LP24, cutoff);
            SCOPED_TRACE ("cutoff " + std::to_string (cutoff) + " at " + std::to_string (f));
            EXPECT_NEAR (signal_measure::toDb (measuredGain (filter, f)),
                         signal_measure::toDb (preShaperGain * ladderGain (f, cutoff, sr44)), 0.2);
        }

        auto atCorner = makeFilter (FilterType::LP24, cutoff);
        auto atDc = makeFilter (FilterType::LP24, cutoff);
        // 5 Hz serves as the DC reference, and the measured corner must sit 3 dB below it.
        EXPECT_NEAR (signal_measure::toDb (measuredGain (atCorner, lo)) - signal_measure::toDb (measuredGain (atDc, 5.0)),
                     -3.0, 0.2);
    }
}

TEST (FilterResponse, LadderResonancePeaksNearTheCorner)
{
    auto resonant = makeFilter (FilterType::LP24, 1000.0f, 0.8f);
    double bestGain = 0.0, bestFrequency = 0.0;
    // Sweeps 100 to 2000 Hz in 5 % steps, each point on a new filter. The peak must exceed three
    // times the 50 Hz gain and lie between 200 and 1000 Hz.
    for (double f = 100.0; f < 2000.0; f *= 1.05)
    {
        auto probe = makeFilter (FilterType::LP24, 1000.0f, 0.8f);
        const double gain = measuredGain (probe, f);
        if (gain > bestGain)
            bestGain = gain, bestFrequency = f;
    }
    EXPECT_GT (bestGain, 3.0 * measuredGain (resonant, 50.0));
    EXPECT_GT (bestFrequency, 200.0);
    EXPECT_LT (bestFrequency, 1000.0);
}

TEST (FilterResponse, TypeSwitchUsesTheCurrentCutoff)
{
    // The comb and formant types never need the tangent coefficients; they must still be current after a switch.
    Filter f = makeFilter (FilterType::Comb, 5000.0f);
    f.setCutoff (1000.0f);
    // This sample lets the comb consume the new cutoff before the switch; afterwards the low-pass
    // must sit at its -6 dB corner for 1000 Hz, not 5000.
    f.processSample (0.0f);
    f.setType (FilterType::LP12);
    EXPECT_NEAR (measuredGain (f, 1000.0), 0.5 * preShaperGain, 0.005);
}

TEST (FilterCoefficients, CutoffIsClampedTo20Through20000)
{
    struct Case
    {
        float requested, equivalent;
    };
    // Out-of-range, negative, NaN and infinite cutoffs must behave bit for bit like 20 or 20000
    // Hz; NaN goes to the bottom of the range.
    const Case cases[] { { 5.0f, 20.0f },
                         { -100.0f, 20.0f },
                         { std::numeric_limits<float>::quiet_NaN(), 20.0f },
                         { 30000.0f, 20000.0f },
                         { std::numeric_limits<float>::infinity(), 20000.0f } };

    // Comb is included because its delay length is also derived from the cutoff.
    for (const auto type : { FilterType::LP12, FilterType::LP24, FilterType::Comb })
    {
        for (const auto& c : cases)
        {
            auto a = makeFilter (type, c.requested, 0.5f);
            auto b = makeFilter (type, c.equivalent, 0.5f);
            std::mt19937 rng (7);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            for (int i = 0; i < 4096; ++i)
            {
                const float x = noise (rng);
                ASSERT_TRUE (bitwiseEqual (a.processSample (x), b.processSample (x)))
                    << "type " << static_cast<int> (type) << ", cutoff " << c.requested << ", sample " << i;
            }
        }
    }
}

TEST (FilterCoefficients, CutoffsPastHalfTheSampleRateStayStable)
{
    // At 32 kHz a 20 kHz cutoff lies beyond Nyquist; the tangent coefficients are taken at 0.49 x the rate.
    for (const auto type : { FilterType::LP12, FilterType::LP24, FilterType::HP12, FilterType::HP24, FilterType::BP,
                             FilterType::Notch })
    {
        for (const float resonance : { 0.0f, 0.5f, 1.0f })
        {
            auto high = makeFilter (type, 20000.0f, resonance, 32000.0);
            // 0.49 × 32000 = 15680 Hz. The 20000 Hz filter must give exactly this filter's output,
            // so the limit is applied before any coefficient is computed.
            auto limit = makeFilter (type, 0.49f * 32000.0f, resonance, 32000.0);
            std::mt19937 rng (3);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            for (int i = 0; i < 32000; ++i)
            {
                const float x = noise (rng);
                const float y = high.processSample (x);
                ASSERT_TRUE (std::isfinite (y));
                ASSERT_TRUE (bitwiseEqual (y, limit.processSample (x)));
            }
        }
    }

    // At 44.1 kHz the limit lies above 20 kHz, so a 20 kHz cutoff is used as it is.
    auto lp = makeFilter (FilterType::LP12, 20000.0f);
    // 20000 Hz lies below 0.49 × 44100 = 21609 Hz, so the model at that cutoff applies unchanged.
    EXPECT_NEAR (measuredGain (lp, 10000.0), preShaperGain * svfGain (FilterType::LP12, 10000.0, 20000.0, 0.0f, sr44),
                 0.005);
}

TEST (FilterShaping, PreShaperAndDriveCurve)
{
    // For positive x the comb test below models the shaper as (x + 0.022x²) × 0.978, giving 1.022
    // × 0.978 = 0.999516 at 1; the output at -1 is its mirror.
    Filter f = makeFilter (static_cast<FilterType> (9), 1000.0f);
    EXPECT_NEAR (f.processSample (1.0f), 0.999516f, 1e-6f);
    EXPECT_NEAR (f.processSample (-1.0f), -0.999516f, 1e-6f);
    EXPECT_EQ (f.processSample (0.0f), 0.0f);

    f.setDrive (1.0f);
    EXPECT_NEAR (f.processSample (1.0f), 0.99998f, 1e-5f);
    // With drive 1, huge inputs saturate at (61 + π) / 61, about 1.0515, with matching sign.
    EXPECT_NEAR (f.processSample (1.0e5f), (61.0f + 3.1415927f) / 61.0f, 1e-4f);
    EXPECT_NEAR (f.processSample (-1.0e5f), -(61.0f + 3.1415927f) / 61.0f, 1e-4f);

    // Drive 0 and below leave the stage out.
    f.setDrive (-1.0f);
    EXPECT_NEAR (f.processSample (1.0f), 0.999516f, 1e-6f);
}

TEST (FilterShaping, SoftClipNeverPassesNaN)
{
    Filter f;
    // softClip is called on a filter that was never prepared, over drives up to infinity and
    // inputs including NaN and the infinities.
    for (const float drive : { 0.0f, 1.0f, 1.0e5f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        f.setDrive (drive);
        for (const float x : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 3.0e38f, -1.0e20f, 0.5f })
        {
            const float y = f.softClip (x);
            EXPECT_TRUE (std::isfinite (y)) << "drive " << drive << ", input " << x;
            EXPECT_LE (std::abs (y), 1.0f + 3.1415927f); // the curve's asymptote at drive 0
        }
    }
}

TEST (FilterComb, DelayLengthFollowsTheCutoff)
{
    struct Case
    {
        float cutoff;
        int delay;
    };
    // The delay is the rate over the cutoff: 44100 / 441 = 100, 44100 / 20000 = 2.205 taken as 2,
    // and 44100 / 20 = 2205.
    for (const auto& c : { Case { 441.0f, 100 }, Case { 20000.0f, 2 }, Case { 20.0f, 2205 } })
    {
        auto comb = makeFilter (FilterType::Comb, c.cutoff, 0.5f);
        const auto out = impulseResponse (comb, 3 * c.delay + 1);
        const float direct = out[0];
        EXPECT_GT (direct, 0.0f);

        for (int i = 1; i < static_cast<int> (out.size()); ++i)
        {
            // Only multiples of the delay are nonzero, and each trip multiplies by the resonance
            // 0.5, so echo k is the direct value × 0.5^k.
            const float expected = (i % c.delay == 0) ? direct * std::pow (0.5f, static_cast<float> (i / c.delay)) : 0.0f;
            ASSERT_FLOAT_EQ (out[static_cast<size_t> (i)], expected) << "cutoff " << c.cutoff << ", sample " << i;
        }
    }
}

TEST (FilterComb, ResonanceZeroPassesThePreShapedInput)
{
    auto comb = makeFilter (FilterType::Comb, 441.0f, 0.0f);
    auto reference = makeFilter (static_cast<FilterType> (9), 441.0f);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = noise (rng);
        // At resonance 0 the comb's output must equal type 9's pre-shaped input exactly.
        ASSERT_EQ (comb.processSample (x), reference.processSample (x));
    }
}

TEST (FilterComb, FullResonanceStaysBoundedAndDecays)
{
    // Constant input at resonance 1 settles at input / (1 - 0.999) instead of growing without bound.
    auto comb = makeFilter (FilterType::Comb, 441.0f, 1.0f);
    const float in = 0.5f;
    // 0.5 shapes to (0.5 + 0.0055) × 0.978 ≈ 0.4944. With feedback 0.999 the steady state is 1000
    // times that, about 494.4; the output must never pass it by 0.01 % and must reach 95 % of it
    // within 10 s.
    const float shaped = (in + 0.022f * in * in) * 0.978f;
    float y = 0.0f;
    for (int i = 0; i < 10 * 44100; ++i)
    {
        y = comb.processSample (in);
        ASSERT_LE (y, shaped * 1000.0f * 1.0001f);
    }
    EXPECT_GT (y, shaped * 1000.0f * 0.95f);

    float tail = 0.0f;
    // Twenty seconds of silence must bring the tail under 5 % of the steady state.
    for (int i = 0; i < 20 * 44100; ++i)
        tail = comb.processSample (0.0f);
    EXPECT_LT (std::abs (tail), 0.05f * shaped * 1000.0f);
}

TEST (FilterReset, ResetFilterBehavesLikeANewOne)
{
    // Run each type hard with a swept cutoff, reset, and compare with a fresh filter on the same input; the sweep
    // makes the comb read cells that were written before the reset.
    const auto drive = [] (Filter& f, std::mt19937& rng, int n, std::vector<float>* out)
    {
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            // Sweeps the cutoff exponentially from 20000 Hz down to 20 Hz over the n samples.
            f.setCutoff (20000.0f * std::pow (0.001f, static_cast<float> (i) / static_cast<float> (n)));
            const float y = f.processSample (noise (rng));
            if (out != nullptr)
                out->push_back (y);
        }
    };

    for (const auto type : allTypes)
    {
        auto used = makeFilter (type, 1000.0f, 0.9f);
        used.setDrive (0.5f);
        std::mt19937 warm (5);
        // The warm-up uses its own seed, so whatever it leaves behind differs from what the
        // compared run would build.
        drive (used, warm, 100000, nullptr);
        used.reset();

        auto fresh = makeFilter (type, 1000.0f, 0.9f);
        fresh.setDrive (0.5f);

        std::vector<float> a, b;
        // Equal seeds give both filters identical input, so any difference comes from state the
        // reset left behind.
        std::mt19937 rngA (9), rngB (9);
        drive (used, rngA, 50000, &a);
        drive (fresh, rngB, 50000, &b);
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE (bitwiseEqual (a[i], b[i])) << "type " << static_cast<int> (type) << ", sample " << i;
    }
}

TEST (FilterReset, SilenceAfterResetForEveryType)
{
    for (const auto type : allTypes)
    {
        auto f = makeFilter (type, 300.0f, 0.95f);
        // A square wave of period 50 at ±0.8 drives the filter hard near its 300 Hz cutoff; after
        // reset, an input of 0 must give exactly 0 for 5000 samples.
        for (int i = 0; i < 20000; ++i)
            f.processSample (i % 50 < 25 ? 0.8f : -0.8f);
        f.reset();
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (f.processSample (0.0f), 0.0f) << "type " << static_cast<int> (type);
    }
}

TEST (FilterFormant, IgnoresCutoffAndResonance)
{
    auto a = makeFilter (FilterType::Formant, 200.0f, 0.0f);
    auto b = makeFilter (FilterType::Formant, 15000.0f, 0.9f);
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 10000; ++i)
    {
        const float x = noise (rng);
        // Cutoffs of 200 and 15000 Hz and resonances of 0 and 0.9 must make no difference to the
        // formant's output.
        ASSERT_EQ (a.processSample (x), b.processSample (x));
    }

    // The bank's bands sit at 800, 1200 and 2600 Hz.
    auto probe = [] (double f)
    {
        auto filter = makeFilter (FilterType::Formant, 1000.0f);
        return measuredGain (filter, f);
    };
    // 1000 Hz lies between the 800 and 1200 Hz bands and must pass more than three times the 100
    // Hz gain; 2600 Hz must likewise beat 12000 Hz.
    EXPECT_GT (probe (1000.0), 3.0 * probe (100.0));
    EXPECT_GT (probe (2600.0), 3.0 * probe (12000.0));
}

TEST (FilterBlock, ProcessBlockMatchesProcessSample)
{
    auto a = makeFilter (FilterType::HP24, 700.0f, 0.6f);
    auto b = makeFilter (FilterType::HP24, 700.0f, 0.6f);
    std::vector<float> block (300);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = std::sin (0.05f * static_cast<float> (i));
    auto expected = block;
    for (auto& v : expected)
        v = b.processSample (v);
    a.processBlock (block.data(), static_cast<int> (block.size()));
    // A 300-sample block spans any internal chunking, and processBlock must match per-sample
    // processing exactly.
    EXPECT_EQ (block, expected);
}

TEST (FilterBounds, FiniteOutputForBoundedInputsAndExtremeSettings)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Settings
    {
        float resonance, drive;
    };
    // Pairs of resonance and drive cover zero, one, huge, negative, NaN and infinite values.
    const Settings settings[] { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0e5f, 1.0e5f }, { -1.0e5f, 0.5f }, { nan, inf },
                                { inf, nan } };
    const float cutoffs[] { 20.0f, 20000.0f, 1.0e9f, -5.0f, nan, 440.0f };

    for (const double sampleRate : { 22050.0, 44100.0, 192000.0 })
    {
        for (const auto type : allTypes)
        {
            for (const auto& s : settings)
            {
                Filter f;
                f.prepare (sampleRate, 512);
                f.setType (type);
                f.setResonance (s.resonance);
                f.setDrive (s.drive);
                int n = 0;
                SCOPED_TRACE ("rate " + std::to_string (sampleRate) + ", type " + std::to_string (static_cast<int> (type))
                              + ", resonance " + std::to_string (s.resonance) + ", drive " + std::to_string (s.drive));
                input_bounds::expectFiniteForBoundedInputs (
                    [&] (std::vector<float>& block)
                    {
                        for (auto& v : block)
                        {
                            // n counts samples across all blocks, so the cutoff steps through the
                            // six values every 64 samples whatever the block boundaries; half of
                            // those values are out of range or NaN.
                            f.setCutoff (cutoffs[(n++ / 64) % 6]);
                            v = f.processSample (v);
                        }
                    },
                    256, 8);
            }
        }
    }
}

TEST (FilterBounds, NonFiniteInputDoesNotPoisonTheState)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto type : allTypes)
    {
        auto f = makeFilter (type, 2000.0f, 0.7f);
        for (const float x : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -3.0e38f })
            EXPECT_TRUE (std::isfinite (f.processSample (x))) << "type " << static_cast<int> (type) << ", input " << x;

        // Finite output on these 2000 later samples shows the earlier non-finite inputs left no
        // non-finite state behind.
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE (std::isfinite (f.processSample (0.1f))) << "type " << static_cast<int> (type);
    }
}
