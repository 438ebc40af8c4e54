/*
 * Serves a host's IBStream over a juce::MemoryBlock with one cursor, `position`, that read, write,
 * seek and tell all share. Reads copy from the block at the cursor and move it on. Writes grow the
 * block as needed. Seeks and size changes keep the cursor inside the block. ISizeableStream is
 * handed out only when the stream was built as sizeable, and every read can be capped at a fixed
 * piece size.
 */
#include "BlockStream.h"

#include <cstring>

BlockStream::BlockStream (const void* data, size_t size, bool sizeable, size_t pieceSize)
    : block (data, size), answersSize (sizeable), piece (pieceSize)
{
}

Steinberg::tresult PLUGIN_API BlockStream::queryInterface (const Steinberg::TUID iid, void** obj)
{
    // TUIDs are 16-byte arrays, so interface ids are compared byte for byte.
    const auto is = [&iid] (const Steinberg::TUID other) { return std::memcmp (iid, other, sizeof (Steinberg::TUID)) == 0; };
    if (is (Steinberg::FUnknown_iid) || is (Steinberg::IBStream_iid))
        *obj = static_cast<Steinberg::IBStream*> (this);
    else if (answersSize && is (Steinberg::ISizeableStream_iid))
        *obj = static_cast<Steinberg::ISizeableStream*> (this);
    else
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Each interface handed out counts a reference. Since release only counts back down, the
    // stream is never freed by it.
    addRef();
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API BlockStream::read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead)
{
    // The count is what is left after the cursor or what was asked, whichever is smaller, and a
    // negative ask counts as 0. For example, a 100-byte block with the cursor at 90 and 64 asked
    // gives 10. The answer is kResultOk even at the end, with 0 bytes read.
    auto count = juce::jlimit<size_t> (0, block.getSize() - position, static_cast<size_t> (juce::jmax (0, numBytes)));
    // A non-zero piece caps each read further: with piece 16, a reader that asks for 64 has to
    // loop four times.
    if (piece > 0)
        count = juce::jmin (count, piece);
    if (count > 0)
        std::memcpy (buffer, static_cast<const char*> (block.getData()) + position, count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<Steinberg::int32> (count);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API BlockStream::write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten)
{
    if (numBytes < 0)
        return Steinberg::kInvalidArgument;
    const auto count = static_cast<size_t> (numBytes);
    // A write past the end grows the block first, so copyFrom stays inside it. A write after
    // seeking into the middle overwrites in place.
    if (position + count > block.getSize())
        block.setSize (position + count);
    block.copyFrom (buffer, static_cast<int> (position), count);
    position += count;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API BlockStream::seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result)
{
    // Any mode other than current or end counts from the start. Seeking 10 from the end of a
    // 100-byte block lands at 110, which is clamped to 100. A target below 0 is refused and leaves
    // the cursor where it was.
    const auto base = mode == kIBSeekCur ? static_cast<Steinberg::int64> (position)
                    : mode == kIBSeekEnd ? static_cast<Steinberg::int64> (block.getSize())
                                         : 0;
    if (base + pos < 0)
        return Steinberg::kInvalidArgument;
    position = juce::jmin (static_cast<size_t> (base + pos), block.getSize());
    if (result != nullptr)
        *result = static_cast<Steinberg::int64> (position);
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API BlockStream::tell (Steinberg::int64* pos)
{
    if (pos == nullptr)
        return Steinberg::kInvalidArgument;
    *pos = static_cast<Steinberg::int64> (position);
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API BlockStream::getStreamSize (Steinberg::int64& size)
{
    size = static_cast<Steinberg::int64> (block.getSize());
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API BlockStream::setStreamSize (Steinberg::int64 size)
{
    if (size < 0)
        return Steinberg::kInvalidArgument;
    // Growing fills the new bytes with zeros. Shrinking below the cursor pulls the cursor back to
    // the new end.
    block.setSize (static_cast<size_t> (size), true);
    position = juce::jmin (position, block.getSize());
    return Steinberg::kResultTrue;
}
