#include "AuditPhrase.h"

#include <algorithm>

void AuditPhrase::hold (std::initializer_list<int> notes, double on, double off)
{
    for (const auto n : notes)
    {
        events.push_back ({ on, n, true });
        events.push_back ({ off, n, false });
    }
}

void AuditPhrase::finish (double length)
{
    // Offs before ons at the same moment, so a repeated note is released before it is struck again.
    std::stable_sort (events.begin(), events.end(), [] (const NoteEvent& a, const NoteEvent& b)
                      { return a.seconds < b.seconds || (a.seconds == b.seconds && ! a.on && b.on); });
    lengthSeconds = length;
    soundEndSeconds = events.empty() ? length : events.back().seconds;
}

AuditPhrase AuditPhrase::forCategory (const juce::String& category)
{
    AuditPhrase p;

    if (category == "BASS")
    {
        p.hold ({ 36 }, 0.0, 1.5);
        p.finish (2.5);
    }
    else if (category == "LEAD")
    {
        // Detached notes, then a legato step up an octave: mono leads glide only between overlapping notes.
        p.hold ({ 60 }, 0.0, 0.26);
        p.hold ({ 62 }, 0.3, 0.56);
        p.hold ({ 64 }, 0.6, 0.86);
        p.hold ({ 67 }, 0.9, 1.16);
        p.hold ({ 64 }, 1.2, 1.5);
        p.hold ({ 72 }, 1.45, 2.1);
        p.finish (3.0);
    }
    else if (category == "PAD")
    {
        p.hold ({ 48, 55, 60, 64 }, 0.0, 4.0);
        p.finish (6.0);
    }
    else // PLUCK and STAB
    {
        for (int i = 0; i < 3; ++i)
        {
            if (category == "STAB")
                p.hold ({ 60, 63, 67 }, 1.0 * i, 1.0 * i + 0.12);
            else
                p.hold ({ 60 }, 1.0 * i, 1.0 * i + 0.12);
            p.hitTimes.push_back (1.0 * i);
        }
        p.finish (3.5);
    }

    return p;
}
