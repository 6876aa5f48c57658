#include "base/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vesk
{

namespace
{
constexpr int indentSize = 2;
} // namespace

// The text goes through a cursor into out's own storage, which is sized ahead of the cursor
// and trimmed to what was written at the end.
JsonWriter::JsonWriter (std::string& text, const char* lineEnd)
    : out (text), used (text.size()), newLine (lineEnd), newLineLength (std::strlen (lineEnd))
{
    out.resize (std::max (out.capacity(), used + 4096));
}

JsonWriter::~JsonWriter()
{
    jassert (open.empty());
    out.resize (used);
}

void JsonWriter::value (const juce::var& v)
{
    startElement();
    write (v, indentSize * (int) open.size());
}

void JsonWriter::key (const juce::Identifier& name)
{
    jassert (! open.empty() && open.back().object && ! keyWritten);
    startElement();
    string (name.getCharPointer());
    append (": ", 2);
    keyWritten = true;
}

void JsonWriter::beginObject()
{
    startElement();
    put ('{');
    open.push_back ({ true, 0 });
}

void JsonWriter::beginArray()
{
    startElement();
    put ('[');
    open.push_back ({ false, 0 });
}

void JsonWriter::end()
{
    jassert (! open.empty() && ! keyWritten);
    const auto closed = open.back();
    open.pop_back();

    // An empty array stays on its line; an empty object does not.
    if (closed.object || closed.count > 0)
        newLineAndIndent (indentSize * (int) open.size());
    put (closed.object ? '}' : ']');
}

// Before a member's key, an element of an array or the value after a key.
void JsonWriter::startElement()
{
    if (keyWritten)
    {
        keyWritten = false;
        return;
    }
    if (open.empty())
        return;

    if (open.back().count++ > 0)
        put (',');
    newLineAndIndent (indentSize * ((int) open.size()));
}

void JsonWriter::write (const juce::var& v, int level)
{
    if (v.isInt())
    {
        auto* p = room (24);
        used += (size_t) (std::to_chars (p, p + 24, (int) v).ptr - p);
    }
    else if (v.isInt64())
    {
        auto* p = room (24);
        used += (size_t) (std::to_chars (p, p + 24, (juce::int64) v).ptr - p);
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

void JsonWriter::writeArray (const juce::Array<juce::var>& array, int level)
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

void JsonWriter::writeObject (juce::DynamicObject& object, int level)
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

// The escapes of juce::JSON's writer: its short ones, the rest of ASCII's control
// characters and DEL as \u escapes, and every character beyond ASCII as one \u escape, or
// two (a UTF-16 surrogate pair) beyond the first plane.
void JsonWriter::string (juce::CharPointer_UTF8 text)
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

void JsonWriter::escape (juce::uint16 unit)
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

void JsonWriter::newLineAndIndent (int spaces)
{
    // Eight spaces a store: lines are short and many, too short for memset to pay.
    auto* p = room (newLineLength + (size_t) spaces + 8);
    for (size_t i = 0; i < newLineLength; ++i)
        p[i] = newLine[i];
    for (int i = 0; i < spaces; i += 8)
        std::memcpy (p + newLineLength + i, "        ", 8);
    used += newLineLength + (size_t) spaces;
}

void JsonWriter::grow (size_t n)
{
    out.resize (std::max (out.size() * 2, used + n));
}

//==============================================================================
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
    JsonWriter (out, newLine).value (value);
}

} // namespace vesk
