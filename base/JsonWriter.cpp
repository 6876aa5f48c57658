#include "base/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vesk
{

namespace
{
constexpr int indentSize = 2;

// Writes through a cursor into out's own storage, which it sizes ahead of the cursor (by
// doubling when it runs short) and trims to what was written when it goes.
class Writer
{
public:
    Writer (std::string& text, const char* lineEnd)
        : out (text), used (text.size()), newLine (lineEnd), newLineLength (std::strlen (lineEnd))
    {
        out.resize (std::max (out.capacity(), used + 4096));
    }

    ~Writer() { out.resize (used); }

    void write (const juce::var& v, int level)
    {
        if (v.isInt())
        {
            integer ((int) v);
        }
        else if (v.isInt64())
        {
            integer ((juce::int64) v);
        }
        else if (v.isDouble())
        {
            const auto d = (double) v;
            if (std::isfinite (d))
                used += (size_t) formatJsonDouble (d, room (32));
            else
                append ("null", 4);
        }
        else if (v.isString())
        {
            string (v.toString().getCharPointer());
        }
        else if (v.isBool())
        {
            if ((bool) v)
                append ("true", 4);
            else
                append ("false", 5);
        }
        else if (v.isVoid())
        {
            append ("null", 4);
        }
        else if (v.isUndefined())
        {
            append ("undefined", 9);
        }
        else if (v.isArray())
        {
            writeArray (*v.getArray(), level);
        }
        else if (v.isObject())
        {
            // Like juce::JSON, nothing for an object that is not a DynamicObject.
            if (auto* object = v.getDynamicObject())
                writeObject (*object, level);
        }
        else
        {
            const auto text = v.toString();
            append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
    }

private:
    std::string& out;
    size_t used;
    const char* newLine;
    size_t newLineLength;

    // Room for n more characters at the cursor.
    char* room (size_t n)
    {
        if (used + n > out.size())
            out.resize (std::max (out.size() * 2, used + n));
        return out.data() + used;
    }

    void append (const char* text, size_t n)
    {
        std::memcpy (room (n), text, n);
        used += n;
    }

    void put (char c)
    {
        *room (1) = c;
        ++used;
    }

    // A line end and the next line's indent.
    void newLineAndIndent (int spaces)
    {
        auto* p = room (newLineLength + (size_t) spaces);
        std::memcpy (p, newLine, newLineLength);
        std::memset (p + newLineLength, ' ', (size_t) spaces);
        used += newLineLength + (size_t) spaces;
    }

    template <typename Integer>
    void integer (Integer value)
    {
        auto* p = room (24);
        used += (size_t) (std::to_chars (p, p + 24, value).ptr - p);
    }

    void escape (juce::uint16 unit)
    {
        static constexpr char hex[] = "0123456789abcdef";
        auto* p = room (6);
        p[0] = '\\';
        p[1] = 'u';
        p[2] = hex[(unit >> 12) & 15];
        p[3] = hex[(unit >> 8) & 15];
        p[4] = hex[(unit >> 4) & 15];
        p[5] = hex[unit & 15];
        used += 6;
    }

    // The escapes of juce::JSON's writer: its short ones, the rest of ASCII's control
    // characters and DEL as \u escapes, and every character beyond ASCII as one \u escape,
    // or two (a UTF-16 surrogate pair) beyond the first plane.
    void string (juce::CharPointer_UTF8 text)
    {
        put ('"');
        auto* p = text.getAddress();
        for (;;)
        {
            const auto* run = p;
            while (*p >= 32 && *p < 127 && *p != '"' && *p != '\\')
                ++p;
            append (run, (size_t) (p - run));

            const auto c = (unsigned char) *p;
            if (c == 0)
                break;

            if (c >= 0x80)
            {
                juce::CharPointer_UTF8 character (p);
                const auto codePoint = character.getAndAdvance();
                p = character.getAddress();

                if (juce::CharPointer_UTF16::getBytesRequiredFor (codePoint) > 2)
                {
                    juce::CharPointer_UTF16::CharType units[2];
                    juce::CharPointer_UTF16 utf16 (units);
                    utf16.write (codePoint);
                    escape (units[0]);
                    escape (units[1]);
                }
                else
                {
                    escape ((juce::uint16) codePoint);
                }
                continue;
            }

            ++p;
            switch (c)
            {
                case '"':  append ("\\\"", 2); break;
                case '\\': append ("\\\\", 2); break;
                case '\a': append ("\\a", 2); break;
                case '\b': append ("\\b", 2); break;
                case '\f': append ("\\f", 2); break;
                case '\t': append ("\\t", 2); break;
                case '\r': append ("\\r", 2); break;
                case '\n': append ("\\n", 2); break;
                default:   escape (c); break;
            }
        }
        put ('"');
    }

    void writeArray (const juce::Array<juce::var>& array, int level)
    {
        put ('[');
        if (array.isEmpty())
        {
            put (']');
            return;
        }

        const auto inner = level + indentSize;
        auto left = array.size();
        for (auto& element : array)
        {
            newLineAndIndent (inner);
            write (element, inner);
            if (--left > 0)
                put (',');
        }
        newLineAndIndent (level);
        put (']');
    }

    void writeObject (juce::DynamicObject& object, int level)
    {
        put ('{');

        const auto inner = level + indentSize;
        const auto& properties = object.getProperties();
        auto left = properties.size();
        for (auto& property : properties)
        {
            newLineAndIndent (inner);
            string (property.name.getCharPointer());
            append (": ", 2);
            write (property.value, inner);
            if (--left > 0)
                put (',');
        }
        newLineAndIndent (level);
        put ('}');
    }
};
} // namespace

int formatJsonDouble (double value, char* text)
{
    // juce::JSON reads a number through at most 18 significant digits, counting the zeros
    // right after the point, and takes digits before the point as a 64-bit integer until
    // it meets the point. The shortest form is kept where neither can cut it (17 digits at
    // most, one zero after the point, below 1e15); elsewhere the shortest with an exponent.
    const auto magnitude = std::abs (value);
    const auto plain = magnitude == 0.0 || (magnitude >= 1.0e-2 && magnitude < 1.0e15);
    auto* end = plain ? std::to_chars (text, text + 32, value).ptr
                      : std::to_chars (text, text + 32, value, std::chars_format::scientific).ptr;

    bool integral = true;
    for (auto* c = text; c != end; ++c)
        if (*c == '.' || *c == 'e')
            integral = false;

    if (integral)
    {
        *end++ = '.';
        *end++ = '0';
    }
    return (int) (end - text);
}

void appendJson (std::string& out, const juce::var& value, const char* newLine)
{
    Writer (out, newLine).write (value, 0);
}

} // namespace vesk
