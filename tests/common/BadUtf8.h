#pragma once

#include <string>
#include <vector>

// Byte sequences that are not strict UTF-8, each followed by ASCII where it stands in a text: the framework's own
// check lets the overlong ones through, and its strings then overrun their buffers on them.
struct BadUtf8Form
{
    const char* what;
    std::string bytes;
};

inline const std::vector<BadUtf8Form>& badUtf8Forms()
{
    static const std::vector<BadUtf8Form> forms {
        { "overlong two-byte 'G'", "\xc1\x87" },
        { "overlong two-byte NUL", "\xc0\x80" },
        { "overlong three-byte 'G'", "\xe0\x81\x87" },
        { "overlong three-byte U+07FF", "\xe0\x9f\xbf" },
        { "overlong four-byte 'G'", "\xf0\x80\x81\x87" },
        { "overlong four-byte U+FFFF", "\xf0\x8f\xbf\xbf" },
        { "high surrogate", "\xed\xa0\x80" },
        { "low surrogate", "\xed\xbf\xbf" },
        { "surrogate pair in three-byte forms", "\xed\xa0\xbd\xed\xb8\x80" },
        { "past U+10FFFF", "\xf4\x90\x80\x80" },
        { "lead byte past U+10FFFF", "\xf5\x80\x80\x80" },
        { "byte FF", "\xff" },
        { "truncated two-byte", "\xc3" },
        { "truncated three-byte", "\xe2\x82" },
        { "truncated four-byte", "\xf0\x9f\x98" },
        { "lone continuation byte", "\x80" },
        { "continuation missing in the middle", "\xe2\x28\xa1" },
    };
    return forms;
}

// The 26-byte preset the project's fuzzer found: overlong forms in a tag name and after the document element.
inline const std::string& overlongTagNameDocument()
{
    static const std::string bytes ("\x3c\xc1\x87\xc1\x87\xc1\x87\xc1\x87\xc1\x87\x72\xc1\x87\xc1\x87\xc1\x87\xc1\x87"
                                    "\x65\x2f\x3e\x65\x2f\x3e");
    return bytes;
}
