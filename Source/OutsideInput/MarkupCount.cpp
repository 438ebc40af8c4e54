#include "MarkupCount.h"

namespace
{
// Where the text goes on after the first `end` from `from`, or its length when there is none.
size_t past (std::string_view text, size_t from, std::string_view end)
{
    const auto at = text.find (end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

bool startsWith (std::string_view text, size_t at, std::string_view prefix)
{
    return text.compare (at, prefix.size(), prefix) == 0;
}

// Counts the attributes of the start tag whose name follows `from`: each '=' outside its quoted values. Where the
// text goes on after the tag.
size_t pastStartTag (std::string_view text, size_t from, juce::int64& attributes)
{
    for (auto at = from; at < text.size(); ++at)
    {
        const auto c = text[at];

        if (c == '>')
            return at + 1;

        if (c == '=')
            ++attributes;
        else if (c == '"' || c == '\'')
            at = past (text, at + 1, std::string_view (&c, 1)) - 1;
    }

    return text.size();
}
} // namespace

MarkupCount MarkupCount::of (std::string_view text)
{
    MarkupCount count;

    for (auto at = text.find ('<'); at != std::string_view::npos; at = text.find ('<', at))
    {
        if (startsWith (text, at, "<!--"))
            at = past (text, at + 4, "-->");
        else if (startsWith (text, at, "<![CDATA["))
            at = past (text, at + 9, "]]>");
        else if (startsWith (text, at, "<?"))
            at = past (text, at + 2, "?>");
        else if (startsWith (text, at, "<!") || startsWith (text, at, "</"))
            at += 2;
        else
        {
            ++count.elementStarts;
            at = pastStartTag (text, at + 1, count.attributes);
        }
    }

    return count;
}
