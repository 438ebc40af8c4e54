#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The keys go only to the control the user last clicked or tabbed to. Left alone, the framework hands a click on
// anything that takes no keys (a knob, a caption, a display, a panel's background) to the first control of that
// panel that takes them, and leaves a control the focus while the user works elsewhere in its panel: the arrow keys
// would then change a menu nobody is looking at. Here such a click gives the focus to this holder instead, an unseen
// child of the window that uses no key, so the keys go on to the host. Something must hold the focus: an open popup
// menu closes itself when nothing does.
class EditorKeyboardFocus : public juce::Component, private juce::FocusChangeListener
{
public:
    // Adds itself to `window`, which must outlive it.
    explicit EditorKeyboardFocus (juce::Component& window);
    // Lets go of the focus first, so the window is never asked to find it a new home while this is half gone.
    ~EditorKeyboardFocus() override;

    // While `overlay` (a child of the window that takes the keys itself) is visible, the keys stay inside it: Tab
    // and Shift-Tab go round the overlay and its own controls, nothing behind it is handed the focus, and a
    // control behind that takes it all the same (a dialog giving the keys back) passes it on to the overlay.
    void keepKeysInside (juce::Component& overlay);

    // The window's traverser: Tab steps through the controls as usual and passes the holder by, but no component
    // hands the focus to a child of its own choosing: it goes to the holder.
    std::unique_ptr<juce::ComponentTraverser> createTraverser();

    void mouseDown (const juce::MouseEvent&) override;

    // True while `control` holds the keys and should show it with a focus ring. In the editor's window that is
    // when Tab or Shift-Tab has moved the keys since the last press of a mouse button there, as desktops show
    // keyboard focus: a click gives a control the keys without a ring, and the keys handed back after a dialog
    // keep whichever look they had. In a window of its own (a dialog), a control that a click never gives the
    // keys can only have them from the keyboard or as the one Return presses, so it always shows them.
    static bool showsFocusRing (const juce::Component& control);

    // True when `control` lies in an editor's window, where the keys' look follows the keyboard, not the mouse.
    static bool isInEditorWindow (const juce::Component& control) { return holderOf (control) != nullptr; }

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void setKeysMovedByKeyboard (bool byKeyboard);
    static const EditorKeyboardFocus* holderOf (const juce::Component& control);

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> overlay;
    bool keysMovedByKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE (EditorKeyboardFocus)
};
