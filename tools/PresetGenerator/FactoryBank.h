#pragma once

#include "RecipeBook.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

// Turns a recipe book into the texts of the factory presets. Parameter IDs, kinds and ranges come from the
// processor's parameter list; the values every factory preset shares are fixed here, not in the recipes, so
// tuning a sound cannot break them.
class FactoryBank
{
public:
    struct PresetText
    {
        juce::String category;
        juce::String fileName;
        juce::String text;
    };

    explicit FactoryBank (const juce::AudioProcessor& processor);

    // False with the reasons in `errors` when a recipe is invalid or the bank breaks one of its rules.
    bool build (const RecipeBook& book, std::vector<PresetText>& texts, juce::StringArray& errors) const;

private:
    enum class Kind { real, whole, choice, toggle };

    struct Parameter
    {
        juce::String id;
        Kind kind = Kind::real;
        juce::NormalisableRange<float> range;
        double defaultValue = 0.0;
        juce::StringArray choices;
    };

    using Values = std::map<juce::String, double>;

    const Parameter* find (const juce::String& id) const;
    bool applySetting (const RecipeBook::Setting& setting, Values& values, juce::StringArray& leftOut,
                       bool& macroSlots, juce::StringArray& errors) const;
    bool parseValue (const Parameter& parameter, const juce::String& text, double& value) const;
    void applyFixedValues (Values& values, bool macroSlots) const;
    juce::String render (const RecipeBook::Preset& preset, const Values& values) const;
    juce::String formatValue (const Parameter& parameter, double value) const;
    static bool checkBankRules (const std::vector<RecipeBook::Preset>& presets,
                                const std::vector<Values>& values, juce::StringArray& errors);

    std::vector<Parameter> parameters;
};
