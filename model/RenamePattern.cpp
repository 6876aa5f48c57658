#include "model/RenamePattern.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace vesk
{

namespace
{
/** text with every occurrence of find replaced by insert in one pass (juce::String::replace
    copies the whole text at each occurrence); it stops once past what a name may hold. */
juce::String replaceAll (const juce::String& text, const juce::String& find, const juce::String& insert, bool ignoreCase)
{
    juce::MemoryOutputStream out;
    const auto wanted = find.getCharPointer();
    const auto length = find.length();
    auto p = text.getCharPointer(), start = p;
    constexpr size_t enoughBytes = (size_t) maxRenamedLength * 4 + 4;
    while (! p.isEmpty() && out.getDataSize() <= enoughBytes)
    {
        if ((ignoreCase ? p.compareIgnoreCaseUpTo (wanted, length) : p.compareUpTo (wanted, length)) != 0)
        {
            ++p;
            continue;
        }
        out << juce::String (start, p) << insert;
        p += length;
        start = p;
    }
    if (out.getDataSize() <= enoughBytes)
        out << juce::String (start, p);
    return out.toUTF8();
}
} // namespace

juce::String expandRenamePattern (const juce::String& pattern, const RenameItem& item, const juce::String& find,
                                  const juce::String& replace, bool* shortened)
{
    const auto base = find.isNotEmpty() ? replaceAll (item.name, find, replace, true) : item.name;

    // The English interface names the fields in English; both spellings work in either.
    const std::pair<const char*, juce::String> fields[] = {
        { "{nome}", base },
        { "{name}", base },
        { "{traccia}", item.track },
        { "{track}", item.track },
        { "{personaggio}", item.character },
        { "{character}", item.character },
        { "{cue}", juce::String (item.cue) },
        { "{n}", juce::String (item.n).paddedLeft ('0', item.digits) },
    };

    // One pass over the pattern: what a field brings in is never read as a field again, and
    // the name stops growing at maxRenamedLength characters.
    juce::MemoryOutputStream result;
    int length = 0;
    bool cut = false;
    const auto add = [&] (const juce::String& piece)
    {
        const auto room = maxRenamedLength - length;
        if (piece.length() > room)
        {
            cut = true;
            result << piece.substring (0, room);
            length = maxRenamedLength;
            return;
        }
        result << piece;
        length += piece.length();
    };

    auto p = pattern.getCharPointer();
    auto literalStart = p;
    while (! p.isEmpty() && ! cut)
    {
        if (*p != '{')
        {
            ++p;
            continue;
        }

        const auto* field = std::find_if (std::begin (fields), std::end (fields), [&p] (const auto& f) {
            return p.compareUpTo (juce::CharPointer_ASCII (f.first), (int) std::strlen (f.first)) == 0;
        });
        if (field == std::end (fields))
        {
            ++p;
            continue;
        }

        add (juce::String (literalStart, p));
        if (! cut)
            add (field->second);
        p += (int) std::strlen (field->first);
        literalStart = p;
    }
    if (! cut)
        add (juce::String (literalStart, p));

    if (shortened != nullptr)
        *shortened = cut;
    return result.toUTF8();
}

} // namespace vesk
