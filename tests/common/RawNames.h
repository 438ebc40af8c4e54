#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// Files whose names hold bytes that are not strict UTF-8. The framework's listing overruns its strings on such
// names, so they are made and removed through the standard library only, and no folder holding one is ever listed
// by the framework (its recursive delete included).
inline std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

inline bool writeRawFile (const std::filesystem::path& file, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories (file.parent_path(), error);
    std::ofstream (file, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
    return std::filesystem::is_regular_file (file, error);
}

// Removes a folder, raw names and all, when it goes: before a fixture's own clean-up lists it.
class RawNamesFolder
{
public:
    explicit RawNamesFolder (const juce::File& folder) : path (pathOf (folder)) {}
    ~RawNamesFolder()
    {
        std::error_code error;
        std::filesystem::remove_all (path, error);
    }

    RawNamesFolder (const RawNamesFolder&) = delete;
    RawNamesFolder& operator= (const RawNamesFolder&) = delete;

    const std::filesystem::path path;
};
