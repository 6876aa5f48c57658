/*
 * Turns an HTML page into a tree of elements and text runs, reporting bad nesting instead of
 * repairing it, and answers queries on that tree. parseHtml runs a Walker over the page:
 * readChildren and readStartTag share one position that moves forward, and readChildren calls
 * itself for elements that are not void. The first failure ends the walk at every level. findAll
 * returns pointers into the tree, so the page must outlive them and stay unchanged.
 */
#include "support/HtmlTags.h"

namespace vesk::test
{

namespace
{
// Lower case, as readStartTag stores tags. These elements get no children, and only they may end
// in "/>".
const juce::StringArray voidElements { "area", "base", "br", "col", "embed", "hr", "img", "input",
                                       "link", "meta", "source", "track", "wbr" };

// Works in one pass, so decoded text is not decoded again: "&amp;lt;" becomes "&lt;". An unknown
// name, or an "&" with no ";" after it, is kept as written.
juce::String decode (const juce::String& raw)
{
    juce::String out;
    for (int i = 0; i < raw.length();)
    {
        if (raw[i] == '&')
        {
            const int semicolon = raw.indexOfChar (i, ';');
            if (semicolon > i)
            {
                const auto name = raw.substring (i + 1, semicolon);
                // Stays 0 when no name matches. "#x" is tested before "#": "#x41" gives hex 41, an
                // "A", while the decimal branch would read "x41" as 0.
                juce::juce_wchar c = 0;
                if (name == "amp") c = '&';
                else if (name == "lt") c = '<';
                else if (name == "gt") c = '>';
                else if (name == "quot") c = '"';
                else if (name == "apos") c = '\'';
                else if (name == "nbsp") c = 0xa0;
                else if (name == "middot") c = 0xb7;
                else if (name.startsWith ("#x")) c = (juce::juce_wchar) name.substring (2).getHexValue32();
                else if (name.startsWith ("#")) c = (juce::juce_wchar) name.substring (1).getIntValue();
                if (c != 0)
                {
                    out << juce::String::charToString (c);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        out << juce::String::charToString (raw[i]);
        ++i;
    }
    return out;
}

// Holds the page by reference for one parse. pos is the index of the next unread character, common
// to all nested calls.
struct Walker
{
    const juce::String& html;
    int pos = 0;
    juce::String error;

    bool fail (const juce::String& why)
    {
        if (error.isEmpty())
            error = why + " (at " + juce::String (pos) + ")";
        return false;
    }

    /** Reads the children of parent until the end tag of parent (or the end of the page
        for the root). */
    bool readChildren (HtmlNode& parent)
    {
        juce::String text;
        const auto flushText = [&]
        {
            if (text.isNotEmpty())
            {
                HtmlNode node;
                node.text = decode (text);
                parent.children.push_back (std::move (node));
                text.clear();
            }
        };

        while (pos < html.length())
        {
            if (html[pos] != '<')
            {
                text << juce::String::charToString (html[pos++]);
                continue;
            }
            // Text collected so far becomes a node before the markup is handled, which keeps the
            // children in document order. A comment therefore splits the text around it into two
            // nodes.
            flushText();

            // Tested before "<!", which would match too and end the comment at the first ">"
            // inside it.
            if (html.substring (pos).startsWith ("<!--"))
            {
                const int end = html.indexOf (pos, "-->");
                if (end < 0)
                    return fail ("unclosed comment");
                pos = end + 3;
                continue;
            }
            if (html.substring (pos, pos + 2) == "<!")
            {
                const int end = html.indexOfChar (pos, '>');
                if (end < 0)
                    return fail ("unclosed declaration");
                pos = end + 1;
                continue;
            }
            if (html.substring (pos, pos + 2) == "</")
            {
                const int end = html.indexOfChar (pos, '>');
                if (end < 0)
                    return fail ("unclosed end tag");
                // The end tag must name the innermost open element: in "<b><i>x</b>", "</b>" meets
                // the parent i and fails.
                const auto name = html.substring (pos + 2, end).trim().toLowerCase();
                if (name != parent.tag)
                    return fail ("</" + name + "> closes <" + parent.tag + ">");
                pos = end + 1;
                return true;
            }

            HtmlNode element;
            if (! readStartTag (element))
                return false;
            const bool isVoid = voidElements.contains (element.tag);
            if (! isVoid)
            {
                // The content is not walked for tags: it becomes one undecoded text node. pos is
                // left on the "</", so the readChildren call below has just the end tag to
                // consume.
                if (element.tag == "script" || element.tag == "style")
                {
                    const int end = html.indexOfIgnoreCase (pos, "</" + element.tag);
                    if (end < 0)
                        return fail ("unclosed <" + element.tag + ">");
                    HtmlNode raw;
                    raw.text = html.substring (pos, end);
                    element.children.push_back (std::move (raw));
                    pos = end;
                }
                if (! readChildren (element))
                    return false;
            }
            // Added only once complete, so after a failure the tree lacks the elements that were
            // still open.
            parent.children.push_back (std::move (element));
        }

        flushText();
        if (parent.tag.isNotEmpty())
            return fail ("<" + parent.tag + "> is never closed");
        return true;
    }

    // Expects pos on the '<' and, on success, leaves it just after the '>', where the content
    // starts.
    bool readStartTag (HtmlNode& element)
    {
        ++pos; // '<'
        const int nameStart = pos;
        while (pos < html.length() && (juce::CharacterFunctions::isLetterOrDigit (html[pos]) || html[pos] == '-'))
            ++pos;
        element.tag = html.substring (nameStart, pos).toLowerCase();
        if (element.tag.isEmpty())
            return fail ("a stray <");

        for (;;)
        {
            while (pos < html.length() && juce::CharacterFunctions::isWhitespace (html[pos]))
                ++pos;
            if (pos >= html.length())
                return fail ("unclosed <" + element.tag);
            if (html[pos] == '>')
            {
                ++pos;
                return true;
            }
            // For other elements the slash is read as an attribute name: "<div/>" stays open and
            // still needs its "</div>".
            if (html[pos] == '/' && html[pos + 1] == '>' && voidElements.contains (element.tag))
            {
                pos += 2;
                return true;
            }

            const int attrStart = pos;
            while (pos < html.length() && html[pos] != '=' && html[pos] != '>'
                   && ! juce::CharacterFunctions::isWhitespace (html[pos]))
                ++pos;
            const auto name = html.substring (attrStart, pos).toLowerCase();
            // Whitespace, '>' and the end of the page are handled above, so the name is empty only
            // when '=' comes first. "a = b" fails this way: the '=' must follow the name directly.
            if (name.isEmpty())
                return fail ("bad attribute in <" + element.tag);
            juce::String value;
            if (pos < html.length() && html[pos] == '=')
            {
                ++pos;
                const auto quote = html[pos];
                if (quote == '"' || quote == '\'')
                {
                    const int end = html.indexOfChar (pos + 1, quote);
                    if (end < 0)
                        return fail ("unclosed attribute value in <" + element.tag);
                    value = html.substring (pos + 1, end);
                    pos = end + 1;
                }
                else
                {
                    const int valueStart = pos;
                    while (pos < html.length() && html[pos] != '>' && ! juce::CharacterFunctions::isWhitespace (html[pos]))
                        ++pos;
                    value = html.substring (valueStart, pos);
                }
            }
            element.attributes.set (name, decode (value));
        }
    }
};

// Adds a match before those below it, which gives document order. node itself is not tested.
void collect (const HtmlNode& node, const juce::String& tag, std::vector<const HtmlNode*>& into)
{
    for (auto& child : node.children)
    {
        if (child.tag == tag)
            into.push_back (&child);
        collect (child, tag, into);
    }
}
} // namespace

HtmlPage parseHtml (const juce::String& html)
{
    HtmlPage page;
    Walker walker { html };
    page.ok = walker.readChildren (page.root);
    page.error = walker.error;
    return page;
}

std::vector<const HtmlNode*> findAll (const HtmlNode& node, const juce::String& tag)
{
    std::vector<const HtmlNode*> found;
    collect (node, tag.toLowerCase(), found);
    return found;
}

juce::String textOf (const HtmlNode& node)
{
    juce::String text = node.text;
    for (auto& child : node.children)
        text << textOf (child);
    return text;
}

// Nested matches repeat text: a cell "a" holding a table with a cell "b" gives "ab", then "b".
juce::StringArray textsOf (const HtmlNode& node, const juce::String& tag)
{
    juce::StringArray texts;
    for (auto* element : findAll (node, tag))
        texts.add (textOf (*element));
    return texts;
}

} // namespace vesk::test
