// Auto-play: its pattern, its timing in whole blocks, and the release when it is switched off.
#include "ProcessorFixture.h"

namespace
{
constexpr int pattern[] { 48, 51, 53, 55, 58, 60, 63, 65, 67, 70, 72, 67, 63, 60, 58, 55 };

struct NoteEvent
{
    int block; // 1-based count of blocks since the switch was turned on
    int note;  // -1: the held note ended
};
} // namespace

class AutoPlayTests : public ProcessorFixture
{
protected:
    // Runs blocks with auto-play on and records every change of the held note.
    std::vector<NoteEvent> run (int numBlocks)
    {
        std::vector<NoteEvent> events;
        processor.autoPlayEnabled.store (true);
        int last = processor.autoPlayNote.load();
        for (int b = 1; b <= numBlocks; ++b)
        {
            block();
            if (const int now = processor.autoPlayNote.load(); now != last)
            {
                if (last >= 0 && now >= 0)
                    events.push_back ({ b, -1 }); // the gate and the next step fell into one block
                events.push_back ({ b, now });
                last = now;
            }
        }
        return events;
    }
};

// Steps last L = rate x 0.35 samples and gates L x 0.78, both counted in whole 512-sample blocks.
TEST_F (AutoPlayTests, NotesFollowThePatternInWholeBlocks)
{
    struct Case { double rate; int stepBlocks, gateBlocks; };
    for (const auto& c : { Case { 44100.0, 31, 24 }, Case { 48000.0, 33, 26 } }) // L 15434 / 16800, G 12038 / 13104
    {
        prepare (c.rate, 512);
        const auto events = run (c.stepBlocks * 17 + c.gateBlocks + 1);

        ASSERT_GE (events.size(), 34u) << c.rate;
        for (size_t n = 0; n < 17; ++n)
        {
            const auto& start = events[2 * n];
            const auto& end = events[2 * n + 1];
            EXPECT_EQ (start.note, pattern[n % 16]) << c.rate << " Hz, note " << n;
            EXPECT_EQ (start.block, c.stepBlocks * static_cast<int> (n + 1)) << c.rate << " Hz, note " << n;
            EXPECT_EQ (end.note, -1);
            EXPECT_EQ (end.block - start.block, c.gateBlocks) << c.rate << " Hz, note " << n;
        }
        processor.autoPlayEnabled.store (false);
        block();
    }
}

TEST_F (AutoPlayTests, TheEngineHoldsTheNoteForItsGate)
{
    prepare (44100.0, 512);
    processor.autoPlayEnabled.store (true);
    for (int b = 0; b < 31; ++b)
        block();
    EXPECT_TRUE (holds (48));
    for (int b = 0; b < 24; ++b)
        block();
    EXPECT_FALSE (holds (48));
}

TEST_F (AutoPlayTests, BlocksOfAtLeastAStepStartANoteEveryBlockAfterTheLastNoteOff)
{
    prepare (44100.0, 16384);
    processor.autoPlayEnabled.store (true);
    for (int n = 0; n < 4; ++n)
    {
        block();
        EXPECT_EQ (processor.autoPlayNote.load(), pattern[n]);
        EXPECT_TRUE (holds (pattern[n]));
        if (n > 0)
            EXPECT_FALSE (holds (pattern[n - 1]));
    }
}

TEST_F (AutoPlayTests, ItsNoteOffAlsoEndsTheSameNoteHeldFromMidi)
{
    prepare (48000.0, 16800); // one step per block: the sixth block plays note 60
    block ({ on (60) });
    processor.autoPlayEnabled.store (true);
    for (int b = 0; b < 6; ++b)
        block();
    ASSERT_EQ (processor.autoPlayNote.load(), 60);
    block();
    EXPECT_FALSE (holds (60));
}

TEST_F (AutoPlayTests, PreparingAgainEndsTheHeldNoteAndRestartsThePattern)
{
    prepare (48000.0, 512);
    run (33 * 3); // the third note is held
    ASSERT_EQ (processor.autoPlayNote.load(), pattern[2]);

    prepare (48000.0, 512);
    EXPECT_EQ (processor.autoPlayNote.load(), -1);
    EXPECT_FALSE (holds (pattern[2]));

    const auto events = run (33);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front().note, 48);
    EXPECT_EQ (events.front().block, 33);
}

TEST_F (AutoPlayTests, SwitchingOffReleasesEveryVoiceAndRestartsThePattern)
{
    block ({ on (40), on (45) });
    run (33 + 5);
    ASSERT_EQ (processor.autoPlayNote.load(), 48);

    processor.autoPlayEnabled.store (false);
    processor.allNotesOffRequested.store (true);
    block();
    EXPECT_FALSE (processor.allNotesOffRequested.load());
    EXPECT_EQ (processor.autoPlayNote.load(), -1);
    play (2.0);
    EXPECT_EQ (activeVoices(), 0) << "MIDI notes are released too";

    const auto events = run (33);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front().note, 48);
}

TEST_F (AutoPlayTests, WithoutTheRequestMidiNotesKeepSounding)
{
    block ({ on (40) });
    processor.autoPlayEnabled.store (false);
    play (2.0);
    EXPECT_TRUE (holds (40));
}
