// The guarded parse of stored XML: what juce::parseXML reads, without its stack overflow
// on deep nesting, and the deep values of a settings file found by their place.

#include "base/BoundedXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk;

namespace
{
juce::String nested (int levels, const juce::String& open = "<a>", const juce::String& close = "</a>")
{
    return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
}
// Elements whose text is a lead byte of four without the three bytes that must follow it.
juce::String brokenUtf8 (int elements)
{
    std::string bytes;
    for (int i = 0; i < elements; ++i)
        bytes += "<a>\xf0</a>";
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}
} // namespace

TEST (BoundedXml, DeepTextIsRefusedUnparsed)
{
    constexpr int deep = 100000;
    struct Case { const char* name; juce::String text; };
    const Case refused[] = {
        { "plain", nested (deep) },
        { "never closed", juce::String::repeatedString ("<a>", deep) },
        { "attributes", nested (deep, "<a x=\"1\" y='&amp;'>") },
        { "comments between", nested (deep, "<!-- c --><a>", "</a>") },
        { "header first", "<?xml version=\"1.0\"?>" + nested (deep) },
        // The parser gives up on an unquoted value, then reads on from there as text.
        { "behind a bad attribute", "<r x=1 \"" + nested (deep) + "\"></r>" },
        // An unknown entity stands for its own name, which the parser reads as markup.
        { "in an entity name", "<r>&" + juce::String::repeatedString ("<a>", deep) + ";</r>" },
        { "DTD", "<!DOCTYPE r [<!ENTITY e \"&e;&e;\">]><r>&e;</r>" },
        // The parser reads this place for ever.
        { "processing instruction before text", "<r><?pi x?>testo</r>" },
        // A lead byte without its continuation bytes makes the parser step over the
        // closing tag after it.
        { "broken UTF-8", brokenUtf8 (deep) },
        // The parser reads past the end of these.
        { "character number at the end", "<r>&#x41" },
        { "stray continuation byte first", juce::String::fromUTF8 ("\xbc" "a>", 3) },
    };
    for (auto& c : refused)
    {
        EXPECT_FALSE (xmlParsesSafely (c.text)) << c.name;
        EXPECT_EQ (parseBoundedXml (c.text), nullptr) << c.name;
    }

    EXPECT_NE (parseBoundedXml (nested (maxXmlNesting)), nullptr) << "at the limit";
    EXPECT_EQ (parseBoundedXml (nested (maxXmlNesting + 1)), nullptr) << "one past it";
}

TEST (BoundedXml, WhatItAcceptsReadsAsTheParserReadsIt)
{
    juce::XmlElement keymap ("KEYMAPPINGS");
    auto* key = keymap.createNewChildElement ("MAPPING");
    key->setAttribute ("commandId", "1001");
    key->setAttribute ("key", "ctrl + <\"&'>");
    key->setAttribute ("description", juce::CharPointer_UTF8 ("Salva \xc3\xa8\n\ttab"));
    keymap.createNewChildElement ("TEXT")->addTextElement ("a < b & c");

    const juce::String texts[] = {
        keymap.toString(),
        keymap.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<?xml version=\"1.0\"?>\n<!-- note -->\n<r a='1'><![CDATA[<not><markup>]]><?pi x?><e/>t&#10;&#x41;&LT;<!-- c -->u</r> trailing",
        "<r>\r\n  <e   x = \"1\"  />\r\n</r>",
    };
    for (auto& text : texts)
    {
        ASSERT_TRUE (walkXml (text).withinBounds()) << text;
        const auto ours = parseBoundedXml (text);
        const auto theirs = juce::parseXML (text);
        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (theirs, nullptr) << text;
        EXPECT_EQ (ours->toString(), theirs->toString()) << text;
    }

    // Text from which the parser reads no element may be handed to it; markup the walk does
    // not follow may not.
    EXPECT_TRUE (xmlParsesSafely ("plain text, no markup <a>"));
    EXPECT_TRUE (xmlParsesSafely (""));
    EXPECT_FALSE (xmlParsesSafely ("<none>"));
    EXPECT_EQ (walkXml (keymap.toString()).depth, 2);
}

TEST (BoundedXml, DeepChildrenOfTheDocumentAreFoundByTheirBytes)
{
    const auto deep = "<VALUE name=\"keymap\">" + nested (maxXmlNesting + 10) + "</VALUE>";
    const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n")
                      + "  <VALUE name=\"layout\" val=\"compact\"/>\n  " + deep
                      + "\n  <VALUE name=\"card2.xml\"><DEVICESETUP x=\"y\"/></VALUE>\n</PROPERTIES>\n";

    const auto walk = walkXml (text);
    ASSERT_TRUE (walk.wellFormed);
    EXPECT_EQ (walk.depth, maxXmlNesting + 12);
    ASSERT_EQ (walk.deepChildren.size(), 1u);

    const std::string raw (text.toRawUTF8());
    const auto range = walk.deepChildren[0];
    EXPECT_EQ (raw.substr (range.getStart(), range.getLength()), std::string (deep.toRawUTF8()));
}
