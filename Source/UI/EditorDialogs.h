#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Every file chooser, message box and question the editor opens goes through here, so that tests can read what is
// shown and answer the dialogs. Callers own their chooser (a slot destroyed with them, which closes the chooser) and
// guard their completion handlers, which may arrive after the caller has gone when a test answers late.
// Every real chooser, message and question gives the keys back when it closes, before its handler runs, to the
// component that had them when it opened (DialogKeysReturn), the X input focus of its window included.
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

    // The framework's own browser where the platform's dialogs cannot do the job: a native chooser on Linux picks
    // files or folders, never both, and cannot pick a folder to save into.
    static constexpr bool nativeChoosersPickFolders =
#if JUCE_LINUX || JUCE_BSD
        false;
#else
        true;
#endif

    enum class Platform
    {
        macOS,
        windows,
        linuxOrBsd,
        other
    };

    static constexpr Platform thisPlatform =
#if JUCE_MAC
        Platform::macOS;
#elif JUCE_WINDOWS
        Platform::windows;
#elif JUCE_LINUX || JUCE_BSD
        Platform::linuxOrBsd;
#else
        Platform::other;
#endif

    // Whether the platform's own chooser picks files and folders in one dialog, as IMPORT asks. The macOS panel
    // does; the Windows one turns folder-only once folders may be picked, and the Linux ones pick files or folders.
    static constexpr bool nativeChooserPicksFilesAndFolders (Platform platform) { return platform == Platform::macOS; }

    // The chosen items; an empty array when the user cancelled.
    using ChooserResult = std::function<void (const juce::Array<juce::File>&)>;

    // The chosen items, and how many picked rows named a file the chooser could not reach (listed under a name
    // that is not UTF-8, with U+FFFD): the framework's own chooser answers such a pick with the folder it shows,
    // or with a file picked before it, so the rows picked are the answer, less those it could not reach.
    using PickResult = std::function<void (const juce::Array<juce::File>& chosen, int unreachable)>;

    // Puts a new chooser into `slot` (destroying any chooser held there) and opens it asynchronously. A start
    // folder that does not exist is replaced by its nearest existing parent, keeping a suggested file name.
    static void launchChooser (std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                               ChooserResult onResult);

    // As launchChooser, also telling the picks it could not reach: for a chooser that picks files and folders.
    static void launchPicker (std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                              PickResult onResult);

    // An info message, or a warning for something that failed, without an associated component; `onClosed`
    // runs when it is dismissed.
    static void showMessage (const juce::String& title, const juce::String& text, std::function<void()> onClosed = {});
    static void showWarning (const juce::String& title, const juce::String& text, std::function<void()> onClosed = {});

    // Which answer the Return key gives.
    enum class ReturnKey
    {
        yes,
        no
    };

    struct Question
    {
        juce::String title;
        juce::String text;
        juce::String yesButton;
        juce::String noButton; // also Escape
        // A question whose yes replaces something keeps Return on no: a Return meant for the dialog before it (a
        // name typed and Return pressed twice) must not replace anything.
        ReturnKey returnKey = ReturnKey::no;
    };

    // Asks asynchronously; the answer is true for the first button, false for the second or a dismissed window.
    using Answer = std::function<void (bool)>;
    static void ask (const Question& question, Answer onAnswer);

    // While set, these take every request in place of the real windows (tests). A caught message counts as
    // dismissed at once.
    using ChooserHook = std::function<void (const ChooserRequest&, ChooserResult)>;
    using MessageHook = std::function<void (const juce::String& title, const juce::String& text)>;
    using QuestionHook = std::function<void (const Question&, Answer)>;
    static ChooserHook chooserHook;
    static MessageHook messageHook;
    static QuestionHook questionHook;

private:
    static void show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                      std::function<void()> onClosed);
    static juce::File existingStart (const ChooserRequest& request);
};
