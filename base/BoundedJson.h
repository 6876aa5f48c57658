#pragma once

#include <juce_core/juce_core.h>

#include <string_view>
#include <unordered_set>

namespace vesk
{

/** Parses stored JSON text (session files, palettes) with juce::JSON::parse, guarded against what that
    parser does not survive or misreads.

    Text that is not whole UTF-8 is refused (the parser reads past the end of a broken last
    character). Before parsing, the text is walked exactly as the parser will read it (its whitespace,
    strings and escapes, numbers, literals, trailing commas), without recursion:
    - nesting deeper than maxNesting levels is refused, because the parser recurses once a
      level and such text would overflow the calling thread's stack;
    - an object of more than maxJsonKeys keys, or a text of more than maxJsonNames
      different names, is refused: the parser looks each key up among those before it in
      its object, and keeps every name in one sorted list shared by the whole program, so
      both take time that grows with the square of their number (a million keys, many
      minutes);
    - a '-' that is not followed by a digit is refused (the parser would read any
      character there as the first digit of a number);
    - an integer too large for 64 bits, which the parser wraps around, is read as the
      decimal number it stands for, so that it clamps like any large value;
    - an escaped surrogate pair, as JSON writers (JUCE's too) spell a character beyond
      U+FFFF, is read as that one character; the parser alone reads its halves as two.

    Returns a void var for text that is refused or does not parse. Any thread. */
juce::var parseBoundedJson (const juce::String& text);

/** Property names, as spelt in the text. */
using KeptJsonKeys = std::unordered_set<std::string_view>;

/** parseBoundedJson() for a text of which only some fields matter, among any number of
    others (a film's tags as ffprobe lists them): every property whose name is not in
    `kept` is left out with its value, at any depth, before the parser reads the text. It
    is walked and refused as any other part of the text, but neither its keys nor the
    names inside it count against the bounds, so that the time grows with the text and not
    with the square of its keys. Any thread. */
juce::var parseBoundedJson (const juce::String& text, const KeptJsonKeys& kept);

/** Session files nest seven levels deep, palettes two; this leaves ample room for hand-made ones. */
inline constexpr int maxJsonNesting = 256;

/** The program writes objects of a few dozen keys, of a few hundred names in all. Texts
    within both bounds parse about as fast as any other text of their size. */
inline constexpr int maxJsonKeys = 1000;
inline constexpr int maxJsonNames = 10000;

} // namespace vesk
