// The one-pass JSON writer: juce::JSON's layout and escapes byte for byte, numbers spelled
// so that they read back exactly.

#include "base/BoundedJson.h"
#include "base/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace vesk;

namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (auto& [key, value] : properties)
        o->setProperty (juce::Identifier (juce::String::fromUTF8 (key)), value);
    return juce::var (o);
}

std::string written (const juce::var& value, const char* newLine)
{
    std::string text;
    appendJson (text, value, newLine);
    return text;
}

std::string jucesText (const juce::var& value, const char* newLine)
{
    juce::MemoryOutputStream out;
    out.setNewLineString (newLine);
    juce::JSON::writeToStream (out, value, false, 15);
    return out.toString().toStdString();
}

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}
} // namespace

// Everything but the numbers that need more digits than JUCE gives: nesting, empty
// containers, every ASCII character, characters of two, three and four bytes in values
// and keys, integers at their limits, flags, null, and the doubles JUCE writes as null.
TEST (JsonWriter, LayoutAndEscapesAreJucesByteForByte)
{
    juce::String ascii;
    for (juce::juce_wchar c = 1; c < 128; ++c)
        ascii += juce::String::charToString (c);
    const auto unicode = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xe3\x83\x95\xe3\x82\xa3\xe3\x83\xab\xe3\x83\xa0 \xf0\x9f\x8e\xac \xef\xbf\xbf");

    const auto tree = object ({
        { "ascii", ascii },
        { "unicode", unicode },
        { "k\xc3\xa9y \"quoted\" \\ \t", "v" },
        { "empty", "" },
        { "ints", juce::Array<juce::var> { 0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() } },
        { "int64", juce::Array<juce::var> { std::numeric_limits<juce::int64>::max(), (juce::int64) -5000000000LL } },
        { "flags", juce::Array<juce::var> { true, false } },
        { "nothing", juce::var() },
        { "notFinite", juce::Array<juce::var> { std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity() } },
        { "plainDoubles", juce::Array<juce::var> { 0.5, -6.0, 3.0, 0.25, 120.0 } },
        { "emptyArray", juce::Array<juce::var>() },
        { "emptyObject", object ({}) },
        { "nested", juce::Array<juce::var> { juce::Array<juce::var>(), object ({}),
                                             juce::Array<juce::var> { object ({ { "a", juce::Array<juce::var> { 1, "x" } } }) } } },
    });

    for (auto* newLine : { "\r\n", "\n" })
        EXPECT_EQ (written (tree, newLine), jucesText (tree, newLine)) << (newLine[0] == '\r' ? "CR LF" : "LF");

    for (auto& top : { juce::var (juce::Array<juce::var>()), juce::var (object ({})), juce::var ("x"), juce::var (7) })
        EXPECT_EQ (written (top, "\r\n"), jucesText (top, "\r\n"));

    // Appends to what is there.
    std::string text = "x";
    appendJson (text, juce::Array<juce::var> { 1 }, "\n");
    EXPECT_EQ (text, "x[\n  1\n]");
}

// A value built up member by member is the text of the same value written whole.
TEST (JsonWriter, BuiltUpValuesAreTheTextOfWholeOnes)
{
    const auto whole = object ({
        { "a", 1 },
        { "list", juce::Array<juce::var> { object ({ { "x", "y" } }), juce::Array<juce::var>(), object ({}) } },
        { "none", juce::Array<juce::var>() },
        { "inner", object ({ { "b", juce::Array<juce::var> { 2.5 } } }) },
        { "empty", object ({}) },
    });

    std::string text;
    {
        JsonWriter json (text, "\r\n");
        json.beginObject();
        json.key ("a");
        json.value (1);
        json.key ("list");
        json.beginArray();
        json.value (object ({ { "x", "y" } }));
        json.beginArray();
        json.end();
        json.beginObject();
        json.end();
        json.end();
        json.key ("none");
        json.beginArray();
        json.end();
        json.key ("inner");
        json.beginObject();
        json.key ("b");
        json.value (juce::Array<juce::var> { 2.5 });
        json.end();
        json.key ("empty");
        json.value (object ({}));
        json.end();
    }
    EXPECT_EQ (text, written (whole, "\r\n"));
    EXPECT_EQ (text, jucesText (whole, "\r\n"));
}

// Every double reads back as a double with the same bits, through JUCE's parser and the
// guarded one, at every magnitude: the ends of the range, subnormals down to 1e-308, values
// of 17 digits around the points where the spelling changes, and random bit patterns. (The
// parser takes any exponent below -308 for zero, whatever the spelling.)
TEST (JsonWriter, DoublesReadBackExactly)
{
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 48000.0, 44100.0 / 1001.0,
        123.45678901234568, -1234.5678901234567, 0.012345678901234567, 0.0012345678901234567,
        0.00012345678901234567, 1.0e-5, 9.999999999999999e-3, 1.0e-2, 999999999999999.9, 1.0e15,
        1.2345678901234567e15, 1.2345678901234567e20, 9007199254740993.0, 9223372036854775807.0,
        18446744073709551616.0, 1.0e300, -1.0e-300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(), 1.5e-308, -1.0000000000000002e-308,
        std::numeric_limits<double>::epsilon(), (double) -3.25f, (double) 0.1f, (double) -80.1f,
    };
    for (double d = 1.1e-308; d < 1.0e300; d *= 7.3)
        values.push_back (std::nextafter (d, 0.0));

    std::mt19937_64 random (20240611);
    while (values.size() < 20000)
    {
        const auto bits = random();
        double d;
        std::memcpy (&d, &bits, sizeof (d));
        if (std::isfinite (d) && std::abs (d) >= 1.0e-308)
            values.push_back (d);
    }

    juce::Array<juce::var> array;
    for (auto d : values)
        array.add (d);
    const auto text = juce::String (written (array, "\r\n"));

    for (const auto& parsed : { juce::JSON::parse (text), parseBoundedJson (text) })
    {
        ASSERT_TRUE (parsed.isArray());
        ASSERT_EQ (parsed.size(), (int) values.size());
        int wrong = 0;
        for (size_t i = 0; i < values.size() && wrong < 10; ++i)
        {
            const auto& v = parsed[(int) i];
            char spelt[32];
            const auto length = formatJsonDouble (values[i], spelt);
            if (! v.isDouble() || ! sameBits ((double) v, values[i]))
            {
                ++wrong;
                ADD_FAILURE() << std::string (spelt, (size_t) length) << " read back as " << v.toString();
            }
        }
    }
}

// The shortest spelling, and the point or exponent that keeps a whole number a double.
TEST (JsonWriter, DoublesAreSpeltShort)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        { 3.0, "3.0" }, { -6.0, "-6.0" }, { -0.0, "-0.0" }, { 0.1 + 0.2, "0.30000000000000004" },
        { 48000.0, "48000.0" }, { 1.0e15, "1e+15" }, { 0.001, "1e-03" }, { 0.05, "0.05" },
        { (double) 0.1f, "0.10000000149011612" },
    };
    for (auto& c : cases)
    {
        char text[32];
        const auto length = formatJsonDouble (c.value, text);
        EXPECT_EQ (std::string (text, (size_t) length), c.text);
    }
}
