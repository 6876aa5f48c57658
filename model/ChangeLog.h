#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace vesk
{

/** Counts the ends of edits and the publishes outside one, and keeps the newest of those
    that named the tracks they changed, for those who compare the session with a copy of
    their own (the revision counters, the published copies). */
class ChangeLog
{
public:
    /** An end of an edit that changed the tracks with these ids and nothing else of the
        session, or (nullptr) one that may have changed anything. */
    void note (const std::vector<int>* trackIds);

    /** The ids of the tracks changed since count() was `since`, sorted and each once, or
        nothing when anything may have changed since then. */
    std::optional<std::vector<int>> changedSince (juce::uint64 since) const;

    juce::uint64 count() const { return changes; }

private:
    juce::uint64 changes = 0;
    /** (count, track ids) of the newest named ends, newest last; an unnamed end empties it. */
    std::vector<std::pair<juce::uint64, std::vector<int>>> named;
    static constexpr size_t maxNamed = 8;
};

} // namespace vesk
