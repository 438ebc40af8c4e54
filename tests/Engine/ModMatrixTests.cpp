/*
 * Tests ModMatrix, where each slot routes one ModSource to one ModDest with a depth and an enabled
 * flag, and process fills ModValues::dests from ModValues::sources. The helpers give every source
 * a distinct value, so a wrong routing shows up as a wrong sum, and check that every unlisted
 * destination is exactly zero. The tests pin the enum order, check that destinations are rebuilt
 * from zero, that slots sum per destination, and that slot, source and destination indices outside
 * their ranges are ignored. The last test checks that sums stay finite for bounded inputs.
 */
#include "Engine/ModMatrix.h"

#include "common/InputBounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Source i gets base + 0.1·i. With base 0.3, source 3 (LFO1) is 0.6.
ModValues valuesWithSources (float base)
{
    ModValues v;
    for (int i = 0; i < ModValues::numSources; ++i)
        v.sources[static_cast<size_t> (i)] = base + 0.1f * static_cast<float> (i);
    return v;
}

float dest (const ModValues& v, ModDest d) { return v.dests[static_cast<size_t> (d)]; }
float source (const ModValues& v, ModSource s) { return v.sources[static_cast<size_t> (s)]; }

// Destinations named in except are not checked; every other one must be exactly 0.
void expectAllDestsZeroExcept (const ModValues& v, std::initializer_list<ModDest> except)
{
    for (int i = 0; i < ModValues::numDests; ++i)
    {
        bool listed = false;
        for (const auto d : except)
            listed = listed || static_cast<int> (d) == i;
        if (! listed)
            EXPECT_EQ (v.dests[static_cast<size_t> (i)], 0.0f) << "dest " << i;
    }
}
} // namespace

// These tests fail if enum entries are reordered, or if one is inserted before the checked
// positions.
TEST (ModMatrix, IndexListsKeepTheirOrder)
{
    EXPECT_EQ (static_cast<int> (ModSource::LFO1), 3);
    EXPECT_EQ (static_cast<int> (ModSource::Breath), 9);
    EXPECT_EQ (static_cast<int> (ModSource::MidiCC), ModValues::numSources - 1);
    EXPECT_EQ (static_cast<int> (ModDest::FilterCutoff), 10);
    EXPECT_EQ (static_cast<int> (ModDest::LFO1Rate), 13);
    EXPECT_EQ (static_cast<int> (ModDest::Amp), ModValues::numDests - 1);
}

TEST (ModMatrix, NewOrDisabledMatrixYieldsZeroSums)
{
    ModMatrix fresh;
    auto v = valuesWithSources (1.0f);
    // The destinations are prefilled with 5, so an all-zero result shows that process overwrites
    // them rather than adding to them.
    v.dests.fill (5.0f);
    fresh.process (v);
    expectAllDestsZeroExcept (v, {});

    ModMatrix disabled;
    // Every slot has depth 1 but is disabled, so nothing may reach the destinations.
    for (int i = 0; i < ModMatrix::numSlots; ++i)
        disabled.setSlot (i, ModSource::Velocity, static_cast<ModDest> (i), 1.0f, false);
    disabled.process (v);
    expectAllDestsZeroExcept (v, {});
}

TEST (ModMatrix, SlotsAddUpPerDestination)
{
    struct Route
    {
        ModSource source;
        ModDest dest;
        float depth;
        bool enabled;
    };
    struct Case
    {
        const char* name;
        std::vector<Route> routes;
        ModDest dest;
        float (*expected) (const ModValues&);
    };

    // In the two-LFO1 case the depths add to 0.75. With LFO1 at 0.6 the cutoff should read 0.45.
    const Case cases[] {
        { "depth 0 adds nothing", { { ModSource::Env1, ModDest::Amp, 0.0f, true } }, ModDest::Amp,
          [] (const ModValues&) { return 0.0f; } },
        { "disabled slot adds nothing", { { ModSource::Env1, ModDest::Amp, 1.0f, false } }, ModDest::Amp,
          [] (const ModValues&) { return 0.0f; } },
        { "two LFO 1 slots on the cutoff",
          { { ModSource::LFO1, ModDest::FilterCutoff, 0.5f, true }, { ModSource::LFO1, ModDest::FilterCutoff, 0.25f, true } },
          ModDest::FilterCutoff, [] (const ModValues& v) { return 0.75f * source (v, ModSource::LFO1); } },
        { "ENV 1 inverted on AMP", { { ModSource::Env1, ModDest::Amp, -1.0f, true } }, ModDest::Amp,
          [] (const ModValues& v) { return -source (v, ModSource::Env1); } },
        { "different sources on one destination",
          { { ModSource::Velocity, ModDest::Osc1Pitch, 2.0f, true }, { ModSource::Macro4, ModDest::Osc1Pitch, -0.5f, true } },
          ModDest::Osc1Pitch,
          [] (const ModValues& v) { return 2.0f * source (v, ModSource::Velocity) - 0.5f * source (v, ModSource::Macro4); } },
        { "depth is used unclamped", { { ModSource::MidiCC, ModDest::Env1Depth, 3.5f, true } }, ModDest::Env1Depth,
          [] (const ModValues& v) { return 3.5f * source (v, ModSource::MidiCC); } },
    };

    for (const auto& c : cases)
    {
        ModMatrix m;
        int slot = 0;
        for (const auto& r : c.routes)
            m.setSlot (slot++, r.source, r.dest, r.depth, r.enabled);

        auto v = valuesWithSources (0.3f);
        const auto sourcesBefore = v.sources;
        m.process (v);
        EXPECT_FLOAT_EQ (dest (v, c.dest), c.expected (v)) << c.name;
        expectAllDestsZeroExcept (v, { c.dest });
        // process must leave the source values unchanged.
        EXPECT_EQ (v.sources, sourcesBefore) << c.name;

        // The sums are rebuilt from zero on every pass.
        const auto first = v.dests;
        m.process (v);
        EXPECT_EQ (v.dests, first) << c.name;
    }
}

TEST (ModMatrix, OneSourceFeedsSeveralDestinations)
{
    ModMatrix m;
    // Slots 0 and 11 are the first and last of the twelve. A ModWheel of 0.8 gives 0.8 × 0.5 = 0.4
    // and 0.8 × -1 = -0.8.
    m.setSlot (0, ModSource::ModWheel, ModDest::Osc1WTPos, 0.5f, true);
    m.setSlot (11, ModSource::ModWheel, ModDest::FilterRes, -1.0f, true);
    auto v = valuesWithSources (0.0f);
    v.sources[static_cast<size_t> (ModSource::ModWheel)] = 0.8f;
    m.process (v);
    EXPECT_FLOAT_EQ (dest (v, ModDest::Osc1WTPos), 0.4f);
    EXPECT_FLOAT_EQ (dest (v, ModDest::FilterRes), -0.8f);
    expectAllDestsZeroExcept (v, { ModDest::Osc1WTPos, ModDest::FilterRes });
}

TEST (ModMatrix, SetSlotIgnoresIndicesOutsideTheTwelve)
{
    ModMatrix m;
    m.setSlot (3, ModSource::Note, ModDest::Osc2Pan, 0.25f, true);
    const auto before = m.slots;

    // The indices include the lowest int32 value. None of them may change any slot, and slot 3
    // must keep its route.
    for (const int index : { 12, -1, 1000, -2147483647 - 1 })
        m.setSlot (index, ModSource::Env2, ModDest::Amp, 1.0f, true);

    for (int i = 0; i < ModMatrix::numSlots; ++i)
    {
        const auto& a = m.slots[static_cast<size_t> (i)];
        const auto& b = before[static_cast<size_t> (i)];
        EXPECT_EQ (a.source, b.source);
        EXPECT_EQ (a.dest, b.dest);
        EXPECT_EQ (a.depth, b.depth);
        EXPECT_EQ (a.enabled, b.enabled);
    }
    EXPECT_EQ (m.slots[3].source, static_cast<int32_t> (ModSource::Note));
    EXPECT_EQ (m.slots[3].dest, static_cast<int32_t> (ModDest::Osc2Pan));
}

TEST (ModMatrix, SlotsNamingUnknownIndicesContributeNothing)
{
    ModMatrix m;
    // Sources 15 and -1 and destinations 19 and -7 must be skipped.
    m.setSlot (0, static_cast<ModSource> (15), ModDest::Amp, 1.0f, true);
    m.setSlot (1, static_cast<ModSource> (-1), ModDest::Amp, 1.0f, true);
    m.setSlot (2, ModSource::Env1, static_cast<ModDest> (19), 1.0f, true);
    m.setSlot (3, ModSource::Env1, static_cast<ModDest> (-7), 1.0f, true);
    m.setSlot (4, ModSource::Env1, ModDest::Osc2Detune, 1.0f, true);
    auto v = valuesWithSources (1.0f);
    m.process (v);
    // Env1 is source 0, so its value is the base 1.0, and only slot 4 contributes.
    EXPECT_FLOAT_EQ (dest (v, ModDest::Osc2Detune), 1.0f);
    expectAllDestsZeroExcept (v, { ModDest::Osc2Detune });
}

TEST (ModMatrix, FiniteSumsForBoundedSources)
{
    ModMatrix m;
    // Slot i routes source i % numSources to destination i % 3 with a depth of alternately +1 and
    // -1, so only destinations 0 to 2 get sums.
    for (int i = 0; i < ModMatrix::numSlots; ++i)
        m.setSlot (i, static_cast<ModSource> (i % ModValues::numSources), static_cast<ModDest> (i % 3),
                   i % 2 == 0 ? 1.0f : -1.0f, true);

    // Sources come from the block; every destination sum is written back into it.
    input_bounds::expectFiniteForBoundedInputs ([&] (std::vector<float>& block)
    {
        ModValues v;
        // The block is read in chunks of numSources values. A tail too short for a full chunk is
        // left as it is.
        for (size_t i = 0; i + ModValues::numSources <= block.size(); i += ModValues::numSources)
        {
            for (size_t s = 0; s < ModValues::numSources; ++s)
                v.sources[s] = block[i + s];
            m.process (v);
            for (size_t d = 0; d < ModValues::numSources; ++d)
                block[i + d] = v.dests[d];
        }
    });
}
