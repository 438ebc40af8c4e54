#include "Engine/OscillatorPan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The balance law at the five marks, held to -1..1; the centre touches nothing, a change ramps across one block.
TEST (OscillatorPan, BalanceLawRampsBetweenBlocksAndLeavesTheCentreAlone)
{
    struct Case
    {
        float pan, left, right;
    };
    for (const auto c : { Case { -1.0f, 1.0f, 0.0f }, Case { -0.5f, 1.0f, 0.5f }, Case { 0.0f, 1.0f, 1.0f },
                          Case { 0.5f, 0.5f, 1.0f }, Case { 1.0f, 0.0f, 1.0f }, Case { 3.0f, 0.0f, 1.0f },
                          Case { NAN, 1.0f, 1.0f } })
    {
        const auto gains = OscillatorPan::gainsFor (c.pan);
        EXPECT_EQ (gains.left, c.left) << c.pan;
        EXPECT_EQ (gains.right, c.right) << c.pan;
    }

    OscillatorPan pan;
    std::vector<float> left (4, 0.3f), right (4, -0.7f);
    pan.process (left.data(), right.data(), 4, 0.0f);
    EXPECT_EQ (left, std::vector<float> (4, 0.3f));
    EXPECT_EQ (right, std::vector<float> (4, -0.7f));

    // From the centre to hard right: the left side falls to 0 on the block's last sample.
    std::fill (left.begin(), left.end(), 1.0f);
    std::fill (right.begin(), right.end(), 1.0f);
    pan.process (left.data(), right.data(), 4, 1.0f);
    EXPECT_EQ (left, (std::vector<float> { 0.75f, 0.5f, 0.25f, 0.0f }));
    EXPECT_EQ (right, std::vector<float> (4, 1.0f));

    // A reset (a new note) starts at its own pan.
    pan.reset();
    std::fill (left.begin(), left.end(), 1.0f);
    pan.process (left.data(), right.data(), 4, -0.5f);
    EXPECT_EQ (left, std::vector<float> (4, 1.0f));
    EXPECT_EQ (right, std::vector<float> (4, 0.5f));
}
