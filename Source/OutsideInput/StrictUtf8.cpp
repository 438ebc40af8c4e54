/*
 * Walks the bytes one sequence at a time, asking sequenceLength how long the valid sequence at
 * each position is and failing at the first zero; the pointer overload wraps the bytes in a view.
 */
#include "StrictUtf8.h"

namespace
{
bool isContinuation (unsigned char byte) noexcept { return (byte & 0xc0) == 0x80; }
} // namespace

bool StrictUtf8::isValid (std::string_view bytes) noexcept
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto length = sequenceLength (bytes.substr (i));

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

bool StrictUtf8::isValid (const void* data, size_t numBytes) noexcept
{
    // Zero bytes are valid even with a null pointer; otherwise null data is refused.
    return numBytes == 0 || (data != nullptr && isValid (std::string_view (static_cast<const char*> (data), numBytes)));
}

// The ranges of the second byte are what rule out overlong forms (E0, F0), surrogates (ED) and code points past
// U+10FFFF (F4); C0, C1 and F5..FF never start a sequence.
size_t StrictUtf8::sequenceLength (std::string_view rest) noexcept
{
    const auto lead = (unsigned char) rest[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char secondMin = 0x80, secondMax = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form, as E0 80 80 for U+0000.
        secondMin = lead == 0xe0 ? 0xa0 : 0x80;
        secondMax = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        secondMin = lead == 0xf0 ? 0x90 : 0x80;
        secondMax = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
    {
        return 0;
    }

    // A sequence cut off by the end of the bytes is refused before its later bytes are read.
    if (rest.size() < length)
        return 0;

    const auto second = (unsigned char) rest[1];

    if (second < secondMin || second > secondMax)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (! isContinuation ((unsigned char) rest[i]))
            return 0;

    return length;
}
