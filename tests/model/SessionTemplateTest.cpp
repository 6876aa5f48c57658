/*
 * Pins down how a session is laid out from a template, how cues turn into character tracks, and
 * how recorded takes are named. Templates and cues act on a fixture project that starts with four
 * tracks, and the tests read the result back from its session. Take names are built in two stages:
 * a pattern is filled from the cue while {take} stays as text, and the take number is put in
 * afterwards.
 */
#include "model/SessionTemplate.h"
#include "model/TakeFileName.h"
#include "model/TrackRole.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (SessionTemplates, ThreeTemplatesInOrder)
{
    const auto& templates = sessionTemplates();
    ASSERT_EQ (templates.size(), 3u);
    // The same address on a second call shows that the list is one lasting object, so references
    // such as sessionTemplates()[0] stay usable.
    EXPECT_EQ (&templates, &sessionTemplates());
    EXPECT_EQ (templates[0].id, "dubbing");
    EXPECT_EQ (templates[1].id, "adr");
    EXPECT_EQ (templates[2].id, "mix");
    EXPECT_EQ (templates[1].name, "Solo registrazione ZEV");
}

TEST (SessionTemplates, ApplyingMakesRoleTracksOnTheirBuses)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    // Moved off its starting value so that the reset to 1 checked below can be told from a counter
    // that was not touched.
    fieldsOf (p).nextMarkerId = 9;

    struct Expected { const char* name; juce::uint32 colour; int bus; };
    const std::vector<Expected> dubbing { { "Guida", 0xff6fbf73, 4 }, { "M&E", 0xffe9944a, 2 },
                                          { "Effetti", 0xffe7c44a, 3 }, { "Dialoghi", 0xff6fbf73, 1 } };
    applySessionTemplate (p, sessionTemplates()[0]);
    ASSERT_EQ (p.session().tracks.size(), dubbing.size());
    for (size_t i = 0; i < dubbing.size(); ++i)
    {
        auto& t = fieldsOf (p).session.tracks[i];
        EXPECT_EQ (t.name, dubbing[i].name);
        EXPECT_EQ (t.colour.getARGB(), dubbing[i].colour) << t.name;
        EXPECT_EQ (t.live->outBus.load(), dubbing[i].bus) << t.name;
        EXPECT_EQ (t.live->trackType.load(), dubbing[i].bus) << t.name << ": role and bus coincide";
    }
    EXPECT_EQ (p.selection().currentTrack, fieldsOf (p).session.tracks.back().id);
    EXPECT_EQ (fieldsOf (p).nextMarkerId, 1);
    EXPECT_EQ (p.undoSteps().size(), 4u) << "each track is an undo step";

    applySessionTemplate (p, sessionTemplates()[1]);
    // Three tracks, not seven: applying a template replaces the tracks that the one before it
    // made.
    ASSERT_EQ (p.session().tracks.size(), 3u);
    EXPECT_EQ (p.session().tracks[1].name, "ZEV");
    EXPECT_EQ (p.session().tracks[1].live->trackType.load(), (int) roleDialogue);
    EXPECT_EQ (p.session().tracks[1].live->outBus.load(), 1);
}

TEST (SessionTemplates, CharacterTracks)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    // Names are trimmed and compared without regard to case, and blank ones are skipped, so these
    // four cues give two tracks. The first spelling, Sam, names the track.
    std::vector<AdrCue> cues (4);
    cues[0].character = " Sam ";
    cues[1].character = "Anna";
    cues[2].character = "sam";
    cues[3].character = "   ";

    EXPECT_EQ (p.tracks().addCharacterTracks ({}), 0);
    EXPECT_EQ (p.tracks().addCharacterTracks (cues), 2);
    ASSERT_EQ (p.session().tracks.size(), 6u);
    auto& sam = fieldsOf (p).session.tracks[4];
    auto& anna = fieldsOf (p).session.tracks[5];
    EXPECT_EQ (sam.name, "Sam");
    EXPECT_EQ (anna.name, "Anna");
    // The colour follows the track's index in the session: the two new tracks come after four
    // existing ones and take entries 4 and 5.
    EXPECT_EQ (sam.colour, theme::trackColours[4]);
    EXPECT_EQ (anna.colour, theme::trackColours[5]);
    EXPECT_EQ (sam.live->outBus.load(), 1);
    ASSERT_EQ (p.session().trackGroups.size(), 1u);
    EXPECT_EQ (p.session().trackGroups[0].name, "Dialoghi");
    EXPECT_EQ (sam.group, p.session().trackGroups[0].id);
    EXPECT_EQ (anna.group, p.session().trackGroups[0].id);

    // The same cues add nothing the second time, because both characters already have a track.
    EXPECT_EQ (p.tracks().addCharacterTracks (cues), 0);

    AdrCue cue;
    cue.character = "  sam";
    EXPECT_EQ (p.cues().trackForCharacter (cue), sam.id);
    cue.character = "Bob";
    EXPECT_EQ (p.cues().trackForCharacter (cue), -1);
    // Sets up an unnamed track that a blank character, once trimmed, would match if the lookup
    // compared names alone.
    fieldsOf (p).session.tracks[0].name = "";
    cue.character = "  ";
    EXPECT_EQ (p.cues().trackForCharacter (cue), -1) << "a blank character finds no track, not an unnamed one";
}

TEST (TakeFileName, FromPatternAndCue)
{
    AdrCue cue;
    cue.number = 7;
    cue.character = "Sam";
    cue.reel = "R2";

    struct Case { const char* pattern; const char* character; const char* scene; const char* reel; int number; const char* result; };
    // Empty fields take their separators with them, so {scena}_{bobina}_{cue} gives just 5.
    // Placeholders are case-sensitive, an empty pattern falls back to character, cue and take, and
    // an empty character becomes ZEV. A filled-in value can be filled again: a character named
    // {scena} ends up as the scene. Characters such as slashes, colons and quotes are dropped, and
    // {take} is left for takeAssetName.
    const Case cases[] = {
        { "{personaggio}_{scena}_{cue}_T{take}", "Sam", "", "R2", 7, "Sam_7_T{take}" },
        { "", "Sam", "", "R2", 7, "Sam_7_T{take}" },
        { "{progetto}-{bobina}-{cue}/{take}", "Sam", "", "R2", 7, "Serie-R2-7{take}" },
        { "{scena}_{bobina}_{cue}", "Sam", "", "", 5, "5" },
        { "{personaggio}_{cue}", "A/B:C", "", "", 1, "ABC_1" },
        { "{personaggio}_{cue}", "", "", "", 1, "ZEV_1" },
        { "{personaggio} {CUE}", "Sam", "", "", 1, "Sam {CUE}" },
        { "{personaggio}_{cue}", "x\"<>|?*\\#y\t\n", "", "", 2, "xy_2" },
        { "{personaggio}", "{scena}", "Esterno", "", 1, "Esterno" },
        // A name that starts with dots would hide the file.
        { "{personaggio}_{cue}", "..Sam", "", "", 3, "Sam_3" },
        { "{scena}_.{cue}", "Sam", "", "", 4, "4" },
    };
    for (auto& c : cases)
    {
        cue.character = c.character;
        cue.scene = c.scene;
        cue.reel = c.reel;
        cue.number = c.number;
        EXPECT_EQ (takeFileName (c.pattern, cue, "Serie"), c.result) << c.pattern << " / " << c.character;
    }

    const auto dated = takeFileName ("{data}", cue, "Serie");
    EXPECT_EQ (dated, juce::Time::getCurrentTime().formatted ("%Y%m%d"));
    EXPECT_EQ (dated.length(), 8);
}

TEST (TakeFileName, RecordingFilesAndPlacedTakes)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;

    struct Case { const char* sessionFile; int cue; const char* track; const char* name; };
    // Cue 0 means no cue, so the ADR part is left out, while 12 gives ADR12. Without a session
    // file the name starts with Sessione, otherwise with the file's name less its extension.
    const Case cases[] = {
        { "", 0, "Voce", "Sessione_Voce_20261214-090503.wav" },
        { "", 12, "Voce", "Sessione_ADR12_Voce_20261214-090503.wav" },
        { "Serie/Serie.qly", 3, "Dialoghi 2", "Serie_ADR3_Dialoghi 2_20261214-090503.wav" },
        { "", 1, "A/B:C?", "Sessione_ADR1_ABC_20261214-090503.wav" },
    };
    for (const auto& c : cases)
    {
        fieldsOf (p).currentFile = juce::String (c.sessionFile).isEmpty() ? juce::File() : test::scratchFolder().getChildFile (c.sessionFile);
        const auto file = takeRecordingFile (p, c.cue, c.track, "20261214-090503");
        EXPECT_EQ (file.getFileName(), c.name) << c.sessionFile << " / " << c.cue;
        EXPECT_EQ (file.getParentDirectory(), p.files().mediaFolder ("Registrazioni")) << c.sessionFile;
        EXPECT_EQ (takeSessionName (p), p.file() == juce::File() ? "Sessione" : "Serie");
    }

    EXPECT_EQ (takeAssetName ("Sam_7_T{take}", 3), "Sam_7_T3");
    EXPECT_EQ (takeAssetName ("{take}-{take}", 12), "12-12");
    EXPECT_EQ (takeAssetName ("Sam_7", 2), "Sam_7_T2") << "a pattern without {take} gets it appended";
}
