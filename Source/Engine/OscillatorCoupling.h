#pragma once

// How a voice's two oscillators meet in one block: whether oscillator 1 is phase-modulated (FM) and oscillator 2
// restarts with it (Sync), and the weight oscillator 2 is heard with. Where FM comes in or goes out, or its depth
// changes, the index and that weight move across the block instead of stepping. Audio thread only.
class OscillatorCoupling
{
public:
    // The FM index (in radians) at an OSC Mix of 1.
    static constexpr float maxFmIndex = 8.0f;

    struct Block
    {
        bool modulated = false; // oscillator 1 renders phase-modulated (FM now, or fading out)
        bool synced = false;    // oscillator 2 restarts with oscillator 1
        bool ramped = false;    // mixed with the weights below, not the mode's own mix
        float indexFrom = 0.0f, indexTo = 0.0f;
        float osc2From = 0.0f, osc2To = 0.0f; // oscillator 2's weight where its route puts it

        bool rendersOsc2() const noexcept { return osc2From > 0.001f || osc2To > 0.001f; }
    };

    // The next block starts from its own settings, without a ramp (a note start).
    void reset() noexcept { primed = false; }

    // mode and route as the snapshot holds them; mix is OSC Mix with its modulation, 0..1.
    Block next (int mode, int route, float mix) noexcept;

private:
    static float osc2Weight (int mode, int route, float mix) noexcept;

    int lastMode = 0;
    float lastIndex = 0.0f, lastOsc2 = 0.0f;
    bool primed = false;
};
