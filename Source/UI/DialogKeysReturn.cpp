#include "DialogKeysReturn.h"

bool DialogKeysReturn::isDialog (juce::Component& window)
{
    return dynamic_cast<juce::AlertWindow*> (&window) != nullptr
        || dynamic_cast<juce::FileChooserDialogBox*> (&window) != nullptr || window.isCurrentlyModal (false);
}

// With the keys nowhere, or in another dialog, there is no telling which window opened this one: the keys then go
// back to no one, rather than to some window that may be another instance's editor.
juce::Component* DialogKeysReturn::findOwner()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && ! isDialog (*focused->getTopLevelComponent()) ? focused : nullptr;
}

DialogKeysReturn::DialogKeysReturn() : owner (findOwner())
{
    // The window's own record of its focused component, as a focus-out would leave it: the focus-in that follows
    // the dialog then hands the keys back to this component.
    if (owner != nullptr && owner->hasKeyboardFocus (false))
        if (auto* peer = owner->getPeer())
            peer->handleFocusLoss();
}

void DialogKeysReturn::giveBack() const
{
    auto* target = owner.get();
    if (target == nullptr || ! target->isShowing())
        return;
    if (auto* peer = target->getPeer())
        peer->grabFocus();
    target->grabKeyboardFocus();
}
