#include "SafeXmlReader.h"

#include "MarkupCount.h"
#include "StrictUtf8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
// Comments are skipped; text keeps its line breaks, tabs and references as written (decodeText reads them
// the framework's way), and whitespace-only text is kept so that it can be joined with the text around a comment.
// A fragment lets text before the document element show, so that it can be refused as the framework does.
constexpr unsigned int parseOptions = pugi::parse_cdata | pugi::parse_pi | pugi::parse_declaration
                                    | pugi::parse_ws_pcdata | pugi::parse_fragment;

// Whether any "<!" in the text goes on with the word, in any case. Only the few places that start markup are
// compared, so a long text costs one pass.
bool hasDeclaration (std::string_view text, std::string_view word)
{
    const auto sameLetter = [] (char a, char b) { return (a >= 'a' && a <= 'z' ? (char) (a - 'a' + 'A') : a) == b; };

    for (auto at = text.find ("<!"); at != std::string_view::npos; at = text.find ("<!", at + 2))
    {
        const auto rest = text.substr (at + 2, word.size());
        if (rest.size() == word.size() && std::equal (rest.begin(), rest.end(), word.begin(), sameLetter))
            return true;
    }

    return false;
}

// Letters and digits of any script (every byte of a multi-byte character), '_', ':', '-' and '.'.
bool isNameByte (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || (unsigned char) c >= 0x80 || c == '_' || c == ':'
        || c == '-' || c == '.';
}

bool isCharacter (juce::uint32 code) { return code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff); }

void appendCharacter (std::string& out, juce::juce_wchar character)
{
    char bytes[8] {};
    juce::CharPointer_UTF8 writer (bytes);
    writer.write (character);
    out.append (bytes, (size_t) (writer.getAddress() - bytes));
}

// Decimal or hex digits closed by ';' after "&#"; the length taken, or 0 when they are missing, not closed, or
// name no character (the framework would silently drop a reference to code point 0).
size_t decodeCharacterReference (std::string_view text, std::string& out)
{
    size_t i = 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    i += hex ? 1 : 0;
    const auto firstDigit = i;
    juce::uint32 code = 0;

    for (; i < text.size(); ++i)
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[i])
                              : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;

        code = std::min<juce::uint32> (code * (hex ? 16u : 10u) + (juce::uint32) digit, 0x110000);
    }

    if (i == firstDigit || i >= text.size() || text[i] != ';' || ! isCharacter (code))
        return 0;

    appendCharacter (out, (juce::juce_wchar) code);
    return i + 1;
}

// The reference at the start of the text, appended as the framework's parser reads it: the five predefined
// names in any case, numeric references, and any other name as the name itself. The length taken, or 0 when
// it is not closed by ';' where its name or digits end (the framework's parser then reads on through quotes
// and tags, or past the end of the text).
size_t decodeReference (std::string_view text, std::string& out)
{
    if (text.size() > 1 && text[1] == '#')
        return decodeCharacterReference (text, out);

    size_t end = 1;
    while (end < text.size() && isNameByte (text[end]))
        ++end;

    if (end == 1 || end >= text.size() || text[end] != ';')
        return 0;

    const auto name = juce::String::fromUTF8 (text.data() + 1, (int) end - 1);
    const std::pair<const char*, char> predefined[] = { { "amp", '&' }, { "quot", '"' }, { "apos", '\'' },
                                                        { "lt", '<' },  { "gt", '>' } };
    const auto* found = std::find_if (std::begin (predefined), std::end (predefined),
                                      [&name] (const auto& entry) { return name.equalsIgnoreCase (entry.first); });

    if (found != std::end (predefined))
        out += found->second;
    else
        out.append (text.data() + 1, end - 1);

    return end + 1;
}

// Text or an attribute value as written, with its references read, appended to `out`. Element text also has
// each CR LF and lone CR read as LF, as the framework's parser does (its writer leaves line breaks in text as
// they are, but writes those in attribute values as references).
bool decodeText (std::string_view text, bool isElementText, std::string& out)
{
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == '&')
        {
            const auto taken = decodeReference (text.substr (i), out);
            if (taken == 0)
                return false;
            i += taken;
        }
        else if (text[i] == '\r' && isElementText)
        {
            out += '\n';
            i += i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        }
        else
        {
            out += text[i++];
        }
    }

    return true;
}

juce::String toString (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

struct Budget
{
    int elementsLeft;
    int attributesLeft = SafeXmlReader::maxAttributes;
};

std::unique_ptr<juce::XmlElement> buildElement (const pugi::xml_node& source, Budget& budget);

// The children of an element. Text split only by comments is one text element, and text that is only
// whitespace is left out; CDATA is a text element of its own, as it stands. The pieces of text are joined before
// one string is made of them, and the children are put in at the front, last first: appending walks the list.
bool buildChildren (const pugi::xml_node& source, juce::XmlElement& target, Budget& budget)
{
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    std::string text;

    // Room for all the element's text at once (reading references only shortens it): growing a long text piece by
    // piece would copy it again and again.
    size_t textBytes = 0;
    for (const auto& child : source.children())
        textBytes += child.type() == pugi::node_pcdata ? std::strlen (child.value()) : 0;
    text.reserve (textBytes);
    const auto endText = [&]
    {
        if (text.empty())
            return;
        if (const auto joined = toString (text); joined.containsNonWhitespaceChars())
            children.emplace_back (juce::XmlElement::createTextElement (joined));
        text.clear();
    };

    for (const auto& child : source.children())
    {
        if (child.type() == pugi::node_pcdata)
        {
            if (! decodeText (child.value(), true, text))
                return false;
            continue;
        }

        endText();

        if (child.type() == pugi::node_cdata)
            children.emplace_back (juce::XmlElement::createTextElement (juce::String::fromUTF8 (child.value())));
        else if (auto element = child.type() == pugi::node_element ? buildElement (child, budget) : nullptr)
            children.push_back (std::move (element));
        else
            return false; // an element refused, or a processing instruction inside the document (refused as ever)
    }

    endText();

    for (auto next = children.rbegin(); next != children.rend(); ++next)
        target.prependChildElement (next->release());

    return true;
}

// The attributes of an element, a repeated one by its first value (the framework's parser keeps a repeated
// attribute, and its readers take the first). Repeats are found by name in a set: looking each name up among
// those before it would take time in the square of their number.
bool buildAttributes (const pugi::xml_node& source, juce::XmlElement& target, Budget& budget)
{
    std::unordered_set<std::string_view> names;
    int left = SafeXmlReader::maxAttributesPerElement;
    std::string value;

    for (const auto& attribute : source.attributes())
    {
        const std::string_view name (attribute.name());

        if (--left < 0 || --budget.attributesLeft < 0)
            return false;

        value.clear();
        const auto nameText = juce::String::fromUTF8 (name.data(), (int) name.size());

        if (! juce::XmlElement::isValidXmlName (nameText) || ! decodeText (attribute.value(), false, value))
            return false;

        if (names.insert (name).second)
            target.setAttribute (juce::Identifier (nameText), toString (value));
    }

    return true;
}

std::unique_ptr<juce::XmlElement> buildElement (const pugi::xml_node& source, Budget& budget)
{
    const auto tagName = juce::String::fromUTF8 (source.name());

    if (--budget.elementsLeft < 0 || ! juce::XmlElement::isValidXmlName (tagName))
        return {};

    auto element = std::make_unique<juce::XmlElement> (tagName);

    if (! buildAttributes (source, *element, budget) || ! buildChildren (source, *element, budget))
        return {};

    return element;
}

// The first element of the document. Before it only whitespace, comments and instructions may stand; after it
// anything well-formed, which is read (and refused as anywhere else) but not kept.
std::unique_ptr<juce::XmlElement> buildDocument (const pugi::xml_document& document, Budget& budget)
{
    std::unique_ptr<juce::XmlElement> root;

    for (const auto& node : document.children())
    {
        const auto type = node.type();

        if (type == pugi::node_element)
        {
            auto element = buildElement (node, budget);
            if (element == nullptr)
                return {};
            if (root == nullptr)
                root = std::move (element);
        }
        else if (type == pugi::node_pcdata)
        {
            std::string text;
            if (! decodeText (node.value(), true, text)
                || (root == nullptr && juce::String::fromUTF8 (node.value()).containsNonWhitespaceChars()))
                return {};
        }
        else if (type == pugi::node_pi || type == pugi::node_declaration)
        {
            if (root != nullptr)
                return {};
        }
        else if (root == nullptr)
        {
            return {}; // CDATA before the document element
        }
    }

    return root;
}
} // namespace

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* data, size_t numBytes, int maxElementStarts)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max() - 1)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    // Text editors like to start UTF-8 files with a byte-order mark.
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    // Strict UTF-8 first: every name, value and text handed on is a piece of this text between ASCII markup, or
    // a character a reference names, so none can hold a sequence the framework's strings mishandle.
    if (numBytes == 0 || std::memchr (bytes, 0, numBytes) != nullptr || ! StrictUtf8::isValid (bytes, numBytes))
        return {};

    // pugixml makes a node of every element and a record of every attribute before any limit here is checked: text
    // with far more of them than allowed would cost far more than reading what is allowed. Counting them first
    // bounds the work. Comments and instructions make no node the limits count (a comment at most splits a text
    // into pieces, which are joined in one pass), so a document may hold as many as its size takes.
    const std::string_view view (bytes, numBytes);
    if (const auto markup = MarkupCount::of (view);
        markup.elementStarts > maxElementStarts || markup.attributes > maxAttributes)
        return {};

    // No preset or state holds a DTD; pugixml would skip one and leave its entities as names, so it is refused.
    if (hasDeclaration (view, "DOCTYPE") || hasDeclaration (view, "ENTITY"))
        return {};

    // load_buffer reads its own copy of the text.
    pugi::xml_document document;
    if (! document.load_buffer (bytes, numBytes, parseOptions, pugi::encoding_utf8))
        return {};

    Budget budget { maxElementStarts };
    return buildDocument (document, budget);
}
