#include "EditorKeyboardFocus.h"

namespace
{
class NoDefaultChildTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};

bool takesKeys (const juce::Component& pressed, const juce::Component& window)
{
    for (auto* c = &pressed; c != nullptr && c != &window; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus())
            return true;
    return false;
}
} // namespace

EditorKeyboardFocus::EditorKeyboardFocus (juce::Component& windowToHold) : window (windowToHold)
{
    window.setWantsKeyboardFocus (true);
    // Tab wraps round inside the window rather than leaving for the host's components around it.
    window.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    window.addMouseListener (this, true);
    window.addKeyListener (this);
}

EditorKeyboardFocus::~EditorKeyboardFocus()
{
    window.removeKeyListener (this);
    window.removeMouseListener (this);
}

std::unique_ptr<juce::ComponentTraverser> EditorKeyboardFocus::createTraverser()
{
    return std::make_unique<NoDefaultChildTraverser>();
}

// Heard after the pressed component's own mouseDown. A press on a control that takes keys (or inside one) has given
// it the focus; any other press takes the focus from whichever control had it.
void EditorKeyboardFocus::mouseDown (const juce::MouseEvent& event)
{
    if (event.originalComponent != nullptr && takesKeys (*event.originalComponent, window))
        return;
    if (window.isShowing() && ! window.hasKeyboardFocus (false))
        window.grabKeyboardFocus();
}

// The window holds the focus only between the user's choices; Tab from there starts at the first control (the
// last with Shift), as from any control it steps to the next.
bool EditorKeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! key.isKeyCode (juce::KeyPress::tabKey) || ! window.hasKeyboardFocus (false))
        return false;
    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&window);
    if (controls.empty())
        return false;
    (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
}
