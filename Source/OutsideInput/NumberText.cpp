#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

double NumberText::read (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const auto* begin = utf8.data();
    const auto* end = begin + utf8.size();
    const bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '-' || *begin == '+'))
        ++begin;

    // A sign of its own is taken above; the standard reader would take a second one.
    if (begin == end || *begin == '-' || *begin == '+')
        return 0.0;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::general);

    if (error == std::errc::invalid_argument)
        return 0.0;

    if (error == std::errc::result_out_of_range)
    {
        // Too small to hold when the exponent is negative or only zeros come before the digits; else too large.
        const auto number = std::string (begin, stop);
        const auto exponent = number.find_first_of ("eE");
        const bool tiny = exponent != std::string::npos ? number.compare (exponent + 1, 1, "-") == 0
                                                        : number.find_first_not_of ("0.") == std::string::npos
                                                              || number.compare (0, 2, "0.") == 0 || number[0] == '.';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }

    return negative ? -value : value;
}

namespace
{
// Plain digits between these decimal exponents; "1e+30" reads better than thirty zeros.
constexpr int minPlainExponent = -5;
constexpr int maxPlainExponent = 15;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

juce::String NumberText::withDigits (float value, int significantDigits)
{
    if (! std::isfinite (value))
        return std::isnan (value) ? "nan" : (value < 0.0f ? "-inf" : "inf");

    const auto digits = juce::jlimit (1, maxSignificantDigits, significantDigits);
    char text[64];

    // The scientific form tells the exponent once the digits are rounded (9.99 to two digits is 1.0e+01).
    auto end = std::to_chars (text, text + sizeof (text), value, std::chars_format::scientific, digits - 1).ptr;
    const auto* exponentSign = std::find (text, end, 'e') + 1;
    int exponent = 0;
    std::from_chars (exponentSign + 1, end, exponent);
    if (*exponentSign == '-')
        exponent = -exponent;

    if (exponent < minPlainExponent || exponent > maxPlainExponent)
        return juce::String (text, (size_t) (end - text));

    const auto decimals = std::max (0, digits - 1 - exponent);
    end = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, decimals).ptr;
    return juce::String (text, (size_t) (end - text)) + (decimals == 0 ? ".0" : "");
}

int NumberText::fewestDigits (float value)
{
    for (int digits = 1; digits < maxSignificantDigits; ++digits)
        if (sameBits ((float) read (withDigits (value, digits)), value))
            return digits;

    return maxSignificantDigits;
}

juce::String NumberText::shortest (float value) { return withDigits (value, fewestDigits (value)); }
