#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OstrelWaveAudioProcessor;

// Laid over the whole editor. In MIDI-learn mode it veils the window, frames every learnable control (a
// visible component whose ID is a parameter ID), marks the selected and the mapped ones, and turns a click on
// a learnable control into the processor's learn target. It never takes a click itself.
class MidiLearnOverlay : public juce::Component
{
public:
    MidiLearnOverlay (OstrelWaveAudioProcessor& processor, juce::Component& target);
    ~MidiLearnOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void setActive (bool shouldBeActive);

    // Called by the editor's timer: repaints when the audio thread has taken the target or changed a mapping,
    // which it does without posting anything.
    void followLearnState();

    // What the overlay writes: the instruction line, and the controller shown on a control ("CC7", or empty).
    juce::String getInstructionText() const;
    juce::String getControllerText (const juce::String& parameterId) const;

private:
    void drawHighlights (juce::Graphics&, const juce::Component* parent) const;
    void drawHighlight (juce::Graphics&, const juce::Component& child, const juce::String& learnTarget) const;
    int lowestControllerFor (const juce::String& parameterId) const;

    OstrelWaveAudioProcessor& processorRef;
    juce::Component& targetComponent;
    juce::uint32 seenMappingChanges = 0;
    bool seenTargetWaiting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnOverlay)
};
