/*
 * Builds each factory preset's text from a recipe book. Every preset starts from the processor's
 * parameter defaults. The settings of its layers then apply in order, after checks against the
 * parameter's kind and range. The generator's fixed values and modulation slots overwrite the
 * result, left-out IDs are removed, and the preset is written as one XML element. The parameter
 * list the constructor gathers is what find, parseValue and formatValue consult. Errors from all
 * presets are collected before the bank-wide counts are checked.
 */
#include "FactoryBank.h"

#include <cmath>

namespace
{
// Values every factory preset holds, whatever its recipe says.
const std::pair<const char*, double> fixedValues[] = {
    { "master_volume", 0.8 }, { "voice_pitch_bend", 2.0 }, { "voice_glide_mode", 1.0 },
    { "macro1", 0.0 },        { "macro2", 0.0 },           { "macro3", 0.0 },
    { "macro4", 0.0 },        { "sub_level", 0.0 },        { "noise_level", 0.0 },
    { "env3_attack", 0.01 },  { "env3_decay", 0.1 },       { "env3_sustain", 0.7 },
    { "env3_hold", 0.0 },     { "env3_release", 0.3 },     { "fx2_type", 0.0 },
    { "fx3_type", 1.0 },      { "fx4_param3", 0.0 },
};

// Parameters no factory preset holds: loading a factory preset keeps their current values.
const char* const alwaysLeftOut[] = { "filter_route", "lfo1_target", "lfo2_target" };

// The two matrix slots that give macro 1 the cutoff and macro 2 the drive: { slot, source, destination, depth }.
const double macroSlotSettings[][4] = { { 10, 10, 10, 0.5 }, { 11, 11, 12, 0.8 } };

// An amplitude envelope stored with decay 0 (below the parameter's range, clamped when loaded) and sustain 1
// is the bank's gate: the note holds at full level.
const char* const gateDecayId = "env2_decay";
const char* const gateSustainId = "env2_sustain";

// 70 mono plus 39 polyphonic make the bank's 109 presets; voice_poly must be 1 or 8 in each of
// them.
constexpr int monoPresets = 70;
constexpr int polyPresets = 39;
// The exact number of presets that must use the gate.
constexpr int gatePresets = 77;

bool isFixed (const juce::String& id)
{
    // Any ID beginning with "mod" counts as fixed, so a recipe cannot set any parameter with that
    // prefix.
    if (id.startsWith ("mod"))
        return true;

    for (const auto& [fixedId, value] : fixedValues)
        if (id == fixedId)
            return true;

    for (const auto* leftOut : alwaysLeftOut)
        if (id == leftOut)
            return true;

    return false;
}

juce::String escapeAttribute (const juce::String& text)
{
    // & is replaced first so the ampersands of the later entities are not escaped again: "R&B <1>"
    // becomes "R&amp;B &lt;1&gt;".
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String where (const RecipeBook::Setting& setting)
{
    return "line " + juce::String (setting.line) + " (" + setting.id + "): ";
}
} // namespace

FactoryBank::FactoryBank (const juce::AudioProcessor& processor)
{
    for (const auto* p : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);

        // Parameters that are not ranged are not recorded, so recipes cannot set them and presets
        // never list them.
        if (ranged == nullptr)
            continue;

        Parameter parameter;
        parameter.id = ranged->getParameterID();
        parameter.range = ranged->getNormalisableRange();
        // getDefaultValue is normalised to 0..1; convertFrom0to1 turns it into the parameter's own
        // units, the same units recipes use.
        parameter.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

        // Choice is tested first, so the later tests decide only among the remaining kinds;
        // anything else stays real.
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (ranged))
        {
            parameter.kind = Kind::choice;
            parameter.choices = choice->choices;
        }
        else if (dynamic_cast<const juce::AudioParameterInt*> (ranged) != nullptr)
            parameter.kind = Kind::whole;
        else if (dynamic_cast<const juce::AudioParameterBool*> (ranged) != nullptr)
            parameter.kind = Kind::toggle;

        parameters.push_back (parameter);
    }
}

const FactoryBank::Parameter* FactoryBank::find (const juce::String& id) const
{
    for (const auto& parameter : parameters)
        if (parameter.id == id)
            return &parameter;

    return nullptr;
}

bool FactoryBank::build (const RecipeBook& book, std::vector<PresetText>& texts, juce::StringArray& errors) const
{
    texts.clear();
    std::vector<Values> allValues;

    // Unused layers are reported before any preset is built.
    for (const auto& layer : book.unusedLayers())
        errors.add ("layer [" + layer + "] matches no preset");

    for (const auto& preset : book.getPresets())
    {
        Values values;

        // Starting from the defaults means every parameter is written unless it is left out.
        for (const auto& parameter : parameters)
            values[parameter.id] = parameter.defaultValue;

        juce::StringArray leftOut;
        // On unless a layer sets macro_slots; a later layer can turn it back on.
        bool macroSlots = true;

        for (const auto* layer : book.layersFor (preset))
            for (const auto& setting : *layer)
                applySetting (setting, values, leftOut, macroSlots, errors);

        // Fixed values are applied after the recipes, and left-out IDs are erased after that, so
        // leave_out can remove a fixed value too.
        applyFixedValues (values, macroSlots);

        for (const auto& id : leftOut)
            values.erase (id);

        for (const auto* id : alwaysLeftOut)
            values.erase (id);

        texts.push_back ({ preset.category, preset.name.replaceCharacter (' ', '_') + ".rqpreset", render (preset, values) });
        allValues.push_back (std::move (values));
    }

    // The bank rules run even when recipe lines have already failed, so one run reports both kinds
    // of error.
    checkBankRules (book.getPresets(), allValues, errors);

    // A bad line in a shared layer is reported once, not once per preset.
    errors.removeDuplicates (false);
    return errors.isEmpty();
}

// Handles the two pseudo settings first. A normal setting is checked in order for a known ID, then
// for a fixed ID, then for a parsable value. On any failure it returns false and leaves values
// untouched.
bool FactoryBank::applySetting (const RecipeBook::Setting& setting, Values& values, juce::StringArray& leftOut,
                                bool& macroSlots, juce::StringArray& errors) const
{
    if (setting.id == "leave_out")
    {
        // IDs may be separated by spaces or commas. An unknown ID is reported but still added to
        // leftOut.
        for (const auto& id : juce::StringArray::fromTokens (setting.value, " ,", {}))
        {
            if (find (id) == nullptr)
                errors.add (where (setting) + "no parameter " + id);

            leftOut.addIfNotAlreadyThere (id);
        }

        return true;
    }

    if (setting.id == "macro_slots")
    {
        // Any value other than exactly "off" turns the slots on.
        macroSlots = setting.value != "off";
        return true;
    }

    const auto* parameter = find (setting.id);

    if (parameter == nullptr)
    {
        errors.add (where (setting) + "no such parameter");
        return false;
    }

    if (isFixed (setting.id))
    {
        errors.add (where (setting) + "every factory preset shares this value; it is fixed by the generator");
        return false;
    }

    double value = 0.0;

    if (! parseValue (*parameter, setting.value, value))
    {
        errors.add (where (setting) + "'" + setting.value + "' is not a valid value");
        return false;
    }

    values[setting.id] = value;
    return true;
}

bool FactoryBank::parseValue (const Parameter& parameter, const juce::String& text, double& value) const
{
    switch (parameter.kind)
    {
        case Kind::choice:
        {
            // Matches ignoring case and stores the choice's index; when nothing matches the index
            // is -1, and false is returned.
            const auto index = parameter.choices.indexOf (text, true);
            value = index;
            return index >= 0;
        }

        case Kind::toggle:
            if (text == "on" || text == "1") { value = 1.0; return true; }
            if (text == "off" || text == "0") { value = 0.0; return true; }
            return false;

        case Kind::whole:
        case Kind::real:
            break;
    }

    // Only signs, digits and dots are allowed, so "1e-3" or "0.5s" is rejected.
    if (! text.containsOnly ("-+.0123456789"))
        return false;

    value = text.getDoubleValue();

    // For a whole-number parameter, 3.0 passes and 2.5 fails.
    if (parameter.kind == Kind::whole && value != std::round (value))
        return false;

    // 0 is accepted for the gate decay even though it lies below the range.
    if (parameter.id == gateDecayId && value == 0.0)
        return true;

    // Ranges are single precision: 0.001 is below 0.001f.
    const auto narrowed = (float) value;
    return narrowed >= parameter.range.start && narrowed <= parameter.range.end;
}

// First zeros and disables all 12 slots. When macroSlots is on, slots 10 and 11 are then filled
// from macroSlotSettings and enabled.
void FactoryBank::applyFixedValues (Values& values, bool macroSlots) const
{
    for (const auto& [id, value] : fixedValues)
        values[id] = value;

    for (int slot = 1; slot <= 12; ++slot)
    {
        const auto prefix = "mod" + juce::String (slot);
        values[prefix + "_source"] = 0.0;
        values[prefix + "_dest"] = 0.0;
        values[prefix + "_depth"] = 0.0;
        values[prefix + "_enabled"] = 0.0;
    }

    if (! macroSlots)
        return;

    for (const auto& settings : macroSlotSettings)
    {
        const auto prefix = "mod" + juce::String ((int) settings[0]);
        values[prefix + "_source"] = settings[1];
        values[prefix + "_dest"] = settings[2];
        values[prefix + "_depth"] = settings[3];
        values[prefix + "_enabled"] = 1.0;
    }
}

// Writes the name, category and sub-category as escaped attributes, then one attribute per
// remaining value.
juce::String FactoryBank::render (const RecipeBook::Preset& preset, const Values& values) const
{
    // One line after the declaration; the parameters in ID order (std::map keeps them sorted).
    juce::String text ("<?xml version='1.0' encoding='UTF-8'?>\n<Parameters");
    text << " _name=\"" << escapeAttribute (preset.name) << "\""
         << " _category=\"" << escapeAttribute (preset.category) << "\""
         << " _sub=\"" << escapeAttribute (preset.subCategory) << "\"";

    for (const auto& [id, value] : values)
        text << " " << id << "=\"" << formatValue (*find (id), value) << "\"";

    return text + " />";
}

juce::String FactoryBank::formatValue (const Parameter& parameter, double value) const
{
    // Choice, whole and toggle values are written as rounded integers.
    if (parameter.kind != Kind::real)
        return juce::String (std::llround (value));

    // Stepped floats keep the step's two decimals; continuous ones three. Trailing zeros go, one decimal stays.
    const int decimals = parameter.range.interval > 0.0f ? 2 : 3;
    const auto scale = std::pow (10.0, decimals);
    // Worked examples: a continuous 0.8 scales to 800, trims to "0.8"; 2.0 gives "2.0". A stepped
    // -0.05 scales to -5 and gives "-0.05". The sign is taken from scaled, because integer
    // division of the magnitude would drop it for values between -1 and 0. A value that rounds to
    // 0 prints "0.0" with no sign.
    const auto scaled = std::llround (value * scale);
    const auto magnitude = std::llabs (scaled);

    auto fraction = juce::String (magnitude % (long long) scale).paddedLeft ('0', decimals);

    while (fraction.length() > 1 && fraction.endsWithChar ('0'))
        fraction = fraction.dropLastCharacters (1);

    return (scaled < 0 ? "-" : "") + juce::String (magnitude / (long long) scale) + "." + fraction;
}

// values[i] belongs to presets[i]. The counts are compared exactly, so a preset whose voice_poly
// is neither 1 nor 8 adds its own error and also breaks the totals.
bool FactoryBank::checkBankRules (const std::vector<RecipeBook::Preset>& presets, const std::vector<Values>& values,
                                  juce::StringArray& errors)
{
    int mono = 0, poly = 0, gate = 0;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& v = values[i];
        const auto voices = v.at ("voice_poly");
        mono += voices == 1.0 ? 1 : 0;
        poly += voices == 8.0 ? 1 : 0;

        if (voices != 1.0 && voices != 8.0)
            errors.add (presets[i].name + ": voice_poly must be 1 or 8");

        if (v.at (gateDecayId) == 0.0)
        {
            ++gate;

            // The gate needs both settings: decay 0 with any sustain other than 1 is an error.
            if (v.at (gateSustainId) != 1.0)
                errors.add (presets[i].name + ": env2_decay 0 needs env2_sustain 1");
        }
    }

    // One message names both counts, even when only one is wrong.
    if (mono != monoPresets || poly != polyPresets)
        errors.add ("the bank holds " + juce::String (mono) + " mono and " + juce::String (poly)
                    + " polyphonic presets; it must hold " + juce::String (monoPresets) + " and " + juce::String (polyPresets));

    if (gate != gatePresets)
        errors.add ("the bank holds " + juce::String (gate) + " presets with env2_decay 0; it must hold " + juce::String (gatePresets));

    return errors.isEmpty();
}
