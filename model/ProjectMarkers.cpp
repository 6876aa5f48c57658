/*
 * Edits and searches the session's list of markers, where an end of -1 makes a plain marker and a
 * later end makes a cycle. Methods that add markers sort the list by position again; the others
 * change no position, so the order holds. Edits of a single marker look its id up before they open
 * an edit, so an unknown id changes nothing.
 */
#include "model/ProjectMarkers.h"

#include <algorithm>

namespace vesk
{

namespace
{
constexpr juce::uint32 defaultMarkerColour = 0xffffc94d;

void sortByPosition (std::vector<Marker>& markers)
{
    // Stable, so markers at the same position keep their order and a new one comes after those
    // already there.
    std::stable_sort (markers.begin(), markers.end(), [] (const Marker& a, const Marker& b) { return a.pos < b.pos; });
}

juce::int64 cycleEnd (juce::int64 pos, juce::int64 end)
{
    // The end must lie strictly after the position: 100 to 100 gives -1, a plain marker.
    return end > pos ? end : -1;
}
} // namespace

void ProjectMarkers::sortMarkers() { sortByPosition (context.session.markers); }

int ProjectMarkers::addMarker (juce::int64 position, const juce::String& name)
{
    // The default name is made here because addCycle would call it "Ciclo"; with 3 markers present
    // it is "Marker 4".
    return addCycle (position, -1, name.isNotEmpty() ? name : "Marker " + juce::String ((int) context.session.markers.size() + 1));
}

int ProjectMarkers::addCycle (juce::int64 start, juce::int64 end, const juce::String& name)
{
    EditScope edit (context.frame);
    edit.change();

    Marker m;
    m.id = context.nextMarkerId++;
    // Clamped before the end is checked against it: -50 to 20 becomes a cycle from 0 to 20.
    m.pos = std::max<juce::int64> (start, 0);
    m.end = cycleEnd (m.pos, end);
    m.colour = juce::Colour (defaultMarkerColour);
    m.name = name.isNotEmpty() ? name : "Ciclo " + juce::String ((int) context.session.markers.size() + 1);

    context.session.markers.push_back (m);
    sortByPosition (context.session.markers);
    return m.id;
}

void ProjectMarkers::addMarkers (const std::vector<std::pair<juce::int64, juce::String>>& markers, juce::Colour colour)
{
    if (markers.empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    for (auto& [position, name] : markers)
    {
        Marker m;
        m.id = context.nextMarkerId++;
        m.pos = std::max<juce::int64> (position, 0);
        m.name = name;
        m.colour = colour;
        context.session.markers.push_back (m);
    }
    // Sorted once after the whole batch, not after each marker.
    sortByPosition (context.session.markers);
}

// The pointer leads into the vector, so it holds only until markers are added, removed or sorted.
Marker* ProjectMarkers::findMarker (int id)
{
    for (auto& m : context.session.markers)
        if (m.id == id)
            return &m;
    return nullptr;
}

void ProjectMarkers::setMarkerEnd (int id, juce::int64 end)
{
    if (findMarker (id) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    // Looked up again once the edit has begun, instead of keeping a pointer from before it.
    auto* m = findMarker (id);
    m->end = cycleEnd (m->pos, end);
}

void ProjectMarkers::removeMarker (int id)
{
    if (findMarker (id) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    auto& list = context.session.markers;
    list.erase (std::remove_if (list.begin(), list.end(), [id] (const Marker& m) { return m.id == id; }), list.end());
}

void ProjectMarkers::renameMarker (int id, const juce::String& name)
{
    if (findMarker (id) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    const auto trimmed = name.trim();
    // A name of blanks alone leaves the old one.
    if (trimmed.isNotEmpty())
        findMarker (id)->name = trimmed;
}

void ProjectMarkers::setMarkerColour (int id, juce::Colour colour)
{
    if (findMarker (id) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    findMarker (id)->colour = colour;
}

int ProjectMarkers::renameMarkers (const std::vector<std::pair<int, juce::String>>& names)
{
    context.frame.pushUndo();
    int count = 0;
    for (auto& m : context.session.markers)
        for (auto& [id, name] : names)
            if (m.id == id && m.name != name)
            {
                // Only a name that differs counts, and the break takes the first such pair, so
                // each marker is counted at most once.
                m.name = name;
                ++count;
                break;
            }

    if (count > 0)
        context.frame.commit();
    return count;
}

juce::int64 ProjectMarkers::nextMarker (juce::int64 time) const
{
    // Strict comparisons step off a marker at the given time: with markers at 100, 200 and 300,
    // 200 leads to 300. After the last marker the result is -1.
    juce::int64 best = -1;
    for (auto& m : context.session.markers)
        if (m.pos > time && (best < 0 || m.pos < best))
            best = m.pos;
    return best;
}

juce::int64 ProjectMarkers::previousMarker (juce::int64 time) const
{
    // Works as the starting value because positions are clamped to 0 or more when markers are
    // added; it is also the answer when none lies earlier.
    juce::int64 best = -1;
    for (auto& m : context.session.markers)
        if (m.pos < time && m.pos > best)
            best = m.pos;
    return best;
}

} // namespace vesk
