// The VST3 wrapper's own code in process: state blocks reach the plug-in through IComponent::setState as a host
// opening a project hands them over, damaged tails included, and the component saves what it then holds.
#include "WrappedComponent.h"
#include "common/StateTails.h"

#include <gtest/gtest.h>

namespace
{
struct Stream
{
    bool sizeable;
    size_t pieceSize; // 0: each read is answered whole
    juce::String describe() const
    {
        return juce::String (sizeable ? "sizeable" : "plain") + " stream"
               + (pieceSize > 0 ? " in pieces of " + juce::String (static_cast<int> (pieceSize)) : juce::String());
    }
};

// A stream that tells its size is read in one piece of exactly the block, one that does not in chunks, and a host
// may answer either in pieces.
std::vector<Stream> streams()
{
    std::vector<Stream> all { { true, 0 }, { false, 0 } };
    for (const auto piece : state_tails::pieceSizes)
        all.push_back ({ true, piece });
    return all;
}

// What the component saves after the block went in through this stream, over a fresh instance's state with the
// bypass as given; empty when it holds the state before the block's tail and the bypass the tail set, or the one
// it had when it sets none.
juce::String restoreProblem (WrappedComponent& component, const juce::MemoryBlock& fresh, const juce::MemoryBlock& state,
                             const state_tails::Case& tail, const Stream& stream, bool bypassedBefore)
{
    if (! component.setState (state_tails::withWrapperTail (fresh, bypassedBefore)))
        return "the fresh state was refused";
    if (! component.setState (tail.block, stream.sizeable, stream.pieceSize))
        return "the block was refused";
    const auto expected = state_tails::withWrapperTail (state, tail.bypassSet.value_or (bypassedBefore));
    return state_tails::describeDifference (component.getState(), expected);
}

class Vst3WrapperStateTails : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (component.isValid());
        fresh = state_tails::processorStateIn (component.getState());
        state = state_tails::withChangedValues (fresh);
        ASSERT_FALSE (state.isEmpty());
        ASSERT_TRUE (state != fresh);
    }

    WrappedComponent component;
    juce::MemoryBlock fresh, state;
};

// Every row through every stream, over the bypass off and then on: a block in pieces restores as in one read.
TEST_F (Vst3WrapperStateTails, EachTailGivesTheStateBeforeItAndOnlyAGoodOneSetsTheBypass)
{
    for (const auto& stream : streams())
        for (const bool bypassedBefore : { false, true })
            for (const auto& tail : state_tails::cases (state))
                EXPECT_EQ (restoreProblem (component, fresh, state, tail, stream, bypassedBefore), juce::String())
                    << tail.what << ", " << stream.describe() << ", bypass " << (bypassedBefore ? "on" : "off") << " before";
}

// Tails far larger than any the wrapper writes are no tail of ours: the state before them is restored, the bypass kept.
TEST_F (Vst3WrapperStateTails, LargeTreesInTheTailAreNotTaken)
{
    for (const auto& tail : state_tails::largeCases (state))
        for (const bool sizeable : { true, false })
            EXPECT_EQ (restoreProblem (component, fresh, state, tail, { sizeable, 0 }, true), juce::String())
                << tail.what << ", " << Stream { sizeable, 0 }.describe();
}
} // namespace
