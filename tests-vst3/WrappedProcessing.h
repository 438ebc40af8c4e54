#pragma once

#include "WrappedComponent.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <vector>

// A host's side of processing, as a DAW drives the component: its edit controller made by the same factory and
// connected to it, the processing set up (stereo out, the event input on), an editor view that the host may open,
// and process calls with parameter changes, events and a transport. The parameter changes and events live in
// fixed storage, so a process call allocates nothing on the host's side.
class WrappedProcessing
{
public:
    // Prepared for blocks of up to maxBlockSize samples at the rate.
    WrappedProcessing (WrappedComponent& component, double sampleRate, int maxBlockSize);
    ~WrappedProcessing();

    bool isValid() const noexcept { return processor != nullptr && controller != nullptr && active; }

    // The controller's view, which makes the plug-in's editor with every control attached; closed again by
    // closeEditor or the destructor.
    bool openEditor();
    void closeEditor();

    // The parameter through which a host delivers MIDI controller `controller` on the first channel.
    Steinberg::Vst::ParamID controllerParameter (int controller) const;
    // True when the controller lists a parameter of this ID.
    bool hasParameter (Steinberg::Vst::ParamID id) const;

    // What the next process call carries; cleared by clear().
    void clear() noexcept;
    void addParameterChange (Steinberg::Vst::ParamID id, int sampleOffset, double normalisedValue) noexcept;
    void addNote (bool isOn, int note, int sampleOffset) noexcept;
    void setTransport (bool playing, double bpm, Steinberg::int64 samplePosition) noexcept;

    // One block; true when the component processed it.
    bool process (int numSamples) noexcept;

private:
    class ValueQueue;
    class ParameterChanges;
    class EventList;

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::IPlugView* view = nullptr;
    bool active = false;
    WrappedComponent& wrapped;

    std::vector<float> left, right;
    std::array<float*, 2> channels {};
    Steinberg::Vst::AudioBusBuffers outputBus {};
    Steinberg::Vst::ProcessContext context {};
    std::unique_ptr<ParameterChanges> changes;
    std::unique_ptr<EventList> events;

    JUCE_DECLARE_NON_COPYABLE (WrappedProcessing)
};
