#pragma once

// Places one oscillator's stereo output, unison spread included, between hard left (-1) and hard right (+1) with a
// balance law: the far side falls linearly to silence, the near side stays at unity, so the centre changes
// nothing. A change between blocks is ramped across the block. Audio thread only.
class OscillatorPan
{
public:
    struct Gains
    {
        float left = 1.0f, right = 1.0f;
    };

    // The balance law; pan is held to -1..1 (a NaN counts as the centre).
    static Gains gainsFor (float pan) noexcept;

    // The next block starts at its own pan, without a ramp from the last one (a note start).
    void reset() noexcept { primed = false; }

    // Scales numSamples samples of both channels in place; at the centre, held from the block before, nothing is
    // touched.
    void process (float* left, float* right, int numSamples, float pan) noexcept;

private:
    static void scale (float* samples, int numSamples, float from, float to) noexcept;

    Gains last;
    bool primed = false;
};
