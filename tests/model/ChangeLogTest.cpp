// What the change log answers for a copy made at an earlier count: the tracks every end
// since then named, or nothing when one of them may have changed anything.

#include "model/ChangeLog.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (ChangeLog, NamesTheTracksOfEveryEndSinceACountOrNothing)
{
    using Ids = std::vector<int>;
    struct Case
    {
        const char* what;
        std::vector<std::optional<Ids>> ends; // nullopt: an end that named no tracks
        juce::uint64 since;
        std::optional<Ids> expected;
    };

    const std::vector<Case> cases {
        { "no end since", { Ids { 1 } }, 1, Ids {} },
        { "one named end", { Ids { 3, 1 } }, 0, Ids { 1, 3 } },
        { "named ends joined, sorted, each once", { Ids { 4 }, Ids { 2, 4 }, Ids { 7 } }, 0, Ids { 2, 4, 7 } },
        { "only the ends after the count", { Ids { 4 }, Ids { 2 }, Ids { 7 } }, 2, Ids { 7 } },
        { "an end naming nothing changed", { Ids { 4 }, Ids {} }, 1, Ids {} },
        { "an unnamed end since", { Ids { 4 }, std::nullopt, Ids { 5 } }, 1, std::nullopt },
        { "an unnamed end before the count", { std::nullopt, Ids { 5 }, Ids { 6 } }, 1, Ids { 5, 6 } },
        { "the unnamed end is the count's own", { Ids { 1 }, std::nullopt, Ids { 6 } }, 2, Ids { 6 } },
        { "ends beyond the eight kept", { Ids { 1 }, Ids { 2 }, Ids { 3 }, Ids { 4 }, Ids { 5 }, Ids { 6 }, Ids { 7 }, Ids { 8 }, Ids { 9 } }, 0, std::nullopt },
        { "the eight kept ends", { Ids { 1 }, Ids { 2 }, Ids { 3 }, Ids { 4 }, Ids { 5 }, Ids { 6 }, Ids { 7 }, Ids { 8 }, Ids { 9 } }, 1, Ids { 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "a count from the future", { Ids { 1 } }, 5, std::nullopt },
        { "nothing ever", {}, 0, Ids {} },
    };

    for (auto& c : cases)
    {
        ChangeLog log;
        for (auto& end : c.ends)
            log.note (end ? &*end : nullptr);

        EXPECT_EQ (log.count(), c.ends.size()) << c.what;
        EXPECT_EQ (log.changedSince (c.since), c.expected) << c.what;
    }
}
