#include "base/BoundedXml.h"

#include "base/Utf8.h"

#include <algorithm>
#include <cstring>

namespace vesk
{

namespace
{
// Mirrors juce::XmlDocument (JUCE 7) over the UTF-8 bytes, with a counter where the parser
// recurses. Where the parser would go on past an error, or read something only loosely,
// the walk stops and refuses, so that any text it accepts is read by the parser along
// the path walked here.
class Walker
{
public:
    explicit Walker (const char* text) : start (text), p (text) {}

    XmlWalk run()
    {
        XmlWalk result;
        // Where the bytes are not whole UTF-8 the parser reads other markup than the bytes
        // walked here.
        if (! isWholeUtf8 (start))
            return result;

        skipWhitespace();
        if (outOfData || std::strncmp (p, "<!DOCTYPE", 9) == 0 || *p != '<')
            return result;

        if (! openElement())
            return result;

        while (depth > 0)
            if (! childStep())
                return result;

        result.wellFormed = true;
        result.depth = deepest;
        result.deepChildren = std::move (deep);
        return result;
    }

private:
    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // ASCII only: past it the parser asks the C library, and the walk does not guess.
    static bool isIdentifier (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static bool isAscii (char c) { return (unsigned char) c < 0x80; }

    size_t offset() const { return (size_t) (p - start); }

    // skipNextWhiteSpace: white space, comments and processing instructions.
    void skipWhitespace()
    {
        for (;;)
        {
            while (isSpace (*p))
                ++p;

            if (*p == 0)
            {
                outOfData = true;
                return;
            }

            if (*p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-')
            {
                if (! skipPast (p + 4, "-->"))
                    return;
                continue;
            }

            if (*p == '<' && p[1] == '?')
            {
                if (! skipPast (p + 2, "?>"))
                    return;
                continue;
            }
            return;
        }
    }

    bool skipPast (const char* from, const char* end)
    {
        const auto* found = std::strstr (from, end);
        if (found == nullptr)
        {
            outOfData = true;
            return false;
        }
        p = found + std::strlen (end);
        return true;
    }

    bool skipName()
    {
        if (! isIdentifier (*p))
            return false;
        while (isIdentifier (*p))
            ++p;
        return isAscii (*p);
    }

    // The entities the parser reads exactly: the five named ones and character numbers.
    bool entity()
    {
        ++p;
        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = std::strlen (name);
            if (juce::CharPointer_UTF8 (p).compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p != '#')
            return false;
        ++p;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        int digits = 0;
        for (; *p != ';'; ++p, ++digits)
        {
            const bool digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                                   : (*p >= '0' && *p <= '9');
            if (! digit || digits == (hex ? 8 : 12))
                return false;
        }
        ++p;
        return digits > 0;
    }

    // readNextElement from its '<': the name, the attributes, and either "/>" or '>'
    // (which opens a level).
    bool openElement()
    {
        const auto at = offset();
        ++p;
        if (! isIdentifier (*p))
        {
            skipWhitespace();
            if (outOfData)
                return false;
        }
        if (! skipName())
            return false;

        for (;;)
        {
            skipWhitespace();
            if (outOfData)
                return false;

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                note (depth + 1);
                return true;
            }

            if (*p == '>')
            {
                ++p;
                ++depth;
                if (depth == 2)
                {
                    childStart = at;
                    childDeepest = 2;
                }
                note (depth);
                return true;
            }

            if (! skipName())
                return false;
            skipWhitespace();
            if (outOfData || *p++ != '=')
                return false;
            skipWhitespace();
            if (outOfData || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            while (*p != quote)
            {
                if (*p == 0)
                    return false;
                if (*p != '&')
                    ++p;
                else if (! entity())
                    return false;
            }
            ++p;
        }
    }

    void note (int level)
    {
        deepest = std::max (deepest, level);
        childDeepest = std::max (childDeepest, level);
    }

    // One step of readChildElements at the current level: a closing tag, a CDATA section,
    // a child element or a run of text.
    bool childStep()
    {
        const auto* before = p;
        skipWhitespace();
        if (outOfData)
            return false;
        const auto* landed = p;

        if (*p == '<')
        {
            if (p[1] == '/')
            {
                const auto* end = std::strchr (p, '>');
                if (end == nullptr)
                    return false;
                p = end + 1;
                if (depth == 2 && childDeepest > maxXmlNesting)
                    deep.push_back ({ childStart, offset() });
                --depth;
                return true;
            }

            if (p[1] == '!' && std::strncmp (p + 2, "[CDATA[", 7) == 0)
                return skipPast (p + 9, "]]>");

            if (depth == 1)
                childDeepest = 0;
            return openElement();
        }

        p = before;
        for (;;)
        {
            if (*p == '<')
            {
                if (p[1] == '!' && p[2] == '-' && p[3] == '-')
                {
                    if (! skipPast (p + 4, "-->"))
                        return false;
                    continue;
                }
                // The run stopped at a processing instruction that the white space before
                // it had skipped: the parser would read the same place for ever.
                return p >= landed;
            }
            if (*p == 0)
                return false;
            if (*p == '&')
            {
                if (! entity())
                    return false;
                continue;
            }
            ++p;
        }
    }

    const char* const start;
    const char* p;
    bool outOfData = false;
    int depth = 0, deepest = 0;
    size_t childStart = 0;
    int childDeepest = 0;
    std::vector<juce::Range<size_t>> deep;
};
} // namespace

XmlWalk walkXml (const juce::String& text)
{
    return Walker (text.toRawUTF8()).run();
}

bool xmlParsesSafely (const juce::String& text)
{
    // The parser reads an element only from a '<' after white space.
    auto* b = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    while (*b == ' ' || (*b >= 9 && *b <= 13))
        ++b;
    if (*b != '<' && *b < 0x80)
        return true;
    return walkXml (text).withinBounds();
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text)
{
    if (! xmlParsesSafely (text))
        return nullptr;
    return juce::parseXML (text);
}

} // namespace vesk
