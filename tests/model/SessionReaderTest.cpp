/*
 * Checks how session text becomes a LoadResult, without applying it to the open project.
 * SessionOnDisk writes the JSON next to a short source file and passes it to readSessionFile,
 * which returns a success flag, message lines and a session holding tracks, clips and assets.
 * Tests that need another location, file kind or thread call readSessionFile themselves. The cases
 * pin down which faults are silently corrected or skipped, which add a message to a session that
 * still opens, and which make the read fail. Expected numbers follow from the JSON in each test
 * and from the length of the source file.
 */
#include "base/BoundedJson.h"
#include "model/Automation.h"
#include "model/SessionFile.h"
#include "model/SessionReader.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace vesk;

namespace
{
// A tenth of a second at 48 kHz. The clip tests count on it: an offset of 4000 leaves 800 samples,
// and an offset of 4800 leaves none.
constexpr juce::int64 sourceSamples = 4800;

// A folder holding a session file written from text, and a short mono source "src.wav".
struct SessionOnDisk
{
    SessionOnDisk()
    {
        fixture.project->newSession (false);
        // Written at the same rate that read uses by default, so the decoded buffer keeps its
        // sample count and offsets need no conversion.
        test::writeAudioFile (folder.getChildFile ("src.wav"), 48000.0, 1, sourceSamples, test::sine (440.0, 48000.0));
    }

    // Each call overwrites the same file. The rate is the one the session is to run at; positions
    // are converted to it from the rate named in the JSON.
    ProjectFiles::LoadResult read (const juce::String& json, double rate = 48000.0)
    {
        sessionFile.replaceWithText (json);
        return readSessionFile (*fixture.project, sessionFile, rate, fixture.formats, 0, {});
    }

    test::PublishingProject fixture;
    // Declared ahead of sessionFile, which is built from it. Relative media paths in the JSON
    // resolve against this folder.
    juce::File folder = test::scratchFolder();
    juce::File sessionFile = folder.getChildFile ("film.qly");
};

// Reduces a lane to times and values, so that a whole lane can be compared in one expectation
// whatever ids its points have.
std::vector<std::pair<juce::int64, float>> pointsOf (const std::vector<AutoPoint>& lane)
{
    std::vector<std::pair<juce::int64, float>> points;
    for (auto& p : lane)
        points.push_back ({ p.time, p.value });
    return points;
}
} // namespace


// Five tracks cover five situations: no keys at all, values beyond their limits, partial
// compressor and EQ objects, flags and look, and automation with malformed elements.
TEST (SessionReader, TrackObjectsTakeDefaultsAndAreLimitedToTheControls)
{
    SessionOnDisk disk;
    const auto r = disk.read (R"({"tracks": [
        {},
        {"height": 20, "icon": -7, "outBus": 9, "trim": -40, "volumeDb": 50, "pan": 2, "sendA": 10, "sendB": -200,
         "cueDb": 20, "delayMs": 900, "ceiling": -40, "trackType": 9, "autoParam": 7, "inputMode": -1, "autoMode": 2},
        {"height": 1000, "icon": 9, "comp": {"on": true},
         "eq": {"on": true, "bands": [{"type": 3, "freq": 80, "q": 0.7}, {"gain": 40}, {"freq": 5}, {"on": false},
                                      {"type": 1, "freq": 9000}]}},
        {"eq": {"on": true}, "comp": {"on": 1, "thr": -100, "ratio": 50, "makeup": 6}, "name": "Voce", "colour": "ff102030",
         "locked": true, "hidden": 1, "reference": true, "lanes": true, "monitor": true, "mute": true, "solo": true,
         "invert": true, "limiter": true, "image": "not base64 !"},
        {"volAuto": [[1000, 20], [1], 5, [2000, -100, 3], [3000, -6]], "panAuto": [[0, 2], [10, -0.5]],
         "sendAAuto": [[5, 3], [6, -90]], "sendBAuto": "x"}
    ]})");

    ASSERT_TRUE (r.ok) << r.messages;
    // Limiting a value or skipping a malformed element is silent: none of the odd input above adds
    // a message.
    EXPECT_TRUE (r.messages.isEmpty()) << r.messages;
    const auto& tracks = r.session->tracks;
    ASSERT_EQ (tracks.size(), 5u);

    // An empty object: a new strip's compressor and EQ, the reader's other defaults.
    const TrackLive fresh;
    const auto& empty = tracks[0];
    const auto& e = *empty.live;
    EXPECT_EQ (empty.name, "Audio");
    EXPECT_EQ (empty.colour.getARGB(), 0xffe5584cu);
    EXPECT_EQ (empty.icon, 0);
    EXPECT_FALSE (empty.image.isValid());
    EXPECT_FALSE (empty.locked || empty.hidden || empty.reference || empty.lanes);
    EXPECT_EQ (empty.frozen, nullptr);
    EXPECT_EQ (e.view.height.load(), 96);
    EXPECT_EQ (e.volumeDb.load(), 0.0f);
    // An absent send reads as -80, the bottom of its range, and not as 0, which is the top.
    EXPECT_EQ (e.sendA.load(), -80.0f);
    EXPECT_EQ (e.sendB.load(), -80.0f);
    EXPECT_FALSE (e.limiter.load()) << "a new strip's limiter is on; a track read without the key is off";
    EXPECT_EQ (e.ceiling.load(), -1.0f);
    EXPECT_EQ (e.inputMode.load(), 0);
    EXPECT_TRUE (e.pendingInserts.empty());
    EXPECT_TRUE (empty.clips.empty() && empty.versions.empty() && empty.activeVersion == 0);
    EXPECT_TRUE (empty.volAuto.empty() && empty.panAuto.empty() && empty.sendAAuto.empty() && empty.sendBAuto.empty());
    // Compared with a newly made TrackLive instead of literals, so the test follows the strip's
    // own defaults when they change.
    EXPECT_EQ (e.comp.on.load(), fresh.comp.on.load());
    EXPECT_EQ (e.comp.thr.load(), fresh.comp.thr.load());
    EXPECT_EQ (e.eq.enabled.load(), fresh.eq.enabled.load());
    for (size_t b = 0; b < 4; ++b)
    {
        EXPECT_EQ (e.eq.bands[b].freq.load(), fresh.eq.bands[b].freq.load()) << b;
        EXPECT_EQ (e.eq.bands[b].type.load(), fresh.eq.bands[b].type.load()) << b;
    }

    const auto& low = *tracks[1].live;
    // Each value outside its range lands on the nearer limit: height 20 becomes 48 here, and 1000
    // becomes 400 on the next track.
    EXPECT_EQ (low.view.height.load(), 48);
    // The lowest icon is -1, so -7 stops there and not at the default 0.
    EXPECT_EQ (tracks[1].icon, -1);
    EXPECT_EQ (low.outBus.load(), 4);
    EXPECT_EQ (low.trim.load(), -24.0f);
    EXPECT_EQ (low.volumeDb.load(), 12.0f);
    EXPECT_EQ (low.pan.load(), 1.0f);
    // The two sends show both ends of one range: 10 comes down to 0 and -200 comes up to -80.
    EXPECT_EQ (low.sendA.load(), 0.0f);
    EXPECT_EQ (low.sendB.load(), -80.0f);
    EXPECT_EQ (low.cueDb.load(), 6.0f);
    EXPECT_EQ (low.delayMs.load(), 500.0f);
    EXPECT_EQ (low.ceiling.load(), -24.0f);
    EXPECT_EQ (low.trackType.load(), 4);
    EXPECT_EQ (low.view.autoParam.load(), 3);
    // A value within the range, kept as stored; it also differs from the default 0, which shows
    // that the key was read.
    EXPECT_EQ (low.inputMode.load(), -1);
    EXPECT_EQ (low.autoMode.load(), 2);

    // `comp` with only `on`; five EQ bands apply the first four.
    const auto& high = *tracks[2].live;
    EXPECT_EQ (high.view.height.load(), 400);
    EXPECT_EQ (tracks[2].icon, 4);
    EXPECT_TRUE (high.comp.on.load());
    // Once a comp object is present, its absent keys take these figures.
    EXPECT_EQ (high.comp.thr.load(), -18.0f);
    EXPECT_EQ (high.comp.ratio.load(), 3.0f);
    EXPECT_EQ (high.comp.atk.load(), 10.0f);
    EXPECT_EQ (high.comp.rel.load(), 120.0f);
    EXPECT_EQ (high.comp.knee.load(), 6.0f);
    EXPECT_EQ (high.comp.makeup.load(), 0.0f);
    EXPECT_TRUE (high.eq.enabled.load());
    EXPECT_EQ (high.eq.bands[0].type.load(), 3);
    EXPECT_EQ (high.eq.bands[0].freq.load(), 80.0f);
    EXPECT_FLOAT_EQ (high.eq.bands[0].q.load(), 0.7f);
    // The second band stores a gain of 40, limited to 24; the third stores a frequency of 5,
    // raised to 20.
    EXPECT_EQ (high.eq.bands[1].gain.load(), 24.0f);
    EXPECT_EQ (high.eq.bands[1].type.load(), 0) << "a band element without type reads 0";
    EXPECT_EQ (high.eq.bands[2].freq.load(), 20.0f);
    EXPECT_FALSE (high.eq.bands[3].on.load());
    // The fourth element has no frequency and gets 1000. Had the fifth been applied over it, 9000
    // would stand here.
    EXPECT_EQ (high.eq.bands[3].freq.load(), 1000.0f) << "the fifth element is ignored";

    // `eq` without bands switches only the EQ; the flags, look and limited compressor.
    const auto& flags = tracks[3];
    const auto& f = *flags.live;
    EXPECT_TRUE (f.eq.enabled.load());
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ (f.eq.bands[b].freq.load(), fresh.eq.bands[b].freq.load()) << b;
    EXPECT_TRUE (f.comp.on.load());
    // The threshold stops at -60 and the ratio at 20, while the makeup of 6 lies within its range
    // and passes unchanged.
    EXPECT_EQ (f.comp.thr.load(), -60.0f);
    EXPECT_EQ (f.comp.ratio.load(), 20.0f);
    EXPECT_EQ (f.comp.makeup.load(), 6.0f);
    EXPECT_EQ (flags.name, "Voce");
    EXPECT_EQ (flags.colour.getARGB(), 0xff102030u);
    EXPECT_TRUE (flags.locked && flags.hidden && flags.reference && flags.lanes);
    EXPECT_TRUE (f.monitor.load() && f.mute.load() && f.solo.load() && f.invert.load() && f.limiter.load());
    EXPECT_FALSE (flags.image.isValid()) << "an undecodable picture gives none";

    // Automation values are limited to their lanes; malformed elements are skipped.
    const auto& lanes = tracks[4];
    using Points = std::vector<std::pair<juce::int64, float>>;
    // An element needs exactly two numbers: [1], 5 and the three-number [2000, -100, 3] all drop
    // out. Of the two points left, the first is limited from 20 to 12.
    EXPECT_EQ (pointsOf (lanes.volAuto), (Points { { 1000, 12.0f }, { 3000, -6.0f } }));
    EXPECT_EQ (pointsOf (lanes.panAuto), (Points { { 0, 1.0f }, { 10, -0.5f } }));
    EXPECT_EQ (pointsOf (lanes.sendAAuto), (Points { { 5, 0.0f }, { 6, -80.0f } }));
    // Text in place of an array leaves the lane empty and does not fail the read.
    EXPECT_TRUE (lanes.sendBAuto.empty());
}

// Covers three kinds of clip list: odd ranges on a file that exists, forty clips of one missing
// file, and forty clips of a file that an earlier track already loaded.
TEST (SessionReader, ClipsAreLimitedToTheirSourceAndEachPathIsLoadedOnce)
{
    SessionOnDisk disk;

    juce::String missing, repeated;
    // The missing clips lie 1000 samples apart in their source, so the last one ends at 39500. The
    // repeated ones end at 4000 at most, inside the 4800 samples of src.wav, so none of them is
    // shortened.
    for (int k = 0; k < 40; ++k)
    {
        missing << (k > 0 ? "," : "") << R"({"file": "lost.wav", "start": )" << k * 2000 << R"(, "offset": )" << k * 1000
                << R"(, "length": 500})";
        repeated << (k > 0 ? "," : "") << R"({"file": "src.wav", "start": )" << k * 100 << R"(, "offset": )" << k * 100
                 << R"(, "length": 100})";
    }

    const auto r = disk.read (juce::String (R"({"tracks": [
        {"clips": [
            {"file": "src.wav", "start": 100, "offset": 4000, "length": 2000},
            {"file": "src.wav", "offset": 4800, "length": 10},
            {"file": "src.wav", "offset": 5000, "length": 10},
            {"file": "src.wav", "length": -5},
            {"file": "src.wav", "length": 0},
            {"file": "src.wav", "offset": -50, "length": 100},
            {"file": "src.wav", "length": 100, "sync": 0, "env": [[10, 80], [20, -100], [30], 7, [40, -3]], "xShape": 7,
             "cueId": 3, "takeNo": 2, "rating": 9, "rejected": true, "gainDb": -4.5, "name": "Take", "muted": true},
            {"file": "src.wav", "length": 100, "fadeIn": 10, "fadeOut": 20, "invert": true},
            {"length": 100, "offset": 7}
        ]},
        {"clips": [)") + missing + R"(]},
        {"clips": [)" + repeated + R"(]}
    ]})");

    ASSERT_TRUE (r.ok) << r.messages;
    // The empty path comes from the clip without a file key. The forty clips of lost.wav add a
    // single line between them.
    EXPECT_EQ (r.messages, "File non trovato: \nFile non trovato: lost.wav")
        << "one line a distinct path, in the order they arise";

    const auto& clips = r.session->tracks[0].clips;
    // Nine clips are stored. The second to the fifth are dropped, so the sixth is found at index 1
    // and the last at index 4.
    ASSERT_EQ (clips.size(), 5u) << "offset at or past the end, negative and empty lengths are dropped";
    const auto source = clips[0].asset;
    ASSERT_NE (source, nullptr);
    EXPECT_FALSE (source->missing);
    // The source is decoded whole, although no single clip covers all of it.
    EXPECT_EQ (source->buffer.getNumSamples(), sourceSamples);

    EXPECT_EQ (clips[0].start, 100);
    EXPECT_EQ (clips[0].offset, 4000);
    EXPECT_EQ (clips[0].length, 800) << "shortened to end at the source's end";
    // The offset rises from -50 to 0 and the length stays 100; the part before the source's start
    // is not taken off it.
    EXPECT_EQ (clips[1].offset, 0);
    EXPECT_EQ (clips[1].length, 100);
    EXPECT_EQ (clips[1].sync, -1) << "no key: no sync point";

    const auto& take = clips[2];
    // Zero is a real position, so absence needs a value of its own, -1.
    EXPECT_EQ (take.sync, 0) << "a sync point at the source's first sample";
    // Of five stored elements, [30] and 7 are skipped. The values 80 and -100 are limited to 12
    // and -60, a lower floor than the faders' sends have.
    ASSERT_EQ (take.env.size(), 3u);
    EXPECT_EQ (take.env[0].time, 10);
    EXPECT_EQ (take.env[0].value, 12.0f);
    EXPECT_EQ (take.env[1].value, -60.0f);
    EXPECT_EQ (take.env[2].time, 40);
    EXPECT_EQ (take.env[2].value, -3.0f);
    EXPECT_EQ (take.xShape, 2);
    EXPECT_EQ (take.cueId, 3);
    EXPECT_EQ (take.takeNo, 2);
    // A rating of 9 is limited to 5, as xShape above is from 7 to 2.
    EXPECT_EQ (take.rating, 5);
    EXPECT_TRUE (take.rejected && take.muted);
    EXPECT_EQ (take.gainDb, -4.5f);
    EXPECT_EQ (take.name, "Take");

    EXPECT_EQ (clips[3].fadeIn, 10);
    EXPECT_EQ (clips[3].fadeOut, 20);
    EXPECT_TRUE (clips[3].invert);

    // No `file`: a placeholder with no path that keeps the clip's stored range.
    const auto& nameless = clips[4];
    ASSERT_TRUE (nameless.asset->missing);
    EXPECT_EQ (nameless.asset->file, juce::File());
    EXPECT_EQ (nameless.offset, 7);
    EXPECT_EQ (nameless.length, 100);
    // Offset 7 plus length 100: the placeholder is just long enough for the clip's range. With no
    // real source to measure, the range itself sets the length.
    EXPECT_EQ (nameless.asset->length, 107);

    // Forty clips of one missing file share one placeholder grown to cover them all.
    const auto& lost = r.session->tracks[1].clips;
    ASSERT_EQ (lost.size(), 40u);
    const auto placeholder = lost[0].asset;
    EXPECT_TRUE (placeholder->missing);
    // The placeholder keeps the resolved path, so the file can be looked for again later.
    EXPECT_EQ (placeholder->file, disk.folder.getChildFile ("lost.wav"));
    EXPECT_EQ (placeholder->name, "lost");
    EXPECT_EQ (placeholder->channels, 2);
    EXPECT_EQ (placeholder->buffer.getNumSamples(), 0);
    // The end of the last clip, 39500. A placeholder sized by its first clip would end at 500 and
    // cut off the ranges of the other clips.
    EXPECT_EQ (placeholder->length, 39 * 1000 + 500);
    for (int k = 0; k < 40; ++k)
    {
        // Compares the pointers: each clip has to hold the same placeholder, not merely an equal
        // one.
        EXPECT_EQ (lost[(size_t) k].asset, placeholder) << k;
        EXPECT_EQ (lost[(size_t) k].offset, k * 1000) << k;
        EXPECT_EQ (lost[(size_t) k].length, 500) << k;
    }

    // The same path text on another track shares the asset decoded for the first one.
    const auto& again = r.session->tracks[2].clips;
    ASSERT_EQ (again.size(), 40u);
    for (auto& c : again)
        EXPECT_EQ (c.asset, source);
}

// The file says 24000 Hz and is read for 48000, so each stored position doubles. Versions are
// covered as well: which are kept, and which one becomes active.
TEST (SessionReader, VersionsAndPositionsAtAnotherRate)
{
    SessionOnDisk disk;
    const auto r = disk.read (R"({"sampleRate": 24000, "tracks": [
        {"clips": [{"file": "src.wav", "start": 10, "offset": 5, "length": 100, "fadeIn": 3, "fadeOut": 4, "sync": 7,
                    "env": [[6, -3]]}],
         "volAuto": [[11, -6]], "panAuto": [[-3, 0.25]],
         "versions": [{"id": 0, "name": "Zero", "clips": [{"file": "zero.wav", "length": 5}]},
                      {"id": 3, "name": "A"},
                      {"id": 5, "name": "B", "clips": [{"file": "src.wav", "length": 50}, {"file": "src.wav", "length": -1}]}]},
        {"versions": [{"id": -1}], "activeVersion": 9},
        {"versions": 4, "activeVersion": 9},
        {"versions": [{"id": 8}, {"id": 2}], "activeVersion": 2}
    ]})");

    ASSERT_TRUE (r.ok) << r.messages;
    EXPECT_TRUE (r.messages.isEmpty()) << "a dropped version's clips are not read: " << r.messages;

    const auto& t = r.session->tracks[0];
    ASSERT_EQ (t.clips.size(), 1u);
    const auto& c = t.clips[0];
    // Start, offset, length, both fades, the sync point and the envelope time are all scaled. One
    // left out would drift against the others whenever a session opens at another rate.
    EXPECT_EQ (std::vector<juce::int64> ({ c.start, c.offset, c.length, c.fadeIn, c.fadeOut, c.sync, c.env[0].time }),
               std::vector<juce::int64> ({ 20, 10, 200, 6, 8, 14, 12 }));
    EXPECT_EQ (t.volAuto[0].time, 22);
    // A time before zero is scaled like the rest and not raised to 0.
    EXPECT_EQ (t.panAuto[0].time, -6);

    // The version with id 0 goes, along with its clip of zero.wav; that file does not exist, so
    // reading the clip would have added a message.
    ASSERT_EQ (t.versions.size(), 2u) << "a version whose id is not above 0 is dropped";
    EXPECT_EQ (t.versions[0].id, 3);
    EXPECT_EQ (t.versions[0].name, "A");
    EXPECT_TRUE (t.versions[0].clips.empty());
    EXPECT_EQ (t.versions[1].id, 5);
    // The second clip of this version has a negative length and is dropped, as it would be on the
    // track itself.
    ASSERT_EQ (t.versions[1].clips.size(), 1u);
    EXPECT_EQ (t.versions[1].clips[0].length, 100);
    EXPECT_EQ (t.versions[1].clips[0].asset, c.asset) << "versions share the source cache";
    EXPECT_EQ (t.activeVersion, 3) << "no activeVersion: the first version read";

    EXPECT_TRUE (r.session->tracks[1].versions.empty());
    // The versions key is an array, so the stored number is kept, even though its only version was
    // dropped and none has id 9.
    EXPECT_EQ (r.session->tracks[1].activeVersion, 9);
    EXPECT_EQ (r.session->tracks[2].activeVersion, 0) << "versions that are not an array: no versions";
    // The stored choice wins over the first version read, which has id 8.
    EXPECT_EQ (r.session->tracks[3].activeVersion, 2);
}

TEST (SessionReader, MediaPathsResolveAgainstTheSessionFolder)
{
    const auto root = test::scratchFolder();
    // Two folders below the root, so that a path going up twice still ends inside the scratch
    // folder.
    const auto session = root.getChildFile ("Sessioni/Film/film.qly");

    struct Case
    {
        juce::String stored;
        juce::File expected;
    };
    // A stored path may use either separator, may climb with "..", and may be absolute, in which
    // case the session's folder plays no part. In these ordinary literals a doubled backslash is a
    // single character of the path.
    const Case cases[] = {
        { "Media/take.wav", root.getChildFile ("Sessioni/Film/Media/take.wav") },
        { "../Audio/x.wav", root.getChildFile ("Sessioni/Audio/x.wav") },
        { "Media\\take.wav", root.getChildFile ("Sessioni/Film/Media/take.wav") },
        { "..\\..\\y.wav", root.getChildFile ("y.wav") },
        { "take.wav", root.getChildFile ("Sessioni/Film/take.wav") },
        { "/srv/audio/z.wav", juce::File ("/srv/audio/z.wav") },
        { root.getChildFile ("abs.wav").getFullPathName(), root.getChildFile ("abs.wav") },
    };
    for (auto& c : cases)
        EXPECT_EQ (resolveSessionPath (session, c.stored), c.expected) << c.stored;

    // Through the reader: a relative path written on Windows finds the file.
    const auto media = root.getChildFile ("Sessioni/Film/Media");
    ASSERT_TRUE (media.createDirectory());
    test::writeAudioFile (media.getChildFile ("take.wav"), 48000.0, 2, 960, test::sine (220.0, 48000.0));
    // In a raw literal both backslashes reach the file, where JSON reads the pair as one. The
    // stored path is therefore Media\take.wav.
    ASSERT_TRUE (session.replaceWithText (R"({"tracks": [{"clips": [{"file": "Media\\take.wav", "length": 960}]}]})"));

    test::PublishingProject fixture;
    // SessionOnDisk keeps its session at the top of its folder, so the reader is called directly
    // with a session in a subfolder.
    const auto r = readSessionFile (*fixture.project, session, 48000.0, fixture.formats, 0, {});
    ASSERT_TRUE (r.ok);
    EXPECT_TRUE (r.messages.isEmpty()) << r.messages;
    ASSERT_EQ (r.session->tracks[0].clips.size(), 1u);
    const auto& asset = *r.session->tracks[0].clips[0].asset;
    EXPECT_FALSE (asset.missing);
    EXPECT_EQ (asset.file, media.getChildFile ("take.wav"));
    EXPECT_EQ (asset.buffer.getNumChannels(), 2);
}

// Goes through texts that must be refused, each with its exact message, and a few unusual ones
// that must still open.
TEST (SessionReader, FilesThatAreNoSessionFailWithTheirText)
{
    const juce::String invalid ("File di sessione non valido.\n");
    const auto notSession = invalid + "Questo file non contiene una sessione: non l'ho letto.";
    // Makes count members whose names are the prefix and an index, such as "k0": 0, all different
    // within one call.
    const auto keys = [] (int count, const char* prefix) {
        juce::StringArray pairs;
        for (int i = 0; i < count; ++i)
            pairs.add ("\"" + juce::String (prefix) + juce::String (i) + "\": 0");
        return pairs.joinIntoString (", ");
    };
    // 10001 different names in objects of 10 keys each.
    juce::StringArray objects;
    // The inclusive bound adds one object more than the limit needs, which takes the names past
    // it. Spreading them at 10 an object keeps each object far below the key limit, so only the
    // count of names can fail. The temporary string behind toRawUTF8 lives until the whole
    // statement ends, after keys has copied it.
    for (int i = 0; i <= maxJsonNames; i += 10)
        objects.add ("{" + keys (10, ("n" + juce::String (i) + "_").toRawUTF8()) + "}");

    struct Case
    {
        const char* name;
        juce::String text;
        bool ok;
        juce::String messages;
    };
    // Text that does not begin with an object, after any byte order mark and white space, counts
    // as no session at all. Text that does begin with one gets the particular reason it failed. In
    // the last two cases the many brackets stand inside a string, behind escaped quotes, so they
    // must not count towards the 256 levels.
    const Case cases[] = {
        { "empty object", "{}", false, "La sessione non contiene tracce." },
        { "tracks not an array", R"({"tracks": {"name": "x"}, "markers": [{"pos": 1}]})", false, "La sessione non contiene tracce." },
        { "array", "[1, 2]", false, notSession },
        { "number", "12", false, notSession },
        { "not JSON", "sessione: film", false, notSession },
        { "empty file", "", false, notSession },
        { "white space only", " \n\t\r\n", false, notSession },
        { "a mark, white space and an array", juce::String::fromUTF8 ("\xef\xbb\xbf \n [{}]"), false, notSession },
        { "nested beyond reason", juce::String::repeatedString ("[", 200000), false, notSession },
        { "cut short", R"({"tracks": [{"name": "Vo)", false, invalid + "Il testo non e' JSON valido." },
        { "nested beyond reason in an object", "{\"tracks\": " + juce::String::repeatedString ("[", 300), false,
          invalid + "Il testo annida piu' di 256 livelli." },
        { "too many keys", "{\"tracks\": [], " + keys (maxJsonKeys + 1, "k") + "}", false,
          invalid + "Un oggetto del testo ha piu' di 1000 chiavi." },
        { "too many names", "{\"tracks\": [" + objects.joinIntoString (", ") + "]}", false,
          invalid + "Il testo ha piu' di 10000 nomi diversi." },
        { "empty tracks", R"({"tracks": []})", true, "" },
        { "a mark and white space first", juce::String::fromUTF8 ("\xef\xbb\xbf\r\n\t  {\"tracks\": []}"), true, "" },
        { "deep but fine", R"({"tracks": [], "notes": ")" + juce::String::repeatedString ("[{\\\"", 1000) + "\"}", true, "" },
        { "single quotes", R"({"tracks": [], "notes": ')" + juce::String::repeatedString ("[\\'", 1000) + "'}", true, "" },
    };

    for (auto& c : cases)
    {
        // A new folder and project for each case, so that no job status or file from one case can
        // show up in the next.
        SessionOnDisk disk;
        const auto r = disk.read (c.text);
        EXPECT_EQ (r.ok, c.ok) << c.name;
        EXPECT_EQ (r.messages, c.messages) << c.name;
        // A failed read still returns a session, only an empty one, so the result can be looked at
        // without a null check.
        ASSERT_NE (r.session, nullptr) << c.name;
        EXPECT_TRUE (r.session->tracks.empty()) << c.name;
        EXPECT_EQ (r.project, disk.fixture.project.get()) << c.name;
        EXPECT_EQ (r.file, disk.sessionFile) << c.name;
        // Status and progress are back at their idle values, empty text and -1, after a failure as
        // after a success.
        EXPECT_EQ (disk.fixture.project->getJobStatus(), "") << c.name;
        EXPECT_EQ (disk.fixture.project->getJobProgress(), -1.0f) << c.name;
    }

    // An empty session keeps every setting at its default.
    SessionOnDisk disk;
    const auto r = disk.read (R"({"tracks": []})");
    EXPECT_EQ (r.adrBeeps, 3);
    EXPECT_EQ (r.tcFormat, 2);
    EXPECT_EQ (r.session->master->volumeDb.load(), 0.0f);

    // A session file that does not exist reads as no session.
    test::PublishingProject fixture;
    // The attempt number passed in comes back unchanged in the result, for a failed read too. With
    // nothing to read, the message is the first line alone and gives no further reason.
    const auto gone = readSessionFile (*fixture.project, disk.folder.getChildFile ("manca.qly"), 48000.0, fixture.formats, 2, {});
    EXPECT_FALSE (gone.ok);
    EXPECT_EQ (gone.messages, "File di sessione non valido.");
    EXPECT_EQ (gone.attempt, 2);
}

// Three files that must be turned away before their content is read: one that would block, one
// that never ends and one that is too large.
TEST (SessionReader, OnlyRegularFilesWithinALimitAreRead)
{
    // A version opened from the list, for example, may be anything by then.
    SessionOnDisk disk;
    test::TestFifo fifo (disk.folder.getChildFile ("fifo.qly"));
    ASSERT_TRUE (fifo.made);
    const auto zero = disk.folder.getChildFile ("zero.qly");
    // Reached through a link with a session's file name, since a name says nothing about what lies
    // behind it. The message is expected to name the link and not its target.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto sparse = disk.folder.getChildFile ("grande.qly");
    // Starts out as a valid session, so its size is the only ground for refusing it.
    ASSERT_TRUE (sparse.replaceWithText ("{\"tracks\": []}"));
    // Sets the length to one byte over the limit without writing the data, so the test does not
    // have to produce gigabytes.
    std::filesystem::resize_file (sparse.getFullPathName().toStdString(), maxSessionFileBytes + 1);

    struct Case { juce::File file; juce::String messages; };
    const Case cases[] = {
        { fifo.file, "File di sessione non valido.\nNon e' un file normale: " + fifo.file.getFullPathName() },
        { zero, "File di sessione non valido.\nNon e' un file normale: " + zero.getFullPathName() },
        { sparse, "File di sessione non valido.\nQuesto file e' troppo grande per essere una sessione (oltre 2 GB): non l'ho letto." },
    };

    // Read on a thread of its own, so that a read waiting on the FIFO fails the test.
    std::vector<ProjectFiles::LoadResult> read;
    // The thread only collects results. They are compared below, once it is known to have ended,
    // so the vector is never used from both sides at once.
    const bool ended = fifo.endsWithoutWaitingOnIt ([&] {
        for (const auto& c : cases)
            read.push_back (readSessionFile (*disk.fixture.project, c.file, 48000.0, disk.fixture.formats, 0, {}));
    });

    // Has to be an ASSERT: after a read that never ended, the vector would hold fewer results than
    // the loop below indexes.
    ASSERT_TRUE (ended) << "a read waited on the FIFO";
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_FALSE (read[i].ok) << cases[i].file.getFileName();
        EXPECT_EQ (read[i].messages, cases[i].messages);
    }
}

// Missing media do not fail a read. Each one is reported, and what is needed to find it again
// stays in the result.
TEST (SessionReader, MissingMediaAreListedAndKeptForRelinking)
{
    SessionOnDisk disk;
    const auto r = disk.read (R"({"video": "Video/film.mov", "videoOffset": 2.5, "groups": [], "trackGroups": [{"id": 4}],
        "tracks": [
            {"group": 4, "frozenFile": "Freeze/voce.wav", "clips": [{"file": "Media/a.wav", "length": 10}]},
            {"group": 7, "frozenFile": "src.wav", "clips": [{"file": "Media/a.wav", "length": 30}, {"file": "src.wav", "length": 10}]}
        ]})");

    ASSERT_TRUE (r.ok);
    // Lines come in reading order: a track's frozen file, then its clips, then the video. The two
    // clips of Media/a.wav share one line. Audio is named as stored in the session, the video by
    // its full path.
    const juce::StringArray lines { TRANS ("File del Freeze non trovato (la traccia torna in tempo reale): ") + "Freeze/voce.wav",
                                    TRANS ("File non trovato: ") + "Media/a.wav",
                                    TRANS ("Video non trovato: ") + disk.folder.getChildFile ("Video/film.mov").getFullPathName() };
    EXPECT_EQ (r.messages, lines.joinIntoString ("\n"));
    // The stored text is kept here, not the resolved path shown in the message, together with the
    // offset, which has no video object to live in.
    EXPECT_EQ (r.missingVideoPath, "Video/film.mov");
    EXPECT_EQ (r.missingVideoOffset, 2.5);
    EXPECT_EQ (r.session->video, nullptr);

    const auto& tracks = r.session->tracks;
    EXPECT_EQ (tracks[0].frozen, nullptr) << "the track plays its clips live";
    ASSERT_NE (tracks[1].frozen, nullptr);
    EXPECT_EQ (tracks[1].frozen->buffer.getNumSamples(), sourceSamples);
    // Both come from src.wav, yet the frozen file is decoded into an asset of its own and does not
    // go through the cache that clips share.
    EXPECT_NE (tracks[1].frozen, tracks[1].clips[1].asset) << "a frozen render does not share the clip sources";
    EXPECT_EQ (tracks[0].clips[0].asset, tracks[1].clips[0].asset);
    // One placeholder serves both tracks. It was made for a clip of 10 samples and grew to 30 for
    // the second.
    EXPECT_EQ (tracks[0].clips[0].asset->length, 30);
    EXPECT_EQ (tracks[0].group, 4);
    EXPECT_EQ (tracks[1].group, 0) << "a group that was not read";
}

TEST (SessionReader, ProbesTheVideo)
{
    SessionOnDisk disk;
    const auto video = disk.folder.getChildFile ("Video/film.mp4");
    ASSERT_TRUE (video.getParentDirectory().createDirectory());
    // The values expected below, among them a length of two seconds, 25 frames a second and 320 by
    // 240, are those of this generated film.
    ASSERT_TRUE (test::makeTestVideo (video, 2.0, 0));

    const auto r = disk.read (R"({"video": "Video/film.mp4", "videoOffset": -1.25, "tracks": []})");
    ASSERT_TRUE (r.ok);
    EXPECT_TRUE (r.messages.isEmpty()) << r.messages;
    EXPECT_TRUE (r.missingVideoPath.isEmpty());
    ASSERT_NE (r.session->video, nullptr);
    const auto& v = *r.session->video;
    EXPECT_EQ (v.file, video);
    // A container's duration need not match the requested length exactly, hence the tolerance.
    EXPECT_NEAR (v.duration, 2.0, 0.1);
    EXPECT_EQ (v.fps, 25.0);
    EXPECT_EQ (v.width, 320);
    EXPECT_EQ (v.height, 240);
    EXPECT_EQ (v.thumbnailInterval, 1.0);
    // A negative offset is kept as stored.
    EXPECT_EQ (v.offset, -1.25);
    // Reading only probes the film. The pictures are made after the session has been applied, so
    // none may be here yet.
    EXPECT_TRUE (v.thumbnails.empty());
}

// The points are stored in the order 3000, 1000, 2000 and have to come out ascending in time.
TEST (SessionReader, PointsOutOfOrderAreSortedOnReading)
{
    SessionOnDisk disk;
    const auto r = disk.read (R"({"tracks": [
        {"volAuto": [[3000, -6], [1000, -20], [2000, 0]]}
    ]})");
    ASSERT_TRUE (r.ok) << r.messages;
    const auto& lane = r.session->tracks[0].volAuto;
    ASSERT_EQ (lane.size(), 3u);
    EXPECT_EQ (lane[0].time, 1000);
    EXPECT_EQ (lane[2].time, 3000);
    // Halfway between -20 at 1000 and 0 at 2000, linear interpolation gives -10. In the stored
    // order a bisection could settle on the wrong pair of points.
    EXPECT_FLOAT_EQ (automationValueAt (lane, 1500), -10.0f) << "bisection needs the sorted lane";
}
