#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The keys go only to the control the user last clicked or tabbed to. Left alone, the framework hands a click on
// anything that takes no keys (a knob, a caption, a display, a panel's background) to the first control of that
// panel that takes them, and leaves a control the focus while the user works elsewhere in its panel: the arrow keys
// would then change a menu nobody is looking at. Here such a click gives the focus to this holder instead, an unseen
// child of the window that uses no key, so the keys go on to the host. Something must hold the focus: an open popup
// menu closes itself when nothing does.
class EditorKeyboardFocus : public juce::Component
{
public:
    // Adds itself to `window`, which must outlive it.
    explicit EditorKeyboardFocus (juce::Component& window);
    ~EditorKeyboardFocus() override;

    // The window's traverser: Tab steps through the controls as usual and passes the holder by, but no component
    // hands the focus to a child of its own choosing: it goes to the holder.
    std::unique_ptr<juce::ComponentTraverser> createTraverser();

    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (EditorKeyboardFocus)
};
