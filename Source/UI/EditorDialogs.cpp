/*
 * Opens file choosers, message boxes and yes/no questions asynchronously. When the matching static
 * hook is set, no window opens and the hook receives the request and passes the result on. Without
 * a hook, each dialog's callback captures a DialogKeysReturn taken as the dialog opens and gives
 * the keys back before passing the result to the caller. Chooser requests first have their start
 * moved to a folder that exists.
 */
#include "EditorDialogs.h"

#include "DialogKeysReturn.h"
#include "PickedRows.h"
#include "OutsideInput/UserFile.h"

// An empty hook means the real dialog is shown.
EditorDialogs::ChooserHook EditorDialogs::chooserHook;
EditorDialogs::MessageHook EditorDialogs::messageHook;
EditorDialogs::QuestionHook EditorDialogs::questionHook;

// A chooser opened on a missing folder shows nothing to pick from, and a file saved there cannot be written. A save
// chooser that picks files starts on a suggested file; every other request names the folder to start in.
juce::File EditorDialogs::existingStart (const ChooserRequest& request)
{
    const auto& start = request.initialFileOrDirectory;
    if (start == juce::File())
        return start;

    const auto suggestsFile = (request.flags & juce::FileBrowserComponent::saveMode) != 0
                           && (request.flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    auto folder = suggestsFile ? start.getParentDirectory() : start;
    // A root is its own parent, so the climb ends even when nothing on the path exists. Example: a
    // save request for /a/b/c.txt with only /a existing climbs from /a/b to /a, and hands /a and
    // c.txt to UserFile::childOf.
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    return suggestsFile ? UserFile::childOf (folder, start.getFileName()) : folder;
}

void EditorDialogs::launchChooser (std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                                   ChooserResult onResult)
{
    // The unreachable count is dropped for callers that only want the files.
    launchPicker (slot, request, [onResult = std::move (onResult)] (const juce::Array<juce::File>& chosen, int) {
        onResult (chosen);
    });
}

void EditorDialogs::launchPicker (std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& original,
                                  PickResult onResult)
{
    // Works on a copy, so the caller's request keeps its own start.
    auto request = original;
    request.initialFileOrDirectory = existingStart (original);

    if (chooserHook)
    {
        // A chooser left in the slot by an earlier request is destroyed here, just as it is when a
        // new one replaces it below.
        slot.reset();
        chooserHook (request, [onResult = std::move (onResult)] (const juce::Array<juce::File>& chosen) {
            // Hooks report no unreachable picks, so the count passed on here is always 0.
            onResult (chosen, 0);
        });
        return;
    }

    // The chooser has to outlive the asynchronous callback, so it lives in the caller's slot
    // rather than in a local.
    slot = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory, request.filePatterns,
                                                request.useNativeDialog);
    auto picked = std::make_shared<PickedRows>();
    // The captured DialogKeysReturn is built before launchAsync opens the window, so it records
    // the component that had the keys then.
    slot->launchAsync (request.flags, [keys = DialogKeysReturn(), picked, onResult = std::move (onResult)] (const juce::FileChooser& chooser) {
        keys.giveBack();
        int unreachable = 0;
        // PickedRows::answer builds the list from the results and sets `unreachable`, and both go
        // to the caller.
        const auto chosen = picked->answer (chooser.getResults(), unreachable);
        onResult (chosen, unreachable);
    });
    // `picked` is shared with the callback, which reads it when the chooser closes; it follows the
    // open dialog by title only for flags PickedRows::fallBackToTheFolder accepts.
    if (PickedRows::fallBackToTheFolder (request.flags))
        picked->follow (request.title);
}

void EditorDialogs::showMessage (const juce::String& title, const juce::String& text, std::function<void()> onClosed)
{
    show (juce::MessageBoxIconType::InfoIcon, title, text, std::move (onClosed));
}

void EditorDialogs::showWarning (const juce::String& title, const juce::String& text, std::function<void()> onClosed)
{
    show (juce::MessageBoxIconType::WarningIcon, title, text, std::move (onClosed));
}

void EditorDialogs::show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                          std::function<void()> onClosed)
{
    if (messageHook)
    {
        // With a hook, onClosed runs at once, before show returns.
        messageHook (title, text);
        if (onClosed)
            onClosed();
        return;
    }

    // No parent component is given, so the box draws with the default look-and-feel.
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([keys = DialogKeysReturn(),
                                                                                  onClosed = std::move (onClosed)] (int) {
                                                keys.giveBack();
                                                if (onClosed)
                                                    onClosed();
                                            }));
}

void EditorDialogs::ask (const Question& question, Answer onAnswer)
{
    if (questionHook)
    {
        // The hook takes the callback and answers whenever it chooses.
        questionHook (question, std::move (onAnswer));
        return;
    }

    // Owned by the modal manager, which deletes it once the answer has been passed on.
    auto* window = new juce::AlertWindow (question.title, question.text, juce::MessageBoxIconType::WarningIcon);
    // Yes returns 1 and no returns 0. Escape always answers no, and Return goes to whichever
    // button the question names.
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const auto yesTakesReturn = question.returnKey == ReturnKey::yes;
    window->addButton (question.yesButton, 1, yesTakesReturn ? returnKey : juce::KeyPress());
    window->addButton (question.noButton, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                       yesTakesReturn ? juce::KeyPress() : returnKey);

    // A focused button answers Return itself: only the button Return means may hold the focus.
    const auto& returnText = yesTakesReturn ? question.yesButton : question.noButton;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setWantsKeyboardFocus (button->getButtonText() == returnText);

    // The final true hands the window to the modal manager for deletion. Only result 1 counts as
    // yes, so Escape or any other dismissal answers no.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([keys = DialogKeysReturn(),
                                                                         onAnswer = std::move (onAnswer)] (int result) {
                                 keys.giveBack();
                                 if (onAnswer)
                                     onAnswer (result == 1);
                             }),
                             true);
}
