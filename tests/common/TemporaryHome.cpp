#include "TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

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
