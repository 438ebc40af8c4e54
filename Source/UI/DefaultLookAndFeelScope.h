#pragma once

#include "OstrelWaveLookAndFeel.h"

// Alert windows and popup menus without a parent component draw with the framework's default look-and-feel.
// While any editor is open this makes the editor's look the default, and the last editor to close restores the
// framework's own. Held through juce::SharedResourcePointer, so open editors share one instance and no editor
// ever restores a look-and-feel that another editor has already destroyed.
class DefaultLookAndFeelScope
{
public:
    DefaultLookAndFeelScope() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~DefaultLookAndFeelScope() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

private:
    OstrelWaveLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultLookAndFeelScope)
};
