/*
 * Puts one track strip through a table of roles and checks the equaliser, compressor, limiter and
 * volume values that applyRolePreset leaves on it. The strip is shared by the rows on purpose, so
 * a value that a preset failed to write would show up as a leftover of the row before. Output bus
 * and pan are set once ahead of the loop and must come through unchanged.
 */
#include "model/StripFields.h"
#include "model/TrackLive.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (RolePresets, EachRoleSetsItsStripAndOutOfRangeRolesClamp)
{
    struct Case
    {
        // The role asked for and the one expected on the strip; they differ only for -1, which
        // becomes 0, and 9, which becomes 4.
        int role, appliedRole;
        bool eqOn, compOn, limiterOn;
        int band1Type;
        float band1Freq, band2Gain, thr, ratio, atk, rel, knee, makeup, ceiling, volumeDb;
    };
    // Role 0 comes after three roles that switch the processors on, so it has to switch them off
    // again. Roles 0 and 4 differ only in volume, 0 against -6 dB, which is how the last two rows
    // show which end they were clamped to.
    const Case cases[] = {
        { 1, 1, true, true, true, TrackEq::highPass, 80.0f, -2.5f, -20.0f, 3.0f, 10.0f, 120.0f, 6.0f, 2.0f, -3.0f, 0.0f },
        { 2, 2, true, true, true, TrackEq::highPass, 30.0f, -1.5f, -18.0f, 2.0f, 30.0f, 200.0f, 8.0f, 1.0f, -1.0f, -6.0f },
        { 3, 3, true, true, true, TrackEq::highPass, 40.0f, -1.5f, -14.0f, 4.0f, 5.0f, 80.0f, 4.0f, 1.0f, -2.0f, -3.0f },
        { 0, 0, false, false, false, TrackEq::lowShelf, 100.0f, 0.0f, -18.0f, 3.0f, 10.0f, 120.0f, 6.0f, 0.0f, -1.0f, 0.0f },
        { 4, 4, false, false, false, TrackEq::lowShelf, 100.0f, 0.0f, -18.0f, 3.0f, 10.0f, 120.0f, 6.0f, 0.0f, -1.0f, -6.0f },
        { -1, 0, false, false, false, TrackEq::lowShelf, 100.0f, 0.0f, -18.0f, 3.0f, 10.0f, 120.0f, 6.0f, 0.0f, -1.0f, 0.0f },
        { 9, 4, false, false, false, TrackEq::lowShelf, 100.0f, 0.0f, -18.0f, 3.0f, 10.0f, 120.0f, 6.0f, 0.0f, -1.0f, -6.0f },
    };

    // One strip goes through every row in turn, so each row must overwrite the previous one.
    TrackLive live;
    live.outBus = 3;
    live.pan = 0.25f;
    for (const auto& c : cases)
    {
        // Cleared for each row, so the check at the end of the loop can pass only if this call
        // switched the bands on.
        for (auto& band : live.eq.bands)
            band.on = false;

        applyRolePreset (live, c.role);

        EXPECT_EQ (live.trackType.load(), c.appliedRole) << "role " << c.role;
        EXPECT_EQ (live.eq.enabled.load(), c.eqOn) << "role " << c.role;
        EXPECT_EQ (live.comp.on.load(), c.compOn) << "role " << c.role;
        EXPECT_EQ (live.limiter.load(), c.limiterOn) << "role " << c.role;
        EXPECT_EQ (live.eq.bands[0].type.load(), c.band1Type) << "role " << c.role;
        EXPECT_EQ (live.eq.bands[0].freq.load(), c.band1Freq) << "role " << c.role;
        EXPECT_EQ (live.eq.bands[1].gain.load(), c.band2Gain) << "role " << c.role;
        EXPECT_EQ (live.comp.thr.load(), c.thr) << "role " << c.role;
        EXPECT_EQ (live.comp.ratio.load(), c.ratio) << "role " << c.role;
        EXPECT_EQ (live.comp.atk.load(), c.atk) << "role " << c.role;
        EXPECT_EQ (live.comp.rel.load(), c.rel) << "role " << c.role;
        EXPECT_EQ (live.comp.knee.load(), c.knee) << "role " << c.role;
        EXPECT_EQ (live.comp.makeup.load(), c.makeup) << "role " << c.role;
        EXPECT_EQ (live.ceiling.load(), c.ceiling) << "role " << c.role;
        EXPECT_EQ (live.volumeDb.load(), c.volumeDb) << "role " << c.role;
        // The bands are on even for roles that leave the equaliser as a whole disabled; the two
        // settings are separate.
        for (auto& band : live.eq.bands)
            EXPECT_TRUE (band.on.load()) << "role " << c.role;
    }

    // Routing and pan are not part of a preset.
    EXPECT_EQ (live.outBus.load(), 3);
    EXPECT_EQ (live.pan.load(), 0.25f);
}
