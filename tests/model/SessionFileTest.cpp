/*
 * Checks how a session turns into its JSON text and back. Writing starts from a project:
 * copyForSave gives the data, sessionToVar the tree, writeSessionFile the file. Reading goes
 * mostly through Read, which runs the settings and top-level readers over a tree with one shared
 * PositionReader and keeps what they filled. View presets, visConfigs and snapshots stay raw
 * values in the result, because snapshots bind to tracks by position and need the tracks first; so
 * the round trip puts its tracks in place before it applies the result.
 */
#include "model/SessionFile.h"
#include "model/StripVar.h"
#include "support/GainTestProcessor.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"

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

// What a read gives: settings into a result that starts far from every default (so that a
// field the reader forgets shows), buses, cues, markers and groups into a new session.
struct Read
{
    // sessionRate is the rate the positions are wanted in. loadRescaleFactor compares it with the
    // tree's sampleRate: a file at 48000 read for 96000 doubles its positions, and a tree without
    // a usable rate gives a factor of 1.
    explicit Read (const juce::var& tree, double sessionRate = 48000.0)
        : positions (loadRescaleFactor (tree, sessionRate), sessionRate)
    {
        result.session = std::make_shared<Session>();
        result.loudnessStandard = 7;
        result.notes = "x";
        result.directorMix = true;
        // A missing key must leave these three void, so they start as the number 1: a reader that
        // skipped them would leave 1 behind and fail the isVoid checks in
        // MissingKeysReadAsDefaults.
        result.viewPresets = result.visConfigs = result.snapshots = 1;
        result.tcFormat = 6;
        result.tcStart = 9.0;
        result.rulerTimecode = result.recPreRoll = result.adrStreamer = false;
        result.adrPreRoll = result.adrPostRoll = 9.0;
        result.adrBeeps = result.adrOverlay = result.adrDialogueSize = 99;
        result.adrNaming = "x";
        result.exportIn = result.exportOut = 99;

        readSessionSettings (tree, positions, result);
        readSessionTopLevel (tree, positions, *result.session);
        factor = positions.factor();
    }

    Session& session() { return *result.session; }

    PositionReader positions;
    ProjectFiles::LoadResult result;
    double factor = 0.0;
};

// A small session without tracks: bus levels, one cue, a marker, a cycle, a degenerate
// cycle, a track group and a few settings away from their defaults.
void fillSmallSession (Project& p)
{
    p.newSession (false);
    auto& s = fieldsOf (p).session;
    s.master->volumeDb.store (-6.0f);
    s.master->ceiling.store (-0.5f);
    s.aux[1]->volumeDb.store (-12.0f);
    s.aux[1]->mute.store (true);
    s.groups[3]->mute.store (true);

    AdrCue cue;
    cue.id = 4;
    cue.number = 12;
    cue.character = "Anna";
    cue.scene = "3";
    cue.reel = "R1";
    cue.dialogue = juce::String::fromUTF8 ("Perch\xc3\xa9 \"no\"?");
    cue.in = 48000;
    cue.out = 96000;
    cue.status = CueStatus::Recorded;
    cue.activeTake = 2;
    s.adrCues.push_back (cue);

    Marker plain, cycle, flat;
    plain.pos = 1000;
    plain.name = "Inizio";
    cycle.pos = 2000;
    cycle.end = 5000;
    cycle.name = "Scena";
    cycle.colour = juce::Colour (0xff00ff00);
    flat.pos = 7000;
    flat.end = 7000;
    flat.name = "Fine";
    s.markers = { plain, cycle, flat };

    s.trackGroups.push_back ({ 2, "Dialoghi", true });

    test::setSetting (p, &SessionSettings::tcFormat, 4);
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);
    // setExportRange sets both ends at once, so each call moves one end and hands the other back
    // as it stands. The second call has to read exportIn after the first has set it; the result is
    // 480000 to 960000.
    p.selector().setExportRange (480000, p.settings().exportOut);
    p.selector().setExportRange (p.settings().exportIn, 960000);
    test::setSetting (p, &SessionSettings::loudnessStandard, 3);
}
} // namespace


// Compares the file as a whole text, so it pins key order, indentation, the form of numbers
// (48000.0 for a double, 480000 for a sample position) and colours as eight hex digits. Adding,
// renaming or moving a key in the writer means changing this text too.
TEST (SessionFile, WriterGoldenText)
{
    test::PublishingProject fixture;
    fillSmallSession (*fixture.project);
    const auto file = test::testHome().getChildFile ("golden.qly");
    ASSERT_TRUE (writeSessionFile (file, sessionToVar (fixture.project->files().copyForSave(), juce::Array<juce::var>())));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Stops the test here for a near-empty file, since the next line reads the first byte straight
    // from the block's memory.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (((const char*) bytes.getData())[0], '{') << "no byte-order mark";
    // Taking out the CR LF pairs leaves only stray characters: a text such as a, CR LF, b, LF
    // shrinks to ab and a lone LF, which containsAnyOf finds because it looks for either
    // character.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";

    // Conditional keys (notes, directorMix, viewPresets, visConfigs, snapshots, video) are
    // absent; the cycle whose end is not after its start is written as a plain marker.
    const char* golden = R"({
  "version": 1,
  "sampleRate": 48000.0,
  "masterDb": -6.0,
  "loudnessStandard": 3,
  "tcFormat": 4,
  "tcStart": 3600.0,
  "rulerTimecode": true,
  "adrPreRoll": 3.0,
  "adrPostRoll": 1.0,
  "recPreRoll": true,
  "adrBeeps": 3,
  "adrStreamer": true,
  "adrOverlay": 31,
  "adrDialogueSize": 30,
  "adrNaming": "{personaggio}_{scena}_{cue}_T{take}",
  "exportIn": 480000,
  "exportOut": 960000,
  "limiterOn": true,
  "ceilingDb": -0.5,
  "masterInserts": [],
  "aux": [
    {
      "volumeDb": 0.0,
      "mute": false,
      "inserts": []
    },
    {
      "volumeDb": -12.0,
      "mute": true,
      "inserts": []
    }
  ],
  "groups": [
    {
      "volumeDb": 0.0,
      "mute": false,
      "inserts": []
    },
    {
      "volumeDb": 0.0,
      "mute": false,
      "inserts": []
    },
    {
      "volumeDb": 0.0,
      "mute": false,
      "inserts": []
    },
    {
      "volumeDb": 0.0,
      "mute": true,
      "inserts": []
    }
  ],
  "adrCues": [
    {
      "id": 4,
      "number": 12,
      "character": "Anna",
      "scene": "3",
      "reel": "R1",
      "dialogue": "Perch\u00e9 \"no\"?",
      "notes": "",
      "in": 48000,
      "out": 96000,
      "status": 1,
      "activeTake": 2
    }
  ],
  "markers": [
    {
      "pos": 1000,
      "name": "Inizio",
      "colour": "ffffc94d"
    },
    {
      "pos": 2000,
      "end": 5000,
      "name": "Scena",
      "colour": "ff00ff00"
    },
    {
      "pos": 7000,
      "name": "Fine",
      "colour": "ffffc94d"
    }
  ],
  "tracks": [],
  "trackGroups": [
    {
      "id": 2,
      "name": "Dialoghi",
      "collapsed": true
    }
  ]
})";
    EXPECT_EQ (text.replace ("\r\n", "\n"), juce::String (golden));

    EXPECT_FALSE (writeSessionFile (test::testHome().getChildFile ("no/such/folder/x.qly"), juce::var (new juce::DynamicObject())));
}

TEST (SessionFile, ConditionalKeysTakeTheirPlaceWhenSet)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::setSetting (p, &SessionSettings::notes, "Da rivedere");
    test::setSetting (p, &SessionSettings::directorMix, true);
    fieldsOf (p).viewPresets.push_back ({ "Vicino", 120.0, 64 });
    // Hidden before storeVisConfig runs, because that call records the flags as they are at that
    // moment. With four tracks and only the second hidden, the stored text is 0100, one digit a
    // track.
    fieldsOf (p).session.tracks[1].hidden = true;
    p.presets().storeVisConfig ("Dialoghi");
    p.presets().storeSnapshot ("Scena");
    // No video is loaded at this point, so the writer falls back on this path and offset; without
    // them a session whose video was not found would lose its link on the next save.
    fieldsOf (p).missingVideoPath = "/film/manca.mov";
    fieldsOf (p).missingVideoOffset = 1.5;

    auto tree = sessionToVar (p.files().copyForSave(), juce::Array<juce::var>());
    EXPECT_EQ (keysOf (tree).joinIntoString (","),
               "version,sampleRate,masterDb,loudnessStandard,tcFormat,tcStart,rulerTimecode,adrPreRoll,adrPostRoll,"
               "recPreRoll,adrBeeps,adrStreamer,adrOverlay,adrDialogueSize,adrNaming,exportIn,exportOut,limiterOn,"
               "ceilingDb,masterInserts,aux,groups,adrCues,markers,notes,directorMix,viewPresets,visConfigs,snapshots,"
               "video,videoOffset,tracks,trackGroups");
    EXPECT_EQ (tree["visConfigs"][0]["hidden"].toString(), "0100");
    EXPECT_EQ (keysOf (tree["viewPresets"][0]).joinIntoString (","), "name,spp,h");
    const auto snapshot = tree["snapshots"][0];
    EXPECT_EQ (keysOf (snapshot).joinIntoString (","), "name,tracks,master,aux,groups");
    EXPECT_EQ (snapshot["tracks"].size(), 4);
    EXPECT_EQ (snapshot["aux"].size(), 2);
    EXPECT_EQ (snapshot["groups"].size(), 4);
    EXPECT_EQ (keysOf (snapshot["master"]).joinIntoString (","), "vol,pan,trim,s0,s1,delay,mute,solo,out");
    EXPECT_EQ (tree["video"].toString(), "/film/manca.mov");
    EXPECT_EQ ((double) tree["videoOffset"], 1.5);

    // A loaded video wins over a path kept for relinking; a track unknown to a snapshot is null.
    auto video = std::make_shared<VideoAsset>();
    video->file = juce::File ("/film/scena.mov");
    video->offset = -2.0;
    fieldsOf (p).session.video = video;
    // Created after the snapshot was stored, so the snapshot has no strip for it. The writer still
    // walks the present tracks and puts a null at index 4, which keeps list and tracks aligned
    // when the snapshot is read back by position.
    p.tracks().createTrack();
    tree = sessionToVar (p.files().copyForSave(), juce::Array<juce::var>());
    EXPECT_EQ (tree["video"].toString(), "/film/scena.mov");
    EXPECT_EQ ((double) tree["videoOffset"], -2.0);
    EXPECT_TRUE (tree["snapshots"][0]["tracks"][4].isVoid());
    EXPECT_TRUE (tree["snapshots"][0]["tracks"][3].getDynamicObject() != nullptr);
}

// Reads an object without keys and two roots that are not objects at all. Each must give the full
// set of defaults instead of failing, so the reader can't assume that its tree is an object.
TEST (SessionFile, MissingKeysReadAsDefaults)
{
    for (auto* json : { "{}", "[1, 2]", "12" })
    {
        SCOPED_TRACE (json);
        Read read (parse (json));
        const auto& r = read.result;
        EXPECT_EQ (read.factor, 1.0);
        EXPECT_EQ (r.loudnessStandard, 1);
        EXPECT_TRUE (r.notes.isEmpty());
        EXPECT_FALSE (r.directorMix);
        EXPECT_TRUE (r.viewPresets.isVoid() && r.visConfigs.isVoid() && r.snapshots.isVoid());
        EXPECT_EQ (r.tcFormat, 2);
        EXPECT_EQ (r.tcStart, 0.0);
        EXPECT_TRUE (r.rulerTimecode);
        EXPECT_EQ (r.adrPreRoll, 3.0);
        EXPECT_EQ (r.adrPostRoll, 1.0);
        EXPECT_TRUE (r.recPreRoll);
        EXPECT_EQ (r.adrBeeps, 3);
        EXPECT_TRUE (r.adrStreamer);
        EXPECT_EQ (r.adrOverlay, 31);
        EXPECT_EQ (r.adrDialogueSize, 30);
        EXPECT_EQ (r.adrNaming, "{personaggio}_{scena}_{cue}_T{take}");
        EXPECT_EQ (r.exportIn, -1);
        EXPECT_EQ (r.exportOut, -1);

        auto& s = read.session();
        EXPECT_EQ (s.master->volumeDb.load(), 0.0f);
        EXPECT_TRUE (s.master->limiter.load());
        EXPECT_EQ (s.master->ceiling.load(), -1.0f);
        EXPECT_TRUE (s.master->pendingInserts.empty());
        EXPECT_TRUE (s.adrCues.empty() && s.markers.empty() && s.trackGroups.empty());
        EXPECT_TRUE (readViewPresets (r.viewPresets).empty());
        EXPECT_TRUE (readVisConfigs (r.visConfigs).empty());
        EXPECT_TRUE (readSnapshots (r.snapshots, s).empty());
    }
}

// adrDialogueSize is checked straight after the read and stays within 12 to 120. tcFormat is
// checked only after applyLoadedSettings, within 0 to 7, so by then the limit must hold: 9 becomes
// 7 and -3 becomes 0.
TEST (SessionFile, SettingsAreLimitedWhereTheFormatSaysSo)
{
    struct Case
    {
        const char* json;
        int dialogueSize, tcFormat;
    };
    // 1e30 does not fit an int, so it has to be limited while it is still a double: converting
    // first would be undefined in C++ and could miss the 120. The 4.0 shows that a whole number
    // stored as a double is accepted.
    const Case cases[] = {
        { R"({"adrDialogueSize": 5, "tcFormat": 9})", 12, 7 },
        { R"({"adrDialogueSize": 500, "tcFormat": -3})", 120, 0 },
        { R"({"adrDialogueSize": 44, "tcFormat": 5})", 44, 5 },
        { R"({"adrDialogueSize": 1e30, "tcFormat": 4.0})", 120, 4 },
    };

    for (auto& c : cases)
    {
        Read read (parse (c.json));
        EXPECT_EQ (read.result.adrDialogueSize, c.dialogueSize) << c.json;

        test::PublishingProject fixture;
        fixture.project->files().applyLoadedSettings (read.result);
        EXPECT_EQ (fixture.project->settings().tcFormat, c.tcFormat) << c.json;
    }
}

// Positions are stored in samples at the file's rate and scaled to the session's. Rates of zero,
// below zero or not numeric must leave them as stored, because a factor worked out from them would
// be meaningless.
TEST (SessionFile, PositionsFollowTheSessionRate)
{
    const char* json = R"({"sampleRate": %RATE%, "exportIn": 100, "exportOut": -1,
        "adrCues": [{"in": 48000, "out": 72001}, {"in": 3, "out": -3}],
        "markers": [{"pos": 1, "end": 3}, {"pos": 5}]})";

    struct Case
    {
        const char* rate;
        double sessionRate;
        std::vector<juce::int64> expected;   // cue in/out x2, marker pos/end x2, exportIn
    };
    // Halving 72001 gives 36000.5 and so 36001; 3 gives 1.5 and so 2, and -3 gives -2. The cue's
    // -3 is scaled like other positions, but the missing end of the second marker stays -1 in each
    // case: scaled by 2 it would turn into -2 and no longer mean no end.
    const Case cases[] = {
        { "48000", 96000.0, { 96000, 144002, 6, -6, 2, 6, 10, -1, 200 } },
        { "96000", 48000.0, { 24000, 36001, 2, -2, 1, 2, 3, -1, 50 } },   // halves away from zero
        { "0", 96000.0, { 48000, 72001, 3, -3, 1, 3, 5, -1, 100 } },
        { "-44100", 96000.0, { 48000, 72001, 3, -3, 1, 3, 5, -1, 100 } },
        { "\"fast\"", 96000.0, { 48000, 72001, 3, -3, 1, 3, 5, -1, 100 } },
        { "48000", 48000.0, { 48000, 72001, 3, -3, 1, 3, 5, -1, 100 } },
    };

    for (auto& c : cases)
    {
        // The UTF-8 pointer belongs to a temporary string that lives only to the end of this
        // declaration, so the parsing has to happen inside it.
        Read read (parse (juce::String (json).replace ("%RATE%", c.rate).toRawUTF8()), c.sessionRate);
        auto& s = read.session();
        ASSERT_EQ (s.adrCues.size(), 2u);
        ASSERT_EQ (s.markers.size(), 2u);
        const std::vector<juce::int64> got { s.adrCues[0].in, s.adrCues[0].out, s.adrCues[1].in, s.adrCues[1].out,
                                             s.markers[0].pos, s.markers[0].end, s.markers[1].pos, s.markers[1].end,
                                             read.result.exportIn };
        EXPECT_EQ (got, c.expected) << c.rate << " -> " << c.sessionRate;
        EXPECT_EQ (read.result.exportOut, -1) << "no range stays no range";
    }

    // A file without sampleRate leaves positions as stored.
    Read read (parse (R"({"markers": [{"pos": 7}]})"), 96000.0);
    EXPECT_EQ (read.session().markers[0].pos, 7);
}

TEST (SessionFile, CuesMarkersAndGroups)
{
    // Broken elements are mixed with good ones. A cue or marker that is not an object still
    // becomes an entry with default values, so places in the list are kept, while a group without
    // an id above 0 is dropped: of the five groups only 3 and 5 remain.
    Read read (parse (R"({
        "adrCues": [5, {"id": 9, "number": 3, "character": "Bea", "status": 2, "activeTake": 4, "dialogue": "Ciao"}],
        "markers": [{"pos": 10}, {"pos": 20, "end": 20, "name": "Ciclo", "colour": "#ff102030"}, {"pos": 30, "end": 40}, "x"],
        "trackGroups": [{"id": 0, "name": "Zero"}, {"name": "Senza id"}, {"id": -2}, {"id": 3}, {"id": 5, "name": "FX", "collapsed": 1}]
    })"));
    auto& s = read.session();

    ASSERT_EQ (s.adrCues.size(), 2u) << "every element is a cue";
    EXPECT_EQ (s.adrCues[0].id, 0);
    EXPECT_EQ (s.adrCues[0].number, 0);
    EXPECT_TRUE (s.adrCues[0].character.isEmpty() && s.adrCues[0].dialogue.isEmpty());
    EXPECT_EQ (s.adrCues[1].id, 9);
    EXPECT_EQ (s.adrCues[1].character, "Bea");
    EXPECT_EQ (s.adrCues[1].dialogue, "Ciao");
    EXPECT_EQ (s.adrCues[1].status, (int) CueStatus::Approved);
    EXPECT_EQ (s.adrCues[1].activeTake, 4);

    ASSERT_EQ (s.markers.size(), 4u);
    EXPECT_EQ (s.markers[0].end, -1) << "no end: a plain marker";
    EXPECT_EQ (s.markers[0].name, "Marker");
    EXPECT_EQ (s.markers[0].colour.getARGB(), 0xffffc94du);
    EXPECT_EQ (s.markers[1].end, -1) << "an end not after the position: a plain marker";
    EXPECT_EQ (s.markers[1].colour.getARGB(), 0xff102030u);
    EXPECT_EQ (s.markers[2].end, 40);
    EXPECT_EQ (s.markers[3].pos, 0);

    ASSERT_EQ (s.trackGroups.size(), 2u) << "ids not above 0 are dropped";
    EXPECT_EQ (s.trackGroups[0].id, 3);
    EXPECT_EQ (s.trackGroups[0].name, "Gruppo");
    EXPECT_FALSE (s.trackGroups[0].collapsed);
    EXPECT_EQ (s.trackGroups[1].name, "FX");
    EXPECT_TRUE (s.trackGroups[1].collapsed);

    // The tracks that named a dropped or unknown group end in no group.
    for (int group : { 5, 0, 7, 3 })
    {
        Track t;
        t.group = group;
        s.tracks.push_back (t);
    }
    // Runs once both lists are filled, as it looks each track's group up in trackGroups. Groups 5
    // and 3 are found and kept, 7 is not and becomes 0, the value for no group.
    clearUnknownTrackGroups (s);
    EXPECT_EQ (s.tracks[0].group, 5);
    EXPECT_EQ (s.tracks[1].group, 0);
    EXPECT_EQ (s.tracks[2].group, 0);
    EXPECT_EQ (s.tracks[3].group, 3);
}

TEST (SessionFile, BusesTakeTheirElementsByPositionWithinTheControlRanges)
{
    // Values outside a control's range are limited, not rejected: masterDb 1000 becomes 12,
    // ceilingDb -40 becomes -12 and the aux level -90 becomes -80. The third aux element is muted,
    // so its mute would show on the second bus if the reader put extra elements there.
    Read read (parse (R"({
        "masterDb": 1000, "limiterOn": 0, "ceilingDb": -40,
        "aux": [{"volumeDb": -3, "mute": true}, {"volumeDb": -90}, {"volumeDb": -9, "mute": true}],
        "groups": [{"volumeDb": 4.5, "mute": true, "inserts": [{"desc": "<x/>", "state": "3.abc", "bypass": true}]}]
    })"));
    auto& s = read.session();
    EXPECT_EQ (s.master->volumeDb.load(), 12.0f);
    EXPECT_FALSE (s.master->limiter.load());
    EXPECT_EQ (s.master->ceiling.load(), -12.0f);
    EXPECT_EQ (s.aux[0]->volumeDb.load(), -3.0f);
    EXPECT_TRUE (s.aux[0]->mute.load());
    EXPECT_EQ (s.aux[1]->volumeDb.load(), -80.0f);
    EXPECT_FALSE (s.aux[1]->mute.load()) << "the third element is ignored";

    EXPECT_EQ (s.groups[0]->volumeDb.load(), 4.5f);
    EXPECT_TRUE (s.groups[0]->mute.load());
    ASSERT_EQ (s.groups[0]->pendingInserts.size(), 1u);
    EXPECT_EQ (s.groups[0]->pendingInserts[0].desc, "<x/>");
    EXPECT_EQ (s.groups[0]->pendingInserts[0].state, "3.abc");
    EXPECT_TRUE (s.groups[0]->pendingInserts[0].bypass);
    for (size_t i = 1; i < s.groups.size(); ++i)
    {
        EXPECT_EQ (s.groups[i]->volumeDb.load(), 0.0f) << i;
        EXPECT_FALSE (s.groups[i]->mute.load()) << i;
        EXPECT_TRUE (s.groups[i]->limiter.load()) << i;
    }

    // Numbers that JSON text cannot hold but a value tree can: never a non-finite gain.
    auto* o = new juce::DynamicObject();
    o->setProperty ("masterDb", std::numeric_limits<double>::quiet_NaN());
    o->setProperty ("ceilingDb", std::numeric_limits<double>::infinity());
    // Braces are needed: with parentheses this would declare a function taking a juce::var. NaN
    // compares false with each bound, so limiting by comparison alone could let it through; it
    // must read as 0. The infinite ceiling ends at 0, not at the -1 of a missing key.
    Read odd { juce::var (o) };
    EXPECT_EQ (odd.session().master->volumeDb.load(), 0.0f);
    EXPECT_EQ (odd.session().master->ceiling.load(), 0.0f);
}

TEST (SessionFile, SnapshotsBindToTracksByPosition)
{
    Session session;
    // The ids lie far from the indexes 0 to 2, so a snapshot bound by id instead of by position
    // can't pass.
    for (int id : { 11, 12, 13 })
    {
        Track t;
        t.id = id;
        session.tracks.push_back (t);
    }

    // In the first snapshot the -6 goes to track 11, the null leaves 12 without a strip, the pan
    // goes to 13 and the fourth entry has no track. The last element, 7, is not an object but
    // still yields a snapshot, so the list keeps its length.
    const auto snapshots = readSnapshots (parse (R"([
        {"name": "Lunga", "tracks": [{"vol": -6}, null, {"pan": 0.5, "out": 9}, {"vol": -1}],
         "master": {"vol": 100, "mute": true}, "aux": [{"s0": -12}], "groups": [{}, {}, {}, {"solo": true}, {"solo": true}]},
        {"tracks": [{"trim": -40, "delay": 900}]},
        {"name": "Vuota", "tracks": null},
        7
    ])"), session);

    ASSERT_EQ (snapshots.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (snapshots[(size_t) i].id, i + 1);

    auto& a = snapshots[0];
    EXPECT_EQ (a.name, "Lunga");
    ASSERT_EQ (a.strips.size(), 2u) << "null entry left out, extra entry ignored";
    EXPECT_EQ (a.strips.at (11).vol, -6.0f);
    EXPECT_EQ (a.strips.at (11).s0, -80.0f);
    EXPECT_EQ (a.strips.at (13).pan, 0.5f);
    EXPECT_EQ (a.strips.at (13).out, 4) << "no bus beyond group 4";
    EXPECT_EQ (a.master.vol, 12.0f);
    EXPECT_TRUE (a.master.mute);
    EXPECT_EQ (a.aux[0].s0, -12.0f);
    EXPECT_EQ (a.aux[1].s0, -80.0f);
    EXPECT_TRUE (a.groups[3].solo);
    EXPECT_FALSE (a.groups[0].solo);

    auto& b = snapshots[1];
    EXPECT_TRUE (b.name.isEmpty());
    ASSERT_EQ (b.strips.size(), 1u) << "a short array covers the first tracks only";
    EXPECT_EQ (b.strips.at (11).trim, -24.0f);
    EXPECT_EQ (b.strips.at (11).delay, 500.0f);

    EXPECT_TRUE (snapshots[2].strips.empty());
    EXPECT_TRUE (snapshots[3].strips.empty());
    EXPECT_EQ (snapshots[3].master.s1, -80.0f);
}

// Everything this part writes comes back through the reader, with track ids that differ
// between the two sessions (snapshots bind by position).
TEST (SessionFile, WrittenTopLevelReadsBack)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    fillSmallSession (p);
    for (int i = 0; i < 3; ++i)
        p.tracks().createTrack();
    fieldsOf (p).session.tracks[2].hidden = true;
    fieldsOf (p).session.tracks[1].live->volumeDb.store (-7.5f);
    fieldsOf (p).session.tracks[2].live->outBus.store (3);
    fieldsOf (p).session.groups[1]->volumeDb.store (-2.25f);
    // Stored after the levels, the mute and the output bus are set, because a snapshot copies the
    // strips as they stand now; the checks at the end look for exactly these values.
    p.presets().storeSnapshot ("Tutto");
    p.presets().storeVisConfig ({});
    fieldsOf (p).viewPresets.push_back ({ "Largo", 2048.0, 48 });
    test::setSetting (p, &SessionSettings::notes, "Note\nsu due righe");
    test::setSetting (p, &SessionSettings::directorMix, true);
    test::setSetting (p, &SessionSettings::adrBeeps, 5);
    test::setSetting (p, &SessionSettings::adrNaming, "{cue}_{take}");
    test::setSetting (p, &SessionSettings::rulerTimecode, false);

    const auto file = test::testHome().getChildFile ("roundtrip.qly");
    ASSERT_TRUE (writeSessionFile (file, sessionToVar (p.files().copyForSave(), juce::Array<juce::var>())));
    Read read (juce::JSON::parse (file));

    test::PublishingProject other;
    auto& q = *other.project;
    q.newSession (false);
    for (int i = 0; i < 5; ++i)
        q.tracks().createTrack();   // ids 1..5; the three read tracks stand in as 3, 4, 5
    // Drops the tracks with ids 1 and 2. The iterators come from q.session(), which has to give
    // the same vector as the one erased from. What remains has ids 3, 4 and 5 where p's tracks
    // have 1, 2 and 3, so a snapshot bound by id would lose or misplace strips.
    fieldsOf (q).session.tracks.erase (q.session().tracks.begin(), q.session().tracks.begin() + 2);
    // The tracks go into the read session before applyLoadedSettings, which binds the snapshots to
    // them: the second entry, with vol -7.5, goes to id 4 and the third, with out 3, to id 5.
    read.session().tracks = q.session().tracks;
    fieldsOf (q).session = read.session();
    q.files().applyLoadedSettings (read.result);

    EXPECT_EQ (q.session().master->volumeDb.load(), -6.0f);
    EXPECT_EQ (q.session().master->ceiling.load(), -0.5f);
    EXPECT_EQ (q.session().aux[1]->volumeDb.load(), -12.0f);
    EXPECT_TRUE (q.session().aux[1]->mute.load());
    EXPECT_EQ (q.session().groups[1]->volumeDb.load(), -2.25f);
    EXPECT_TRUE (q.session().groups[3]->mute.load());

    ASSERT_EQ (q.session().adrCues.size(), 1u);
    const auto& cue = q.session().adrCues[0];
    const auto& orig = p.session().adrCues[0];
    EXPECT_EQ (std::tie (cue.id, cue.number, cue.in, cue.out, cue.status, cue.activeTake),
               std::tie (orig.id, orig.number, orig.in, orig.out, orig.status, orig.activeTake));
    EXPECT_EQ (cue.dialogue, orig.dialogue);
    EXPECT_EQ (cue.character + cue.scene + cue.reel, orig.character + orig.scene + orig.reel);

    ASSERT_EQ (q.session().markers.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (q.session().markers[i].pos, p.session().markers[i].pos);
        EXPECT_EQ (q.session().markers[i].name, p.session().markers[i].name);
        EXPECT_EQ (q.session().markers[i].colour, p.session().markers[i].colour);
    }
    EXPECT_EQ (q.session().markers[1].end, 5000);
    EXPECT_EQ (q.session().markers[2].end, -1);
    ASSERT_EQ (q.session().trackGroups.size(), 1u);
    EXPECT_EQ (q.session().trackGroups[0].name, "Dialoghi");

    EXPECT_EQ (q.settings().loudnessStandard, 3);
    EXPECT_EQ (q.settings().tcFormat, 4);
    EXPECT_EQ (q.settings().tcStart, 3600.0);
    EXPECT_FALSE (q.settings().rulerTimecode);
    EXPECT_EQ (q.settings().adrBeeps, 5);
    EXPECT_EQ (q.settings().adrNaming, "{cue}_{take}");
    EXPECT_EQ (q.settings().exportIn, 480000);
    EXPECT_EQ (q.settings().exportOut, 960000);
    EXPECT_EQ (q.settings().notes, p.settings().notes);
    EXPECT_TRUE (q.settings().directorMix);

    ASSERT_EQ (q.presets().getViewPresets().size(), 1u);
    EXPECT_EQ (q.presets().getViewPresets()[0].name, "Largo");
    EXPECT_EQ (q.presets().getViewPresets()[0].spp, 2048.0);
    EXPECT_EQ (q.presets().getViewPresets()[0].h, 48);
    ASSERT_EQ (q.presets().getVisConfigs().size(), 1u);
    EXPECT_EQ (q.presets().getVisConfigs()[0].name, "Configurazione 1");
    EXPECT_EQ (q.presets().getVisConfigs()[0].hidden, (std::vector<bool> { false, false, true }));

    ASSERT_EQ (q.presets().getSnapshots().size(), 1u);
    const auto& snap = q.presets().getSnapshots()[0];
    EXPECT_EQ (snap.id, 1);
    EXPECT_EQ (snap.name, "Tutto");
    ASSERT_EQ (snap.strips.size(), 3u);
    EXPECT_EQ (snap.strips.at (4).vol, -7.5f);
    EXPECT_EQ (snap.strips.at (5).out, 3);
    EXPECT_EQ (snap.master.vol, -6.0f);
    EXPECT_TRUE (snap.aux[1].mute);
    EXPECT_EQ (snap.groups[1].vol, -2.25f);

    // A recall on the loaded project reaches the strips of the loaded tracks.
    fieldsOf (q).session.tracks[1].live->volumeDb.store (5.0f);
    // The 1 is the snapshot's id, not its index. The level was moved to 5 just before, so finding
    // -7.5 again shows that the strip under id 4 reached the second track.
    ASSERT_TRUE (q.presets().recallSnapshot (1));
    EXPECT_EQ (q.session().tracks[1].live->volumeDb.load(), -7.5f);
}

namespace
{
// A plug-in with a state of its own, to tell a running plug-in's state from a stored one.
struct StatefulProcessor : test::GainTestProcessor
{
    StatefulProcessor() : GainTestProcessor (1.0f) {}
    void getStateInformation (juce::MemoryBlock& block) override { block.append ("live", 4); }
};
} // namespace

// A strip can hold inserts in two places: slots in its chain and entries read from a file that
// have not become slots. Both have to be written, chain first, or a save before the plug-ins are
// loaded would lose them.
TEST (SessionFile, InsertsWriteChainThenPendingAndReadAsPending)
{
    TrackLive strip;
    auto running = std::make_shared<InsertSlot>();
    auto processor = std::make_unique<StatefulProcessor>();
    processor->fillInPluginDescription (running->description);
    running->processor = std::move (processor);
    // Left over next to a running processor, this must lose to the state the processor gives, or
    // changes made since loading would not be saved.
    running->pendingState = "9.stale";
    running->ready = true;

    auto failed = std::make_shared<InsertSlot>();
    failed->description.name = "Assente";
    failed->description.pluginFormatName = "VST3";
    // There is no processor to ask, so the stored state and bypass are written as read. Saving a
    // session on a machine without the plug-in then keeps its settings.
    failed->pendingState = "5.saved";
    failed->bypass = true;
    failed->error = "Impossibile caricare il plug-in.";

    auto chain = std::make_shared<InsertChain>();
    chain->slots = { running, failed };
    strip.chain = chain;
    strip.pendingInserts.push_back ({ "<PLUGIN name=\"Letto\"/>", "3.xyz", true });

    const auto text = juce::JSON::toString (insertsToVar (strip), false, 15);
    const auto list = juce::JSON::parse (text);
    ASSERT_EQ (list.size(), 3);
    EXPECT_EQ (keysOf (list[0]).joinIntoString (","), "desc,bypass,state");

    juce::MemoryBlock live;
    live.append ("live", 4);
    EXPECT_EQ (list[0]["state"].toString(), live.toBase64Encoding()) << "a running plug-in gives its present state";
    EXPECT_EQ (list[1]["state"].toString(), "5.saved") << "a failed plug-in keeps the state it was read with";
    EXPECT_TRUE ((bool) list[1]["bypass"]);
    EXPECT_EQ (list[2]["desc"].toString(), "<PLUGIN name=\"Letto\"/>");

    juce::PluginDescription description;
    // desc holds the plug-in description as XML inside a JSON string. It has to load again even
    // for a slot that failed, since it is what tells which plug-in the entry stands for.
    auto xml = juce::parseXML (list[1]["desc"].toString());
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (description.loadFromXml (*xml));
    EXPECT_EQ (description.name, "Assente");
    EXPECT_EQ (description.pluginFormatName, "VST3");

    TrackLive back;
    readInserts (list, back);
    // A value that is not an array adds nothing and also leaves the three entries already read, so
    // the count below stays 3.
    readInserts (juce::var ("no"), back);
    ASSERT_EQ (back.pendingInserts.size(), 3u);
    EXPECT_EQ (back.pendingInserts[0].state, live.toBase64Encoding());
    EXPECT_FALSE (back.pendingInserts[0].bypass);
    EXPECT_TRUE (back.pendingInserts[1].bypass);
    EXPECT_EQ (back.pendingInserts[2].state, "3.xyz");
}
