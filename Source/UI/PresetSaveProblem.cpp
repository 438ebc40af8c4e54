/*
 * Builds the plain-language reasons a preset save failed, each starting with notSaved's prefix.
 * forName turns the name check into a sentence, or into empty for a good name. forUserFile and
 * forChosenFile test the target path from the path itself down to its folder. show passes a
 * finished reason to the warning dialog.
 */
#include "PresetSaveProblem.h"

#include "EditorDialogs.h"

namespace
{
juce::String notSaved (const juce::String& why) { return "The preset was not saved: " + why; }
} // namespace

juce::String PresetSaveProblem::forName (const juce::String& name)
{
    switch (PresetFile::checkPresetName (name))
    {
        case PresetFile::NameCheck::ok:
            return {};
        case PresetFile::NameCheck::blank:
            return notSaved ("the name is empty.");
        case PresetFile::NameCheck::dotsOnly:
            // The trimmed name is quoted here, while the forbidden-character case below quotes the
            // name as given.
            return notSaved ("the name \"" + name.trim() + "\" is not allowed.\nA name cannot be \".\" or \"..\".");
        case PresetFile::NameCheck::forbiddenCharacter:
            return notSaved ("the name \"" + name + "\" is not allowed.\nA name cannot contain \"/\", \"\\\" or "
                             "control characters.");
        case PresetFile::NameCheck::tooLong:
            // maxPresetNameBytes counts bytes, so the message gives it as a count of characters
            // and adds that letters taking more than one byte lower it.
            return notSaved ("the name is too long.\nA name can have at most "
                             + juce::String (PresetFile::maxPresetNameBytes)
                             + " characters (fewer where it uses accented or other non-English letters).");
    }

    // Reached only for a value outside the listed cases; empty means no reason, as for ok.
    return {};
}

juce::String PresetSaveProblem::forUserFile (const juce::File& file)
{
    // For the user folder a missing parent means it could not be created, which is worded
    // differently from the chosen-file case.
    if (! file.getParentDirectory().isDirectory())
        return notSaved ("the folder\n" + file.getParentDirectory().getFullPathName() + "\ncannot be created.");

    return forChosenFile (file);
}

juce::String PresetSaveProblem::forChosenFile (const juce::File& file)
{
    // A folder is never replaced by a preset, empty or not.
    if (file.isDirectory())
        return notSaved ("the path\n" + file.getFullPathName() + "\nis a folder.");

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        return notSaved ("the folder\n" + folder.getFullPathName() + "\ndoes not exist.");

    if (! folder.hasWriteAccess())
        return notSaved ("the folder\n" + folder.getFullPathName() + "\ncannot be written.");

    // None of the checks above explained the failure, so the file itself is named.
    return notSaved ("the file\n" + file.getFullPathName() + "\ncould not be written.");
}

void PresetSaveProblem::show (const juce::String& reason, std::function<void()> onClosed)
{
    EditorDialogs::showWarning (title, reason, std::move (onClosed));
}
