#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** Stored XML (the settings file and the XML texts it holds, "audio.xml") nests a few
    levels; this leaves ample room for hand-made files. */
inline constexpr int maxXmlNesting = 256;

/** What a walk of XML text found, without recursing. The walk follows juce::parseXML's
    reading (comments, processing instructions, CDATA, quoted attributes, entities) and
    accepts only whole UTF-8 text that parser reads to its end without an error, without a DTD (whose entities
    could expand into elements) and without an entity that stands for markup; inside what
    it accepts it counts the nesting the parser's recursion would reach. */
struct XmlWalk
{
    bool wellFormed = false;
    int depth = 0;   // deepest element nesting, the document element counting 1

    /** The children of the document element nested deeper than maxXmlNesting, as byte
        ranges of the UTF-8 text, in order. */
    std::vector<juce::Range<size_t>> deepChildren;

    bool withinBounds() const { return wellFormed && depth <= maxXmlNesting; }
};

/** Walks the text (any thread). */
XmlWalk walkXml (const juce::String& text);

/** True when juce::parseXML may be handed the text: the walk finds it within bounds, or
    the text does not start (after white space) with a '<' or a byte beyond ASCII, so the
    parser reads no element from it. Any thread. */
bool xmlParsesSafely (const juce::String& text);

/** juce::parseXML of the text when xmlParsesSafely, else nullptr. Any thread. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text);

} // namespace vesk
