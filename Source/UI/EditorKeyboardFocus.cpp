#include "EditorKeyboardFocus.h"

#include <algorithm>
#include <functional>
#include <utility>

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

bool isWithin (const juce::Component* component, const juce::Component& area)
{
    return component == &area || area.isParentOf (component);
}

class HolderTraverser : public juce::KeyboardFocusTraverser
{
public:
    // `openOverlay`: the overlay that keeps the keys, while it shows; else null. `onStep` hears each step, which
    // only Tab and Shift-Tab ask for.
    HolderTraverser (juce::Component& holderToUse, juce::Component& windowToUse, juce::Component* openOverlay,
                     std::function<void()> onStepToUse)
        : holder (holderToUse), window (windowToUse), overlay (openOverlay), onStep (std::move (onStepToUse))
    {
    }

    // Asked for a component that was clicked or lost a focused child. One inside a control that takes the keys
    // gets none, so the framework goes on up to that control. Behind an open overlay, the overlay is the answer.
    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        if (overlay != nullptr && ! isWithin (parent, *overlay))
            return overlay;
        return takesKeys (parent, window) ? nullptr : &holder;
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        onStep();
        if (overlay != nullptr)
            return stepRound (current, 1);
        auto* next = KeyboardFocusTraverser::getNextComponent (current);
        return next == &holder ? KeyboardFocusTraverser::getNextComponent (next) : next;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        onStep();
        if (overlay != nullptr)
            return stepRound (current, -1);
        auto* previous = KeyboardFocusTraverser::getPreviousComponent (current);
        return previous == &holder ? KeyboardFocusTraverser::getPreviousComponent (previous) : previous;
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        if (overlay != nullptr && ! isWithin (parent, *overlay))
            return overlayRing();
        auto all = KeyboardFocusTraverser::getAllComponents (parent);
        all.erase (std::remove (all.begin(), all.end(), &holder), all.end());
        return all;
    }

private:
    // The overlay, then whatever inside it takes the keys.
    std::vector<juce::Component*> overlayRing()
    {
        auto ring = KeyboardFocusTraverser::getAllComponents (overlay);
        ring.insert (ring.begin(), overlay);
        return ring;
    }

    // Round the overlay's ring and back to its start; from anywhere outside it, into it.
    juce::Component* stepRound (juce::Component* current, int step)
    {
        const auto ring = overlayRing();
        const auto count = static_cast<int> (ring.size());
        const auto found = std::find (ring.begin(), ring.end(), current);
        if (found == ring.end())
            return step > 0 ? ring.front() : ring.back();
        const auto index = static_cast<int> (found - ring.begin());
        return ring[static_cast<size_t> ((index + step + count) % count)];
    }

    juce::Component& holder;
    juce::Component& window;
    juce::Component* overlay;
    std::function<void()> onStep;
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
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

EditorKeyboardFocus::~EditorKeyboardFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);
    if (hasKeyboardFocus (false))
        giveAwayKeyboardFocus();
}

void EditorKeyboardFocus::keepKeysInside (juce::Component& overlayToUse) { overlay = &overlayToUse; }

void EditorKeyboardFocus::globalFocusChanged (juce::Component* focusedComponent)
{
    if (overlay != nullptr && overlay->isShowing() && window.isParentOf (focusedComponent)
        && ! isWithin (focusedComponent, *overlay))
        overlay->grabKeyboardFocus();
}

std::unique_ptr<juce::ComponentTraverser> EditorKeyboardFocus::createTraverser()
{
    auto* openOverlay = overlay != nullptr && overlay->isVisible() ? overlay.getComponent() : nullptr;
    return std::make_unique<HolderTraverser> (*this, window, openOverlay, [this] { setKeysMovedByKeyboard (true); });
}

// Heard after the pressed component's own mouseDown. A press on a control that takes keys (or inside one) has given
// it the focus; any other press takes the focus from whichever control had it.
void EditorKeyboardFocus::mouseDown (const juce::MouseEvent& event)
{
    setKeysMovedByKeyboard (false);
    if (! takesKeys (event.originalComponent, window) && isShowing() && ! hasKeyboardFocus (false))
        grabKeyboardFocus();
}

// The control that holds the keys shows the change at once: a Tab that leaves the keys where they were (the open
// browser's) turns its ring on, and a press that leaves them there turns it off.
void EditorKeyboardFocus::setKeysMovedByKeyboard (bool byKeyboard)
{
    if (keysMovedByKeyboard == byKeyboard)
        return;
    keysMovedByKeyboard = byKeyboard;
    if (auto* focusedComponent = getCurrentlyFocusedComponent(); window.isParentOf (focusedComponent))
        focusedComponent->repaint();
}

const EditorKeyboardFocus* EditorKeyboardFocus::holderOf (const juce::Component& control)
{
    for (auto* c = control.getParentComponent(); c != nullptr; c = c->getParentComponent())
        for (auto* child : c->getChildren())
            if (auto* holder = dynamic_cast<const EditorKeyboardFocus*> (child); holder != nullptr && &holder->window == c)
                return holder;
    return nullptr;
}

bool EditorKeyboardFocus::showsFocusRing (const juce::Component& control)
{
    if (! control.hasKeyboardFocus (false))
        return false;
    if (const auto* holder = holderOf (control))
        return holder->keysMovedByKeyboard;
    return ! control.getMouseClickGrabsKeyboardFocus();
}
