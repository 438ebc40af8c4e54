/*
 * Draws the MIDI-learn layer over the editor and turns clicks on learnable controls into the
 * processor's learn target. Clicks are not intercepted: setActive registers the overlay as a mouse
 * listener on the target component and all its descendants, so mouseDown sees each press and the
 * control still handles it. paint walks the target's component tree, frames every visible child
 * with a component ID, and colours it by whether it is the learn target or has a CC mapping. The
 * editor's timer calls followLearnState, which compares the mapping change count and waiting flag
 * with the last seen values and repaints only when one of them changed.
 */
#include "MidiLearnOverlay.h"
#include "PanelStyle.h"

#include "PluginProcessor.h"

namespace
{
const juce::Colour AMBER { 0xFFF5A623 };
const juce::Colour GREEN { 0xFF4CFF91 };
const juce::Colour WHITE { 0xFFE8EAF0 };

using PanelStyle::monospaced;
} // namespace

MidiLearnOverlay::MidiLearnOverlay (OstrelWaveAudioProcessor& processor, juce::Component& target)
    : processorRef (processor), targetComponent (target),
      seenMappingChanges (processor.midiMappings.getChangeCount()),
      seenTargetWaiting (processor.midiLearnTarget.isWaiting())
{
    setInterceptsMouseClicks (false, false);
}

MidiLearnOverlay::~MidiLearnOverlay()
{
    // Deregisters from the target, which outlives nothing here, so no later event reaches a
    // destroyed overlay.
    targetComponent.removeMouseListener (this);
}

void MidiLearnOverlay::setActive (bool shouldBeActive)
{
    if (shouldBeActive)
    {
        setInterceptsMouseClicks (false, false);
        // Passing true also listens to every nested child, so presses on knobs inside sections
        // arrive here.
        targetComponent.addMouseListener (this, true);
    }
    else
    {
        targetComponent.removeMouseListener (this);
        // Leaving learn mode drops any half-finished selection.
        processorRef.midiLearnTarget.clear();
    }
    repaint();
}

void MidiLearnOverlay::followLearnState()
{
    const auto mappingChanges = processorRef.midiMappings.getChangeCount();
    const bool targetWaiting = processorRef.midiLearnTarget.isWaiting();
    if (mappingChanges == seenMappingChanges && targetWaiting == seenTargetWaiting)
        return;

    seenMappingChanges = mappingChanges;
    seenTargetWaiting = targetWaiting;
    // Out of learn mode nothing is drawn; switching it on repaints anyway.
    if (processorRef.midiLearnActive.load())
        repaint();
}

// The press is not consumed: the control underneath still reacts, so a knob can be dragged while it is picked.
void MidiLearnOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (! processorRef.midiLearnActive.load())
        return;

    const auto* pressed = event.eventComponent;
    // Presses on controls without an ID, such as menus and labels, select nothing.
    if (pressed == nullptr || pressed == this || pressed->getComponentID().isEmpty())
        return;

    // The ID is both the component and the parameter ID, so this names the parameter the next CC
    // will map to.
    processorRef.midiLearnTarget.set (pressed->getComponentID());
    repaint();
}

void MidiLearnOverlay::paint (juce::Graphics& g)
{
    if (! processorRef.midiLearnActive.load())
        return;

    g.fillAll (juce::Colour (0xFF0A0C10).withAlpha (0.35f));
    // The veil comes first so the frames and text are drawn over it.
    drawHighlights (g, &targetComponent);

    g.setColour (AMBER);
    g.setFont (monospaced (9.0f, juce::Font::bold));
    g.drawText (getInstructionText(), juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 56)),
                juce::Justification::centred, false);
}

juce::String MidiLearnOverlay::getInstructionText() const
{
    const auto target = processorRef.midiLearnTarget.get();
    // An empty target means nothing is picked yet, and the text asks for a click.
    return target.isEmpty() ? juce::String ("MIDI MAP: click a knob to select, then move a MIDI CC")
                            : "MIDI MAP: move a MIDI CC to assign to  [" + target + "]";
}

juce::String MidiLearnOverlay::getControllerText (const juce::String& parameterId) const
{
    const int cc = lowestControllerFor (parameterId);
    return cc >= 0 ? "CC" + juce::String (cc) : juce::String();
}

void MidiLearnOverlay::drawHighlights (juce::Graphics& g, const juce::Component* parent) const
{
    if (parent == nullptr || parent->getNumChildComponents() == 0)
        return;

    const auto learnTarget = processorRef.midiLearnTarget.get();
    for (const auto* child : parent->getChildren())
    {
        // Skipping an invisible child also skips its whole subtree, so controls hidden with their
        // parent, like an inactive RATE or DIV knob, are not framed.
        if (child == this || ! child->isVisible())
            continue;
        if (child->getComponentID().isNotEmpty())
            drawHighlight (g, *child, learnTarget);
        drawHighlights (g, child);
    }
}

void MidiLearnOverlay::drawHighlight (juce::Graphics& g, const juce::Component& child,
                                      const juce::String& learnTarget) const
{
    const auto id = child.getComponentID();
    // Child bounds are mapped from the child's parent into this overlay's space, since controls
    // may be nested several levels deep.
    const auto bounds = getLocalArea (child.getParentComponent(), child.getBounds()).toFloat();
    // Inset by 1 pixel each side, with width and height clamped at 0 for tiny controls.
    const juce::Rectangle<float> r (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                    juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                    juce::jmax (0.0f, bounds.getHeight() - 2.0f));
    const auto ccText = getControllerText (id);
    const bool mapped = ccText.isNotEmpty();

    // Selected controls get a white frame and show a CC only if already mapped; mapped ones are
    // green with their CC; the rest get a faint amber outline.
    if (id == learnTarget)
    {
        g.setColour (AMBER.withAlpha (0.2f));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (WHITE.withAlpha (0.9f));
        g.drawRoundedRectangle (r, 4.0f, 2.0f);
        if (mapped)
        {
            g.setColour (WHITE);
            g.setFont (monospaced (7.0f, juce::Font::bold));
            g.drawText (ccText, r, juce::Justification::centred, false);
        }
    }
    else if (mapped)
    {
        g.setColour (GREEN.withAlpha (0.15f));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (GREEN.withAlpha (0.8f));
        g.drawRoundedRectangle (r, 4.0f, 1.5f);
        g.setColour (GREEN.withAlpha (0.85f));
        g.setFont (monospaced (7.0f, juce::Font::plain));
        g.drawText (ccText, r, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (AMBER.withAlpha (0.18f));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }
}

int MidiLearnOverlay::lowestControllerFor (const juce::String& parameterId) const
{
    // Scans from CC 0 upward, so with several CCs on one parameter the lowest is shown; -1 when
    // none is mapped.
    for (int cc = 0; cc < MidiMappingTable::numControllers; ++cc)
        if (processorRef.midiMappings.getMapping (cc) == parameterId)
            return cc;
    return -1;
}
