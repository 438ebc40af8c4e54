#include "common/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// No message manager of the tests' own: each component brings up the framework and its message thread, and the
// last one to go shuts both down, as in a host. One held across them would keep the message thread's quit flag
// from the first shutdown, and the next component would wait for the message lock for ever.
int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
