/*
 * Checks NumberText, which reads and writes numbers as text. Reading must match the framework's
 * getDoubleValue on ordinary text. Past that, it must give infinity or zero for exponents that
 * leave an int's range. Writing has two parts: shortest must round-trip every finite float bit for
 * bit, and withDigits must round to a digit count while keeping whole digits.
 */
#include "OutsideInput/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
        // Infinite results need an exact compare: the NEAR tolerance would itself be infinite, and
        // infinity minus infinity is NaN, which fails.
        if (std::isinf (expected))
            EXPECT_EQ (read, expected) << text;
        else
            EXPECT_NEAR (read, expected, std::abs (expected) * 1e-14) << text;
    }

    EXPECT_DOUBLE_EQ (NumberText::read ("0.000000000000000000001"), 1e-21); // the framework's reader gives 0 here

    const auto infinity = std::numeric_limits<double>::infinity();
    // The exponent is beyond an int, so it saturates to infinity rather than wrapping to some
    // finite value.
    EXPECT_EQ (NumberText::read ("1e3333333339"), infinity);
    EXPECT_EQ (NumberText::read ("-1e3333333339"), -infinity);
    EXPECT_EQ (NumberText::read ("2e-99999999999"), 0.0);
    // Four hundred zeros before the digit underflow past the smallest double, so the result is 0.
    EXPECT_EQ (NumberText::read ("0." + juce::String::repeatedString ("0", 400) + "1"), 0.0);
}

// The shortest text that reads back to the very float, in the form a preset writes its decimals.
TEST (NumberText, WritesTheShortestTextThatReadsBackToTheFloat)
{
    const std::pair<float, const char*> cases[] = {
        { 0.003f, "0.003" },           { 0.2f, "0.2" },          { 8000.0f, "8000.0" },     { 0.0f, "0.0" },
        { -0.0f, "-0.0" },             { -12.5f, "-12.5" },      { 949.99976f, "949.99976" }, { 1.0e-5f, "0.00001" },
        { 1.0e-7f, "1e-07" },          { 1.0e30f, "1e+30" },     { 16777216.0f, "16777216.0" }, { 9.999999f, "9.999999" },
        { std::numeric_limits<float>::max(), "3.4028235e+38" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (NumberText::shortest (value), text);

    // Every float reads back bit for bit.
    juce::Random random (37);
    // The 20000 draws are seeded random bit patterns, with infinities and NaNs skipped. memcmp
    // compares bits, so -0.0 and 0.0 would not pass for each other.
    for (int i = 0; i < 20000; ++i)
    {
        auto bits = (uint32_t) random.nextInt();
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        if (! std::isfinite (value))
            continue;
        const auto text = NumberText::shortest (value);
        const auto back = (float) NumberText::read (text);
        ASSERT_EQ (std::memcmp (&back, &value, sizeof (value)), 0) << text;
    }
    EXPECT_EQ (NumberText::withDigits (0.2f, 1), "0.2");
    // Rounding to two digits carries 9.96 up to 10, and the written form keeps its ".0".
    EXPECT_EQ (NumberText::withDigits (9.96f, 2), "10.0");
    EXPECT_EQ (NumberText::withDigits (123456.7f, 2), "123457.0") << "whole digits stay";
}
