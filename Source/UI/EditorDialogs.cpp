#include "EditorDialogs.h"

EditorDialogs::ChooserHook EditorDialogs::chooserHook;
EditorDialogs::MessageHook EditorDialogs::messageHook;

void EditorDialogs::launchChooser (std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                                   ChooserResult onResult)
{
    if (chooserHook)
    {
        slot.reset();
        chooserHook (request, std::move (onResult));
        return;
    }

    slot = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory, request.filePatterns,
                                                request.useNativeDialog);
    slot->launchAsync (request.flags, [onResult = std::move (onResult)] (const juce::FileChooser& chooser) {
        onResult (chooser.getResults());
    });
}

void EditorDialogs::showMessage (const juce::String& title, const juce::String& text)
{
    if (messageHook)
    {
        messageHook (title, text);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}
