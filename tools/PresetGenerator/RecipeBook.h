#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The sound recipes of the factory bank, read from a text file of layers. A layer is a heading followed by
// "parameter_id = value" lines:
//   [all]                        every preset
//   [BASS]                       every preset of a category
//   [BASS/ACID]                  every preset of a category's sub-category
//   [BASS/ACID/Acid Pipeline]    one preset: the heading also puts the preset into the bank
// '#' starts a comment. Later layers override earlier ones in the order above.
class RecipeBook
{
public:
    struct Setting
    {
        juce::String id;
        juce::String value;
        int line = 0;
    };

    struct Preset
    {
        juce::String category;
        juce::String subCategory;
        juce::String name;
    };

    // False with the reasons in `errors` when the text is not a valid recipe book.
    bool parse (const juce::String& text, juce::StringArray& errors);

    // The layers that apply to the preset, most general first.
    std::vector<const std::vector<Setting>*> layersFor (const Preset& preset) const;

    const std::vector<Preset>& getPresets() const { return presets; }

    // Headings of category and sub-category layers that no preset uses (most likely a typo).
    juce::StringArray unusedLayers() const;

private:
    bool addHeading (const juce::String& path, int line, juce::StringArray& errors);

    std::map<juce::String, std::vector<Setting>> layers;
    std::vector<Preset> presets;
    juce::String currentLayer;
};
