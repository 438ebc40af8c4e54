#include "Effects/SineModulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The held value must put the allpass's read point exactly where evaluating the sine on every sample does, at
// every rate, for both tanks' frequencies, early on and after days of running time (where the float clock steps
// coarsely).
TEST (SineModulation, ReadsWhereAnEvaluationEverySampleWould)
{
    const struct
    {
        int rate;
        double hz;
        float delay;
        double startSeconds;
    } cases[] = {
        { 44100, 0.57, 0.030f, 0.0 },
        { 48000, 0.67, 0.031f, 0.0 },
        { 96000, 0.57, 0.030f, 3600.0 },
        { 48000, 0.67, 0.031f, 4.0 * 86400.0 },
        { 22050, 0.67, 0.031f, 17.25 },
    };
    for (const auto& c : cases)
    {
        AllpassFilter allpass (c.delay, 0.5f, c.rate);
        SineModulation modulation (c.hz, allpass);
        int mismatches = 0, steps = 0, last = -1;
        const int samples = 4 * c.rate; // a quarter of the slower sine's cycle and more
        for (int i = 0; i < samples; ++i)
        {
            const auto time = static_cast<float> (c.startSeconds + static_cast<double> (i) / c.rate);
            const double phase = static_cast<double> (time) * 6.283185307179586;
            const int expected = allpass.readDistanceFor (SineModulation::valueFor (std::sin (c.hz * phase)));
            mismatches += allpass.readDistanceFor (modulation.at (phase)) != expected ? 1 : 0;
            steps += last >= 0 && expected != last ? 1 : 0;
            last = expected;
        }
        EXPECT_EQ (mismatches, 0) << c.rate << " Hz at " << c.startSeconds << " s";
        EXPECT_GT (steps, 3) << "the read point moved while it was watched";
    }
}
} // namespace
