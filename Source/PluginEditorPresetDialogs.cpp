#include "PluginEditor.h"

#include "Presets/PresetFile.h"
#include "UI/DialogKeysReturn.h"
#include "UI/EditorDialogs.h"
#include "UI/PresetOverwriteQuestion.h"
#include "UI/PresetSaveProblem.h"

// The save dialog, the disk chooser and the import chooser. The editor owns all three and dismisses them when it
// goes; every completion handler checks that the editor is still there before acting.

namespace
{
const char* const userCategory = "USER";

enum SaveDialogResult
{
    cancelled = 0,
    saveToUser = 1,
    saveToDisk = 2
};

juce::File documentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

// The file the disk chooser suggests: spaces become "_", and no separator can lead out of the documents folder.
juce::File suggestedDiskFile (const juce::String& name)
{
    return UserFile::childOf (documentsFolder(), PresetFile::fileNameFor (name.replaceCharacters ("/\\", "__")));
}

// A single file whose name was taken in USER is listed under another: the user is told which.
juce::String keptAsLine (const juce::File& source, const juce::File& copy)
{
    return "\"" + source.getFileName() + "\" was kept as \"" + PresetFile::displayNameFor (copy)
         + "\", beside the preset of the same name.";
}

// The counts line, what could not be read or written (as an export says it), how many folder presets took new
// names, and the renamed single files.
juce::String importReport (int count, int numSources, const PresetImport& import, const juce::StringArray& renamed)
{
    juce::StringArray lines { juce::String (count) + " presets loaded from " + juce::String (numSources) + " folder(s)." };
    juce::StringArray failed;
    import.failures.addFailureParts (failed);
    if (! failed.isEmpty())
        lines.add (failed.joinIntoString (", ") + ".");
    if (import.renamed > 0)
        lines.add (juce::String (import.renamed) + " from folder(s) kept under new names, as theirs were taken.");
    lines.addArray (renamed);
    return lines.joinIntoString ("\n");
}

void saveToDiskFile (PresetManager& manager, const juce::String& name, const juce::File& file)
{
    if (manager.savePresetToDisk (name, file))
        EditorDialogs::showMessage ("Saved", "Preset saved to:\n" + file.getFullPathName());
    else
        PresetSaveProblem::show (PresetSaveProblem::forChosenFile (file));
}
} // namespace

void OstrelWaveAudioProcessorEditor::onSavePreset()
{
    saveDialog.reset();
    saveDialog = std::make_unique<juce::AlertWindow> ("Save Preset", "Enter a name for this preset:",
                                                      juce::MessageBoxIconType::NoIcon);
    saveDialog->addTextEditor ("name", {}, "Preset name", false);
    saveDialog->addButton ("Save to USER", saveToUser, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Save to Disk", saveToDisk);
    saveDialog->addButton ("Cancel", cancelled, juce::KeyPress (juce::KeyPress::escapeKey));

    if (const auto* playing = processorRef.presetManager.playingEntry())
        saveDialog->getTextEditor ("name")->setText (playing->name, false);

    juce::Component::SafePointer<OstrelWaveAudioProcessorEditor> safeThis (this);
    // Weak, so a callback of a dialog that has gone never mistakes a new dialog at the same address for its own.
    juce::Component::SafePointer<juce::AlertWindow> dialog (saveDialog.get());
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, dialog, keys = DialogKeysReturn()] (int result) {
                                     keys.giveBack();
                                     if (safeThis != nullptr)
                                         safeThis->saveDialogFinished (result, dialog.getComponent());
                                 }),
                                 false);
    // Typing replaces the offered name at once.
    saveDialog->getTextEditor ("name")->grabKeyboardFocus();
}

// A dialog that is no longer the open one (replaced, or dismissed with the editor) has nothing to finish.
void OstrelWaveAudioProcessorEditor::saveDialogFinished (int result, const juce::AlertWindow* dialog)
{
    if (dialog == nullptr || dialog != saveDialog.get())
        return;

    const auto finished = std::move (saveDialog);
    const auto name = finished->getTextEditorContents ("name").trim();
    if (result == cancelled || name.isEmpty())
        return;

    if (result == saveToUser)
        saveToUserFolder (name);
    else if (result == saveToDisk)
        chooseDiskFile (name);
}

void OstrelWaveAudioProcessorEditor::saveToUserFolder (const juce::String& name)
{
    if (const auto problem = PresetSaveProblem::forName (name); problem.isNotEmpty())
    {
        PresetSaveProblem::show (problem);
        return;
    }

    auto& manager = processorRef.presetManager;
    if (! manager.savingReplacesAnotherPreset (name, userCategory))
    {
        writeToUserFolder (name);
        return;
    }

    juce::Component::SafePointer<OstrelWaveAudioProcessorEditor> safeThis (this);
    EditorDialogs::ask (PresetOverwriteQuestion::forFile (PresetManager::userPresetFile (name, userCategory)),
                        [safeThis, name] (bool overwrite) {
                            if (safeThis != nullptr && overwrite)
                                safeThis->writeToUserFolder (name);
                        });
}

void OstrelWaveAudioProcessorEditor::writeToUserFolder (const juce::String& name)
{
    auto& manager = processorRef.presetManager;
    const auto file = PresetManager::userPresetFile (name, userCategory);
    if (! manager.savePreset (name, userCategory))
    {
        PresetSaveProblem::show (PresetSaveProblem::forUserFile (file));
        return;
    }
    // The sound that plays is now this preset: the strip names it, and saving it again asks nothing.
    manager.setCurrentToFile (file);
    presetBrowser.refresh();
    updatePresetDisplay();
}

void OstrelWaveAudioProcessorEditor::chooseDiskFile (const juce::String& name)
{
    EditorDialogs::ChooserRequest request;
    request.title = "Save Preset to Disk";
    request.initialFileOrDirectory = suggestedDiskFile (name);
    request.filePatterns = PresetFile::wildcard;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    juce::Component::SafePointer<OstrelWaveAudioProcessorEditor> safeThis (this);
    EditorDialogs::launchChooser (fileChooser, request, [safeThis, name] (const juce::Array<juce::File>& chosen) {
        if (safeThis == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;
        // IMPORT lists preset files only: a name typed without the extension gets it, and the question and the
        // message are about the file written.
        const auto file = PresetFile::withExtension (chosen.getFirst());
        if (! file.existsAsFile()) // a folder in its place is refused and named as a folder
        {
            saveToDiskFile (safeThis->processorRef.presetManager, name, file);
            return;
        }
        EditorDialogs::ask (PresetOverwriteQuestion::forFile (file), [safeThis, name, file] (bool overwrite) {
            if (safeThis != nullptr && overwrite)
                saveToDiskFile (safeThis->processorRef.presetManager, name, file);
        });
    });
}

void OstrelWaveAudioProcessorEditor::onImportPresets()
{
    EditorDialogs::ChooserRequest request;
    request.title = "Select a .rqpreset file or a preset folder";
    request.initialFileOrDirectory = documentsFolder();
    request.filePatterns = PresetFile::wildcard;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::canSelectDirectories
                  | juce::FileBrowserComponent::canSelectMultipleItems;
    request.useNativeDialog = EditorDialogs::nativeChooserPicksFilesAndFolders (EditorDialogs::thisPlatform);

    juce::Component::SafePointer<OstrelWaveAudioProcessorEditor> safeThis (this);
    EditorDialogs::launchPicker (fileChooser, request, [safeThis] (const juce::Array<juce::File>& chosen, int unreachable) {
        if (safeThis != nullptr && (! chosen.isEmpty() || unreachable > 0))
            safeThis->importChosen (chosen, unreachable);
    });
}

// Files of other kinds are passed over silently; presets that could not be read or copied are counted, as an
// export counts its own, and so are the picks the chooser could not reach. One import over all the items, so
// names taken in USER are looked up once.
void OstrelWaveAudioProcessorEditor::importChosen (const juce::Array<juce::File>& chosen, int unreachable)
{
    int count = 0;
    PresetImport import;
    import.failures.unreadable += unreachable;
    juce::StringArray sources;
    juce::StringArray renamed;
    for (const auto& item : chosen)
    {
        if (item.isDirectory())
        {
            count += processorRef.presetManager.importFromFolder (item, &import);
            sources.addIfNotAlreadyThere (item.getFullPathName());
            continue;
        }
        if (! item.existsAsFile() || ! item.hasFileExtension (PresetFile::extension))
            continue;
        auto result = UserFile::CopyResult::copied;
        const auto copy = processorRef.presetManager.importFile (item, &result, &import);
        import.failures.add (result, count);
        if (copy == juce::File())
            continue;
        sources.addIfNotAlreadyThere (userCategory);
        if (copy.getFileNameWithoutExtension() != item.getFileNameWithoutExtension())
            renamed.add (keptAsLine (item, copy));
    }

    presetBrowser.refresh();
    updatePresetDisplay();
    const auto show = import.failures.nothingDone (count) ? EditorDialogs::showWarning : EditorDialogs::showMessage;
    show ("Import complete", importReport (count, sources.size(), import, renamed), {});
}

void OstrelWaveAudioProcessorEditor::closePresetDialogs()
{
    saveDialog.reset();
    fileChooser.reset();
}
