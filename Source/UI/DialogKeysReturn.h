#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Taken as a dialog opens, given back once it has closed: the component that had the keys gets them again, and its
// window the X input focus. Without a window manager no one else does this: the X input focus falls to the root
// window when a dialog's window goes, and the focus-in the editor's window receives later hands the framework's
// focus to the window itself, not to the component inside it that had it.
class DialogKeysReturn
{
public:
    // Remembers the focused component, unless the keys are in no window or in another dialog.
    DialogKeysReturn();

    void giveBack() const;

private:
    static bool isDialog (juce::Component& window);
    static juce::Component* findOwner();

    juce::WeakReference<juce::Component> owner;
};
