#include "base/BoundedJson.h"

#include "base/Utf8.h"

#include <algorithm>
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
// A change the text needs before the parser reads it: bytes [from, to) become text.
struct Patch
{
    size_t from, to;
    std::string text;
};

// What glibc's malloc takes for a request: the request and a size word, in steps of 16
// bytes, at least 32.
size_t heapBytes (size_t request)
{
    return std::max<size_t> (32, (request + 8 + 15) & ~(size_t) 15);
}

// The slots a juce::Array holds once n elements were added to it one by one.
size_t arraySlots (size_t n)
{
    size_t slots = 0;
    while (slots < n)
    {
        const auto needed = slots + 1;
        slots = (needed + needed / 2 + 8) & ~(size_t) 7;
    }
    return slots;
}

// What JUCE's parser allocates for an array of n values or an object of n members: the
// reference-counted holder of 32 bytes, and the slots (a var of 16 bytes, or a name and a
// var of 24).
size_t containerBytes (bool object, size_t n)
{
    return heapBytes (32) + (n > 0 ? heapBytes ((object ? 24 : 16) * arraySlots (n)) : 0);
}

// What JUCE's parser skips as whitespace (CharacterFunctions::isWhitespace, which asks the
// C library). The blanks of the program's own text, a good half of it, are known without
// asking.
const char* skipBlanks (const char* c)
{
    for (;;)
    {
        while (*c == ' ' || *c == '\n' || *c == '\r' || *c == '\t')
            ++c;
        if ((unsigned char) *c > ' ' && (unsigned char) *c < 0x7f)
            return c;

        juce::String::CharPointerType character (c);
        if (*c == 0 || ! juce::CharacterFunctions::isWhitespace (character.getAndAdvance()))
            return c;
        c = character.getAddress();
    }
}

bool treeFits (size_t treeBytes, size_t textBytes)
{
    return treeBytes <= std::max (jsonTreeFloor, maxJsonTreeRatio * textBytes);
}

// Walks the text the way juce::JSON::parse (JUCE 7) reads it, keeping the open arrays and
// objects on a stack instead of recursing. Whatever the parser would reject is refused
// here at the same character, so a text that passes is one the parser reads to the end
// of its top-level value within the nesting limit. On the way it adds up the memory of
// the tree the parser would build, and, when given a key, finds the elements of the array
// under that key of the top-level object; when given the names to keep, it leaves out every
// other property.
class JsonWalk
{
public:
    JsonWalk (const char* text, const juce::Identifier* key, const KeptJsonKeys* keptIn = nullptr)
        : start (text), p (start), splitKey (key), kept (keptIn)
    {
    }

    bool run()
    {
        skipWhitespace();
        const auto c = *p;
        if (c != '{' && c != '[')
        {
            end = offset();
            return true;   // the parser returns void or fails at once: nothing nests
        }

        ++p;
        if (! open (c))
            return false;

        bool expectingItem = true;   // just opened, or after a comma
        while (! stack.empty())
        {
            skipWhitespace();

            if (stack.back().bracket == '[')
            {
                const bool splitElement = inSplit && stack.size() == 2;
                if (expectingItem)
                {
                    if (*p == ']')
                    {
                        ++p;
                        close (expectingItem);
                        continue;
                    }
                    if (*p == 0)
                        return false;
                    ++stack.back().count;
                    if (splitElement)
                        element = { offset(), 0, patches.size(), 0, treeBytes };
                    if (! value (expectingItem))
                        return false;
                    continue;
                }

                if (splitElement)
                {
                    element.to = offset();
                    element.endPatch = patches.size();
                    element.treeBytes = treeBytes - element.treeBytes;
                    candidate.push_back (element);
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
                valueUnderKey = splitKey != nullptr && stack.size() == 1 && isSplitKey (nameFrom);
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
        end = offset();
        return true;
    }

    /** Where the top-level value ends: the parser reads nothing after it. */
    size_t end = 0;

    /** ".0" after each integer literal that does not fit in 64 bits, and each escaped
        surrogate pair ("\ud83c\udfac") as the UTF-8 of the character it stands for: the
        parser reads each half of a pair as a character of its own. In text order. */
    std::vector<Patch> patches;

    /** The bytes of the tree the parser builds from the text, as glibc allocates them. */
    size_t treeBytes = 0;

    struct Element
    {
        size_t from, to;               // its bytes, with the blank after it
        size_t firstPatch, endPatch;   // its patches
        size_t treeBytes;              // its part of the tree
    };

    /** With a key: whether the last value under it was an array, that array's brackets
        and its elements. */
    bool found = false;
    size_t arrayFrom = 0, arrayTo = 0;
    size_t arraySlotBytes = 0;   // the array's slots for its elements, which the top level's parse leaves empty
    std::vector<Element> elements;

    /** Why run() refused the text: a bound, or else what the parser would not read. */
    JsonRefusal refusal = JsonRefusal::malformed;

private:
    juce::juce_wchar read()
    {
        const auto c = *p;
        if (c != 0)
            ++p;
        return c;
    }

    void skipWhitespace() { p = juce::String::CharPointerType (skipBlanks (p.getAddress())); }

    size_t offset() const { return (size_t) (p.getAddress() - start.getAddress()); }

    static bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    bool open (juce::juce_wchar bracket)
    {
        stack.push_back ({ (char) bracket, 0 });
        if ((int) stack.size() <= maxJsonNesting)
            return true;
        refusal = JsonRefusal::tooDeep;
        return false;
    }

    void close (bool& expectingItem)
    {
        const auto closed = stack.back();
        stack.pop_back();
        treeBytes += containerBytes (closed.bracket == '{', (size_t) closed.count);
        expectingItem = false;

        // Only the array under the key closes back to the top level while inSplit is set.
        if (inSplit && stack.size() == 1)
        {
            inSplit = false;
            found = true;
            arrayTo = offset() - 1;
            arraySlotBytes = containerBytes (false, (size_t) closed.count) - containerBytes (false, 0);
            elements = std::move (candidate);
        }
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
            skipTreeBytes = treeBytes;
            return true;
        }

        names.insert (name);
        if (++stack.back().count > maxJsonKeys)
            refusal = JsonRefusal::tooManyKeys;
        else if (names.size() > (size_t) maxJsonNames)
            refusal = JsonRefusal::tooManyNames;
        else
            return true;
        return false;
    }

    // After the value of a key left out, at the comma that follows it (which goes too) or
    // before the end of its object: the stretch becomes nothing, with the patches and the
    // tree inside it.
    void endSkip (size_t to)
    {
        if (skipFrom == noSkip || stack.size() != skipDepth)
            return;

        while (! patches.empty() && patches.back().from >= skipFrom)
            patches.pop_back();
        patches.push_back ({ skipFrom, to, {} });
        treeBytes = skipTreeBytes;
        skipFrom = noSkip;
    }

    // Whether the name just read is the key, once its escapes are read as the parser reads them.
    bool isSplitKey (size_t nameFrom) const
    {
        const std::string_view spelt (start.getAddress() + nameFrom, offset() - 1 - nameFrom);
        if (spelt.find ('\\') == std::string_view::npos)
            return spelt == std::string_view (splitKey->toString().toRawUTF8());

        juce::String::CharPointerType quote (start.getAddress() + nameFrom - 1);
        juce::var name;
        return juce::JSON::parseQuotedString (quote, name).wasOk() && name.toString() == splitKey->toString();
    }

    // One value, after the whitespace before it. An array or object is only opened here;
    // the loop of run() reads its contents.
    bool value (bool& expectingItem)
    {
        skipWhitespace();
        const auto c = *p;
        expectingItem = false;

        // A later value under the key replaces an earlier one, as in the parser's object.
        if (valueUnderKey)
        {
            valueUnderKey = false;
            found = false;
            elements.clear();
            if (c == '[')
            {
                inSplit = true;
                arrayFrom = offset();
                candidate.clear();
            }
        }

        if (c == '{' || c == '[')
        {
            ++p;
            expectingItem = true;
            return open (c);
        }

        if (c == '"' || c == '\'')
        {
            const auto from = offset();
            ++p;
            if (! string (c, false))
                return false;
            const auto bytes = offset() - from - 2;   // escapes counted as spelt: never less than read
            if (bytes > 0)
                treeBytes += heapBytes (16 + bytes + 1);
            return true;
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
            // A run of plain ASCII (most of any text) at a time.
            const auto* plain = p.getAddress();
            while ((unsigned char) *plain >= ' ' && (unsigned char) *plain < 0x7f && *plain != '\\' && *plain != (char) quote)
                ++plain;
            if (plain != p.getAddress())
            {
                length += (size_t) (plain - p.getAddress());
                p = juce::String::CharPointerType (plain);
                high = 0;
            }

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

    struct Open
    {
        char bracket;
        int count;   // the values of an array, the keys of an object, read so far
    };

    const juce::String::CharPointerType start;
    juce::String::CharPointerType p;
    const juce::Identifier* splitKey;
    const KeptJsonKeys* kept;
    static constexpr size_t noSkip = std::numeric_limits<size_t>::max();
    size_t skipFrom = noSkip;    // the opening quote of the key being left out
    size_t skipDepth = 0;        // the depth of its object
    size_t skipTreeBytes = 0;    // the tree before it
    std::vector<Open> stack;
    std::unordered_set<std::string_view> names;

    bool valueUnderKey = false;   // the next value is the top-level object's under the key
    bool inSplit = false;         // within that value, an array
    Element element {};
    std::vector<Element> candidate;
};

// Bytes [from, to) of text with the patches in [first, last), which lie within them.
std::string patchedText (const char* text, size_t from, size_t to, const Patch* first, const Patch* last)
{
    std::string patched;
    patched.reserve (to - from + 2 * (size_t) (last - first));
    for (; first != last; ++first)
    {
        patched.append (text + from, first->from - from);
        patched.append (first->text);
        from = first->to;
    }
    patched.append (text + from, to - from);
    return patched;
}

// Bytes [from, to) of a text that the walk passed, without the whitespace between its
// values: the parser reads the same values from it in about half the time, as the
// program's text is half indentation. Whitespace lies only around the punctuation and
// after a minus sign there, so no two tokens run together.
std::string compactText (const char* text, size_t from, size_t to)
{
    std::string compact;
    compact.reserve ((to - from) / 2 + 16);

    const auto* c = text + from;
    const auto* end = text + to;
    while (c < end)
    {
        const auto* run = c;
        while (c < end && *c != '"' && *c != '\'' && (unsigned char) *c > ' ' && (unsigned char) *c < 0x7f)
            ++c;
        compact.append (run, (size_t) (c - run));
        if (c == end)
            break;

        if (*c == '"' || *c == '\'')
        {
            const auto quote = *c;
            run = c++;
            while (c < end && *c != quote)
                c += *c == '\\' && c + 1 < end ? 2 : 1;
            c = std::min (c + 1, end);
            compact.append (run, (size_t) (c - run));
            continue;
        }

        run = c;
        c = std::min (skipBlanks (c), end);
        if (c == run)   // not whitespace: a character beyond ASCII, or a control character
        {
            juce::String::CharPointerType character (c);
            character.getAndAdvance();
            c = character.getAddress();
            compact.append (run, (size_t) (c - run));
        }
    }
    return compact;
}

// Bytes [from, to) of text with the patches in [first, last), which lie within them, and
// without the whitespace between its values.
std::string partText (const char* text, size_t from, size_t to, const Patch* first, const Patch* last)
{
    if (first == last)
        return compactText (text, from, to);
    const auto patched = patchedText (text, from, to, first, last);
    return compactText (patched.c_str(), 0, patched.size());
}

// What juce::JSON::parse reads from text: an object or an array, or void.
juce::var parseObjectOrArray (const std::string& text)
{
    if (text.empty() || (text[0] != '{' && text[0] != '['))
        return {};
    return juce::JSON::fromString (juce::StringRef (juce::String::CharPointerType (text.c_str())));
}
} // namespace

namespace
{
juce::var parseWalked (const juce::String& text, const KeptJsonKeys* kept, JsonRefusal& refusal)
{
    // The parser, like the walk, would step past the end of a broken last character.
    refusal = JsonRefusal::malformed;
    const auto* raw = text.toRawUTF8();
    if (! isWholeUtf8 (raw))
        return {};

    JsonWalk walk (raw, nullptr, kept);
    if (! walk.run())
    {
        refusal = walk.refusal;
        return {};
    }
    if (! treeFits (walk.treeBytes, std::strlen (raw)))
    {
        refusal = JsonRefusal::tooLarge;
        return {};
    }

    if (walk.patches.empty())
        return juce::JSON::parse (text);

    const auto& patches = walk.patches;
    return parseObjectOrArray (partText (raw, 0, walk.end, patches.data(), patches.data() + patches.size()));
}
} // namespace

juce::var parseBoundedJson (const juce::String& text, JsonRefusal* refusal)
{
    JsonRefusal why = JsonRefusal::malformed;
    auto value = parseWalked (text, nullptr, why);
    if (refusal != nullptr)
        *refusal = value.isVoid() ? why : JsonRefusal::none;
    return value;
}

juce::String describeJsonRefusal (JsonRefusal refusal)
{
    static_assert (maxJsonNesting == 256 && maxJsonKeys == 1000 && maxJsonNames == 10000, "the texts below name the bounds");
    switch (refusal)
    {
        case JsonRefusal::none:          break;
        case JsonRefusal::malformed:     return TRANS ("il testo non e' JSON valido.");
        case JsonRefusal::tooDeep:       return TRANS ("il testo annida piu' di 256 livelli.");
        case JsonRefusal::tooManyKeys:   return TRANS ("un oggetto del testo ha piu' di 1000 chiavi.");
        case JsonRefusal::tooManyNames:  return TRANS ("il testo ha piu' di 10000 nomi diversi.");
        case JsonRefusal::tooLarge:      return TRANS ("il testo occuperebbe troppa memoria una volta letto.");
    }
    return {};
}

juce::var parseBoundedJson (const juce::String& text, const KeptJsonKeys& kept)
{
    JsonRefusal why;
    return parseWalked (text, &kept, why);
}

//==============================================================================
struct BoundedJsonParts::Walked
{
    size_t size = 0;
    std::vector<Patch> patches;
    bool found = false;
    size_t arrayFrom = 0, arrayTo = 0;
    std::vector<JsonWalk::Element> elements;
};

BoundedJsonParts::BoundedJsonParts (juce::MemoryBlock utf8, const juce::Identifier& key)
    : text (std::move (utf8))
{
    if (text.isEmpty() || text[text.getSize() - 1] != 0)
        text.append ("", 1);

    const auto* raw = static_cast<const char*> (text.getData());
    if (! isWholeUtf8 (raw))
        return;

    JsonWalk walk (raw, &key);
    if (! walk.run())
    {
        refusal = walk.refusal;
        return;
    }

    // Each part's tree within the bound of its text: the top level's without the elements.
    const auto size = walk.end;
    auto topTree = walk.treeBytes, topSize = size;
    if (walk.found)
    {
        topTree -= walk.arraySlotBytes;
        topSize -= walk.arrayTo - walk.arrayFrom - 1;
        for (auto& e : walk.elements)
        {
            if (! treeFits (e.treeBytes, e.to - e.from))
            {
                refusal = JsonRefusal::tooLarge;
                return;
            }
            topTree -= e.treeBytes;
        }
    }
    if (! treeFits (topTree, topSize))
    {
        refusal = JsonRefusal::tooLarge;
        return;
    }

    refusal = JsonRefusal::none;
    walked = std::make_unique<Walked>();
    walked->size = size;
    walked->patches = std::move (walk.patches);
    walked->found = walk.found;
    walked->arrayFrom = walk.arrayFrom;
    walked->arrayTo = walk.arrayTo;
    walked->elements = std::move (walk.elements);
}

BoundedJsonParts::~BoundedJsonParts() = default;

bool BoundedJsonParts::isValid() const noexcept
{
    return walked != nullptr;
}

int BoundedJsonParts::getNumElements() const noexcept
{
    return walked != nullptr ? (int) walked->elements.size() : 0;
}

juce::var BoundedJsonParts::parseTop() const
{
    if (walked == nullptr)
        return {};

    const auto* raw = static_cast<const char*> (text.getData());
    const auto& patches = walked->patches;
    const auto* patch = patches.data();
    const auto* end = patch + patches.size();
    if (! walked->found)
        return parseObjectOrArray (partText (raw, 0, walked->size, patch, end));

    // The text before the array's contents and after them, each with its own patches.
    const auto* inside = std::lower_bound (patch, end, walked->arrayFrom, [] (const Patch& x, size_t at) { return x.from < at; });
    const auto* after = std::lower_bound (inside, end, walked->arrayTo, [] (const Patch& x, size_t at) { return x.from < at; });
    auto top = partText (raw, 0, walked->arrayFrom + 1, patch, inside);
    top += partText (raw, walked->arrayTo, walked->size, after, end);
    return parseObjectOrArray (top);
}

juce::var BoundedJsonParts::parseElement (int index) const
{
    if (walked == nullptr || ! juce::isPositiveAndBelow (index, (int) walked->elements.size()))
        return {};

    const auto& e = walked->elements[(size_t) index];
    const auto* patches = walked->patches.data();
    const auto part = partText (static_cast<const char*> (text.getData()), e.from, e.to, patches + e.firstPatch, patches + e.endPatch);
    return juce::JSON::fromString (juce::StringRef (juce::String::CharPointerType (part.c_str())));
}

} // namespace vesk
