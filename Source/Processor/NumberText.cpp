#include "NumberText.h"

#include <charconv>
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
