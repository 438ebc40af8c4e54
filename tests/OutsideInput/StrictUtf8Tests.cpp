// The strict UTF-8 check every outside text and name passes before it becomes a string.
#include "OutsideInput/StrictUtf8.h"
#include "common/BadUtf8.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

using namespace std::string_literals;

// Each bad form is tried between ASCII bytes and again as the last bytes, so a check that catches
// a broken sequence in only one of those places fails here.
TEST (StrictUtf8, TakesShortestFormsUpToU10FFFFAndRefusesEverythingElse)
{
    const std::pair<const char*, std::string> valid[] = {
        { "empty", "" },
        { "ASCII and a zero byte", "a\0z"s },
        { "U+0080 and U+07FF", "\xc2\x80\xdf\xbf" },
        { "U+0800 and U+FFFF", "\xe0\xa0\x80\xef\xbf\xbf" },
        { "either side of the surrogates", "\xed\x9f\xbf\xee\x80\x80" },
        { "U+10000 and U+10FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf" },
        { "accents and emoji", "caf\xc3\xa9 \xf0\x9f\x98\x80" },
    };

    // The zero byte in the second case is kept because the string literal carries its length, so
    // the check must run over the given length and not stop at a terminator.
    for (const auto& [what, bytes] : valid)
        EXPECT_TRUE (StrictUtf8::isValid (bytes)) << what;

    for (const auto& form : badUtf8Forms())
    {
        EXPECT_FALSE (StrictUtf8::isValid ("a" + form.bytes + "b")) << form.what;
        EXPECT_FALSE (StrictUtf8::isValid ("a" + form.bytes)) << form.what << " at the end";
    }

    EXPECT_FALSE (StrictUtf8::isValid (overlongTagNameDocument()));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (overlongTagNameDocument().c_str(), 26))
        << "the framework's own check takes overlong forms";
    // A null pointer with length zero is the empty text and passes, while a null pointer with a
    // nonzero length is refused rather than read.
    EXPECT_TRUE (StrictUtf8::isValid (nullptr, 0));
    EXPECT_FALSE (StrictUtf8::isValid (nullptr, 1));
}
