#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

// The command line both resource generators share: "[--check] <file>...". Without --check a generator writes
// its output; with it, it only compares, so a test can tell when a committed resource is stale.
struct GeneratorCommandLine
{
    GeneratorCommandLine (int argc, char** argv)
    {
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));

        check = args.contains ("--check");
        args.removeString ("--check");

        for (const auto& arg : args)
            files.add (juce::File::getCurrentWorkingDirectory().getChildFile (arg));
    }

    static int fail (const juce::String& message)
    {
        std::cerr << message << std::endl;
        return 1;
    }

    bool check = false;
    juce::Array<juce::File> files;
};
