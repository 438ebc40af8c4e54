#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The rows the user picked in the framework's own chooser. A chooser that may pick folders answers Open with the
// folder it shows when no file it can reach is picked; a row listed under a name that reaches no file (one that is
// not UTF-8, shown with U+FFFD) is such a pick, and so Open would hand back the whole folder, or a file picked
// before that row was clicked. The rows say what the user picked instead.
class PickedRows : private juce::FileBrowserListener
{
public:
    // Whether a chooser of these flags falls back to its folder: it opens, may pick folders, and its pick is its
    // rows alone (no name can be typed).
    static bool fallBackToTheFolder (int chooserFlags);

    PickedRows() = default;
    ~PickedRows() override;

    // Follows the rows of the framework's chooser titled `title`, when that is the window now open.
    void follow (const juce::String& title);

    // The chooser's answer with the picked rows in its place, as it is when no row was picked or it was cancelled.
    // The rows whose files the framework could not reach are left out and counted in `unreachable`.
    juce::Array<juce::File> answer (const juce::Array<juce::File>& chosen, int& unreachable) const;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override;

    juce::Component::SafePointer<juce::FileBrowserComponent> browser;
    juce::Array<juce::File> rows;

    JUCE_DECLARE_NON_COPYABLE (PickedRows)
};
