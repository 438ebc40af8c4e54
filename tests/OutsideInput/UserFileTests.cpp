// Reads of a user's files never wait on what is not a regular file, and writes replace a file only with a
// complete copy, leaving nothing behind when they fail.
#include "OutsideInput/UserFile.h"

#include "common/FileSizeLimit.h"
#include "common/FolderListing.h"
#include "common/PipeFile.h"
#include "common/SmallVolume.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class UserFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name, const juce::String& text) const
    {
        const auto written = folder.getChildFile (name);
        EXPECT_TRUE (written.replaceWithText (text, false, false, nullptr));
        return written;
    }

    static juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

    const juce::File folder = juce::File::createTempFile ("userfile");
};
} // namespace

// What is checked is what was opened, so a path swapped for a pipe after any listing is refused without
// waiting: readWhole is handed the pipe itself here, with no check of the path before it.
TEST_F (UserFileTest, ReadWholeTakesOnlyRegularFilesOfAtMostTheLimitAndNeverWaits)
{
    PipeFile pipe (folder.getChildFile ("Pipe.rqpreset"));
    ASSERT_TRUE (pipe.isReady());
    const auto link = pipe.linkAt (folder.getChildFile ("Link.rqpreset"));
    const auto sub = folder.getChildFile ("Sub.rqpreset");
    ASSERT_TRUE (sub.createDirectory());

    for (const auto& refused : { pipe.file, link, sub, folder.getChildFile ("Gone.rqpreset"), juce::File ("/dev/null"),
                                 juce::File() })
    {
        juce::MemoryBlock bytes ("stale", 5);
        EXPECT_FALSE (pipe.blocksReader ([&] { EXPECT_FALSE (UserFile::readWhole (refused, 100, bytes)); }))
            << refused.getFullPathName();
        EXPECT_EQ (bytes.getSize(), 0u);
    }

    const auto ten = file ("Ten.rqpreset", "0123456789");
    juce::MemoryBlock bytes;
    EXPECT_TRUE (UserFile::readWhole (ten, 10, bytes));
    EXPECT_EQ (bytes, bytesOf ("0123456789"));
    EXPECT_FALSE (UserFile::readWhole (ten, 9, bytes));
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_TRUE (UserFile::readWhole (file ("Empty.rqpreset", {}), 0, bytes));
    EXPECT_TRUE (UserFile::holds (ten, bytesOf ("0123456789")));
    EXPECT_FALSE (UserFile::holds (ten, bytesOf ("012345678")));
    EXPECT_FALSE (UserFile::holds (link, {}));
}

// A volume that fills, as the plain API shows it: the first write cut short, or refused from the first byte.
TEST_F (UserFileTest, AWriteThatDoesNotReachTheDiskLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    const auto text = juce::String::repeatedString ("new backup ", 30);
    const auto source = file ("Source.rqpreset", text);
    const auto target = file ("Foo.rqpreset", "old backup");
    const auto fresh = folder.getChildFile ("Fresh.rqpreset");

    for (const rlim_t limit : { 0, 16 })
    {
        {
            const FileSizeLimit full (limit);
            ASSERT_TRUE (full.isActive());
            EXPECT_FALSE (UserFile::writeWhole (target, text.toRawUTF8(), text.getNumBytesAsUTF8())) << limit;
            EXPECT_EQ (UserFile::copyWhole (source, target, 1000), UserFile::CopyResult::unwritable) << limit;
            EXPECT_EQ (UserFile::copyWhole (source, fresh, 1000), UserFile::CopyResult::unwritable) << limit;
        }
        EXPECT_EQ (target.loadFileAsString(), "old backup") << limit;
        EXPECT_EQ (allFileNames (folder), juce::StringArray ({ "Foo.rqpreset", "Source.rqpreset" })) << limit;
    }

    EXPECT_EQ (UserFile::copyWhole (folder.getChildFile ("Gone.rqpreset"), target, 1000), UserFile::CopyResult::unreadable);
    EXPECT_EQ (UserFile::copyWhole (source, target, 10), UserFile::CopyResult::unreadable) << "larger than the limit";
    EXPECT_EQ (target.loadFileAsString(), "old backup");

    EXPECT_EQ (UserFile::copyWhole (source, target, 1000), UserFile::CopyResult::copied);
    EXPECT_EQ (target.loadFileAsString(), text);
    EXPECT_EQ (allFileNames (folder), juce::StringArray ({ "Foo.rqpreset", "Source.rqpreset" }));
}

TEST_F (UserFileTest, AWriteOnAFullVolumeLeavesTheTargetAsItWas)
{
    SmallVolume volume (folder.getChildFile ("stick"), 64 * 1024);
    if (! volume.isMounted())
        GTEST_SKIP() << volume.whyNot;

    const auto target = volume.folder.getChildFile ("Foo.rqpreset");
    ASSERT_TRUE (target.replaceWithText ("old backup", false, false, nullptr));
    ASSERT_TRUE (volume.fill());
    const auto source = file ("Source.rqpreset", juce::String::repeatedString ("new backup ", 30));

    EXPECT_EQ (UserFile::copyWhole (source, target, 1000), UserFile::CopyResult::unwritable);
    EXPECT_EQ (target.loadFileAsString(), "old backup");
    EXPECT_EQ (volume.folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "the target and the filler only";
}

// A folder where the file goes is refused like any target that cannot be written, an empty one too: the framework's
// move would delete it and write the file.
TEST_F (UserFileTest, AFolderStandingAtTheTargetIsRefusedAndStays)
{
    const auto source = file ("Source.rqpreset", "preset");
    const auto empty = folder.getChildFile ("Empty.rqpreset");
    const auto full = folder.getChildFile ("Full.rqpreset");
    const auto link = folder.getChildFile ("Link.rqpreset");
    ASSERT_TRUE (empty.createDirectory());
    ASSERT_TRUE (full.createDirectory() && full.getChildFile ("inside").replaceWithText ("kept"));
    ASSERT_TRUE (folder.getChildFile ("Linked").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Linked").createSymbolicLink (link, true));

    for (const auto& target : { empty, full, link })
    {
        EXPECT_FALSE (UserFile::writeWhole (target, "data", 4)) << target.getFileName();
        EXPECT_EQ (UserFile::copyWhole (source, target, 1000), UserFile::CopyResult::unwritable) << target.getFileName();
        EXPECT_TRUE (target.isDirectory()) << target.getFileName();
    }
    EXPECT_EQ (full.getChildFile ("inside").loadFileAsString(), "kept");
    EXPECT_EQ (allFileNames (folder), juce::StringArray ({ "Source.rqpreset" })) << "no temporary file left";
    EXPECT_EQ (folder.getChildFile ("Linked").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// The temporary file has a short name of its own: a target whose name is as long as names get is still written.
TEST_F (UserFileTest, TargetsWithTheLongestNamesAreWritten)
{
    for (const int nameBytes : { 240, 249, 255 })
    {
        const auto target = folder.getChildFile (juce::String::repeatedString ("n", nameBytes - 9) + ".rqpreset");
        EXPECT_TRUE (UserFile::writeWhole (target, "data", 4)) << nameBytes;
        EXPECT_EQ (target.loadFileAsString(), "data") << nameBytes;
        EXPECT_TRUE (target.deleteFile());
    }
    EXPECT_TRUE (allFileNames (folder).isEmpty());
}

// Writers at once each use their own temporary file: the target always ends as one whole copy.
TEST_F (UserFileTest, WritersAtOnceNeverShareATemporaryFile)
{
    const auto target = folder.getChildFile ("Shared.rqpreset");
    const juce::String texts[] = { juce::String::repeatedString ("a", 3000), juce::String::repeatedString ("b", 5000) };
    std::atomic<int> failures { 0 };
    std::vector<std::thread> writers;

    for (const auto& text : texts)
        writers.emplace_back ([&target, &failures, text] {
            for (int i = 0; i < 200; ++i)
                if (! UserFile::writeWhole (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
                    ++failures;
        });
    for (auto& writer : writers)
        writer.join();

    EXPECT_EQ (failures, 0);
    const auto result = target.loadFileAsString();
    EXPECT_TRUE (result == texts[0] || result == texts[1]);
    EXPECT_EQ (allFileNames (folder), juce::StringArray ({ "Shared.rqpreset" }));
}
