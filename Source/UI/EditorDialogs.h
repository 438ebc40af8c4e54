#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Every file chooser and message box the editor opens goes through here, so that tests can read what is shown
// and answer the dialogs. Callers own their chooser (a slot destroyed with them, which closes the chooser) and
// guard their completion handlers, which may arrive after the caller has gone when a test answers late.
class EditorDialogs
{
public:
    struct ChooserRequest
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String filePatterns;
        int flags = 0; // juce::FileBrowserComponent::FileChooserFlags
        bool useNativeDialog = true;
    };

    // The chosen items; an empty array when the user cancelled.
    using ChooserResult = std::function<void (const juce::Array<juce::File>&)>;

    // Puts a new chooser into `slot` (destroying any chooser held there) and opens it asynchronously.
    static void launchChooser (std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                               ChooserResult onResult);

    // An info message without an associated component or callback.
    static void showMessage (const juce::String& title, const juce::String& text);

    // While set, these take every request in place of the real windows (tests).
    using ChooserHook = std::function<void (const ChooserRequest&, ChooserResult)>;
    using MessageHook = std::function<void (const juce::String& title, const juce::String& text)>;
    static ChooserHook chooserHook;
    static MessageHook messageHook;
};
