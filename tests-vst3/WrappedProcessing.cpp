/*
 * Plays the host around a WrappedComponent: the constructor makes the edit controller from the
 * same factory, initializes it and connects it to the component, then sets up processing and
 * switches on the event input and audio output before activating. Each process call hands the
 * plug-in one stereo output bus over two owned float vectors, the parameter changes and events
 * gathered so far, and the transport context. These stay in place from call to call until clear()
 * empties them. The destructor undoes setup in reverse: editor view, processing, activation, then
 * the connection and the controller.
 */
#include "WrappedProcessing.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <cstring>

namespace
{
using namespace Steinberg;

// The host owns these objects for the whole of a process call; the plug-in never keeps a reference.
template <typename Interface>
class HostObject : public Interface
{
public:
    // Answers only for its own interface and FUnknown, both with this object itself; any other ID
    // writes null to the out pointer and reports kNoInterface.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Interface::iid.toTUID())
            || FUnknownPrivate::iidEqual (iid, FUnknown::iid.toTUID()))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Both counts are fixed at 1 and release never deletes, so the object's life follows its
    // owning unique_ptr or array, not the plug-in's calls.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Null when from is null or refuses the interface; each non-null result is released by its caller,
// as connect and controllerParameter do.
template <typename Interface, typename From>
Interface* query (From* from)
{
    Interface* result = nullptr;
    if (from != nullptr && from->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        result = nullptr;
    return result;
}

// Acts only when both objects expose IConnectionPoint, and then in both directions; the interfaces
// taken by query are released either way.
void connect (FUnknown* a, FUnknown* b, bool shouldConnect)
{
    auto* first = query<Vst::IConnectionPoint> (a);
    auto* second = query<Vst::IConnectionPoint> (b);
    if (first != nullptr && second != nullptr)
    {
        if (shouldConnect)
        {
            first->connect (second);
            second->connect (first);
        }
        else
        {
            first->disconnect (second);
            second->disconnect (first);
        }
    }
    for (auto* point : { first, second })
        if (point != nullptr)
            point->release();
}
} // namespace

// Up to capacity points for one parameter in fixed arrays; reset gives the slot a new ID and drops
// its points without touching the arrays.
class WrappedProcessing::ValueQueue : public HostObject<Vst::IParamValueQueue>
{
public:
    static constexpr int capacity = 16;

    void reset (Vst::ParamID newId) noexcept
    {
        id = newId;
        count = 0;
    }
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        offset = offsets[static_cast<size_t> (index)];
        value = values[static_cast<size_t> (index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        // A 17th point is refused with kResultFalse and the index left as it was.
        if (count >= capacity)
            return kResultFalse;
        index = count++;
        offsets[static_cast<size_t> (index)] = offset;
        values[static_cast<size_t> (index)] = value;
        return kResultTrue;
    }

private:
    Vst::ParamID id = 0;
    int32 count = 0;
    std::array<int32, capacity> offsets {};
    std::array<Vst::ParamValue, capacity> values {};
};

class WrappedProcessing::ParameterChanges : public HostObject<Vst::IParameterChanges>
{
public:
    void clear() noexcept { count = 0; }
    int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < count ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    // An ID already present returns its existing queue and index, so all points for one parameter
    // gather in one queue; a new ID takes the next of the 16 slots, and once all are used the
    // answer is null.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (index = 0; index < count; ++index)
            if (queues[static_cast<size_t> (index)].getParameterId() == id)
                return &queues[static_cast<size_t> (index)];
        if (count >= static_cast<int32> (queues.size()))
            return nullptr;
        index = count++;
        queues[static_cast<size_t> (index)].reset (id);
        return &queues[static_cast<size_t> (index)];
    }

private:
    std::array<ValueQueue, 16> queues;
    int32 count = 0;
};

class WrappedProcessing::EventList : public HostObject<Vst::IEventList>
{
public:
    void clear() noexcept { count = 0; }
    int32 PLUGIN_API getEventCount() override { return count; }
    tresult PLUGIN_API getEvent (int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        event = events[static_cast<size_t> (index)];
        return kResultTrue;
    }
    // The 65th event in one block is refused; addNote ignores the result, so further notes are
    // dropped.
    tresult PLUGIN_API addEvent (Vst::Event& event) override
    {
        if (count >= static_cast<int32> (events.size()))
            return kResultFalse;
        events[static_cast<size_t> (count++)] = event;
        return kResultTrue;
    }

private:
    std::array<Vst::Event, 64> events {};
    int32 count = 0;
};

// The two channel vectors hold maxBlockSize samples each, which bounds every later process call.
WrappedProcessing::WrappedProcessing (WrappedComponent& component, double sampleRate, int maxBlockSize)
    : wrapped (component),
      left (static_cast<size_t> (maxBlockSize)),
      right (static_cast<size_t> (maxBlockSize)),
      changes (std::make_unique<ParameterChanges>()),
      events (std::make_unique<EventList>())
{
    if (! wrapped.isValid())
        return;
    auto& plugin = wrapped.getComponent();
    TUID controllerId {};
    // Either step failing leaves controller null, so isValid stays false and the destructor skips
    // the controller.
    if (plugin.getControllerClassId (controllerId) != kResultTrue
        || wrapped.getFactory().createInstance (controllerId, Vst::IEditController::iid,
                                                reinterpret_cast<void**> (&controller)) != kResultTrue)
        controller = nullptr;
    if (controller == nullptr || controller->initialize (nullptr) != kResultTrue)
        return;
    // Connected before processing is set up, so the two can exchange messages from the first
    // process call on.
    connect (&plugin, controller, true);

    // From here a return leaves processor null and isValid false; a non-null processor holds a
    // reference the destructor releases.
    processor = query<Vst::IAudioProcessor> (&plugin);
    if (processor == nullptr)
        return;
    // 32-bit samples in realtime mode; setupProcessing's result is not checked, and only setActive
    // decides the active flag.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
    processor->setupProcessing (setup);
    // Bus 0 of each kind: the event input that carries addNote's notes and the audio output that
    // process fills.
    plugin.activateBus (Vst::kEvent, Vst::kInput, 0, true);
    plugin.activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    active = plugin.setActive (true) == kResultTrue;
    processor->setProcessing (true);

    // The pointers go into left and right, which are never resized, so they stay valid for the
    // object's whole life.
    channels = { left.data(), right.data() };
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = channels.data();
    context.sampleRate = sampleRate;
}

WrappedProcessing::~WrappedProcessing()
{
    // The view goes first, released before the controller that made it is terminated.
    closeEditor();
    if (processor != nullptr)
    {
        // Processing stops before the component is deactivated, the reverse of the constructor's
        // order.
        processor->setProcessing (false);
        wrapped.getComponent().setActive (false);
        processor->release();
    }
    if (controller != nullptr)
    {
        connect (&wrapped.getComponent(), controller, false);
        controller->terminate();
        controller->release();
    }
}

bool WrappedProcessing::openEditor()
{
    // A second call while a view is open returns true without making another.
    if (view == nullptr && controller != nullptr)
        view = controller->createView (Vst::ViewType::kEditor);
    return view != nullptr;
}

void WrappedProcessing::closeEditor()
{
    if (view != nullptr)
        view->release();
    view = nullptr;
}

Vst::ParamID WrappedProcessing::controllerParameter (int controllerNumber) const
{
    Vst::ParamID id = Vst::kNoParamId;
    // Asks for the assignment on bus 0, channel 0; with no IMidiMapping, or a plug-in that leaves
    // id unwritten, kNoParamId comes back.
    if (auto* mapping = query<Vst::IMidiMapping> (controller))
    {
        mapping->getMidiControllerAssignment (0, 0, static_cast<Vst::CtrlNumber> (controllerNumber), id);
        mapping->release();
    }
    return id;
}

bool WrappedProcessing::hasParameter (Vst::ParamID id) const
{
    // A linear scan of the controller's list; false at once when there is no controller.
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultTrue && info.id == id)
            return true;
    }
    return false;
}

void WrappedProcessing::clear() noexcept
{
    changes->clear();
    events->clear();
}

void WrappedProcessing::addParameterChange (Vst::ParamID id, int sampleOffset, double normalisedValue) noexcept
{
    int32 index = 0;
    // The change is dropped without notice when all 16 parameter slots, or that parameter's 16
    // points, are used.
    if (auto* queue = changes->addParameterData (id, index))
        queue->addPoint (sampleOffset, normalisedValue, index);
}

void WrappedProcessing::addNote (bool isOn, int note, int sampleOffset) noexcept
{
    Vst::Event event {};
    event.sampleOffset = sampleOffset;
    event.type = isOn ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
    // Channel 0, no tuning, velocity 0.8 for on and 0 for off, length 0 and note ID -1.
    if (isOn)
        event.noteOn = { 0, static_cast<int16> (note), 0.0f, 0.8f, 0, -1 };
    else
        event.noteOff = { 0, static_cast<int16> (note), 0.0f, -1, 0.0f };
    events->addEvent (event);
}

void WrappedProcessing::setTransport (bool playing, double bpm, int64 samplePosition) noexcept
{
    // Tempo is always marked valid, while kPlaying is set only when playing, so a later stopped
    // call clears it; the sample rate set by the constructor is left alone.
    context.state = Vst::ProcessContext::kTempoValid | (playing ? Vst::ProcessContext::kPlaying : 0u);
    context.tempo = bpm;
    context.projectTimeSamples = samplePosition;
}

bool WrappedProcessing::process (int numSamples) noexcept
{
    // No audio inputs; numSamples must not exceed the constructor's maxBlockSize, the length of
    // the channel buffers, and processor must be non-null, so isValid comes first. Changes and
    // events are not cleared here and reach the next call again unless clear() runs.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numOutputs = 1;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes.get();
    data.inputEvents = events.get();
    data.processContext = &context;
    return processor->process (data) == kResultTrue;
}
