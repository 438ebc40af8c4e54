/*
 * Drives an AllpassFilter with a unit impulse or with noise and checks its output against the echo
 * pattern expected for gain 0.5, with and without a modulation of the read point, and against unit
 * energy gain.
 */
#include "Effects/AllpassFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<float> impulseResponse (AllpassFilter& ap, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back (ap.process (i == 0 ? 1.0f : 0.0f));
    return out;
}

// For gain 0.5 and delay k: -0.5 at 0, then 1 - 0.5² = 0.75 at k and each later echo half the one
// before, 0.375 and 0.1875; every other sample must be exactly zero.
void expectEchoes (const std::vector<float>& response, int k)
{
    const std::vector<std::pair<int, float>> expected { { 0, -0.5f }, { k, 0.75f }, { 2 * k, 0.375f }, { 3 * k, 0.1875f } };
    size_t next = 0;
    for (int i = 0; i < static_cast<int> (response.size()); ++i)
    {
        if (next < expected.size() && i == expected[next].first)
            EXPECT_FLOAT_EQ (response[static_cast<size_t> (i)], expected[next++].second) << i;
        else
            EXPECT_EQ (response[static_cast<size_t> (i)], 0.0f) << i;
    }
}

TEST (AllpassFilter, ImpulseResponseHalvesEveryDelay)
{
    AllpassFilter ap (0.0083f, 0.5f, 44100);
    expectEchoes (impulseResponse (ap, 3 * 367 + 10), 367);
}

TEST (AllpassFilter, ModulationPullsTheReadPointForwardInWholeSamples)
{
    AllpassFilter ap (0.030f, 0.5f, 44100);
    // The 0.030 s line is 1323 samples at 44100 Hz and the 0.00025 s modulation about 11 samples;
    // the echoes are expected 11 whole samples earlier, at 1312.
    ap.modulation = 0.00025f;
    expectEchoes (impulseResponse (ap, 3 * 1312 + 10), 1312);
}

TEST (AllpassFilter, PassesEveryFrequencyAtUnitGain)
{
    AllpassFilter ap (0.0098f, 0.6f, 44100);
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        // A deterministic spread over -1 to just under 1 for the first 100000 samples, then 100000
        // of silence so the ringing tail decays and is counted; an allpass keeps total energy, so
        // output over input is 1.
        const float x = (i * 7919 % 1000) / 500.0f - 1.0f;
        const float y = ap.process (i < 100000 ? x : 0.0f);
        in += i < 100000 ? static_cast<double> (x) * x : 0.0;
        out += static_cast<double> (y) * y;
    }
    EXPECT_NEAR (out / in, 1.0, 1e-4);
}
} // namespace
