// The guarded parse of session-file text: what JUCE's parser reads, without its stack
// overflow on deep nesting, its wrap-around of integers beyond 64 bits, its reading of the
// halves of an escaped surrogate pair as two characters or a tree many times its text; and
// the same read in parts, a session's tracks one at a time.

#include "base/BoundedJson.h"
#include "base/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace vesk;

namespace
{
juce::String deep (const juce::String& head, int levels)
{
    return head + juce::String::repeatedString ("[", levels);
}
} // namespace

// Each of these once let a million '[' past a guard that took the quote for the start of
// a string, while the parser read it as the first digit of a number.
TEST (BoundedJson, NestingCannotHideBehindWhatTheParserReadsAsANumber)
{
    constexpr int million = 1000000;
    struct Case { const char* name; juce::String text; };
    const Case refused[] = {
        { "plain", deep ("", million) },
        { "objects", juce::String::repeatedString ("{\"a\":", million) },
        { "minus quote", deep ("[-\",", million) },
        { "minus apostrophe", deep ("{\"tracks\": [-',", million) },
        { "minus, blank, quote", deep ("[- \",", million) },
        { "minus at the end", "[-" },
        { "minus, bracket", deep ("[-", million) },
        { "257 levels", deep ("", 257) + juce::String::repeatedString ("]", 257) },
    };
    for (auto& c : refused)
        EXPECT_TRUE (parseBoundedJson (c.text).isVoid()) << c.name;

    struct Read { const char* name; juce::String text; int items; };
    const Read read[] = {
        { "256 levels", deep ("", 256) + juce::String::repeatedString ("]", 256), 1 },
        { "brackets inside strings", R"({"notes": "[[[[{{{{", "x": '[[[\'[[', "tracks": []})", 3 },
        { "escaped quotes", R"({"notes": "\"[[[[\\", "tracks": [1, -2, - 3, 4.5e3]})", 2 },
        { "trailing commas", R"({"tracks": [1, 2, ], "a": {}, })", 2 },
        { "text after the value", R"({"tracks": []} [[[[[)", 1 },
    };
    for (auto& c : read)
    {
        const auto value = parseBoundedJson (c.text);
        EXPECT_FALSE (value.isVoid()) << c.name;
        EXPECT_EQ (value.isArray() ? value.size() : value.getDynamicObject()->getProperties().size(), c.items) << c.name;
        EXPECT_TRUE (juce::JSON::toString (value) == juce::JSON::toString (juce::JSON::parse (c.text))) << c.name;
    }
}

// Within 64 bits every value is JUCE's own; beyond, the number it stands for, as a double,
// so that a clamp downstream sees the right sign and size.
TEST (BoundedJson, IntegersBeyond64BitsReadAsTheirValue)
{
    const auto value = parseBoundedJson (R"({"a": -99999999999999999999, "b": 99999999999999999999, "i": -10000000000000000000,
        "c": 9223372036854775807, "d": -9223372036854775807, "e": 00000000000000000000000042,
        "f": [123456789012345678901234567890], "g": 1e999, "h": "-99999999999999999999"})");
    ASSERT_TRUE (value.getDynamicObject() != nullptr);

    EXPECT_TRUE (value["a"].isDouble());
    EXPECT_EQ ((double) value["a"], -1.0e20);
    EXPECT_EQ ((double) value["b"], 1.0e20);
    EXPECT_EQ ((double) value["i"], -1.0e19) << "wrapped, it would be positive";
    EXPECT_TRUE (value["c"].isInt64());
    EXPECT_EQ ((juce::int64) value["c"], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) value["d"], -std::numeric_limits<juce::int64>::max());
    EXPECT_TRUE (value["e"].isInt());
    EXPECT_EQ ((int) value["e"], 42);
    EXPECT_NEAR ((double) value["f"][0], 1.2345678901234568e29, 1.0e15);
    EXPECT_TRUE (std::isinf ((double) value["g"]));
    EXPECT_EQ (value["h"].toString(), "-99999999999999999999") << "strings are left alone";

    // Texts that are no JSON stay so.
    for (auto* text : { "", "{", "{\"a\" 1}", "{\"\": 1}", "[1 2]", "[tru]", "[\"\\u00zz\"]", "{\"a\": 1x}" })
        EXPECT_TRUE (parseBoundedJson (text).isVoid()) << text;
}

// JUCE's writer, like every JSON writer that escapes, spells a character beyond U+FFFF as
// two escaped halves; a name with one came back as two broken characters.
TEST (BoundedJson, EscapedSurrogatePairsReadAsOneCharacter)
{
    const juce::String clapper (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xac")), clef (juce::CharPointer_UTF8 ("\xf0\x9d\x84\x9e"));
    const struct { const char* json; juce::String expected; } cases[] = {
        { R"(["\ud83c\udfac"])", clapper },
        { R"(["a\ud83c\udfacb\uD834\uDD1E"])", "a" + clapper + "b" + clef },
        { R"(["\ud83c\udfac\ud834\udd1e"])", clapper + clef },
        { R"(["\n\ud83c\udfac\"", 99999999999999999999])", "\n" + clapper + "\"" },
        { R"(["\u00e8\ud83c\udfac"])", juce::String (juce::CharPointer_UTF8 ("\xc3\xa8")) + clapper },
    };
    for (auto& c : cases)
    {
        const auto value = parseBoundedJson (c.json);
        ASSERT_TRUE (value.isArray()) << c.json;
        EXPECT_EQ (value[0].toString(), c.expected) << c.json;
        EXPECT_EQ (value[0].toString().length(), c.expected.length()) << c.json;
    }

    // In a name, and written by JUCE's own writer.
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty (clapper + " ciak", clef);
    const auto text = juce::JSON::toString (juce::var (object.get()));
    ASSERT_TRUE (text.contains ("\\ud83c")) << "written as an escaped pair";
    const auto read = parseBoundedJson (text);
    ASSERT_NE (read.getDynamicObject(), nullptr);
    EXPECT_EQ (read.getDynamicObject()->getProperties().getName (0).toString(), clapper + " ciak");
    EXPECT_EQ (read[juce::Identifier (clapper + " ciak")].toString(), clef);

    // Halves that are not a pair are read as before, one character each.
    for (auto* text : { R"(["\ud83cx"])", R"(["\udfac\ud83c"])", R"(["\ud83c"])", R"(["\ud83c\u0041"])" })
    {
        const auto value = parseBoundedJson (text);
        ASSERT_TRUE (value.isArray()) << text;
        EXPECT_EQ (value[0].toString(), juce::JSON::parse (text)[0].toString()) << text;
    }
}

// A fuzz run found the parser stepping past the end of a broken last character.
TEST (BoundedJson, OnlyWholeUtf8IsParsed)
{
    struct Case { const char* name; std::string bytes; bool parsed; };
    const Case cases[] = {
        { "whole", "{\"nome\": \"perch\xc3\xa9\"}", true },
        { "lead byte last", "{\"a\": 1}\xfd", false },
        { "lead byte in a string", "{\"a\": \"\xe8\"}", false },
        { "stray continuation byte", "{\"a\": \"\xbc\"}", false },
        { "longer form of a quote", "{\"a\": \"\xc0\xa2\"}", false },
    };
    for (auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (parseBoundedJson (text).isObject(), c.parsed) << c.name;
    }
}

// JUCE's parser looks each key up among those before it in its object, and keeps every name
// in one sorted list: a million keys in one object took minutes, and so did a few hundred
// thousand names spread over small objects.
TEST (BoundedJson, KeysOfAnObjectAndNamesOfATextAreBounded)
{
    const auto keys = [] (int count, int from = 0)
    {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += (i > from ? ",\"k" : "\"k") + std::to_string (i) + "\":" + std::to_string (i);
        return text;
    };
    const auto object = [&] (int count) { return "{" + keys (count) + "}"; };
    const auto repeated = [] (const std::string& s, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += s;
        return text;
    };
    // count different names, ten to an object
    const auto spread = [&] (int count)
    {
        std::string text = "[";
        for (int i = 0; i < count; i += 10)
            text += (i > 0 ? ",{" : "{") + keys (std::min (10, count - i), i) + "}";
        return text + "]";
    };
    const auto bound = maxJsonKeys;

    struct Case { const char* name; std::string text; bool parsed; };
    const Case cases[] = {
        { "at the bound", object (bound), true },
        { "one more", object (bound + 1), false },
        { "one more, nested", "{\"a\": [1, " + object (bound + 1) + "]}", false },
        { "one more, after a nested object", "{" + keys (bound) + ",\"o\": " + object (3) + "}", false },
        { "one name again and again", "{" + repeated ("\"a\":1,", bound + 1) + "}", false },
        { "two objects at the bound", "[" + object (bound) + "," + object (bound) + "]", true },
        { "inner keys are their object's", "{\"o\": " + object (bound - 1) + "," + keys (bound - 1, bound) + "}", true },
        { "names inside a string", "{\"a\": \"" + repeated ("\\\"k\\\":1,", bound + 1) + "\"}", true },
        { "a hundred times the bound", object (100 * bound), false },
        { "as many names as may be", spread (maxJsonNames), true },
        { "one name more", spread (maxJsonNames + 1), false },
        { "a million names", spread (1000000), false },
    };
    for (auto& c : cases)
    {
        const auto value = parseBoundedJson (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
        EXPECT_EQ (! value.isVoid(), c.parsed) << c.name;
    }

    // What passes is what JUCE reads: every key with its value.
    const auto read = parseBoundedJson (juce::String (object (bound)));
    ASSERT_TRUE (read.isObject());
    EXPECT_EQ (read.getDynamicObject()->getProperties().size(), bound);
    EXPECT_EQ ((int) read[juce::Identifier ("k" + juce::String (bound - 1))], bound - 1);
}

namespace
{
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The top level with its tracks put back from their own parses, as JSON text; "void" for
// a text refused or not read.
juce::String readInParts (const juce::String& text)
{
    BoundedJsonParts parts (bytesOf (text), "tracks");
    auto top = parts.parseTop();
    if (top.isVoid())
        return "void";

    if (auto* object = top.getDynamicObject(); object != nullptr && top["tracks"].isArray())
    {
        juce::Array<juce::var> tracks;
        for (int i = 0; i < parts.getNumElements(); ++i)
            tracks.add (parts.parseElement (i));
        object->setProperty ("tracks", tracks);
    }
    return juce::JSON::toString (top);
}
} // namespace

// A session's tracks are parsed one at a time; whatever the text, the parts add up to the
// parse of the whole.
TEST (BoundedJson, PartsReadAsTheWholeText)
{
    const juce::String emSpace (juce::CharPointer_UTF8 ("\xe2\x80\x83"));
    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "a session", R"({"version": 1, "tracks": [{"name": "a", "clips": [{"file": "x.wav"}]}, {"name": "b"}], "trackGroups": []})" },
        { "the writer's layout", "{\r\n  \"tracks\": [\r\n    {\r\n      \"name\": \"a\",\r\n      \"volAuto\": [\r\n        [\r\n          0,\r\n"
                                 "          -6.0\r\n        ]\r\n      ]\r\n    },\r\n    {\r\n    }\r\n  ],\r\n  \"trackGroups\": []\r\n}" },
        { "no blanks", R"({"tracks":[{"a":[1,2]},{"b":{}}],"z":0})" },
        { "other blanks", "{\t\"tracks\"\v:\f[ 1 ,\t{ \"a\" :\r\n2 } ] }" },
        { "a blank beyond ASCII", "{\"tracks\": [1," + emSpace + "2]}" },
        { "repeated, the last an array", R"({"tracks": [1, 2], "x": 0, "tracks": [{"a": 3}]})" },
        { "repeated, the last no array", R"({"tracks": [1, 2], "tracks": 5})" },
        { "repeated, the first no array", R"({"tracks": "t", "tracks": [7, 8]})" },
        { "an escaped key", R"({"tr\u0061cks": [1, {"b": 2}]})" },
        { "keys like it", R"({"tracksX": [1], "xtracks": [2], "tracks": [3], "Tracks": [4]})" },
        { "nested keys", R"({"snapshots": [{"tracks": [9]}], "tracks": [{"tracks": [8, [7]]}]})" },
        { "every kind of element", R"({"tracks": [1, -2, - 3, 4.5e3, "s", 'q', true, false, null, [], {}, [[1]], {"a": [{}]}]})" },
        { "trailing commas", R"({"tracks": [1, 2, ], "a": {}, })" },
        { "no tracks", R"({"tracks": [ ], "a": 1})" },
        { "no key", R"({"a": [1]})" },
        { "an array at the top", R"([{"tracks": [1]}, 2])" },
        { "text after the value", R"({"tracks": [{"a": 1}]} [[[[)" },
        { "an open string after the value", R"({"tracks": [1]} "abc)" },
        { "an escape at the end after the value", R"({"tracks": [1], "a": 'x'} 'x\)" },
        { "a string at the top", R"("abc)" },
        { "a number at the top", "12" },
        { "strings of punctuation", R"({"tracks": ["[{\",", '\'', "\\", "a,b]", {"k": "}"}], "notes": "]}"})" },
        { "characters beyond ASCII", juce::CharPointer_UTF8 ("{\"tracks\": [{\"name\": \"perch\xc3\xa9 \xf0\x9f\x8e\xac\"}], \"n\": \"\xc3\xa8\"}") },
        { "changes inside and around the tracks", R"({"a": 99999999999999999999, "n": "\ud83c\udfac", "tracks": [{"b": -99999999999999999999,
            "c": "x\ud834\udd1ey"}, 123456789012345678901234567890, "\ud83c\udfac"], "z": "\ud83c\udfac", "w": 99999999999999999999})" },
        { "nesting too deep in a track", "{\"tracks\": [1, " + deep ("", 257) + juce::String::repeatedString ("]", 257) + "]}" },
        { "a minus without a number in a track", R"({"tracks": [{"a": -"x"}]})" },
        { "a track that does not parse", R"({"tracks": [{"a": 1 2}]})" },
        { "not closed", R"({"tracks": [{"a": 1})" },
    };
    for (auto& c : cases)
    {
        const auto whole = parseBoundedJson (c.text);
        EXPECT_EQ (readInParts (c.text), whole.isVoid() ? juce::String ("void") : juce::JSON::toString (whole)) << c.name;
    }

    // Text after a zero byte is not read, and none is needed at the end.
    const std::string withZero ("{\"tracks\": [1]}\0{", 17);
    BoundedJsonParts parts (juce::MemoryBlock (withZero.data(), withZero.size()), "tracks");
    ASSERT_TRUE (parts.isValid());
    EXPECT_EQ (parts.getNumElements(), 1);
    EXPECT_EQ ((int) parts.parseElement (0), 1);
    EXPECT_TRUE (parts.parseElement (1).isVoid());
    EXPECT_TRUE (parts.parseElement (-1).isVoid());
}

// "[0,0]," takes about 210 bytes once parsed: a few megabytes of such text would take
// gigabytes. The program's own layout of the same values is read.
TEST (BoundedJson, TreesManyTimesTheirTextAreRefused)
{
    constexpr int points = 1300000;   // a tree of some 280 MB, over the floor

    std::string compact = "{\"tracks\": [{\"volAuto\": [";
    for (int i = 0; i < points; ++i)
        compact += i > 0 ? ",[0,0]" : "[0,0]";
    compact += "]}]}";

    std::string written;
    {
        JsonWriter json (written, "\r\n");
        json.beginObject();
        json.key ("tracks");
        json.beginArray();
        json.beginObject();
        json.key ("volAuto");
        json.beginArray();
        for (int i = 0; i < points; ++i)
        {
            json.beginArray();
            json.value (0);
            json.value (0.0);
            json.end();
        }
        json.end();
        json.end();
        json.end();
        json.end();
    }

    const auto compactText = juce::String::fromUTF8 (compact.data(), (int) compact.size());
    EXPECT_TRUE (parseBoundedJson (compactText).isVoid());
    EXPECT_FALSE (BoundedJsonParts (bytesOf (compactText), "tracks").isValid());

    BoundedJsonParts parts (juce::MemoryBlock (written.data(), written.size()), "tracks");
    std::string().swap (written);
    ASSERT_TRUE (parts.isValid());
    ASSERT_EQ (parts.getNumElements(), 1);
    EXPECT_EQ (parts.parseElement (0)["volAuto"].size(), points);

    // Small texts are read whatever their layout.
    EXPECT_EQ (parseBoundedJson ("{\"tracks\": [{\"volAuto\": [" + juce::String::repeatedString ("[0,0],", 1000) + "[0,0]]}]}")["tracks"][0]["volAuto"].size(), 1001);
}

// A reader that needs a few fields of a text holding any number of others (a film's tags
// in ffprobe's answer) parses only those: the others are left out with their values,
// unread and uncounted, while the text around them is walked and refused as ever.
TEST (BoundedJson, KeysNotKeptAreLeftOutUncounted)
{
    const KeptJsonKeys kept { "a", "s", "t" };
    // count keys left out, with one property kept half-way
    const auto many = [] (int count, const std::string& property)
    {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
        {
            text += "\"k" + std::to_string (i) + "\": \"v\", ";
            if (i == count / 2)
                text += property + ", ";
        }
        return text + "\"z\": 0}";
    };
    std::string keptAgain = "[{";
    for (int i = 0; i <= maxJsonKeys; ++i)
        keptAgain += "\"a\": 1, ";
    keptAgain += "\"b\": 0}]";

    struct Case { const char* name; std::string text; const char* expected; };   // expected null: refused
    const Case cases[] = {
        { "first and last kept", R"({"a": 1, "b": 2, "a2": 3, "t": 4})", R"({"a": 1, "t": 4})" },
        { "the last one left out", R"({"a": 1, "b": 2})", R"({"a": 1})" },
        { "only ones left out", R"({"b": 2, "c": [3]})", "{}" },
        { "a trailing comma after one left out", R"({"a": 1, "b": 2, })", R"({"a": 1})" },
        { "nested values left out", R"({"b": {"x": [1, {"a": "}"}], "y": "]"}, "a": [{"a": 1, "b": {}}]})",
          R"({"a": [{"a": 1}]})" },
        { "kept at any depth", R"({"s": [{"a": 1, "q": {"t": 2}, "t": {"a": 3, "q": 4}}]})",
          R"({"s": [{"a": 1, "t": {"a": 3}}]})" },
        { "mended values inside one left out", R"({"b": ["\ud83c\udfac", 99999999999999999999], "a": "\ud83c\udfac"})",
          "{\"a\": \"\xf0\x9f\x8e\xac\"}" },
        { "a value that could not be read", R"({"b": [1 2], "a": 1})", nullptr },
        { "nesting too deep inside", "{\"b\": " + std::string (300, '[') + std::string (300, ']') + ", \"a\": 1}", nullptr },
        { "a kept key more often than the bound", keptAgain, nullptr },
        { "a hundred times the bound", many (100 * maxJsonKeys, R"("a": "found")"), R"({"a": "found"})" },
        { "a million names", many (1000000, R"("t": {"a": 2, "x": 3})"), R"({"t": {"a": 2}})" },
    };
    for (auto& c : cases)
    {
        const auto value = parseBoundedJson (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), kept);
        if (c.expected == nullptr)
            EXPECT_TRUE (value.isVoid()) << c.name;
        else
            EXPECT_EQ (juce::JSON::toString (value, true),
                       juce::JSON::toString (juce::JSON::parse (juce::String::fromUTF8 (c.expected)), true)) << c.name;
    }
}
