#pragma once

// A small walker over the tags of an HTML page, for the tests that read written reports.

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::test
{

/** An element (tag set) or a run of text (tag empty, entities decoded). */
struct HtmlNode
{
    juce::String tag;                  // lower case
    juce::StringPairArray attributes;  // names lower case, values as written (entities decoded)
    juce::String text;
    std::vector<HtmlNode> children;
};

struct HtmlPage
{
    bool ok = false;
    juce::String error;                // why the page did not parse
    HtmlNode root;                     // children: the top-level nodes
};

/** Walks the page: the doctype and comments are skipped, void elements (meta, br, img,
    ...) take no end tag, every other element must be closed, in order; the text of
    script and style is kept as it stands. Anything else (an unclosed element, an end
    tag that closes another one, a stray "<") fails. */
HtmlPage parseHtml (const juce::String& html);

/** Every element below node with the tag, in document order. */
std::vector<const HtmlNode*> findAll (const HtmlNode& node, const juce::String& tag);

/** The text of a node and everything below it, concatenated. */
juce::String textOf (const HtmlNode& node);

/** The texts of every element below node with the tag (the cells of a row, say). */
juce::StringArray textsOf (const HtmlNode& node, const juce::String& tag);

} // namespace vesk::test
