#include "PickedRows.h"

namespace
{
juce::FileBrowserComponent* browserIn (juce::Component& window)
{
    for (auto* child : window.getChildren())
    {
        if (auto* found = dynamic_cast<juce::FileBrowserComponent*> (child))
            return found;
        if (auto* found = browserIn (*child))
            return found;
    }
    return nullptr;
}
} // namespace

bool PickedRows::fallBackToTheFolder (int chooserFlags)
{
    using Flags = juce::FileBrowserComponent;
    return (chooserFlags & Flags::openMode) != 0 && (chooserFlags & Flags::canSelectDirectories) != 0
        && (chooserFlags & (Flags::canSelectMultipleItems | Flags::filenameBoxIsReadOnly)) != 0;
}

PickedRows::~PickedRows()
{
    if (browser != nullptr)
        browser->removeListener (this);
}

// The chooser enters its modal state as it is launched, so the window now open is the one just launched. A
// platform's own dialog is no such window, and has no rows to follow.
void PickedRows::follow (const juce::String& title)
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr || dialog->getName() != title || browser != nullptr)
        return;
    browser = browserIn (*dialog);
    if (browser != nullptr)
        browser->addListener (this);
}

juce::Array<juce::File> PickedRows::answer (const juce::Array<juce::File>& chosen, int& unreachable) const
{
    unreachable = 0;
    if (chosen.isEmpty() || rows.isEmpty())
        return chosen;
    juce::Array<juce::File> reached;
    for (const auto& row : rows)
    {
        if (row.exists())
            reached.add (row);
        else
            ++unreachable;
    }
    return reached;
}

void PickedRows::selectionChanged()
{
    rows.clearQuick();
    if (browser == nullptr)
        return;
    const auto* list = browser->getDisplayComponent();
    for (int i = 0; i < list->getNumSelectedFiles(); ++i)
        rows.add (list->getSelectedFile (i));
}

// A folder opened in the chooser: its rows are not picked yet.
void PickedRows::browserRootChanged (const juce::File&) { rows.clearQuick(); }
