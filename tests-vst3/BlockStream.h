#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>

#include <atomic>

// A host's state stream over a block of bytes. A sizeable one also answers ISizeableStream, as many hosts' streams
// do, and the wrapper then reads the block in one piece of exactly its size; a plain one is read in chunks.
// A stream may answer each read with at most `pieceSize` bytes (0: all that is asked), as IBStream allows.
// It lives on the stack: counting references never deletes it.
// The interfaces have no virtual destructors: their objects go by release(), as this one's owner's stack does.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")
class BlockStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    BlockStream (const void* data, size_t size, bool sizeable, size_t pieceSize = 0);
    BlockStream() = default; // an empty one to write into

    const juce::MemoryBlock& getBlock() const noexcept { return block; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    juce::MemoryBlock block;
    size_t position = 0;
    bool answersSize = true;
    size_t piece = 0;
    std::atomic<Steinberg::uint32> references { 1 };
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
