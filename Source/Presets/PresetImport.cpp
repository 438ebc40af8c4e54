#include "PresetImport.h"

#include "PresetFile.h"

#include <functional>
#include <string_view>

namespace
{
size_t hashOf (const juce::MemoryBlock& bytes)
{
    return std::hash<std::string_view>() (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()));
}

juce::File numbered (const juce::File& target, const juce::String& baseName, int number)
{
    const auto name = number == 1 ? baseName : baseName + "_" + juce::String (number);
    return UserFile::childOf (target, name + PresetFile::extension);
}
} // namespace

juce::File PresetImport::copy (const juce::File& source, const juce::File& target, UserFile::CopyResult& result)
{
    juce::MemoryBlock bytes;
    result = UserFile::CopyResult::unreadable;

    if (! UserFile::readWhole (source, PresetFile::maxDocumentBytes, bytes)
        || PresetFile::parse (bytes.getData(), bytes.getSize()) == nullptr)
        return {};

    result = UserFile::CopyResult::unwritable;

    if (! target.createDirectory())
        return {};

    const auto copied = copyUnderFreeName (bytes, source.getFileNameWithoutExtension(), target);

    if (copied != juce::File())
        result = UserFile::CopyResult::copied;

    return copied;
}

bool PresetImport::isListed (const juce::File& file, const std::vector<PresetEntry>& presets)
{
    if (! knowsListed)
    {
        for (const auto& entry : presets)
            listedPaths.insert (entry.file.getFullPathName());

        knowsListed = true;
    }

    return listedPaths.count (file.getFullPathName()) > 0;
}

// As a search from "Name" upwards would: the first file of the run that holds the bytes, else the first free name.
// The run goes on from where the import last left it; every name is checked again before it is written to.
juce::File PresetImport::copyUnderFreeName (const juce::MemoryBlock& bytes, const juce::String& baseName,
                                            const juce::File& target)
{
    auto& run = runs[numbered (target, baseName, 1).getFullPathName()];
    const auto hash = hashOf (bytes);

    if (const auto held = run.holding (hash, bytes); held != juce::File())
        return held;

    for (;; ++run.nextNumber)
    {
        const auto candidate = numbered (target, baseName, run.nextNumber);

        if (! candidate.exists())
        {
            if (! UserFile::writeWhole (candidate, bytes.getData(), bytes.getSize()))
                return {};

            run.held.emplace (hash, candidate);
            ++run.nextNumber;
            return candidate;
        }

        // A folder, a pipe or a file too large for a preset holds no preset: its name is only passed.
        juce::MemoryBlock existing;

        if (! UserFile::readWhole (candidate, PresetFile::maxDocumentBytes, existing))
            continue;

        run.held.emplace (hashOf (existing), candidate);

        if (existing == bytes)
        {
            ++run.nextNumber;
            return candidate;
        }
    }
}

// Files of one hash are kept in the order the run met them, so the lowest number that holds the bytes wins.
juce::File PresetImport::NameRun::holding (size_t hash, const juce::MemoryBlock& bytes) const
{
    const auto [first, last] = held.equal_range (hash);

    for (auto it = first; it != last; ++it)
        if (UserFile::holds (it->second, bytes))
            return it->second;

    return {};
}
