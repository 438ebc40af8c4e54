#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way XML from outside the plug-in (preset files, imported folders, host states) becomes an XmlElement
// tree. The framework's own parser is not built for hostile text, so the text is read by pugixml and the tree
// is built from its result, giving the tree the framework's parser gives for everything the framework's writer
// produces. Every refusal is a null result, never a partial document.
class SafeXmlReader
{
public:
    // The document element of UTF-8 text (a leading byte-order mark allowed), or null when the text is empty,
    // holds a zero byte or anything but strict UTF-8 (see StrictUtf8), is not well-formed, carries a DOCTYPE or
    // ENTITY declaration, has a processing instruction after the first element's start, has text or CDATA before
    // the document element, names an element or attribute with characters the framework does not take, holds a
    // '&' that does not start a reference closed by ';' (or one to code point 0, a surrogate or past U+10FFFF), or
    // has more than maxElementStarts elements, maxAttributes attributes in all or maxAttributesPerElement on one
    // element. Elements and attributes in all are counted before anything is parsed (see MarkupCount), so text far
    // past them costs one pass over it. The element count also bounds the depth of the tree, whose destructor
    // recurses once per level.
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, int maxElementStarts);

    static constexpr int maxAttributes = 8192;
    // The framework's XmlElement can only add an attribute after walking past every one it holds, so one element's
    // attributes cost time in their square. A preset holds about 160 on its root, a state at most 128 on one element.
    static constexpr int maxAttributesPerElement = 1024;
};
