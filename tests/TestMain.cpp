#include "common/TemporaryHome.h"
#include "common/XDisplaySupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One message manager for the whole run: parameter trees, timers and file code expect it.
int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = RUN_ALL_TESTS();
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
