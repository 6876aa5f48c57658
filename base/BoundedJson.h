#pragma once

#include <juce_core/juce_core.h>

#include <memory>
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
      U+FFFF, is read as that one character; the parser alone reads its halves as two;
    - a text whose tree would take more memory than maxJsonTreeRatio times its size (and
      more than jsonTreeFloor) is refused.

    Returns a void var for text that is refused or does not parse; refusal, when given, says
    which (none for a value that parsed). Any thread. */
enum class JsonRefusal
{
    none,
    malformed,      // not whole UTF-8, or not JSON the parser reads
    tooDeep,        // nesting deeper than maxJsonNesting
    tooManyKeys,    // an object of more than maxJsonKeys keys
    tooManyNames,   // more than maxJsonNames different names
    tooLarge        // a tree beyond maxJsonTreeRatio times the text
};

juce::var parseBoundedJson (const juce::String& text, JsonRefusal* refusal = nullptr);

/** Why a text was refused, in a few words for the user: "il testo annida piu' di 256
    livelli.", lower case and ending with a full stop; empty for none. Any thread. */
juce::String describeJsonRefusal (JsonRefusal refusal);

/** A JSON text whose top-level object holds one array too large to parse whole (a
    session's tracks): the object is parsed without that array's elements, and each
    element on its own when asked for, so that only one element's tree is held at a time.
    Each parse gives what parseBoundedJson gives of the whole text, and the whole text is
    walked and refused as it refuses it before anything is parsed; only the memory of the
    tree is bounded for each part by its own text.

    The array is the value of the last member under the key, as JUCE's parser keeps the
    last of a repeated key; when that value is no array, or the top level is no object,
    there are no elements and the top level is the whole parse. Any thread, one at a time. */
class BoundedJsonParts
{
public:
    /** Walks text, the UTF-8 of the whole text and a zero byte after it (whatever follows
        the first zero byte is not read), which the object keeps. */
    BoundedJsonParts (juce::MemoryBlock text, const juce::Identifier& key);

    ~BoundedJsonParts();

    /** False when the text is refused or does not parse; then every parse is void. */
    bool isValid() const noexcept;

    /** Why the text was refused: none once it is valid. */
    JsonRefusal getRefusal() const noexcept { return refusal; }

    /** The top-level value, with an empty array in place of the array's elements. */
    juce::var parseTop() const;

    int getNumElements() const noexcept;

    /** One element of the array, in text order. */
    juce::var parseElement (int index) const;

private:
    struct Walked;   // what the walk found: the elements, and the changes the parser needs

    juce::MemoryBlock text;
    std::unique_ptr<Walked> walked;
    JsonRefusal refusal = JsonRefusal::malformed;

    JUCE_DECLARE_NON_COPYABLE (BoundedJsonParts)
};

/** JUCE's parser builds a tree of vars, arrays and objects that takes many times the text
    of small values: "[]," takes about 72 bytes, "0," about 24, "[0,0]," about 210. The
    program's writers put every value on an indented line of its own, so that a session's
    track parses into at most about four times its text (3.3 for one of automation points,
    the densest). A text (or a part of BoundedJsonParts) whose tree would take more than
    maxJsonTreeRatio times its size, and more than jsonTreeFloor, is refused: it was made
    to exhaust the memory. */
inline constexpr size_t maxJsonTreeRatio = 8;
inline constexpr size_t jsonTreeFloor = (size_t) 256 << 20;

/** Property names, as spelt in the text. */
using KeptJsonKeys = std::unordered_set<std::string_view>;

/** parseBoundedJson() for a text of which only some fields matter, among any number of
    others (a film's tags as ffprobe lists them): every property whose name is not in
    `kept` is left out with its value, at any depth, before the parser reads the text. It
    is walked and refused as any other part of the text, but neither its keys nor the
    names inside it count against the bounds, nor its tree against the memory bound, so
    that the time grows with the text and not with the square of its keys. Any thread. */
juce::var parseBoundedJson (const juce::String& text, const KeptJsonKeys& kept);

/** Session files nest seven levels deep, palettes two; this leaves ample room for hand-made ones. */
inline constexpr int maxJsonNesting = 256;

/** The program writes objects of a few dozen keys, of a few hundred names in all. Texts
    within both bounds parse about as fast as any other text of their size. */
inline constexpr int maxJsonKeys = 1000;
inline constexpr int maxJsonNames = 10000;

} // namespace vesk
