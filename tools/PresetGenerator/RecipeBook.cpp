/*
 * Parses recipe text into a map of layers, each a heading path holding its settings in file order,
 * and records every three-part heading as a preset in the order it appears. parse resets all state
 * and walks the lines: addHeading checks a heading and makes it the current layer, and each
 * setting line after it is appended to that layer. Afterwards layersFor gathers the layers that
 * apply to one preset, from general to specific, and unusedLayers reports headings that no preset
 * matches.
 */
#include "RecipeBook.h"

#include <algorithm>

bool RecipeBook::parse (const juce::String& text, juce::StringArray& errors)
{
    // Clearing everything first lets the same book parse a second text without keeping layers or
    // presets from the first.
    layers.clear();
    presets.clear();
    currentLayer.clear();

    const auto lines = juce::StringArray::fromLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto lineNumber = i + 1;
        // A '#' anywhere cuts off the rest of the line, so no id or value can contain one.
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();

        if (line.isEmpty())
            continue;

        if (line.startsWithChar ('[') && line.endsWithChar (']'))
        {
            // The result is not checked here: a rejected heading only adds to `errors`, and
            // `currentLayer` keeps the previous heading, so parse still returns false.
            addHeading (line.substring (1, line.length() - 1).trim(), lineNumber, errors);
            continue;
        }

        // Only the first '=' splits: "a = b = c" gives id "a" and value "b = c".
        const auto id = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        // Without '=' both halves hold the whole line or nothing, so the explicit containsChar
        // test is what rejects a bare word.
        if (! line.containsChar ('=') || id.isEmpty() || value.isEmpty())
            errors.add ("line " + juce::String (lineNumber) + ": expected 'parameter_id = value'");
        else if (currentLayer.isEmpty())
            errors.add ("line " + juce::String (lineNumber) + ": setting before the first heading");
        else
            layers[currentLayer].push_back ({ id, value, lineNumber });
    }

    return errors.isEmpty();
}

bool RecipeBook::addHeading (const juce::String& path, int line, juce::StringArray& errors)
{
    // Splits on '/' with no quote characters; an empty part is rejected below.
    const auto parts = juce::StringArray::fromTokens (path, "/", {});
    const auto where = "line " + juce::String (line) + ": ";

    // The duplicate test compares the trimmed path exactly and case-sensitively, so [BASS] and
    // [bass] are two different layers.
    if (layers.count (path) > 0)
    {
        errors.add (where + "layer [" + path + "] appears twice");
        return false;
    }

    if (parts.size() < 1 || parts.size() > 3 || parts.contains ({}))
    {
        errors.add (where + "heading [" + path + "] is not [all], [CATEGORY], [CATEGORY/SUB] or [CATEGORY/SUB/Name]");
        return false;
    }

    // Only a three-part heading creates a preset; presets keep the order of their headings in the
    // file.
    if (parts.size() == 3)
        presets.push_back ({ parts[0], parts[1], parts[2] });

    currentLayer = path;
    // operator[] inserts an empty layer, so a heading with no settings still counts for the
    // duplicate test and for layersFor.
    layers[path];
    return true;
}

std::vector<const std::vector<RecipeBook::Setting>*> RecipeBook::layersFor (const Preset& preset) const
{
    std::vector<const std::vector<Setting>*> found;
    const auto sub = preset.category + "/" + preset.subCategory;

    // For BASS/ACID/Acid Pipeline this looks up "all", "BASS", "BASS/ACID" and "BASS/ACID/Acid
    // Pipeline", in that order. The pointers refer into `layers` and stay valid only until the
    // next parse.
    for (const auto& path : { juce::String ("all"), preset.category, sub, sub + "/" + preset.name })
        if (const auto layer = layers.find (path); layer != layers.end())
            found.push_back (&layer->second);

    return found;
}

juce::StringArray RecipeBook::unusedLayers() const
{
    juce::StringArray unused;

    for (const auto& [path, settings] : layers)
    {
        // "all" applies to every preset, so it is never reported.
        if (path == "all")
            continue;

        // The structured binding is copied into an init-capture because a lambda cannot capture a
        // structured binding directly before C++20.
        const auto used = std::any_of (presets.begin(), presets.end(), [&path = path] (const Preset& p)
                                       { return path == p.category || path == p.category + "/" + p.subCategory
                                             || path == p.category + "/" + p.subCategory + "/" + p.name; });
        if (! used)
            unused.add (path);
    }

    return unused;
}
