#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that never holds a value that is not a number. A host can automate a parameter to NaN; the attachment
// hands that to its slider, and a plain slider then draws NaN geometry and keeps re-posting the change to itself
// (NaN never equals itself), which spins the message thread. This one shows its double-click value instead (the
// parameter's default once attached) and writes nothing back.
class FiniteSlider : public juce::Slider
{
public:
    FiniteSlider() = default;

    void valueChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteSlider)
};
