// The VST3 wrapper's own code in process: state blocks reach the plug-in through IComponent::setState as a host
// opening a project hands them over, damaged tails included, and the component saves what it then holds.
#include "WrappedComponent.h"
#include "common/StateTails.h"

#include <gtest/gtest.h>

namespace
{
// Before each block the component is given a fresh instance's state with the bypass off, then on; each block comes
// through a stream that tells its size (the wrapper reads exactly the block) and one that does not. Afterwards the
// component must hold the state before the block's tail and the bypass the tail set, or the one it had when it
// sets none.
TEST (Vst3WrapperStateTails, EachTailGivesTheStateBeforeItAndOnlyAGoodOneSetsTheBypass)
{
    WrappedComponent component;
    ASSERT_TRUE (component.isValid());
    const auto fresh = state_tails::processorStateIn (component.getState());
    const auto state = state_tails::withChangedValues (fresh);
    ASSERT_FALSE (state.isEmpty());
    ASSERT_TRUE (state != fresh);

    for (const bool sizeable : { true, false })
        for (const bool bypassedBefore : { false, true })
            for (const auto& tail : state_tails::cases (state))
            {
                const auto where = juce::String (tail.what) + (sizeable ? ", sizeable" : ", plain") + " stream, bypass "
                                   + (bypassedBefore ? "on" : "off") + " before";
                ASSERT_TRUE (component.setState (state_tails::withWrapperTail (fresh, bypassedBefore)));
                EXPECT_TRUE (component.setState (tail.block, sizeable)) << where;
                const auto expected = state_tails::withWrapperTail (state, tail.bypassSet.value_or (bypassedBefore));
                EXPECT_EQ (state_tails::describeDifference (component.getState(), expected), juce::String()) << where;
            }
}
} // namespace
