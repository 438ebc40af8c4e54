// The wrapper's process call on a host's audio thread, with the editor closed and with it open: host automation,
// a controller the plug-in maps, notes and the transport allocate nothing and make no system call, and opening the
// editor adds no lock. The locks taken are the framework's listener locks and the lock the wrapper holds around
// processing; a mapped controller takes no more of them than the host's own automation of the same parameter.
#include "WrappedProcessing.h"
#include "common/AllocationCounter.h"
#include "common/StateTails.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <thread>

namespace
{
constexpr int blockSize = 256;
constexpr int mappedController = 74;

enum Kind { automation, mappedControl, transportOnly, numKinds };
const char* const kindNames[] { "host automation", "a mapped controller", "the transport alone" };

struct Costs
{
    std::int64_t allocations = 0, systemCalls = 0;
    std::set<const void*> mutexes;
};

Steinberg::Vst::ParamID idOf (const juce::String& parameterId)
{
    return static_cast<Steinberg::Vst::ParamID> (parameterId.hashCode()) & 0x7fffffffu;
}

// The component's state with `controller` mapped to `parameterId`.
juce::MemoryBlock withMapping (const juce::MemoryBlock& componentState, int controller, const juce::String& parameterId)
{
    const auto ownState = state_tails::processorStateIn (componentState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (ownState.getData(), static_cast<int> (ownState.getSize()));
    if (xml == nullptr)
        return {};
    auto* mappings = xml->createNewChildElement ("MidiMappings");
    mappings->setAttribute ("cc" + juce::String (controller), parameterId);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return state_tails::withWrapperTail (block, false);
}
} // namespace

class Vst3AudioThreadTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (component.isValid());
        ASSERT_TRUE (component.setState (withMapping (component.getState(), mappedController, "filter_cutoff")));
        processing = std::make_unique<WrappedProcessing> (component, 48000.0, blockSize);
        ASSERT_TRUE (processing->isValid());
        ASSERT_TRUE (processing->hasParameter (cutoff));
        controllerParameter = processing->controllerParameter (mappedController);
        ASSERT_NE (controllerParameter, Steinberg::Vst::kNoParamId);
    }

    void TearDown() override { processing.reset(); }

    // 300 blocks on a thread of their own, each kind in turn, every one with a note on and an older note off.
    std::array<Costs, numKinds> runBlocks()
    {
        std::array<Costs, numKinds> costs;
        std::thread audio ([&] {
            for (int b = 0; b < 300; ++b)
            {
                const auto kind = static_cast<Kind> (b % numKinds);
                const double value = static_cast<double> ((b * 37) % 128) / 127.0;
                processing->clear();
                processing->addNote (true, 48 + b % 24, 0);
                processing->addNote (false, 48 + (b + 12) % 24, 100);
                processing->setTransport (b % 50 < 40, 100.0 + b % 7, static_cast<Steinberg::int64> (b) * blockSize);
                if (kind == automation)
                    processing->addParameterChange (cutoff, 0, value);
                else if (kind == mappedControl)
                    processing->addParameterChange (controllerParameter, 0, value);

                auto& cost = costs[static_cast<size_t> (kind)];
                std::array<const void*, ScopedAllocationCounter::maxRecordedMutexes> locked {};
                size_t numLocked = 0;
                bool processed = false;
                {
                    ScopedAllocationCounter counter;
                    processed = processing->process (blockSize);
                    cost.allocations += counter.getAllocations();
                    cost.systemCalls += counter.getSystemCalls();
                    numLocked = counter.getNumMutexes();
                    for (size_t i = 0; i < numLocked; ++i)
                        locked[i] = counter.getMutex (i);
                }
                EXPECT_TRUE (processed) << "block " << b;
                cost.mutexes.insert (locked.begin(), locked.begin() + static_cast<std::ptrdiff_t> (numLocked));
            }
        });
        audio.join();
        return costs;
    }

    WrappedComponent component;
    std::unique_ptr<WrappedProcessing> processing;
    const Steinberg::Vst::ParamID cutoff = idOf ("filter_cutoff");
    Steinberg::Vst::ParamID controllerParameter = Steinberg::Vst::kNoParamId;
};

TEST_F (Vst3AudioThreadTests, ProcessingIsRealtimeSafeWithTheEditorClosedAndOpen)
{
    const auto closed = runBlocks();
    ASSERT_TRUE (processing->openEditor());
    const auto open = runBlocks();

    for (int k = 0; k < numKinds; ++k)
    {
        const auto& shut = closed[static_cast<size_t> (k)];
        const auto& shown = open[static_cast<size_t> (k)];
        for (const auto* costs : { &shut, &shown })
        {
            const char* const editor = costs == &shut ? "closed" : "open";
            EXPECT_EQ (costs->allocations, 0) << kindNames[k] << ", editor " << editor;
            EXPECT_EQ (costs->systemCalls, 0) << kindNames[k] << ", editor " << editor;
        }
        for (const auto* mutex : shown.mutexes)
            EXPECT_EQ (shut.mutexes.count (mutex), 1u) << kindNames[k] << ": the open editor added a lock";
    }

    // The parameter's, its tree's and the processor's listener locks, and the lock around processing.
    for (const auto* costs : { &closed, &open })
    {
        EXPECT_EQ ((*costs)[mappedControl].mutexes.size(), (*costs)[automation].mutexes.size())
            << "a mapped controller takes locks the host's automation of its parameter does not";
        EXPECT_LE ((*costs)[transportOnly].mutexes.size(), 1u) << "notes and the transport take no lock but processing's";
    }
}
