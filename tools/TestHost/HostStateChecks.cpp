// The plug-in state as a host stores it: learned mappings and every parameter value survive a round trip, and
// the wrapper's tail behind the state is taken only when it fits.
#include "HostChecks.h"

#include "common/StateTails.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

juce::String describeValue (const juce::StringPairArray& values, const juce::String& id)
{
    return id + " = " + (values.containsKey (id) ? values[id] : juce::String ("(missing)"));
}

bool nearlyEqual (double a, double b) { return std::abs (a - b) <= 1.0e-6 * std::max (1.0, std::abs (a)); }

// What an instance holding this state saves once the host bypasses it must be the table's own tail, or the table
// does not say what the wrapper writes.
juce::String bypassedSaveProblem (PluginDriver& driver, const juce::MemoryBlock& state)
{
    auto* bypass = driver.getInstance().getBypassParameter();
    if (bypass == nullptr)
        return "the host sees no bypass parameter";
    driver.setProcessorState (state);
    bypass->setValueNotifyingHost (1.0f);
    driver.render (block); // the bypass reaches the plug-in with this block
    const auto problem = state_tails::describeDifference (driver.getComponentState(), state_tails::withWrapperTail (state, true));
    return problem.isEmpty() ? problem : "a bypassed instance saves a tail other than the table's: " + problem;
}
} // namespace

juce::String HostChecks::checkLearnedMappingFromState()
{
    juce::String error;
    auto driver = createDriver (rate, block, error);
    if (driver == nullptr)
        return "could not instantiate: " + error;

    // The state a host would have saved after controller 74 was learned for the filter cutoff.
    auto state = driver->getProcessorStateXml();
    if (state == nullptr)
        return "the plug-in returned no readable state";
    auto* mappings = state->getChildByName ("MidiMappings");
    if (mappings == nullptr)
        return "the saved state has no MidiMappings element";
    mappings->setAttribute ("cc74", "filter_cutoff");

    auto fresh = createDriver (rate, block, error);
    if (fresh == nullptr)
        return "could not instantiate: " + error;
    fresh->setProcessorStateXml (*state);

    // A mapped controller moves its parameter inside the plug-in; the state is where a host can see it.
    fresh->render (block, midiOf ({ juce::MidiMessage::controllerEvent (1, 74, 127) }));
    const auto up = fresh->getStateValues();
    fresh->render (block, midiOf ({ juce::MidiMessage::controllerEvent (1, 74, 0) }));
    const auto down = fresh->getStateValues();

    juce::StringArray problems;
    if (! nearlyEqual (up["filter_cutoff"].getDoubleValue(), 20000.0))
        problems.add ("after CC 74 = 127: " + describeValue (up, "filter_cutoff"));
    if (! nearlyEqual (down["filter_cutoff"].getDoubleValue(), 20.0))
        problems.add ("after CC 74 = 0: " + describeValue (down, "filter_cutoff"));

    const auto saved = fresh->getProcessorStateXml();
    const auto* savedMappings = saved != nullptr ? saved->getChildByName ("MidiMappings") : nullptr;
    if (savedMappings == nullptr || savedMappings->getStringAttribute ("cc74") != "filter_cutoff")
        problems.add ("the restored mapping is not saved again");
    return problems.joinIntoString ("; ");
}

juce::String HostChecks::checkStateRoundTrip()
{
    juce::String error;
    auto original = createDriver (rate, block, error);
    if (original == nullptr)
        return "could not instantiate: " + error;

    juce::Random random (20261215);
    const auto parameters = original->getOwnParameters();
    if (parameters.size() != 156)
        return "host sees " + juce::String (static_cast<int> (parameters.size())) + " parameters";
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (random.nextFloat());
    original->render (block); // the values reach the plug-in with this block

    juce::MemoryBlock savedByHost;
    original->getInstance().getStateInformation (savedByHost);
    const auto originalValues = original->getStateValues();

    auto restored = createDriver (rate, block, error);
    if (restored == nullptr)
        return "could not instantiate: " + error;
    restored->getInstance().setStateInformation (savedByHost.getData(), static_cast<int> (savedByHost.getSize()));
    const auto restoredValues = restored->getStateValues();

    juce::StringArray problems;
    if (originalValues.size() != 156)
        problems.add ("the state holds " + juce::String (originalValues.size()) + " parameters");
    for (const auto& id : originalValues.getAllKeys())
        if (! nearlyEqual (originalValues[id].getDoubleValue(), restoredValues[id].getDoubleValue()))
            problems.add (describeValue (originalValues, id) + " came back as " + restoredValues[id]);

    // What the host sees must agree too. The original's host-side values still hold the numbers the host sent,
    // so they are refreshed from its own plug-in first (restoring its own state changes nothing). A switch keeps
    // the number it was sent and reads it as on above 0.5, so switches are compared as on or off.
    original->getInstance().setStateInformation (savedByHost.getData(), static_cast<int> (savedByHost.getSize()));
    const auto restoredParameters = restored->getOwnParameters();
    for (size_t i = 0; i < std::min (restoredParameters.size(), parameters.size()); ++i)
    {
        const float expected = parameters[i]->getValue(), actual = restoredParameters[i]->getValue();
        const bool agrees = parameters[i]->getNumSteps() == 2 ? (expected >= 0.5f) == (actual >= 0.5f)
                                                              : std::abs (expected - actual) <= 1.0e-6f;
        if (! agrees)
            problems.add (restoredParameters[i]->getName (64) + " reads " + juce::String (actual) + " to the host, expected "
                          + juce::String (expected));
    }

    juce::MemoryBlock savedAgain;
    restored->getInstance().getStateInformation (savedAgain);
    if (savedAgain != savedByHost)
        problems.add ("the restored instance saves " + juce::String (static_cast<int> (savedAgain.getSize()))
                      + " bytes that differ from the " + juce::String (static_cast<int> (savedByHost.getSize())) + " it was given");

    if (problems.size() > 6)
        problems.removeRange (6, problems.size());
    return problems.joinIntoString ("; ");
}

// Each block goes to a fresh instance's component byte for byte, as a host opening a project hands it over. The
// instance must then save the state before the tail and the bypass the tail set (a damaged one, or one far larger
// than the wrapper writes, sets none).
juce::String HostChecks::checkStateTails()
{
    juce::String error;
    auto source = createDriver (rate, block, error);
    if (source == nullptr)
        return "could not instantiate: " + error;
    const auto fresh = source->getProcessorState();
    const auto state = state_tails::withChangedValues (fresh);
    if (state.isEmpty() || state == fresh)
        return "no state differing from a fresh instance's could be made";

    juce::StringArray problems;
    problems.add (bypassedSaveProblem (*source, state));
    problems.removeEmptyStrings();

    auto rows = state_tails::cases (state);
    for (auto& large : state_tails::largeCases (state))
        rows.push_back (std::move (large));
    for (const auto& tail : rows)
    {
        auto restored = createDriver (rate, block, error);
        if (restored == nullptr)
            return "could not instantiate: " + error;
        restored->setProcessorState (tail.block);

        const bool bypassed = tail.bypassSet.value_or (false);
        auto problem = state_tails::describeDifference (restored->getComponentState(), state_tails::withWrapperTail (state, bypassed));
        const auto* bypass = restored->getInstance().getBypassParameter();
        if (problem.isEmpty() && (bypass == nullptr || (bypass->getValue() >= 0.5f) != bypassed))
            problem = "the host's Bypass parameter does not follow the wrapper's";
        if (problem.isNotEmpty())
            problems.add (juce::String (tail.what) + ": " + problem);
    }
    return problems.joinIntoString ("; ");
}

// Each block goes to the component through a stream that answers in pieces, over a state with the bypass off; the
// instance must then save what the same block gives read in one piece.
juce::String HostChecks::checkStateInPieces()
{
    juce::String error;
    auto restored = createDriver (rate, block, error);
    if (restored == nullptr)
        return "could not instantiate: " + error;
    const auto fresh = restored->getProcessorState();
    const auto state = state_tails::withChangedValues (fresh);

    juce::StringArray problems;
    for (const auto piece : state_tails::pieceSizes)
        for (const auto& tail : state_tails::cases (state))
        {
            const auto where = juce::String (tail.what) + " in pieces of " + juce::String (static_cast<int> (piece)) + ": ";
            restored->setProcessorState (state_tails::withWrapperTail (fresh, false));
            if (! restored->setComponentStateInPieces (tail.block, piece))
            {
                problems.add (where + "refused");
                continue;
            }
            const auto expected = state_tails::withWrapperTail (state, tail.bypassSet.value_or (false));
            if (const auto problem = state_tails::describeDifference (restored->getComponentState(), expected); problem.isNotEmpty())
                problems.add (where + problem);
        }
    if (problems.size() > 6)
        problems.removeRange (6, problems.size());
    return problems.joinIntoString ("; ");
}
