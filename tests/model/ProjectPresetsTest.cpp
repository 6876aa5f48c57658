/*
 * Tests that a strip can be written as a preset, turned into JSON text and applied to tracks by
 * id. The tests put known values into a track's live fields, apply a preset, then read the fields
 * back along with the returned track count. Each test builds its own project, so no strip state
 * passes from one test to another. Within a test the order matters, because a later apply starts
 * from the strip the earlier one left.
 */
#include "support/SessionFixtures.h"
#include "support/StripFieldValues.h"

#include "support/VarHelpers.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;

namespace
{
using test::keysOf;
using test::parse;
using test::StripList;

// A strip far from every default, so that a key left alone or reset shows.
void setUnusual (TrackLive& s)
{
    s.volumeDb.store (-6.0f);
    s.pan.store (-0.25f);
    s.trim.store (3.5f);
    s.delayMs.store (12.0f);
    s.invert.store (true);
    s.outBus.store (2);
    s.trackType.store (1);
    s.sendA.store (-10.0f);
    s.sendB.store (-20.0f);
    s.limiter.store (true);
    s.ceiling.store (-3.0f);
    s.comp.on.store (true);
    s.comp.ratio.store (6.0f);
    s.comp.thr.store (-30.0f);
    s.eq.enabled.store (true);
    s.eq.bands[1].gain.store (4.5f);
    s.eq.bands[3].type.store (TrackEq::lowPass);
    s.eq.bands[3].on.store (false);
}
} // namespace

TEST (TrackPresets, TextRoundTripCopiesTheStripToAnotherTrack)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& from = *p.session().tracks[0].live;
    auto& to = *p.session().tracks[1].live;
    // The two strips get different seeds, 1 and 2, so a field that was copied can be told from one
    // that was left alone.
    test::setStripFields (from, StripList::all, 1);
    test::setStripFields (to, StripList::all, 2);

    const auto preset = p.presets().trackPresetToVar (p.session().tracks[0].id);
    // Joining the keys pins their order as well as their names, so adding, renaming or moving a
    // key in the preset fails here.
    EXPECT_EQ (keysOf (preset).joinIntoString (","),
               "name,volumeDb,pan,trim,delayMs,invert,outBus,trackType,sendA,sendB,limiter,ceiling,comp,eq");
    EXPECT_EQ (keysOf (preset["comp"]).joinIntoString (","), "on,thr,ratio,atk,rel,knee,makeup");
    EXPECT_EQ (keysOf (preset["eq"]).joinIntoString (","), "on,bands");
    EXPECT_EQ (preset["eq"]["bands"].size(), 4);
    EXPECT_EQ (keysOf (preset["eq"]["bands"][0]).joinIntoString (","), "type,freq,gain,q,on");
    EXPECT_EQ (preset["name"].toString(), p.session().tracks[0].name);
    EXPECT_TRUE (p.presets().trackPresetToVar (999).isVoid());

    // Going through text catches values that would survive in memory but not in a saved preset.
    // The 15 decimal places keep the floats close enough to compare with the seeded values
    // afterwards.
    const auto reread = juce::JSON::parse (juce::JSON::toString (preset, false, 15));
    // Cleared first so that the flag checked below can only come from applying the preset.
    fieldsOf (p).modified = false;
    EXPECT_EQ (p.presets().applyTrackPreset ({ p.session().tracks[1].id }, reread), 1);
    EXPECT_TRUE (p.isModified());

    EXPECT_EQ (test::differingStripFields (to, StripList::preset, 1), "");
    // Fields outside the preset list must still hold seed 2, the target's own values.
    EXPECT_EQ (test::differingStripFields (to, test::outside (StripList::preset), 2), "");
    // Applying marks the project as modified but adds no undo step.
    EXPECT_TRUE (p.undoSteps().empty());
}

TEST (TrackPresets, MissingKeysTakeDefaultsAndValuesAreLimited)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& s = *p.session().tracks[0].live;
    setUnusual (s);

    // Each value here lies outside its range and lands on the nearest limit: pan 5 becomes 1, trim
    // -40 becomes -24, delay 900 becomes 500 and bus 7 becomes 4.
    EXPECT_EQ (p.presets().applyTrackPreset ({ p.session().tracks[0].id }, parse (R"({"pan": 5, "trim": -40, "delayMs": 900, "outBus": 7})")), 1);
    EXPECT_EQ (s.pan.load(), 1.0f);
    EXPECT_EQ (s.trim.load(), -24.0f);
    EXPECT_EQ (s.delayMs.load(), 500.0f);
    EXPECT_EQ (s.outBus.load(), 4);
    EXPECT_EQ (s.volumeDb.load(), 0.0f);
    EXPECT_EQ (s.sendA.load(), -80.0f);
    EXPECT_EQ (s.sendB.load(), -80.0f);
    EXPECT_FALSE (s.limiter.load());
    EXPECT_EQ (s.ceiling.load(), -1.0f);
    EXPECT_FALSE (s.invert.load());
    EXPECT_EQ (s.trackType.load(), 0);
    // no comp and no eq: the dynamics and the EQ stay
    EXPECT_TRUE (s.comp.on.load());
    EXPECT_EQ (s.comp.ratio.load(), 6.0f);
    EXPECT_TRUE (s.eq.enabled.load());
    EXPECT_EQ (s.eq.bands[1].gain.load(), 4.5f);

    // Sub-objects: comp keys default only inside a present comp; bands only from an array,
    // the first four entries by position, bands without an entry keep their settings.
    p.presets().applyTrackPreset ({ p.session().tracks[0].id },
                        parse (R"({"comp": {"on": true, "ratio": 50, "atk": 0},
                                   "eq": {"on": 1, "bands": [{"type": 9, "freq": 5, "q": 100}, {"gain": -30}]}})"));
    EXPECT_TRUE (s.comp.on.load());
    EXPECT_EQ (s.comp.ratio.load(), 20.0f);
    EXPECT_FLOAT_EQ (s.comp.atk.load(), 0.1f);
    // The threshold was still -30 after the first apply. It falls back to -18 now because comp is
    // present without a thr key.
    EXPECT_EQ (s.comp.thr.load(), -18.0f);
    EXPECT_EQ (s.comp.rel.load(), 120.0f);
    EXPECT_EQ (s.comp.knee.load(), 6.0f);
    EXPECT_EQ (s.comp.makeup.load(), 0.0f);
    // The number 1 counts as true for a switch.
    EXPECT_TRUE (s.eq.enabled.load());
    EXPECT_EQ (s.eq.bands[0].type.load(), 4);
    EXPECT_EQ (s.eq.bands[0].freq.load(), 20.0f);
    EXPECT_EQ (s.eq.bands[0].q.load(), 20.0f);
    // The same rule holds inside a band entry: band 0 has no gain key and gets 0, while band 1
    // names only its gain, so its frequency becomes 1000.
    EXPECT_EQ (s.eq.bands[0].gain.load(), 0.0f);
    EXPECT_EQ (s.eq.bands[1].gain.load(), -24.0f);
    EXPECT_EQ (s.eq.bands[1].freq.load(), 1000.0f);
    EXPECT_EQ (s.eq.bands[3].type.load(), (int) TrackEq::lowPass) << "no entry: band kept";
    EXPECT_FALSE (s.eq.bands[3].on.load());

    // With no "on" key the EQ switch takes its default, off, even though the bands are left as
    // they were.
    p.presets().applyTrackPreset ({ p.session().tracks[0].id }, parse (R"({"eq": {"bands": 3}})"));
    EXPECT_FALSE (s.eq.enabled.load()) << "bands that are not an array switch only the EQ";
    EXPECT_EQ (s.eq.bands[0].type.load(), 4);
}

TEST (TrackPresets, RefusalsAndCounts)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& s = *p.session().tracks[0].live;
    const auto id = p.session().tracks[0].id;
    s.volumeDb.store (-6.0f);

    // The first three are valid JSON but not objects. A refusal returns 0, leaves the volume at -6
    // and does not mark the project as modified.
    for (auto* json : { "[1, 2]", "\"volumeDb\"", "12", "not json" })
    {
        EXPECT_EQ (p.presets().applyTrackPreset ({ id }, parse (json)), 0) << json;
        EXPECT_EQ (s.volumeDb.load(), -6.0f) << json;
    }
    EXPECT_EQ (p.presets().applyTrackPreset ({ id }, {}), 0);
    EXPECT_FALSE (p.isModified());

    const auto preset = parse (R"({"volumeDb": -3})");
    // The result counts the tracks that were changed. The unknown id 999 is skipped without
    // stopping the loop, so the track listed after it still gets -3.
    EXPECT_EQ (p.presets().applyTrackPreset ({ id, 999, p.session().tracks[2].id }, preset), 2);
    EXPECT_EQ (p.session().tracks[2].live->volumeDb.load(), -3.0f);
    EXPECT_EQ (p.presets().applyTrackPreset ({}, preset), 0);
}

// A preset must never put an infinite or undefined gain into the audio path.
TEST (TrackPresets, LevelsAreAlwaysFiniteAndWithinTheControls)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& s = *p.session().tracks[0].live;
    const auto id = p.session().tracks[0].id;
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        double value;
        float volume, send, ceiling, pan;
    };
    // Infinities go to the limits like any large number, but NaN has no nearest limit and takes
    // the default, which is why its ceiling is -1 and not 0.
    const Case cases[] = {
        { 1000.0, 12.0f, 0.0f, 0.0f, 1.0f },
        { -1000.0, -80.0f, -80.0f, -24.0f, -1.0f },
        { inf, 12.0f, 0.0f, 0.0f, 1.0f },
        { -inf, -80.0f, -80.0f, -24.0f, -1.0f },
        { nan, 0.0f, -80.0f, -1.0f, 0.0f },   // not a number: the key's default
    };

    for (auto& c : cases)
    {
        // Built as an object because JSON has no way to write infinity or NaN. The object is
        // reference counted and the var below takes it over, so it must not be used after that
        // call.
        auto* o = new juce::DynamicObject();
        for (auto* key : { "volumeDb", "sendA", "sendB", "ceiling", "pan", "trim", "delayMs" })
            o->setProperty (key, c.value);
        // Stops the test if the preset was refused, since the checks below would then read values
        // left by the previous case.
        ASSERT_EQ (p.presets().applyTrackPreset ({ id }, juce::var (o)), 1);

        const auto what = juce::String (c.value).toStdString();
        EXPECT_EQ (s.volumeDb.load(), c.volume) << what;
        EXPECT_EQ (s.sendA.load(), c.send) << what;
        EXPECT_EQ (s.sendB.load(), c.send) << what;
        EXPECT_EQ (s.ceiling.load(), c.ceiling) << what;
        EXPECT_EQ (s.pan.load(), c.pan) << what;
        // Converts decibels to gain: 12 dB gives about 3.98 and -80 dB gives 0.0001. Trim has no
        // column in the table, so it is checked only for a finite gain.
        for (auto db : { s.volumeDb.load(), s.sendA.load(), s.trim.load() })
            EXPECT_TRUE (std::isfinite (std::pow (10.0f, db / 20.0f))) << what;
        EXPECT_TRUE (std::isfinite (s.delayMs.load())) << what;
    }
}
