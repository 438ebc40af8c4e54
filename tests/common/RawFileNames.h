#pragma once

// Files whose names are raw bytes, not strict UTF-8, as old archives and other systems leave them. They are made
// and removed through the standard library alone: a juce::File cannot spell such a name.
#include "common/BadUtf8.h"
#include "common/RawNames.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace raw_names
{
using ::pathOf;

inline bool writeFile (const std::filesystem::path& file, const std::string& bytes) { return writeRawFile (file, bytes); }

inline std::string readFile (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline void removeAll (const std::filesystem::path& where)
{
    std::error_code ignored;
    std::filesystem::remove_all (where, ignored);
}

// The names the issue was found with: a code page's euro sign and its curly apostrophe.
inline const std::vector<std::string>& codePageStems()
{
    static const std::vector<std::string> stems { "\x80uro_bass", "Don\x92t" };
    return stems;
}

// Every form that is not strict UTF-8 in a name of its own (numbered, so that no two become one name), then the
// code page names.
inline std::vector<std::string> everyBadStem()
{
    std::vector<std::string> stems;
    for (const auto& form : badUtf8Forms())
        stems.push_back (std::to_string (10 + stems.size()) + " " + form.bytes);
    for (const auto& stem : codePageStems())
        stems.push_back (stem);
    return stems;
}

// What the framework lists in place of raw bytes: each byte outside ASCII has become part of some U+FFFD, ASCII
// stays where it stood, and the name is valid UTF-8. Empty when `listed` is no such name for `raw`.
inline std::string whyNotTheNameFor (const std::string& raw, const std::string& listed)
{
    const std::string fffd ("\xef\xbf\xbd");
    std::string asciiOfRaw, listedLessFffd;
    size_t nonAscii = 0, replacements = 0;
    for (const auto c : raw)
    {
        if (static_cast<unsigned char> (c) < 0x80)
            asciiOfRaw += c;
        else
            ++nonAscii;
    }
    for (size_t i = 0; i < listed.size();)
    {
        if (listed.compare (i, fffd.size(), fffd) == 0)
        {
            ++replacements;
            i += fffd.size();
            continue;
        }
        listedLessFffd += listed[i++];
    }
    if (listedLessFffd != asciiOfRaw)
        return "its ASCII is not the raw name's ASCII in place";
    if (replacements == 0 || replacements > nonAscii)
        return "it has " + std::to_string (replacements) + " U+FFFD for " + std::to_string (nonAscii) + " bad bytes";
    return {};
}
} // namespace raw_names
