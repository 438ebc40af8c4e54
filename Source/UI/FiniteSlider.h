#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that never holds a value that is not a number. A host can automate a parameter to NaN; the attachment
// hands that to its slider, and a plain slider then draws NaN geometry and keeps re-posting the change to itself
// (NaN never equals itself), which spins the message thread. This one shows its double-click value instead (the
// parameter's default once attached) and writes nothing back.
//
// A press on it leaves the keyboard focus where it is. A slider takes no focus, so the framework would hand the
// click's focus to the first control of the slider's panel that takes it (a menu, as a rule), whose arrow keys
// would then change that menu's parameter behind the user's back.
class FiniteSlider : public juce::Slider
{
public:
    FiniteSlider();

    void valueChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteSlider)
};
