#include "PresetOverwriteQuestion.h"

#include "Presets/PresetFile.h"

// Asked by the editor for disk saves too: the framework's own question takes Return for Overwrite, so the Return
// that picked the file would be one short of replacing it.
EditorDialogs::Question PresetOverwriteQuestion::forFile (const juce::File& file)
{
    const auto root = PresetFile::read (file);
    const auto holds = root != nullptr ? "It holds the preset \"" + root->getStringAttribute ("_name") + "\". "
                                       : juce::String();
    return { "File already exists",
             "There's already a file called: " + file.getFullPathName() + "\n\n" + holds
                 + "Are you sure you want to overwrite it?",
             "Overwrite", "Cancel", EditorDialogs::ReturnKey::no };
}
