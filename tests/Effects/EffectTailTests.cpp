// The tail each effect reports against the decay measured on its output after a burst of full-scale noise.
#include "Effects/Chorus.h"
#include "Effects/Delay.h"
#include "Effects/Distortion.h"
#include "Effects/EffectTail.h"
#include "Effects/Reverb.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace
{
// Length of the full-scale noise burst that starts each measurement.
constexpr double burstSeconds = 0.2;

// Seconds from the end of the burst to the last output sample above the tail's floor.
template <typename Effect>
double measuredTail (Effect& effect, double rate, double reported)
{
    const int burst = static_cast<int> (burstSeconds * rate);
    // The buffer holds the burst plus one second more than the reported tail. For example,
    // reporting 2 s at 48 kHz gives 9600 + 144000 samples, so a decay that outlasts the report is
    // still caught.
    auto signal = effect_test::silence (burst + static_cast<int> ((reported + 1.0) * rate));
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (int i = 0; i < burst; ++i)
        for (auto* channel : { &signal.left, &signal.right })
            (*channel)[static_cast<size_t> (i)] = u (rng);

    juce::ScopedNoDenormals noDenormals; // as the processor runs them
    effect_test::run (effect, signal);
    // Starting at the burst end makes an effect that is silent afterwards measure as 0 s.
    int last = burst;
    for (auto* channel : { &signal.left, &signal.right })
        for (size_t i = static_cast<size_t> (burst); i < channel->size(); ++i)
            if (std::abs ((*channel)[i]) > effect_tail::floorGain)
                last = std::max (last, static_cast<int> (i));
    return (last - burst) / rate;
}

struct TailCase
{
    const char* name;
    double rate;
    // The function writes the reported tail into its reference argument and returns the measured
    // one, so one call yields both values.
    std::function<double (double rate, double& reported)> measure; // returns the measured tail
};

// The effect is taken by value, so each measurement runs on its own instance.
template <typename Effect>
double measureWith (Effect effect, double rate, double reported) { return measuredTail (effect, rate, reported); }

// The LFO parked where its sine is sin (2 pi phase): a slow or stopped LFO rings longest.
Chorus modulation (ModFXType type, float depth, double rate, double phase)
{
    Chorus c;
    c.prepare (rate, 512);
    c.setType (type);
    c.setDepth (depth);
    c.setFeedback (depth * 0.85f); // as the processor derives it
    c.setMix (1.0f);
    c.setRate (1.0f);
    // Runs phase × rate samples of silence at rate 1, then sets the rate to 0 so the LFO stays at
    // that point.
    effect_test::processed (c, effect_test::silence (static_cast<int> (phase * rate)));
    c.setRate (0.0f);
    return c;
}

TailCase chorusCase (const char* name, ModFXType type, float depth, double rate, double phase)
{
    return { name, rate, [=] (double r, double& reported) {
                // The feedback here is depth × 0.85, the same value modulation sets on the effect,
                // so the report and the measured effect agree.
                reported = Chorus::tailSeconds (type, depth, depth * 0.85f, r);
                return measureWith (modulation (type, depth, r, phase), r, reported);
            } };
}

TailCase delayCase (const char* name, DelayType type, float ms, float feedback, double rate)
{
    return { name, rate, [=] (double r, double& reported) {
                Delay d;
                d.prepare (r, 512);
                d.setType (type);
                d.setTimeMs (ms);
                d.setFeedback (feedback);
                d.setMix (1.0f);
                // tailSeconds takes the delay in seconds, hence ms × 0.001.
                reported = Delay::tailSeconds (ms * 0.001, feedback, r);
                return measureWith (std::move (d), r, reported);
            } };
}

TailCase reverbCase (const char* name, float size, float predelayMs, double rate)
{
    return { name, rate, [=] (double r, double& reported) {
                RQReverb reverb;
                reverb.prepare (r, 512);
                reverb.setSize (size);
                reverb.setDamping (0.0f);
                reverb.setPredelay (predelayMs);
                reverb.setMix (1.0f);
                reported = RQReverb::tailSeconds (size, predelayMs, r);
                return measuredTail (reverb, r, reported);
            } };
}

TailCase distortionCase (const char* name, float toneHz, double rate)
{
    return { name, rate, [=] (double r, double& reported) {
                Distortion d;
                d.prepare (r, 512);
                d.setTone (toneHz);
                d.setMix (1.0f);
                reported = Distortion::tailSeconds (toneHz);
                return measureWith (d, r, reported);
            } };
}
} // namespace

// Never shorter than the decay, and not so long that a host would render seconds of silence for nothing.
TEST (EffectTail, ReportedTailCoversTheMeasuredDecay)
{
    const TailCase cases[] {
        // Each case carries its own sample rate, which measure passes back into the builder as r.
        distortionCase ("distortion tone 20 Hz", 20.0f, 48000.0),
        chorusCase ("chorus depth 1, longest delay", ModFXType::Chorus, 1.0f, 48000.0, 0.25),
        chorusCase ("flanger depth 1, longest delay", ModFXType::Flanger, 1.0f, 44100.0, 0.25),
        chorusCase ("phaser depth 1, LFO at its top", ModFXType::Phaser, 1.0f, 48000.0, 0.25),
        chorusCase ("phaser depth 1, LFO at its bottom, 8 kHz", ModFXType::Phaser, 1.0f, 8000.0, 0.75),
        delayCase ("ping-pong 250 ms, feedback 0.6", DelayType::PingPong, 250.0f, 0.6f, 48000.0),
        delayCase ("stereo 90 ms, feedback 0.8", DelayType::Stereo, 90.0f, 0.8f, 96000.0),
        delayCase ("mono 2 s, no feedback", DelayType::Mono, 2000.0f, 0.0f, 48000.0),
        reverbCase ("reverb size 0", 0.0f, 0.0f, 48000.0),
        reverbCase ("reverb size 0.5, predelay 200 ms", 0.5f, 200.0f, 44100.0),
        reverbCase ("reverb size 1", 1.0f, 0.0f, 48000.0),
        reverbCase ("reverb size 1 at 8 kHz", 1.0f, 0.0f, 8000.0),
    };
    for (const auto& c : cases)
    {
        double reported = 0.0;
        const double measured = c.measure (c.rate, reported);
        // The reported tail must be at least the measured one and at most twice it plus 0.6 s. A
        // measured 1 s therefore allows up to 2.6 s.
        EXPECT_GE (reported, measured) << c.name;
        EXPECT_LE (reported, 2.0 * measured + 0.6) << c.name << ": measured " << measured;
    }
}

TEST (EffectTail, FeedbackThatNeverDecaysRingsForever)
{
    // A feedback gain of 1 never reaches the floor, and a gain of 0 needs no passes at all.
    EXPECT_EQ (effect_tail::passesToFloor (1.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (effect_tail::passesToFloor (0.0), 0.0);
    EXPECT_GT (Delay::tailSeconds (0.375, 1.0f, 48000.0), 200.0) << "feedback at its top keeps 0.98 of each echo";
}
