/*
 * Builds host state blocks whose tails copy or damage the VST3 wrapper's layout, and reads such
 * blocks back for the tests' checks. join() appends a Tail's marker, private data, claimed size
 * and identifier to a state. The tree helpers supply the private data, either from a real value
 * tree or written field by field so its counts can disagree with its contents. processorStateIn()
 * finds where the binary XML ends, bypassIn() checks and parses the tail behind that point, and
 * describeDifference() uses both to explain a mismatch; cases() and largeCases() gather the blocks
 * into labelled tables.
 */
#include "StateTails.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace state_tails
{
namespace
{
// The tail ends with these bytes, unterminated, and every private tree here takes the same string
// as its type.
const char* const identifier = "JUCEPrivateData";
// The identifier's length without its terminator; join() writes and bypassIn() compares exactly
// this many bytes.
constexpr size_t identifierSize = 15;
// Width of the leading marker and of the size field, both 64 bits.
constexpr size_t fieldSize = sizeof (juce::uint64);
const juce::Identifier bypassProperty { "Bypass" };

// One tail's three fields, each open to damage: the private data, the size written after it and
// the marker before it.
struct Tail
{
    Tail() = default;
    explicit Tail (juce::MemoryBlock data, std::optional<juce::uint64> claimed = {})
        : privateData (std::move (data)), claimedSize (claimed) {}

    juce::MemoryBlock privateData;
    std::optional<juce::uint64> claimedSize; // nothing: the private data's own size
    // Eight bytes, zero-filled by the true argument.
    juce::MemoryBlock marker { fieldSize, true };
};

// The claimed size, when set, replaces the true one, so the size field can lie about the data
// before it.
juce::MemoryBlock join (const juce::MemoryBlock& state, const Tail& tail)
{
    juce::MemoryOutputStream out;
    out << state << tail.marker << tail.privateData;
    out.writeInt64 (static_cast<juce::int64> (tail.claimedSize.value_or (tail.privateData.getSize())));
    out.write (identifier, identifierSize);
    return out.getMemoryBlock();
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A private tree written field by field, with counts the data does not hold: the type and "Bypass" on, then
// whatever `rest` writes in place of the remaining properties and the children.
template <typename Rest>
juce::MemoryBlock privateTree (int numProperties, Rest&& rest)
{
    juce::MemoryOutputStream out;
    // Type, property count, then the first property as a name and a var, in the order
    // ValueTree::writeToStream uses.
    out.writeString (identifier);
    out.writeCompressedInt (numProperties);
    out.writeString (bypassProperty.toString());
    juce::var (true).writeToStream (out);
    // `rest` must finish the remaining properties, then write the child count and the children;
    // nothing checks them against numProperties.
    rest (out);
    return out.getMemoryBlock();
}

// The root claims one child, and each level after it is type "a" with no properties and one child,
// except the last, which has none. For depth 3 the loop writes two "a" levels after the root.
juce::MemoryBlock nestedTree (int depth)
{
    return privateTree (1, [depth] (juce::OutputStream& out)
    {
        out.writeCompressedInt (1);
        for (int level = 1; level < depth; ++level)
        {
            out.writeString ("a");
            out.writeCompressedInt (0);
            out.writeCompressedInt (level + 1 < depth ? 1 : 0);
        }
    });
}

// A private tree of "Bypass" on and `count` further properties or children, each written by `item` from its index.
template <typename Item>
juce::MemoryBlock manyItemTree (bool properties, int count, Item&& item)
{
    // With properties, the count covers "Bypass" plus every item, and the child count after them
    // is zero; otherwise the items are children, and their count comes before them.
    return privateTree (properties ? 1 + count : 1, [&] (juce::OutputStream& out)
    {
        if (! properties)
            out.writeCompressedInt (count);
        for (int i = 0; i < count; ++i)
            item (out, i);
        if (properties)
            out.writeCompressedInt (0);
    });
}

// One property holding an array of `count` empty values, written as var::writeToStream lays an array out.
juce::MemoryBlock emptyValuesTree (int count)
{
    return privateTree (2, [count] (juce::OutputStream& out)
    {
        // The count is encoded on its own first, since its encoded length is part of the array's
        // byte size, which is written ahead of it.
        juce::MemoryOutputStream countBytes;
        countBytes.writeCompressedInt (count);
        out.writeString ("values");
        // The array's byte size: the marker, the encoded count and one byte for each empty value,
        // that being the length of a compressed zero.
        out.writeCompressedInt (1 + static_cast<int> (countBytes.getDataSize()) + count);
        out.writeByte (7); // the array marker
        out << countBytes.getMemoryBlock();
        for (int i = 0; i < count; ++i)
            out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });
}

// Written through ValueTree itself; this is the private data withWrapperTail puts in its tail.
juce::MemoryBlock bypassTree (bool bypassed)
{
    juce::ValueTree tree { identifier };
    tree.setProperty (bypassProperty, bypassed, nullptr);
    return treeBytes (tree);
}
} // namespace

juce::MemoryBlock withWrapperTail (const juce::MemoryBlock& processorState, bool bypassed)
{
    return join (processorState, Tail (bypassTree (bypassed)));
}

std::vector<Case> cases (const juce::MemoryBlock& processorState, int deepNesting)
{
    const auto& state = processorState;
    const auto bypassOn = bypassTree (true);
    // The bytes ahead of the size field in a tail holding bypassOn; a claimed size one larger
    // reaches back past the start of the block.
    const auto stateAndTree = state.getSize() + fieldSize + bypassOn.getSize();

    Tail nonZeroMarker (bypassOn);
    // One byte of the marker set, the rest still zero.
    nonZeroMarker.marker[3] = 1;
    juce::MemoryBlock treeAndMore = bypassOn;
    // Two bytes past the tree's end, so the private data holds more than one tree.
    treeAndMore.append ("\x01\x02", 2);

    std::vector<Case> table;
    table.push_back ({ "no tail", state, {} });
    table.push_back ({ "the wrapper's tail, bypass on", withWrapperTail (state, true), true });
    table.push_back ({ "the wrapper's tail, bypass off", withWrapperTail (state, false), false });
    table.push_back ({ "an empty private data", join (state, Tail()), {} });
    table.push_back ({ "size one more than the bytes before it", join (state, Tail (bypassOn, stateAndTree + 1)), {} });
    // 2^64 - 8 plus the 8-byte size field wraps to zero in 64-bit arithmetic; 2^63, next, is
    // negative as a signed 64-bit value.
    table.push_back ({ "size 2^64 - 8", join (state, Tail (bypassOn, ~juce::uint64 (0) - 7)), {} });
    table.push_back ({ "size 2^63", join (state, Tail (bypassOn, juce::uint64 (1) << 63)), {} });
    table.push_back ({ "a private tree nested past any state", join (state, Tail (nestedTree (deepNesting))), {} });
    // The root claims 0x7fffffff children and no bytes follow.
    table.push_back ({ "a private tree claiming 2^31-1 children",
                       join (state, Tail (privateTree (1, [] (juce::OutputStream& out) { out.writeCompressedInt (0x7fffffff); }))),
                       {} });
    // 1000 properties claimed with only "Bypass" present, then a child count of zero.
    table.push_back ({ "a property count past the bytes",
                       join (state, Tail (privateTree (1000, [] (juce::OutputStream& out) { out.writeCompressedInt (0); }))),
                       {} });
    table.push_back ({ "a child count of -2^31",
                       join (state, Tail (privateTree (1, [] (juce::OutputStream& out) { out.write ("\x84\0\0\0\x80", 5); }))),
                       {} });
    table.push_back ({ "a private tree nested 300 deep", join (state, Tail (nestedTree (300))), {} });
    table.push_back ({ "a marker that is not zero", join (state, nonZeroMarker), {} });
    table.push_back ({ "bytes after the private tree", join (state, Tail (treeAndMore)), {} });
    return table;
}

std::vector<Case> largeCases (const juce::MemoryBlock& state)
{
    // Properties named by the hex of their index, each holding an empty var.
    const auto distinctNames = manyItemTree (true, 160000, [] (juce::OutputStream& out, int i)
    {
        out.writeString (juce::String::toHexString (i));
        juce::var().writeToStream (out);
    });
    // Each child is "c" with its terminator and two compressed zeros, 4 bytes, so 4M children make
    // 16 MB.
    const auto minimalChildren = manyItemTree (false, 4 * 1024 * 1024, [] (juce::OutputStream& out, int)
    {
        out.writeString ("c");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });

    std::vector<Case> table;
    table.push_back ({ "a private tree of 160000 distinct names (1 MB)", join (state, Tail (distinctNames)), {} });
    table.push_back ({ "a private tree of 4M minimal children (16 MB)", join (state, Tail (minimalChildren)), {} });
    table.push_back ({ "a private array of 8M empty values (8 MB)", join (state, Tail (emptyValuesTree (8 * 1024 * 1024))), {} });
    return table;
}

juce::MemoryBlock withChangedValues (const juce::MemoryBlock& processorState)
{
    // Null when the block is not the framework's binary XML, and then the result is empty.
    auto xml = juce::AudioProcessor::getXmlFromBinary (processorState.getData(), static_cast<int> (processorState.getSize()));
    if (xml == nullptr)
        return {};

    // Parameters are found by their id attribute; an id the state lacks is left out, not added.
    const std::pair<const char*, double> changes[] { { "master_volume", 0.25 }, { "filter_cutoff", 1234.0 }, { "voice_poly", 3.0 } };
    for (const auto& [id, value] : changes)
        if (auto* param = xml->getChildByAttribute ("id", id))
            param->setAttribute ("value", value);

    juce::MemoryBlock changed;
    // Rewritten as binary XML alone, so any tail the input carried is dropped.
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed;
}

// The framework's binary XML: magic, text length, text, a zero byte.
juce::MemoryBlock processorStateIn (const juce::MemoryBlock& block)
{
    // Too short for the magic and the length, so no state is found.
    if (block.getSize() < 8)
        return {};
    const auto textLength = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    // The 8-byte header, the text and its zero byte: a text length of 100 gives 109 bytes. A
    // length past the end is clamped to the block, which then has no tail.
    return { block.getData(), juce::jmin (block.getSize(), static_cast<size_t> (textLength) + 9) };
}

std::optional<bool> bypassIn (const juce::MemoryBlock& block)
{
    // The tail starts where the binary XML ends; with no state found, the whole block is taken as
    // the tail.
    const auto stateSize = processorStateIn (block).getSize();
    const auto* tail = static_cast<const char*> (block.getData()) + stateSize;
    const auto tailSize = block.getSize() - stateSize;
    // A tail needs the 8-byte marker, the 8-byte size and the 15-byte identifier, 31 bytes at
    // least, and must end with the identifier.
    if (tailSize < 2 * fieldSize + identifierSize || std::memcmp (tail + tailSize - identifierSize, identifier, identifierSize) != 0)
        return std::nullopt;

    const auto dataSize = tailSize - 2 * fieldSize - identifierSize;
    const auto claimed = juce::ByteOrder::littleEndianInt64 (tail + fieldSize + dataSize);
    // The stored size must equal the bytes actually between marker and size field, so a size
    // reaching past them is refused.
    if (claimed != dataSize)
        return std::nullopt;

    // The marker is skipped unread; only the tree after it is parsed.
    const auto tree = juce::ValueTree::readFromData (tail + fieldSize, dataSize);
    if (! tree.hasProperty (bypassProperty))
        return std::nullopt;
    return static_cast<bool> (tree[bypassProperty]);
}

juce::String describeDifference (const juce::MemoryBlock& saved, const juce::MemoryBlock& expected)
{
    if (saved == expected)
        return {};
    // States are compared first; bypass is described only once they agree.
    if (processorStateIn (saved) != processorStateIn (expected))
        return "the plug-in's state is not the one before the tail (" + juce::String (processorStateIn (saved).getSize())
               + " bytes, expected " + juce::String (processorStateIn (expected).getSize()) + ")";

    // "none" covers a block with no tail that passes bypassIn's checks, or one with no "Bypass"
    // value.
    const auto describe = [] (std::optional<bool> bypass) { return bypass ? juce::String (*bypass ? "on" : "off") : "none"; };
    return "the wrapper saves bypass " + describe (bypassIn (saved)) + ", expected " + describe (bypassIn (expected));
}
} // namespace state_tails
