/*
 * Checks that NumberText::read agrees with juce::String::getDoubleValue on ordinary, malformed and
 * extreme strings, and that exponents beyond an int's range give infinity or zero instead of
 * overflowing.
 */
#include "Processor/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Reads numbers as the framework's reader does, and reads exponents past an int's range without overflowing.
TEST (NumberText, ReadsAsTheFrameworkDoesWithoutItsExponentOverflow)
{
    const char* const alike[] = { "0.5", "-0.25", "+3", "  7.5", "1e-05", "2.5E3", "1e", "12abc", "abc", "", "-",
                                  "+-1", ".5", "0.30000001192092896", "1e308", "1e400", "-1e400", "1e-400",
                                  "123456789012345678901234567890" };
    for (const auto* text : alike)
    {
        const auto expected = juce::String (text).getDoubleValue();
        const auto read = NumberText::read (text);
        // Infinities are compared exactly: the relative tolerance would itself be infinite, and
        // the difference of two infinities is NaN, which no tolerance accepts. A zero expected
        // value gets zero tolerance.
        if (std::isinf (expected))
            EXPECT_EQ (read, expected) << text;
        else
            EXPECT_NEAR (read, expected, std::abs (expected) * 1e-14) << text;
    }

    EXPECT_DOUBLE_EQ (NumberText::read ("0.000000000000000000001"), 1e-21); // the framework's reader gives 0 here

    const auto infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ (NumberText::read ("1e3333333339"), infinity);
    EXPECT_EQ (NumberText::read ("-1e3333333339"), -infinity);
    EXPECT_EQ (NumberText::read ("2e-99999999999"), 0.0);
    EXPECT_EQ (NumberText::read ("0." + juce::String::repeatedString ("0", 400) + "1"), 0.0);
}
