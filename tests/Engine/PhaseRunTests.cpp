#include "Engine/PhaseRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Every addition of a run, taken singly, must land exactly on phase + k * step and stay inside the cycle.
void expectRunMatchesSingleAdditions (float phase, float increment, int maxAdditions)
{
    const auto run = PhaseRun::from (phase, increment, maxAdditions);
    ASSERT_LE (run.additions, maxAdditions);
    float single = phase;
    for (int k = 1; k <= run.additions; ++k)
    {
        single += increment;
        ASSERT_EQ (single, phase + static_cast<float> (k) * run.step)
            << "phase " << phase << ", increment " << increment << ", addition " << k;
        ASSERT_LT (single, 1.0f);
    }
}
} // namespace

TEST (PhaseRun, EveryAdditionOfARunLandsOnPhasePlusKSteps)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i)
    {
        const float phase = unit (rng) * std::exp2 (-static_cast<float> (i % 12));
        // Oscillator increments (up to a cycle per sub-sample) down to slow LFO ones.
        const float increment = std::exp2 (-24.0f * unit (rng)) * unit (rng);
        expectRunMatchesSingleAdditions (phase, increment, 1 + static_cast<int> (rng() % 4000));
    }
}

// An increment exactly half a grid step past a multiple of it rounds to even: the first addition from an
// odd phase differs from the rest, so a run must not start there.
TEST (PhaseRun, TiesThatRoundToEvenAreTakenSingly)
{
    const float ulp = std::exp2 (-24.0f); // the grid of 0.5..1
    for (const float phase : { 0.5f + ulp, 0.5f + 2.0f * ulp, 0.75f + 3.0f * ulp })
        for (const float multiple : { 2.5f, 3.5f, 100.5f })
            expectRunMatchesSingleAdditions (phase, multiple * ulp, 1000);
}

TEST (PhaseRun, WrapsAndPhasesOutsideTheCycleAreLeftToSingleAdditions)
{
    EXPECT_EQ (PhaseRun::from (0.999f, 0.01f, 100).additions, 0);  // the next addition wraps
    EXPECT_EQ (PhaseRun::from (1.5f, 0.01f, 100).additions, 0);    // an offset past the cycle
    EXPECT_EQ (PhaseRun::from (-0.25f, 0.01f, 100).additions, 0);  // or before it
    EXPECT_EQ (PhaseRun::from (0.0f, 0.01f, 100).additions, 0);    // at zero the grid is finer than any step
    EXPECT_EQ (PhaseRun::from (0.3f, -0.01f, 100).additions, 0);   // a negative rate
    EXPECT_EQ (PhaseRun::from (0.3f, std::nanf (""), 100).additions, 0);

    const auto stuck = PhaseRun::from (0.75f, 1.0e-9f, 100); // too small to move the phase
    EXPECT_EQ (stuck.additions, 100);
    EXPECT_EQ (stuck.step, 0.0f);
}
