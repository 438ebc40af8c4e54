#include "HostEditorCheck.h"

#include "XScreen.h"

namespace
{
constexpr int editorWidth = 1280;
constexpr int editorHeight = 760;
constexpr int reopenings = 3;

// A window of the host's own holding the plug-in's view, as a DAW's plug-in window does.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Ostrel Wave", juce::Colours::darkgrey, 0, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setContentOwned (editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }
};

bool differs (juce::Colour a, juce::Colour b) { return a.getARGB() != b.getARGB(); }
} // namespace

HostEditorCheck::HostEditorCheck (juce::File bundleToLoad, juce::File screenshotFile)
    : bundle (std::move (bundleToLoad)), screenshot (std::move (screenshotFile))
{
}

int HostEditorCheck::run (std::ostream& out)
{
    ignoreXErrors();
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, bundle.getFullPathName());

    juce::String error;
    auto instance = found.isEmpty() ? nullptr : formats.createPluginInstance (*found.getFirst(), 48000.0, 512, error);
    if (instance == nullptr)
        problems.add ("could not load " + bundle.getFullPathName() + " " + error);
    else if (! instance->hasEditor())
        problems.add ("no editor");
    else
        for (int opening = 0; opening <= reopenings; ++opening)
            problems.add (openAndIdle (*instance, opening == 0));
    problems.add (checkRecallAroundTheEditor());

    problems.removeEmptyStrings();
    for (const auto& problem : problems)
        out << "FAIL editor: " << problem << "\n";
    if (problems.isEmpty())
        out << "editor check passed: opened " << (reopenings + 1) << " times at " << editorWidth << " x "
            << editorHeight << ", screenshot " << screenshot.getFullPathName()
            << "; a preset recalled under the host's lock with the editor open and removed\n";
    return problems.isEmpty() ? 0 : 1;
}

juce::String HostEditorCheck::openAndIdle (juce::AudioPluginInstance& instance, bool takeScreenshot)
{
    auto* editor = instance.createEditorIfNeeded();
    if (editor == nullptr)
        return "createEditor gave nothing";

    juce::String problem;
    if (editor->getWidth() != editorWidth || editor->getHeight() != editorHeight)
        problem = "editor is " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());

    auto window = std::make_unique<HostWindow> (editor);
    // The editor idles a while with its timers running, as in a host: the time itself is what is exercised.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    if (takeScreenshot && problem.isEmpty())
    {
        // A busy machine can take seconds to map and paint the window: the screen is read again until it shows
        // the editor, or a deadline has passed.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        auto shot = grabScreenArea (editor->getScreenBounds());
        while (checkScreenshot (shot).isNotEmpty() && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            shot = grabScreenArea (editor->getScreenBounds());
        }
        if (! writePng (shot, screenshot))
            problem = "could not write " + screenshot.getFullPathName();
        else
            problem = checkScreenshot (shot);
    }

    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return problem;
}

// Not blank, and the background art where the window layout puts it: the amber title band of oscillator 1,
// the dark screen of the wave scanner, and the dark top bar.
juce::String HostEditorCheck::checkScreenshot (const juce::Image& shot) const
{
    if (shot.getWidth() != editorWidth || shot.getHeight() != editorHeight)
        return "screenshot is " + juce::String (shot.getWidth()) + " x " + juce::String (shot.getHeight());

    int distinct = 0;
    const auto first = shot.getPixelAt (0, 0);
    for (int y = 0; y < shot.getHeight(); y += 7)
        for (int x = 0; x < shot.getWidth(); x += 7)
            distinct += differs (shot.getPixelAt (x, y), first) ? 1 : 0;
    if (distinct < 1000)
        return "screenshot is blank";

    const auto oscTitle = shot.getPixelAt (100, 58);
    const auto scanner = shot.getPixelAt (900, 200);
    const auto topBar = shot.getPixelAt (640, 4);
    if (oscTitle.getRed() < 200 || oscTitle.getBlue() > 120)
        return "no amber oscillator title band at (100, 58): " + oscTitle.toDisplayString (false);
    if (scanner.getBrightness() > 0.1f)
        return "no dark scanner screen at (900, 200): " + scanner.toDisplayString (false);
    if (topBar.getBrightness() > 0.15f || topBar.getBrightness() < 0.03f)
        return "no dark top bar at (640, 4): " + topBar.toDisplayString (false);
    return {};
}
