#pragma once

#include "model/ChangeLog.h"
#include "model/Session.h"

#include <memory>
#include <vector>

namespace vesk
{

/** The copies of the session handed to the engine. The engine lets a copy go on the message
    thread one or two publishes later; a copy that nobody else holds any more is rewritten in
    place with only what changed since it was made, instead of copying the whole session
    again. Message thread. */
class PublishedCopies
{
public:
    /** A copy of now, with its crossfades and lanes, for the engine; changes tells what
        changed since each copy kept was made. */
    std::shared_ptr<Session> next (const Session& now, const ChangeLog& changes);

    /** Forgets the copies kept: their audio no longer belongs to the session. */
    void clear() { recent.clear(); }

private:
    /** A published copy and the changes.count() it was made or rewritten at. */
    struct Copy
    {
        std::shared_ptr<Session> session;
        juce::uint64 changeCount = 0;
    };

    std::vector<Copy> recent;   // oldest first
    static constexpr size_t maxKept = 3;
    /** The lane pass's memory for the copies made whole, kept from publish to publish. */
    LaneScratch laneScratch;
};

} // namespace vesk
