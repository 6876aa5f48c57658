// The session check's rules on sessions built here with real assets (one of them marked
// missing as a moved file leaves it) and pictures probed from videos made by ffmpeg:
// each rule's sentence and jump target, and the order by severity, then by rule.

#include "export/SessionCheck.h"
#include "model/Project.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
struct CheckSession
{
    /** A track with one clip of a real asset, given its role, bus and mute; its id. */
    int trackWithClip (const juce::String& name, int role, int bus, bool muted = false)
    {
        const int id = p.tracks().addTrack();
        auto* track = writableTrack (p, id);
        track->name = name;
        track->live->trackType = role;
        track->live->outBus = bus;
        track->live->mute = muted;
        track->clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 4800));
        return id;
    }

    int cue (int number, int status, const juce::String& character = "Anna")
    {
        AdrCue c;
        c.number = number;
        c.character = character;
        c.status = status;
        c.in = number * 48000;
        c.out = c.in + 24000;
        return p.cues().addCue (c);
    }

    /** Attaches a video made by ffmpeg at that rate (a frame-rate text ffmpeg reads). */
    void attachVideo (const juce::String& rate)
    {
        const auto film = folder.getChildFile ("film_" + rate.replaceCharacter ('/', '_') + ".mp4");
        ASSERT_TRUE (test::runProgram ({ "ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc=size=160x120:rate=" + rate + ":duration=1", "-pix_fmt", "yuv420p",
                                         film.getFullPathName() }));
        int calls = 0;
        juce::String error;
        p.files().setVideo (film, [&] (juce::String e) { ++calls; error = e; });
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 120000));
        ASSERT_EQ (error, "");
        ASSERT_NE (p.session().video, nullptr);
    }

    test::PublishingProject f;
    Project& p = *f.project;
    juce::File folder = test::scratchFolder();
    std::shared_ptr<Asset> asset = test::wavAsset (f.formats, "voce", 48000, 4);
};

juce::StringArray textsOf (const std::vector<check::Issue>& issues)
{
    juce::StringArray texts;
    for (const auto& i : issues)
        texts.add (juce::String (i.severity) + " " + i.text);
    return texts;
}
} // namespace

TEST (SessionCheck, ANewSessionIsOnlyEmpty)
{
    CheckSession s;
    const auto issues = check::run (s.p);
    ASSERT_EQ (issues.size(), 1u) << textsOf (issues).joinIntoString ("\n");
    EXPECT_EQ (issues[0].severity, 1);
    EXPECT_EQ (issues[0].text, "La sessione e' vuota: nessun clip e nessun cue.");
}

TEST (SessionCheck, TracksCuesAndMissingFilesInSeverityThenRuleOrder)
{
    CheckSession s;
    auto& p = s.p;
    const int dialogue = s.trackWithClip ("Mirel", 1, 0, true);
    const int unassigned = s.trackWithClip ("Rumori", 0, 0);
    s.trackWithClip ("Guida", 4, 4);

    // A second asset whose file was moved away: it is missing once however many clips use it.
    const auto moved = s.folder.getChildFile ("spostato.wav");
    auto gone = test::writtenAsset (s.f.formats, moved, test::sine (440.0, 48000.0), 4800);
    ASSERT_TRUE (moved.deleteFile());
    gone->missing = true;
    writableTrack (p, dialogue)->clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, gone, 0, 4800));
    writableTrack (p, unassigned)->clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, gone, 9600, 4800));

    const int redo = s.cue (1, CueStatus::ToRedo, "Bruno");
    const int approvedNoTake = s.cue (2, CueStatus::Approved);
    const int firstToRecord = s.cue (3, CueStatus::ToRecord);
    s.cue (4, CueStatus::ToRecord);
    const int recorded = s.cue (5, CueStatus::Recorded);
    // Cue 5 has two takes that are not rejected: undecided.
    for (int take = 1; take <= 2; ++take)
    {
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, s.asset, 5 * 48000, 4800);
        clip.cueId = recorded;
        clip.takeNo = take;
        writableTrack (p, dialogue)->clips.push_back (clip);
    }

    const auto issues = check::run (p);
    const juce::StringArray expected {
        "2 File mancante: " + moved.getFullPathName() + "  (File > Ricollega i media)",
        "1 La traccia \"Rumori\" ha dei clip ma nessun ruolo (Dialoghi, M&E, Effetti o Guida): non finisce negli stem.",
        "1 Cue 1 (Bruno) da rifare.",
        "1 Cue 2 segnato come registrato ma senza take.",
        "1 1 cue ha piu' di un take: scegli il migliore e scarta gli altri (finestra ZEV > TIENI QUESTO).",
        "1 2 cue ancora da registrare (il primo e' il 3).",
        "0 La traccia \"Mirel\" non e' sul bus del suo ruolo (Dialoghi): negli stem non compare.",
        "0 La traccia \"Mirel\" e' in mute.",
        "0 1 cue registrato ma non ancora approvato.",
    };
    EXPECT_EQ (textsOf (issues), expected) << textsOf (issues).joinIntoString ("\n");

    ASSERT_EQ (issues.size(), (size_t) expected.size());
    struct Jump
    {
        size_t index;
        int cueId, trackId;
    };
    for (const auto& j : { Jump { 0, 0, 0 }, Jump { 1, 0, unassigned }, Jump { 2, redo, 0 }, Jump { 3, approvedNoTake, 0 },
                           Jump { 4, 0, 0 }, Jump { 5, firstToRecord, 0 }, Jump { 6, 0, dialogue }, Jump { 7, 0, dialogue } })
    {
        EXPECT_EQ (issues[j.index].cueId, j.cueId) << j.index;
        EXPECT_EQ (issues[j.index].trackId, j.trackId) << j.index;
    }

    // On its role's bus and heard, the dialogue track says nothing more.
    p.findTrack (dialogue)->live->outBus = 1;
    p.findTrack (dialogue)->live->mute = false;
    const auto after = textsOf (check::run (p));
    EXPECT_FALSE (after.joinIntoString ("|").contains ("Mirel"));
}

// A take split or comped into pieces is one take: a cue whose one open take was cut is
// decided, and only the cue with two open takes counts as undecided.
TEST (SessionCheck, ATakeCutIntoPiecesIsOneTakeForTheUndecidedCues)
{
    CheckSession s;
    auto& p = s.p;
    const int track = s.trackWithClip ("Voce", 1, 1);

    // Each cue at its number in seconds; every take 0.1 s from its in point.
    const auto take = [&] (int cueId, int takeNo, bool rejected) {
        const auto* cue = p.cues().findCue (cueId);
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, s.asset, cue->in, 4800);
        clip.cueId = cueId;
        clip.takeNo = takeNo;
        clip.rejected = rejected;
        writableTrack (p, track)->clips.push_back (clip);
        return clip.id;
    };
    const int split = s.cue (1, CueStatus::Recorded);
    const int comped = s.cue (2, CueStatus::Recorded);
    const int rejectedSplit = s.cue (3, CueStatus::Recorded);
    for (const int id : { split, comped, rejectedSplit })
        p.cues().editCue (id, [] (AdrCue& c) { c.activeTake = 1; });

    // Cue 1: its one take split in two.
    ASSERT_NE (p.clips().splitClip (take (split, 1, false), 48000 + 2400), 0);
    // Cue 2: take 1 comped over its middle, which cuts take 2 below it as well: two open takes.
    const auto compedTake = take (comped, 1, false);
    take (comped, 2, false);
    p.timeEdits().compRange (track, compedTake, 2 * 48000 + 1200, 2 * 48000 + 2400);
    // Cue 3: take 1 open and split, take 2 rejected and split.
    ASSERT_NE (p.clips().splitClip (take (rejectedSplit, 1, false), 3 * 48000 + 2400), 0);
    ASSERT_NE (p.clips().splitClip (take (rejectedSplit, 2, true), 3 * 48000 + 2400), 0);
    ASSERT_EQ (p.cues().takesForCue (split).size() + p.cues().takesForCue (comped).size()
                   + p.cues().takesForCue (rejectedSplit).size(), 2u + 6u + 4u);

    const auto texts = textsOf (check::run (p));
    const juce::StringArray undecided { "1 1 cue ha piu' di un take: scegli il migliore e scarta gli altri (finestra ZEV > TIENI QUESTO)." };
    juce::StringArray said;
    for (const auto& t : texts)
        if (t.contains ("di un take"))
            said.add (t);
    EXPECT_EQ (said, undecided) << texts.joinIntoString ("\n");
    EXPECT_EQ (p.cues().countUndecidedCues(), 1);
}

TEST (SessionCheck, TheVideoItsRateItsOffsetAndItsFile)
{
    struct Case
    {
        const char* rate;
        int format;
        double offset;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "25", 1, 0.0, { "1 Il video e' a 25.000 fps ma il timecode della sessione e' 24 fps: i timecode non corrisponderanno al video." } },
        { "24000/1001", 0, 0.0, {} },
        { "25", 2, 0.0125, { "0 Il video e' spostato di 12.5 ms rispetto all'audio." } },
        { "25", 2, -0.04, { "0 Il video e' spostato di -40 ms rispetto all'audio." } },
    };

    for (const auto& c : cases)
    {
        CheckSession s;
        s.trackWithClip ("Guida", 4, 4);
        s.attachVideo (c.rate);
        test::setSetting (s.p, &SessionSettings::tcFormat, c.format);
        s.p.files().setVideoOffset (c.offset);
        const auto seen = textsOf (check::run (s.p));
        EXPECT_EQ (seen, c.expected.isEmpty() ? juce::StringArray ("0 Nessun problema trovato.") : c.expected)
            << c.rate << " " << c.format << ": " << seen.joinIntoString ("|");
    }

    // The session file named a video that is not loaded.
    CheckSession s;
    const int guide = s.trackWithClip ("Guida", 4, 4);
    fieldsOf (s.p).missingVideoPath = "/film/perduto.mov";
    EXPECT_EQ (textsOf (check::run (s.p)), juce::StringArray ("2 Video mancante: /film/perduto.mov  (File > Ricollega i media)"));

    // Cues without a guide track.
    s.p.findTrack (guide)->live->trackType = 1;
    s.p.findTrack (guide)->live->outBus = 1;
    fieldsOf (s.p).missingVideoPath = {};
    s.cue (1, CueStatus::Approved);
    auto clip = test::makeClip (fieldsOf (s.p).nextClipId++, s.asset, 48000, 4800);
    clip.cueId = s.p.session().adrCues[0].id;
    clip.takeNo = 1;
    writableTrack (s.p, guide)->clips.push_back (clip);
    EXPECT_EQ (textsOf (check::run (s.p)), juce::StringArray ("0 Non c'e' una traccia Guida: Allinea alla guida non e' disponibile."));
}
