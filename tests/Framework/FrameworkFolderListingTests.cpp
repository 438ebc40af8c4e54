// The framework's own folder listings (its iterator, findChildFiles, and the contents list its file browser fills
// on a thread of its own) over a real folder of names that are not UTF-8: every entry is listed, under a name
// that is valid UTF-8 with U+FFFD where the bad bytes stood, and nothing is written or read past a string.
#include "UI/EditorFixture.h"
#include "common/RawFileNames.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class FrameworkFolderListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        raw_names::removeAll (raw_names::pathOf (folder));
        for (const auto& stem : raw_names::everyBadStem())
        {
            rawNames.push_back (stem + ".rqpreset");
            ASSERT_TRUE (raw_names::writeFile (raw_names::pathOf (folder) / rawNames.back(), "x"));
        }
        // A folder of such a name, with a file inside: the framework cannot reach it to see that it is a folder.
        rawNames.push_back ("\x80uro presets");
        ASSERT_TRUE (raw_names::writeFile (raw_names::pathOf (folder) / rawNames.back() / "Inside.rqpreset", "x"));
    }

    void TearDown() override { raw_names::removeAll (raw_names::pathOf (folder)); }

    // The names the listing must give, sorted; each checked against its raw bytes on its own terms first.
    std::vector<std::string> expectedNames() const
    {
        std::vector<std::string> names;
        for (const auto& raw : rawNames)
        {
            names.push_back (juce::String::fromUTF8 (raw.data(), (int) raw.size()).toStdString());
            EXPECT_EQ (raw_names::whyNotTheNameFor (raw, names.back()), "") << names.back();
        }
        std::sort (names.begin(), names.end());
        return names;
    }

    static std::vector<std::string> sorted (std::vector<std::string> names)
    {
        std::sort (names.begin(), names.end());
        return names;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("raw-names");
    std::vector<std::string> rawNames;
};
} // namespace

TEST_F (FrameworkFolderListing, TheIteratorAndFindChildFilesListEveryNameInUtf8)
{
    std::vector<std::string> iterated, found, matched;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        iterated.push_back (entry.getFile().getFileName().toStdString());
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        found.push_back (file.getFileName().toStdString());
    // A pattern is matched against the raw bytes, as a chooser's pattern is.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.rqpreset"))
        matched.push_back (file.getFileName().toStdString());

    const auto expected = expectedNames();
    EXPECT_EQ (sorted (iterated), expected);
    EXPECT_EQ (sorted (found), expected);
    EXPECT_EQ (matched.size(), raw_names::everyBadStem().size());
}

TEST_F (FrameworkFolderListing, TheFileBrowsersContentsListShowsEveryNameInUtf8)
{
    juce::TimeSliceThread thread ("listing");
    thread.startThread();
    const juce::WildcardFileFilter everything ("*", "*", "everything");
    juce::DirectoryContentsList list (&everything, thread);
    list.setDirectory (folder, true, true);
    ASSERT_TRUE (ui_test::waitUntil ([&list] { return ! list.isStillLoading(); })) << "the listing never finished";

    std::vector<std::string> shown;
    for (int i = 0; i < list.getNumFiles(); ++i)
        shown.push_back (list.getFile (i).getFileName().toStdString());
    EXPECT_EQ (sorted (shown), expectedNames());
}
