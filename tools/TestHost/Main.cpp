// A console host that loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW does, and checks
// what a host sees. Usage: OstrelWaveTestHost check <path to Ostrel Wave.vst3>
#include "HostChecks.h"

#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 3 || juce::String (argv[1]) != "check")
    {
        std::cerr << "usage: OstrelWaveTestHost check <bundle.vst3>\n";
        return 2;
    }

    HostChecks checks { juce::File { juce::String (argv[2]) } };
    checks.runAll();
    return checks.report (std::cout);
}
