#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <vector>

namespace vesk
{

/** Multi-line JSON text appended to a string in one pass, without a stream.

    The layout is juce::JSON's multi-line one (JUCE 7) byte for byte: two spaces a level,
    keys in the order given, empty arrays as "[]", strings escaped the same way (every
    character outside printable ASCII as \\u escapes, so the text is ASCII), newLine at the
    end of each line, non-finite numbers as null. Only numbers are spelled otherwise:
    integers in plain decimal, and a double as the shortest text that juce::JSON reads back
    as the same double, always with a point or an exponent so that it reads as a double
    again (below 1e-308 juce::JSON reads zero, however it is spelt).

    A value is written whole with value(), or built up: beginObject() with key() before
    each member's value, beginArray(), and end() for the innermost one. The text is
    complete once the writer goes. Any thread; one writer a string at a time. */
class JsonWriter
{
public:
    JsonWriter (std::string& out, const char* newLine);
    ~JsonWriter();

    void value (const juce::var& value);
    void key (const juce::Identifier& name);
    void beginObject();
    void beginArray();
    void end();

    /** The bytes of the string's text so far. */
    size_t size() const noexcept { return used; }

    /** Hands the string's text so far to sink (called with its bytes and their count) and
        goes on writing at the start of the string: for a long text sent on in parts. */
    template <typename Sink>
    void drain (Sink&& sink)
    {
        sink (out.data(), used);
        used = 0;
    }

private:
    struct Open
    {
        bool object;
        int count;
    };

    std::string& out;
    size_t used;
    const char* newLine;
    size_t newLineLength;
    std::vector<Open> open;
    bool keyWritten = false;

    void startElement();
    void write (const juce::var& v, int level);
    void writeArray (const juce::Array<juce::var>& array, int level);
    void writeObject (juce::DynamicObject& object, int level);
    void string (juce::CharPointer_UTF8 text);
    void escape (juce::uint16 unit);
    void newLineAndIndent (int spaces);

    // Room for n more characters at the cursor.
    char* room (size_t n)
    {
        if (used + n > out.size())
            grow (n);
        return out.data() + used;
    }

    void grow (size_t n);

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

    JUCE_DECLARE_NON_COPYABLE (JsonWriter)
};

/** Appends value as JsonWriter writes it. */
void appendJson (std::string& out, const juce::var& value, const char* newLine);

/** A double as JsonWriter spells it: at most 32 characters written to text, their count
    returned. The value must be finite. */
int formatJsonDouble (double value, char* text);

} // namespace vesk
