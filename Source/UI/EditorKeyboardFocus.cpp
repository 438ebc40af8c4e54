#include "EditorKeyboardFocus.h"

#include <algorithm>

namespace
{
// True when `component`, or a parent of it inside `window`, takes the keys itself.
bool takesKeys (const juce::Component* component, const juce::Component& window)
{
    for (auto* c = component; c != nullptr && c != &window; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus())
            return true;
    return false;
}

class HolderTraverser : public juce::KeyboardFocusTraverser
{
public:
    HolderTraverser (juce::Component& holderToUse, juce::Component& windowToUse)
        : holder (holderToUse), window (windowToUse)
    {
    }

    // Asked for a component that was clicked or lost a focused child. One inside a control that takes the keys
    // gets none, so the framework goes on up to that control.
    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        return takesKeys (parent, window) ? nullptr : &holder;
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        auto* next = KeyboardFocusTraverser::getNextComponent (current);
        return next == &holder ? KeyboardFocusTraverser::getNextComponent (next) : next;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        auto* previous = KeyboardFocusTraverser::getPreviousComponent (current);
        return previous == &holder ? KeyboardFocusTraverser::getPreviousComponent (previous) : previous;
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        auto all = KeyboardFocusTraverser::getAllComponents (parent);
        all.erase (std::remove (all.begin(), all.end(), &holder), all.end());
        return all;
    }

private:
    juce::Component& holder;
    juce::Component& window;
};
} // namespace

EditorKeyboardFocus::EditorKeyboardFocus (juce::Component& windowToServe) : window (windowToServe)
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (false, false);
    window.addAndMakeVisible (this);
    // Tab wraps round inside the window rather than leaving for the host's components around it.
    window.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    window.addMouseListener (this, true);
}

EditorKeyboardFocus::~EditorKeyboardFocus() { window.removeMouseListener (this); }

std::unique_ptr<juce::ComponentTraverser> EditorKeyboardFocus::createTraverser()
{
    return std::make_unique<HolderTraverser> (*this, window);
}

// Heard after the pressed component's own mouseDown. A press on a control that takes keys (or inside one) has given
// it the focus; any other press takes the focus from whichever control had it.
void EditorKeyboardFocus::mouseDown (const juce::MouseEvent& event)
{
    if (! takesKeys (event.originalComponent, window) && isShowing() && ! hasKeyboardFocus (false))
        grabKeyboardFocus();
}
