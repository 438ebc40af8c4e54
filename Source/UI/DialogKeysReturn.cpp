#include "DialogKeysReturn.h"

bool DialogKeysReturn::isDialog (juce::Component& window)
{
    return dynamic_cast<juce::AlertWindow*> (&window) != nullptr
        || dynamic_cast<juce::FileChooserDialogBox*> (&window) != nullptr || window.isCurrentlyModal (false);
}

juce::Component* DialogKeysReturn::findOwner()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && ! isDialog (*focused->getTopLevelComponent()))
        return focused;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) // front to back
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing() && ! isDialog (*window))
            return window;
    return nullptr;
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
