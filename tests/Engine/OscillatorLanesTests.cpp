#include "Engine/OscillatorLanes.h"
#include "Engine/WavetableBank.h"
#include "Engine/WavetableOscillator.h"

#include "common/BuiltInTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if OSTREL_OSCILLATOR_LANES
namespace
{
constexpr double rate = 48000.0;

const WavetableBank& bank() { return built_in_tables::bank(); }

float incrementFor (float hz) { return hz / static_cast<float> (4.0 * rate); }

// What a lone oscillator at level 1 and unpanned gains writes: its four sub-samples' sum over four.
std::vector<float> plainOscillator (const float* table, WTMode mode, float position, float hz, int numSamples)
{
    WavetableOscillator osc;
    osc.prepare (rate, numSamples);
    osc.setTableData (table);
    osc.setWTMode (mode);
    osc.setPosition (position);
    osc.setFrequency (hz);
    std::vector<float> left (static_cast<size_t> (numSamples)), right (left.size());
    osc.process (left.data(), right.data(), numSamples);
    return left;
}

float scanStepFor (float position) { return position * 4.0f / static_cast<float> (rate); }

struct ScanCase
{
    int table;
    float position, hz;
};

// Tables whose neighbouring frames differ most (noise) and least, slow and fast scans, low and high notes.
const ScanCase scanCases[] = { { 8, 0.6f, 220.0f }, { 8, 1.0f, 1760.0f }, { 3, 0.5f, 110.0f },
                               { 4, 0.12f, 3000.0f }, { 1, 0.08f, 30.0f } };
} // namespace

// The lone scanning kernel reads and sums what a plain oscillator does.
TEST (OscillatorLanes, LoneScanningOscillatorMatchesAPlainOscillator)
{
    constexpr int n = 96000;
    for (const auto& c : scanCases)
    {
        const float* table = bank().getTableData (c.table);
        const auto reference = plainOscillator (table, WTMode::Scan, c.position, c.hz, n);

        std::vector<float> sums (n);
        float scan = 0.0f;
        OscillatorLanes::renderOneScanning (table, 0.0f, incrementFor (c.hz), scan, scanStepFor (c.position), sums.data(), n);
        for (int j = 0; j < n; ++j)
            ASSERT_EQ (sums[static_cast<size_t> (j)] * 0.25f, reference[static_cast<size_t> (j)])
                << "table " << c.table << ", " << c.hz << " Hz, sample " << j;
    }
}
#endif

#include "Engine/UnisonVoice.h"

#if OSTREL_OSCILLATOR_LANES
namespace
{
// Two copies of one stack, one reading through the lanes and one oscillator by oscillator (the path a table that an
// import may rewrite takes), driven alike for many blocks of changing pitch and scan rate. Their largest
// difference: a preset must sound the same whichever path its table takes.
double largestScanDifference (const OscillatorLanes& lanes, int count, int table, int blockSize)
{
    UnisonVoice laned;
    laned.useLanes (lanes);
    laned.prepare (rate, 512);
    laned.setWTMode (WTMode::Scan);
    laned.setNumVoices (count);
    laned.setDetune (0.4f);
    laned.triggerNote();
    UnisonVoice plain = laned;
    laned.setTableData (bank().getTableData (table), false);
    plain.setTableData (bank().getTableData (table), true);

    std::vector<float> l1 (static_cast<size_t> (blockSize)), r1 (l1.size()), l2 (l1.size()), r2 (l1.size());
    double largest = 0.0;
    for (int block = 0; block < 48000 * 3 / blockSize; ++block)
    {
        for (auto* voice : { &laned, &plain })
        {
            voice->setFrequency (200.0f + 37.0f * static_cast<float> (block % 50));
            voice->setPosition (0.2f + 0.8f * static_cast<float> (block % 7) / 7.0f);
        }
        laned.process (l1.data(), r1.data(), blockSize);
        plain.process (l2.data(), r2.data(), blockSize);
        for (size_t j = 0; j < l1.size(); ++j)
            largest = std::max ({ largest, (double) std::abs (l1[j] - l2[j]), (double) std::abs (r1[j] - r2[j]) });
    }
    return largest;
}
} // namespace

TEST (OscillatorLanes, ScanningStacksMatchTheirOscillatorsRenderedOneByOne)
{
    for (const auto* lanes : { &OscillatorLanes::sse2(), OscillatorLanes::avx2Gathers(), OscillatorLanes::avx2Loads() })
    {
        if (lanes == nullptr)
            continue;
        for (int count : { 1, 2, 4, 6, 8 })
            for (int table : { 8, 3 })
                EXPECT_EQ (largestScanDifference (*lanes, count, table, 256), 0.0)
                    << lanes->name << ", " << count << " oscillators, table " << table;
    }
}
#endif

#if OSTREL_OSCILLATOR_LANES
namespace
{
struct LaneState
{
    std::vector<float> phases, increments, scanPositions, scanSteps, out;
};

// Oscillators of one call: spread phases, pitches and scan rates (lone oscillators of different voices share a
// call), scan positions near the table's end so that they wrap.
LaneState laneState (int lanes, int numSamples)
{
    LaneState s { std::vector<float> (8, 0.0f), std::vector<float> (8, 0.0f), std::vector<float> (8, 0.0f),
                  std::vector<float> (8, 0.0f), std::vector<float> (static_cast<size_t> (8 * numSamples), 0.0f) };
    for (int k = 0; k < lanes; ++k)
    {
        const auto i = static_cast<size_t> (k);
        s.phases[i] = 0.13f * static_cast<float> (k);
        s.increments[i] = incrementFor (55.0f * std::exp2 (static_cast<float> (5 * k) / 12.0f));
        s.scanPositions[i] = 0.9f + 0.01f * static_cast<float> (k);
        s.scanSteps[i] = scanStepFor (1.0f - 0.1f * static_cast<float> (k));
    }
    return s;
}

// Every lane of every output sample, and the phases and scan positions the call leaves.
void expectSameLanes (const LaneState& a, const LaneState& b, int lanes, int numSamples, const std::string& what)
{
    const int stride = OscillatorLanes::stride (lanes);
    for (int k = 0; k < lanes; ++k)
    {
        const auto i = static_cast<size_t> (k);
        ASSERT_EQ (a.phases[i], b.phases[i]) << what << ", " << lanes << " lanes, lane " << k;
        ASSERT_EQ (a.scanPositions[i], b.scanPositions[i]) << what << ", " << lanes << " lanes, lane " << k;
        for (int j = 0; j < numSamples; ++j)
        {
            const auto at = static_cast<size_t> (stride * j + k);
            ASSERT_EQ (a.out[at], b.out[at]) << what << ", " << lanes << " lanes, lane " << k << ", sample " << j;
        }
    }
}

// The SSE2 kernels take four lanes at a time; wider calls are split as the unison voice splits them.
void runInFours (const OscillatorLanes& kernels, bool scan, const float* data, LaneState& s, int lanes, int numSamples)
{
    const int stride = OscillatorLanes::stride (lanes);
    std::vector<float> quarter (static_cast<size_t> (4 * numSamples));
    for (int first = 0; first < lanes; first += 4)
    {
        const int used = std::min (4, lanes - first);
        const auto f = static_cast<size_t> (first);
        if (scan)
            kernels.renderScan (data, &s.phases[f], &s.increments[f], &s.scanPositions[f], &s.scanSteps[f], used,
                                quarter.data(), numSamples);
        else
            kernels.renderSharedFrame (data, &s.phases[f], &s.increments[f], used, quarter.data(), numSamples);
        for (int j = 0; j < numSamples; ++j)
            for (int k = 0; k < used; ++k)
                s.out[static_cast<size_t> (stride * j + first + k)] = quarter[static_cast<size_t> (4 * j + k)];
    }
}
} // namespace

// The wide kernels are chosen at run time on processors that have them; they must give the SSE2 results exactly.
TEST (OscillatorLanes, WideKernelsGiveTheSse2ResultsBitForBit)
{
    if (OscillatorLanes::avx2Gathers() == nullptr)
        GTEST_SKIP() << "this processor has no AVX2";

    constexpr int n = 3000;
    const float* table = bank().getTableData (8);
    std::vector<float> frame (table, table + WavetableBank::frameSize);
    frame.push_back (frame[0]);

    for (const auto* wide : { OscillatorLanes::avx2Gathers(), OscillatorLanes::avx2Loads() })
        for (bool scan : { false, true })
            for (int lanes = 1; lanes <= 8; ++lanes)
            {
                auto narrow = laneState (lanes, n);
                auto wideState = narrow;
                const float* data = scan ? table : frame.data();
                runInFours (OscillatorLanes::sse2(), scan, data, narrow, lanes, n);
                if (scan)
                    wide->renderScan (data, wideState.phases.data(), wideState.increments.data(),
                                      wideState.scanPositions.data(), wideState.scanSteps.data(), lanes,
                                      wideState.out.data(), n);
                else
                    wide->renderSharedFrame (data, wideState.phases.data(), wideState.increments.data(), lanes,
                                             wideState.out.data(), n);
                expectSameLanes (narrow, wideState, lanes, n,
                                 std::string (wide->name) + (scan ? ", scan" : ", shared frame"));
            }
}

// The wide kernels' weighted sum of the lanes into the channels, for every lane count and for lengths that leave
// samples over from a whole register, adds up exactly as the SSE2 kernel does.
TEST (OscillatorLanes, WideAdditionGivesTheSse2SumsBitForBit)
{
    const auto* wide = OscillatorLanes::avx2Loads(); // both AVX2 sets share the addition
    if (wide == nullptr)
        GTEST_SKIP() << "this processor has no AVX2";
    ASSERT_EQ (wide->addLanes, OscillatorLanes::avx2Gathers()->addLanes);

    for (int lanes = 1; lanes <= 8; ++lanes)
        for (int n : { 1, 7, 13, 256 })
        {
            const int stride = OscillatorLanes::stride (lanes);
            std::vector<float> out (static_cast<size_t> (stride * n));
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = std::sin (0.37f * static_cast<float> (i)) * 3.0f;
            float gainsL[8] = {}, gainsR[8] = {};
            for (int k = 0; k < lanes; ++k)
            {
                gainsL[k] = 0.11f * static_cast<float> (k + 1);
                gainsR[k] = 0.9f / static_cast<float> (k + 1);
            }
            std::vector<float> left (static_cast<size_t> (n)), right (left.size());
            for (int j = 0; j < n; ++j)
                left[static_cast<size_t> (j)] = right[static_cast<size_t> (n - 1 - j)] = 0.01f * static_cast<float> (j);
            auto wideLeft = left, wideRight = right;

            OscillatorLanes::sse2().addLanes (out.data(), lanes, gainsL, gainsR, left.data(), right.data(), n);
            wide->addLanes (out.data(), lanes, gainsL, gainsR, wideLeft.data(), wideRight.data(), n);
            ASSERT_EQ (left, wideLeft) << lanes << " lanes, " << n << " samples";
            ASSERT_EQ (right, wideRight) << lanes << " lanes, " << n << " samples";
        }
}

// The engine uses the set that measured quicker on this processor, once: every stack gets the same one.
TEST (OscillatorLanes, TheEngineKeepsOneOfTheSetsForGood)
{
    const auto& chosen = OscillatorLanes::best();
    EXPECT_TRUE (&chosen == &OscillatorLanes::sse2() || &chosen == OscillatorLanes::avx2Gathers()
                 || &chosen == OscillatorLanes::avx2Loads())
        << chosen.name;
    EXPECT_EQ (&OscillatorLanes::best(), &chosen);
}
#endif
