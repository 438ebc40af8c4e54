// A console host that loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW does.
//   OstrelWaveTestHost check <Ostrel Wave.vst3> [factory folder]         checks what a host sees and hears
//   OstrelWaveTestHost editor <Ostrel Wave.vst3> <screenshot.png>        opens the editor under X, screenshots it
//   OstrelWaveTestHost screenshot <out.png> <x> <y> <w> <h>              writes that area of the X screen
//   OstrelWaveTestHost demo <Ostrel Wave.vst3> <preset.rqpreset> <out.wav>  renders a short phrase to a file
//   OstrelWaveTestHost click <x> <y> | key <X key name> [times] | pixel <x> <y>   input through the X server, a screen pixel
#include "DemoRender.h"
#include "HostChecks.h"
#include "HostEditorCheck.h"
#include "XScreen.h"
#include "common/XServerInput.h"

#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::String mode = argc > 1 ? argv[1] : "";

    if (mode == "check" && (argc == 3 || argc == 4))
    {
        HostChecks checks { juce::File { juce::String (argv[2]) }, argc == 4 ? juce::File { juce::String (argv[3]) } : juce::File() };
        checks.runAll();
        return checks.report (std::cout);
    }

    if (mode == "editor" && argc == 4)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return HostEditorCheck { cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]) }.run (std::cout);
    }

    if (mode == "screenshot" && argc == 7)
    {
        const juce::Rectangle<int> area (std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]), std::atoi (argv[6]));
        return writeScreenshot (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), area, std::cout);
    }

    if (mode == "demo" && argc == 5)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return renderDemo (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]), cwd.getChildFile (argv[4]), std::cout);
    }

    // Input made by the X server goes where the server sends it, as a user's does: a key to the focused window.
    if (mode == "click" && argc == 4)
        return clickOnServer (std::atoi (argv[2]), std::atoi (argv[3])) ? 0 : 1;

    // "Shift+Tab" holds Shift down; a count repeats the key.
    if (mode == "key" && (argc == 3 || argc == 4))
    {
        const juce::String name (argv[2]);
        const auto withShift = name.startsWith ("Shift+");
        const auto keySym = keySymNamed ((withShift ? name.substring (6) : name).toRawUTF8());
        for (int i = 0; i < (argc == 4 ? std::atoi (argv[3]) : 1); ++i)
            if (! pressKeyOnServer (keySym, withShift))
                return 1;
        return 0;
    }

    if (mode == "pixel" && argc == 4)
    {
        std::cout << grabScreenArea ({ std::atoi (argv[2]), std::atoi (argv[3]), 1, 1 }).getPixelAt (0, 0)
                         .toDisplayString (false).toLowerCase() << "\n";
        return 0;
    }

    std::cerr << "usage: OstrelWaveTestHost check <bundle.vst3> [factory folder]\n"
                 "       OstrelWaveTestHost editor <bundle.vst3> <screenshot.png>\n"
                 "       OstrelWaveTestHost screenshot <out.png> <x> <y> <w> <h>\n"
                 "       OstrelWaveTestHost demo <bundle.vst3> <preset.rqpreset> <out.wav>\n"
                 "       OstrelWaveTestHost click <x> <y> | key <[Shift+]X key name> [times] | pixel <x> <y>\n";
    return 2;
}
