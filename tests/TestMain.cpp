#include "common/XDisplaySupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Tests construct processors, which scan the user preset folder under HOME: keep them off the real one.
std::string useTemporaryHome()
{
    std::string pattern = "/tmp/ostrel-tests-home-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    ::setenv ("HOME", pattern.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    // An account as a desktop sets it up: the choosers start in these folders.
    for (const char* folder : { "/Documents", "/Desktop", "/Music" })
        juce::File (pattern + folder).createDirectory();
    return pattern;
}
} // namespace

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
