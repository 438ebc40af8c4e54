#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The notes a preset is auditioned with, chosen by its category the way a player would first try it: a held low
// note for a bass, a short line for a lead, a held chord for a pad, repeated short notes for plucks and stabs.
struct AuditPhrase
{
    struct NoteEvent
    {
        double seconds;
        int note;
        bool on;
    };

    std::vector<NoteEvent> events;      // in time order
    double lengthSeconds = 0.0;
    double soundEndSeconds = 0.0;       // the last note-off; spectra are taken before it
    std::vector<double> hitTimes;       // note-ons whose decay is measured (plucks and stabs)

    static constexpr int velocity = 100;
    static constexpr double decayWindowSeconds = 1.0; // a pluck or stab falls 30 dB within this long of its note-on
    static constexpr double padCheckSeconds = 2.0;    // a pad still sounds this far into its hold

    static AuditPhrase forCategory (const juce::String& category);

private:
    void hold (std::initializer_list<int> notes, double on, double off);
    void finish (double length);
};
