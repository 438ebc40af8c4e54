// The framework's strings made from UTF-8 bytes: every form that is not strict UTF-8 becomes U+FFFD, nothing is
// read or written past the bytes given, and valid text is kept byte for byte.
#include "OutsideInput/StrictUtf8.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The three UTF-8 bytes of U+FFFD; every expected result with a replacement is built from this.
const std::string fffd ("\xef\xbf\xbd");

// One case: `what` labels failure messages, `bytes` is the input as given, and `becomes` is the
// exact UTF-8 the framework string must then hold.
struct Form
{
    const char* what;
    std::string bytes;
    std::string becomes;
};

// Concatenates `s` n times; a zero or negative n gives an empty string, because the post-decrement
// test fails on the first pass.
std::string times (int n, const std::string& s)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// Each maximal ill-formed subpart becomes one U+FFFD; what follows it is read afresh.
const std::vector<Form>& forms()
{
    // A function-local static, built once on first call and shared by reference, so each test
    // walks the same cases without copying them.
    static const std::vector<Form> table {
        { "ASCII", "plain.rqpreset", "plain.rqpreset" },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" },
        { "either side of the surrogates", "\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80" },
        { "U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf" },
        { "a code page's euro sign", "\x80uro_bass", fffd + "uro_bass" },
        { "a code page's apostrophe", "Don\x92t", "Don" + fffd + "t" },
        { "overlong '/'", "a\xc0\xaf" "b", "a" + times (2, fffd) + "b" },
        { "overlong three-byte '/'", "\xe0\x80\xaf", times (3, fffd) },
        { "overlong four-byte '/'", "\xf0\x80\x80\xaf", times (4, fffd) },
        { "overlong NUL", "\xc0\x80", times (2, fffd) },
        { "C1 lead", "\xc1\xbf", times (2, fffd) },
        { "high surrogate", "\xed\xa0\x80", times (3, fffd) },
        { "low surrogate", "\xed\xbf\xbf", times (3, fffd) },
        { "past U+10FFFF", "\xf4\x90\x80\x80", times (4, fffd) },
        { "lead F5", "\xf5\x80\x80\x80", times (4, fffd) },
        { "lead FF", "\xff", fffd },
        { "truncated two-byte before ASCII", "\xc3z", fffd + "z" },
        { "truncated three-byte before ASCII", "\xe2\x82z", fffd + "z" },
        { "truncated four-byte before ASCII", "\xf0\x9f\x98z", fffd + "z" },
        { "truncated at the end", "z\xf0\x9f\x98", "z" + fffd },
        { "continuation missing in the middle", "\xe2(\xa1", fffd + "(" + fffd },
        { "run of stray continuations", times (16, "\x80\xbf"), times (32, fffd) },
        { "overlong pairs", times (16, "\xc1\x87"), times (32, fffd) },
    };
    return table;
}

// The bytes alone on the heap, with no terminator after them: a read past them is a sanitizer report.
std::unique_ptr<char[]> unterminatedCopy (const std::string& bytes)
{
    // Exactly size bytes, value-initialised, so the allocation ends on the last byte of the form
    // and nothing follows it.
    auto copy = std::make_unique<char[]> (bytes.size());
    std::copy (bytes.begin(), bytes.end(), copy.get());
    return copy;
}

// Checks three things: the converted text matches `expected`, the string's own UTF-8 byte count
// agrees with that text, and the result passes the strict check. `how` names the constructor so a
// failure shows which path broke.
void expectHolds (const juce::String& s, const std::string& expected, const std::string& how)
{
    const auto utf8 = s.toStdString();
    EXPECT_EQ (utf8, expected) << how;
    EXPECT_EQ (s.getNumBytesAsUTF8(), expected.size()) << how;
    EXPECT_TRUE (StrictUtf8::isValid (utf8)) << how << ": the string holds what is not UTF-8";
}
} // namespace

// Each form goes through six constructors. Two of them are given only a start pointer and must
// find the terminator. Two are bounded by a size or an end pointer over the unterminated copy. One
// is counted far past its end. One takes a std::string.
TEST (FrameworkStrings, EveryConstructorFromUtf8BytesReplacesWhatIsNotStrictUtf8)
{
    for (const auto& form : forms())
    {
        const std::string what = form.what;
        const auto* terminated = form.bytes.c_str();
        const auto size = form.bytes.size();
        // The sized and range constructors read from this copy, so any read beyond the given bytes
        // lands outside the heap block.
        const auto alone = unterminatedCopy (form.bytes);

        expectHolds (juce::String (juce::CharPointer_UTF8 (terminated)), form.becomes, what + ", null-terminated");
        expectHolds (juce::String::fromUTF8 (terminated), form.becomes, what + ", fromUTF8 of -1");
        expectHolds (juce::String::fromUTF8 (alone.get(), (int) size), form.becomes, what + ", fromUTF8 of its size");
        expectHolds (juce::String (juce::CharPointer_UTF8 (alone.get()), juce::CharPointer_UTF8 (alone.get() + size)),
                     form.becomes, what + ", a range");
        // A count of 1000 characters exceeds every form, so this checks that the constructor still
        // stops at the terminator and does not trust the count.
        expectHolds (juce::String (juce::CharPointer_UTF8 (terminated), (size_t) 1000), form.becomes,
                     what + ", counted past its end");
        expectHolds (juce::String (form.bytes), form.becomes, what + ", a std::string");
    }
}

TEST (FrameworkStrings, ACountedStringHoldsExactlyTheCharactersCounted)
{
    // The table's overlong form is followed by a plain byte and a valid three-byte sequence. That
    // is five characters once each bad byte becomes its own U+FFFD.
    const auto bytes = std::string ("a\xc0\xaf" "b\xe2\x82\xac");
    const std::pair<size_t, std::string> counts[] = {
        { 0, "" }, { 1, "a" }, { 2, "a" + fffd }, { 3, "a" + fffd + fffd }, { 4, "a" + fffd + fffd + "b" },
        { 5, "a" + fffd + fffd + "b\xe2\x82\xac" }, { 6, "a" + fffd + fffd + "b\xe2\x82\xac" },
    };
    for (const auto& [count, expected] : counts)
    {
        const juce::String s (juce::CharPointer_UTF8 (bytes.c_str()), count);
        expectHolds (s, expected, std::to_string (count) + " characters");
        // The count is in characters, not bytes: count 3 ends after the two replacements. Count 6
        // gives the same string as 5, since the terminator comes after the fifth character.
        EXPECT_EQ ((size_t) s.length(), std::min<size_t> (count, 5));
    }

    // A range ends where it is told, also inside a sequence, and never reads the byte after it.
    const auto alone = unterminatedCopy ("x\xe2\x82\xac");
    // Three bytes stop inside the four-byte buffer, two bytes into the trailing sequence; that cut
    // sequence becomes a single U+FFFD.
    expectHolds (juce::String::fromUTF8 (alone.get(), 3), "x" + fffd, "a range that cuts a sequence");
}

TEST (FrameworkStrings, ValidTextIsKeptByteForByteThroughTheOtherPaths)
{
    const juce::String text (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 /x"));
    EXPECT_EQ (text.toStdString(), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 /x");
    // The indices are characters, not bytes: positions 3 to 5 span a two-byte character, a space
    // and a three-byte character.
    EXPECT_EQ (text.substring (3, 6).toStdString(), "\xc3\xa9 \xe2\x82\xac");
    // Reading the string's own raw UTF-8 back must give an equal string, so valid text survives a
    // round trip unchanged.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (text.toRawUTF8())), text);
    EXPECT_EQ (juce::String (42).toStdString(), "42");
    EXPECT_EQ (juce::String (-1.5).toStdString(), "-1.5");
    // A plain char pointer is not read as UTF-8, so a single high byte comes out as two UTF-8
    // bytes.
    EXPECT_EQ (juce::String ("Latin-1 \xe9").toStdString(), "Latin-1 \xc3\xa9") << "8-bit text stays Latin-1";
}
