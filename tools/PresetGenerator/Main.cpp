// Generates the factory preset bank from recipes.txt:
//   OstrelPresetGenerator <recipes.txt> <factory folder>           writes <folder>/<CATEGORY>/<Name>.rqpreset
//   OstrelPresetGenerator --check <recipes.txt> <factory folder>   exits 1 unless the folder holds exactly that
#include "FactoryBank.h"
#include "RecipeBook.h"
#include "GeneratorCommandLine.h"
#include "common/ParameterTreeHost.h"

#include <iostream>

namespace
{
const auto fail = GeneratorCommandLine::fail;

juce::Array<juce::File> presetFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.rqpreset");
}

int writeBank (const std::vector<FactoryBank::PresetText>& texts, const juce::File& folder)
{
    for (auto& stale : presetFilesIn (folder))
        stale.deleteFile();

    for (const auto& preset : texts)
    {
        const auto file = folder.getChildFile (preset.category).getChildFile (preset.fileName);

        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText (preset.text, false, false, nullptr))
            return fail ("cannot write " + file.getFullPathName());
    }

    std::cout << "wrote " << texts.size() << " presets into " << folder.getFullPathName() << std::endl;
    return 0;
}

int checkBank (const std::vector<FactoryBank::PresetText>& texts, const juce::File& folder)
{
    juce::StringArray problems;
    juce::Array<juce::File> expected;

    for (const auto& preset : texts)
    {
        const auto file = folder.getChildFile (preset.category).getChildFile (preset.fileName);
        expected.add (file);

        if (! file.existsAsFile())
            problems.add ("missing: " + file.getFullPathName());
        else if (file.loadFileAsString() != preset.text)
            problems.add ("differs from its recipe: " + file.getFullPathName());
    }

    for (const auto& file : presetFilesIn (folder))
        if (! expected.contains (file))
            problems.add ("not in the recipes: " + file.getFullPathName());

    if (! problems.isEmpty())
        return fail (problems.joinIntoString ("\n") + "\nrun OstrelPresetGenerator to regenerate the bank");

    std::cout << "the factory bank matches its " << texts.size() << " recipes" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const GeneratorCommandLine commandLine (argc, argv);

    if (commandLine.files.size() != 2)
        return fail ("usage: OstrelPresetGenerator [--check] <recipes.txt> <factory folder>");

    const auto recipes = commandLine.files[0];
    const auto folder = commandLine.files[1];

    if (! recipes.existsAsFile())
        return fail ("no recipe file " + recipes.getFullPathName());

    RecipeBook book;
    juce::StringArray errors;
    ParameterTreeHost host;
    std::vector<FactoryBank::PresetText> texts;

    if (! book.parse (recipes.loadFileAsString(), errors) || ! FactoryBank (host).build (book, texts, errors))
        return fail (recipes.getFileName() + ":\n" + errors.joinIntoString ("\n"));

    return commandLine.check ? checkBank (texts, folder) : writeBank (texts, folder);
}
