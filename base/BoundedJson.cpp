#include "base/BoundedJson.h"

#include "base/Utf8.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vesk
{

namespace
{
// Walks the text the way juce::JSON::parse (JUCE 7) reads it, keeping the open arrays and
// objects on a stack instead of recursing. Whatever the parser would reject is refused
// here at the same character, so a text that passes is one the parser reads to the end
// of its top-level value within the nesting limit.
class JsonWalk
{
public:
    JsonWalk (const juce::String& t, const KeptJsonKeys* keptIn) : start (t.getCharPointer()), p (start), kept (keptIn) {}

    bool run()
    {
        skipWhitespace();
        const auto c = *p;
        if (c != '{' && c != '[')
            return true;   // the parser returns void or fails at once: nothing nests

        ++p;
        if (! open (c))
            return false;

        bool expectingItem = true;   // just opened, or after a comma
        while (! stack.empty())
        {
            skipWhitespace();

            if (stack.back() == '[')
            {
                if (expectingItem)
                {
                    if (*p == ']')
                    {
                        ++p;
                        close (expectingItem);
                        continue;
                    }
                    if (*p == 0 || ! value (expectingItem))
                        return false;
                    continue;
                }

                const auto c = read();
                if (c == ',')
                    expectingItem = true;
                else if (c == ']')
                    close (expectingItem);
                else
                    return false;
                continue;
            }

            if (expectingItem)
            {
                const auto c = read();
                if (c == '}')
                {
                    close (expectingItem);
                    continue;
                }
                const auto nameFrom = offset();
                if (c != '"' || ! string ('"', true) || ! countKey (nameFrom))
                    return false;
                skipWhitespace();
                if (read() != ':' || ! value (expectingItem))
                    return false;
                continue;
            }

            const auto c = read();
            if (c == ',')
            {
                endSkip (offset());
                expectingItem = true;
            }
            else if (c == '}')
            {
                endSkip (offset() - 1);
                close (expectingItem);
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    /** A change the text needs before the parser reads it: bytes [from, to) become text. */
    struct Patch
    {
        size_t from, to;
        std::string text;
    };

    /** ".0" after each integer literal that does not fit in 64 bits, and each escaped
        surrogate pair ("\ud83c\udfac") as the UTF-8 of the character it stands for: the
        parser reads each half of a pair as a character of its own. In text order. */
    std::vector<Patch> patches;

private:
    juce::juce_wchar read()
    {
        const auto c = *p;
        if (c != 0)
            ++p;
        return c;
    }

    void skipWhitespace() { p = p.findEndOfWhitespace(); }

    size_t offset() const { return (size_t) (p.getAddress() - start.getAddress()); }

    static bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    bool open (juce::juce_wchar bracket)
    {
        stack.push_back ((char) bracket);
        keys.push_back (0);
        return (int) stack.size() <= maxJsonNesting;
    }

    void close (bool& expectingItem)
    {
        stack.pop_back();
        keys.pop_back();
        expectingItem = false;
    }

    // A property name just read, from its first byte to the closing quote: one more key
    // of the innermost object, and a name of the text (as spelt there). A key that is not
    // kept starts a stretch left out, up to its value's end, inside which nothing counts.
    bool countKey (size_t nameFrom)
    {
        if (skipFrom != noSkip)
            return true;

        const std::string_view name (start.getAddress() + nameFrom, offset() - 1 - nameFrom);
        if (kept != nullptr && kept->count (name) == 0)
        {
            skipFrom = nameFrom - 1;
            skipDepth = stack.size();
            return true;
        }

        names.insert (name);
        return ++keys.back() <= maxJsonKeys && names.size() <= (size_t) maxJsonNames;
    }

    // After the value of a key left out, at the comma that follows it (which goes too) or
    // before the end of its object: the stretch becomes nothing, with the patches inside it.
    void endSkip (size_t to)
    {
        if (skipFrom == noSkip || stack.size() != skipDepth)
            return;

        while (! patches.empty() && patches.back().from >= skipFrom)
            patches.pop_back();
        patches.push_back ({ skipFrom, to, {} });
        skipFrom = noSkip;
    }

    // One value, after the whitespace before it. An array or object is only opened here;
    // the loop of run() reads its contents.
    bool value (bool& expectingItem)
    {
        skipWhitespace();
        const auto c = *p;
        expectingItem = false;

        if (c == '{' || c == '[')
        {
            ++p;
            expectingItem = true;
            return open (c);
        }

        if (c == '"' || c == '\'')
        {
            ++p;
            return string (c, false);
        }

        if (c == '-')
        {
            ++p;
            skipWhitespace();
            return isDigit (*p) && number();
        }

        if (isDigit (c))
            return number();

        ++p;
        switch (c)
        {
            case 't': return literal ("rue");
            case 'f': return literal ("alse");
            case 'n': return literal ("ull");
            default:  return false;
        }
    }

    bool literal (const char* rest)
    {
        for (; *rest != 0; ++rest)
            if (read() != (juce::juce_wchar) *rest)
                return false;
        return true;
    }

    // The parser reads digits; at '.', 'e' or 'E' it reads the whole number again as a
    // double, which takes a part of the run of [0-9.eE+-] that follows; the next character
    // must then end the value, or the parser stops there.
    bool number()
    {
        const auto first = offset();
        while (isDigit (*p))
            ++p;

        const auto c = *p;
        if (c == '.' || c == 'e' || c == 'E')
        {
            while (isDigit (*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-')
                ++p;
            return true;
        }

        if (c != 0 && c != ',' && c != '}' && c != ']' && ! juce::CharacterFunctions::isWhitespace (c))
            return false;

        if (beyond64Bits (start.getAddress() + first, offset() - first))
            patches.push_back ({ offset(), offset(), ".0" });
        return true;
    }

    static bool beyond64Bits (const char* digits, size_t length)
    {
        while (length > 1 && *digits == '0')
        {
            ++digits;
            --length;
        }
        static constexpr char largest[] = "9223372036854775807";
        constexpr size_t largestLength = sizeof (largest) - 1;
        return length > largestLength || (length == largestLength && std::memcmp (digits, largest, length) > 0);
    }

    // A string after its opening quote, as far as its closing one. A property name must
    // not be empty.
    bool string (juce::juce_wchar quote, bool isName)
    {
        size_t length = 0;
        juce::juce_wchar high = 0;   // the escaped high surrogate just read, if any
        size_t highFrom = 0;
        for (;;)
        {
            const auto escapeFrom = offset();
            auto c = read();
            if (c == quote)
                break;

            bool escapedCode = false;
            if (c == '\\')
            {
                c = read();
                if (c == 'u')
                {
                    escapedCode = true;
                    c = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        const auto digit = juce::CharacterFunctions::getHexDigitValue (read());
                        if (digit < 0)
                            return false;
                        c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) digit);
                    }
                }
            }

            if (c == 0)
                return false;
            ++length;

            if (escapedCode && high != 0 && c >= 0xdc00 && c <= 0xdfff)
            {
                const auto combined = (juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (c - 0xdc00));
                patches.push_back ({ highFrom, offset(), juce::String::charToString (combined).toStdString() });
                high = 0;
                continue;
            }
            high = escapedCode && c >= 0xd800 && c <= 0xdbff ? c : 0;
            highFrom = escapeFrom;
        }
        return ! isName || length > 0;
    }

    static constexpr size_t noSkip = std::numeric_limits<size_t>::max();

    const juce::String::CharPointerType start;
    juce::String::CharPointerType p;
    const KeptJsonKeys* kept;
    size_t skipFrom = noSkip;   // the opening quote of the key being left out
    size_t skipDepth = 0;       // the depth of its object
    std::vector<char> stack;
    std::vector<int> keys;   // the keys read so far in each open object
    std::unordered_set<std::string_view> names;
};
} // namespace

namespace
{
juce::var parse (const juce::String& text, const KeptJsonKeys* kept)
{
    // The parser, like the walk, would step past the end of a broken last character.
    if (! isWholeUtf8 (text.toRawUTF8()))
        return {};

    JsonWalk walk (text, kept);
    if (! walk.run())
        return {};

    if (walk.patches.empty())
        return juce::JSON::parse (text);

    const auto* raw = text.toRawUTF8();
    const auto size = std::strlen (raw);
    std::string patched;
    patched.reserve (size + 2 * walk.patches.size());
    size_t from = 0;
    for (auto& patch : walk.patches)
    {
        patched.append (raw + from, patch.from - from);
        patched.append (patch.text);
        from = patch.to;
    }
    patched.append (raw + from, size - from);
    return juce::JSON::parse (juce::String::fromUTF8 (patched.data(), (int) patched.size()));
}
} // namespace

juce::var parseBoundedJson (const juce::String& text)
{
    return parse (text, nullptr);
}

juce::var parseBoundedJson (const juce::String& text, const KeptJsonKeys& kept)
{
    return parse (text, &kept);
}

} // namespace vesk
