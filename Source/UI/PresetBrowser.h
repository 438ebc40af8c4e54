#pragma once

#include "Presets/PresetEntry.h"
#include "PresetExport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class OstrelWaveAudioProcessor;

// The overlay for finding and loading presets: it veils the whole editor and shows the CATEGORY, PATCH and
// INFO columns of the preset manager's list, a close box, "+ New Preset" and "Export User Presets".
class PresetBrowser : public juce::Component, public juce::KeyListener
{
public:
    explicit PresetBrowser (OstrelWaveAudioProcessor& processor);
    ~PresetBrowser() override;

    // Rebuilds the manager's list and the browser's lists; selection, hover and scrolling start over.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    // What the browser shows, for the editor's tests.
    const juce::StringArray& getCategories() const noexcept { return categories; }
    const std::vector<int>& getPatches() const noexcept { return patches; }
    int getSelectedCategory() const noexcept { return selectedCategory; }
    int getSelectedPatch() const noexcept { return selectedPatch; }
    int getCategoryScroll() const noexcept { return categoryScroll; }
    int getPatchScroll() const noexcept { return patchScroll; }
    int getVisiblePatchRows() const noexcept;
    // The info column's texts, top to bottom: "select a patch", or the label and value rows and the footer.
    juce::StringArray getInfoTexts() const;

    std::function<void (int)> onPresetLoaded;
    std::function<void()> onClose;

private:
    bool handleKey (const juce::KeyPress&);
    void askBeforeNewPreset();
    void newPreset();
    void buildPatches();
    void selectCategory (int row);
    void loadPatch (int row);
    void stepSelection (int step);
    void scrollTo (int& scroll, int target, int maximum, juce::Rectangle<int> column);
    void closeBrowser();

    void drawColumn (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title,
                     const juce::StringArray& items, int selected, int hover, int scroll, juce::Colour accent) const;
    void drawInfo (juce::Graphics&) const;
    void drawCloseBox (juce::Graphics&) const;
    void drawPatchScrollbar (juce::Graphics&) const;
    int rowAt (juce::Rectangle<int> area, juce::Point<int> point, int scroll, int numItems) const;
    const PresetEntry* selectedEntry() const;

    void exportUserPresets();
    void exportInto (const juce::File& folder);
    void finishExport (const PresetExport::Plan& plan, bool replaceDiffering);

    OstrelWaveAudioProcessor& processorRef;
    juce::StringArray categories;
    std::vector<int> patches;
    juce::StringArray patchNames; // the names of `patches`, taken when the patch list is built
    int selectedCategory = 0;
    int selectedPatch = -1;
    int hoverCategory = -1;
    int hoverPatch = -1;
    int categoryScroll = 0;
    int patchScroll = 0;
    juce::Rectangle<int> panelArea, categoryArea, patchArea, infoArea, closeArea;
    juce::TextButton newPresetButton { "+ New Preset" };
    juce::TextButton exportButton { "Export User Presets" };
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
