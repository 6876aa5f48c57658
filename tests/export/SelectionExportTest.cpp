// What the clip export and the original-file export take from the selection: the clip
// session, its range and name, the chosen format, and the source files with their names.

#include "export/SelectionExport.h"
#include "model/Project.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct Selection : ::testing::Test
{
    PublishingProject fixture;
    // Refers into fixture, which therefore has to be declared first: members are initialised in
    // the order of their declaration.
    Project& p = *fixture.project;

    /** A clip of a 48 kHz WAV written under name in folder, placed on the track. */
    juce::int64 place (int trackId, const juce::File& file, juce::int64 start, juce::int64 length = 24000)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        // An existing file is reused, so placing the same path twice gives two clips of one source
        // file. The file written here holds 48000 samples, one second, of which the default clip
        // length of 24000 takes half.
        if (! file.existsAsFile())
            EXPECT_TRUE (writeAudioFile (file, 48000.0, 1, 48000, sine (440.0, 48000.0, 0.3f)));
        const auto id = fieldsOf (p).nextClipId++;
        writableTrack (p, trackId)->clips.push_back (makeClip (id, loadTestAsset (fixture.formats, file), start, length));
        return id;
    }

    // Searches all tracks by id at each use, so the tests hold no reference into a clip list while
    // place() adds to it.
    Clip& clip (juce::int64 id)
    {
        for (auto& track : fieldsOf (p).session.tracks)
            for (auto& c : track.clips)
                if (c.id == id)
                    return c;
        ADD_FAILURE() << "no clip " << id;
        // ADD_FAILURE records the failure but does not leave the function, so some clip has to be
        // returned. This fallback needs a first track that holds a clip.
        return fieldsOf (p).session.tracks[0].clips[0];
    }

    juce::File folder = scratchFolder();
};
} // namespace

// The kept clips unmuted on tracks without mute, solo, versions or frozen render; the range
// spans them, the guide stays in, and the first kept clip names the export.
TEST_F (Selection, TheClipSessionKeepsOnlyTheSelectedClipsThatSound)
{
    const int muted = p.tracks().addTrack(), soloed = p.tracks().addTrack();
    const auto cue7 = addSecondsCue (p, 7, 1.0, 3.0, "NARRATORE");
    const auto a = place (muted, folder.getChildFile ("a.wav"), 48000);
    // Ends at 120000 + 12000 = 132000, the range end expected below; clip a, which begins at
    // 48000, sets the range start.
    const auto b = place (soloed, folder.getChildFile ("b.wav"), 120000, 12000);
    // Shares b's track but is not selected, and begins before both: if it counted, the range would
    // start at 0.
    const auto other = place (soloed, folder.getChildFile ("c.wav"), 0);
    clip (a).cueId = cue7;
    clip (a).takeNo = 3;
    clip (a).muted = true;
    p.findTrack (muted)->live->mute = true;
    p.findTrack (soloed)->live->solo = true;
    // Set on the track that holds b, so that the null check on the exported tracks below has a
    // render to find missing.
    writableTrack (p, soloed)->frozen = makeAsset ("congelata", 1000);
    p.selector().setSelectedClips ({ a, b });

    Session clips;
    ExportOptions options;
    juce::String name = "old";
    ASSERT_TRUE (sessionForSelectedClips (p, clips, options, name));
    // The cue number padded to two digits, the character, then T and the take: 7, NARRATORE and 3.
    EXPECT_EQ (name, "07_NARRATORE_T3");
    EXPECT_TRUE (options.useRange);
    EXPECT_EQ (options.rangeStart, 48000);
    EXPECT_EQ (options.rangeEnd, 132000);
    EXPECT_FALSE (options.excludeGuide);
    // Unselected material is dropped clip by clip; the number of tracks stays that of the project.
    ASSERT_EQ (clips.tracks.size(), p.session().tracks.size());
    for (const auto& track : clips.tracks)
    {
        EXPECT_FALSE (track.live->mute.load() || track.live->solo.load()) << track.name;
        EXPECT_EQ (track.frozen, nullptr);
        for (const auto& kept : track.clips)
        {
            EXPECT_NE (kept.id, other);
            EXPECT_FALSE (kept.muted);
        }
    }
    // The exported tracks need a live state of their own: if they shared the project's, clearing
    // mute for the export would unmute the track in the project too.
    EXPECT_TRUE (p.findTrack (muted)->live->mute.load()) << "the live mixer keeps its mute";
    EXPECT_TRUE (clip (a).muted);

    struct Case { const char* what; int number; const char* character; int take; const char* clipName; const char* expected; };
    const Case names[] = {
        { "cue without character", 4, "", 2, "", "04_ZEV_T2" },
        { "no cue: the clip's name", 0, "", 0, "Battuta", "Battuta" },
    };
    p.selector().setSelectedClips ({ a });
    for (const auto& c : names)
    {
        // Number 0 stands for no cue and sets the id to 0. A case with a number adds a cue of its
        // own, so the name no longer comes from cue 7.
        clip (a).cueId = c.number > 0 ? addSecondsCue (p, c.number, 1.0, 2.0, c.character) : 0;
        clip (a).takeNo = c.take;
        clip (a).name = c.clipName;
        ASSERT_TRUE (sessionForSelectedClips (p, clips, options, name)) << c.what;
        EXPECT_EQ (name, c.expected) << c.what;
    }
    clip (a).name = {};
    ASSERT_TRUE (sessionForSelectedClips (p, clips, options, name));
    EXPECT_EQ (name, clip (a).asset->name) << "no cue and no clip name: the file's";
    EXPECT_TRUE (name.isNotEmpty());

    // Only clips whose media are missing: nothing to export.
    clip (a).asset->missing = true;
    // Clip b still has its media, so it must stay out of the selection for the call to return
    // false.
    p.selector().setSelectedClips ({ a });
    EXPECT_FALSE (sessionForSelectedClips (p, clips, options, name));
}

TEST (ClipExportFormat, FollowsTheChosenExtensionInAnyCase)
{
    // Both aif and aiff give aiff, while an extension outside the supported ones, such as ogg, or
    // none at all falls back to wav.
    const std::pair<const char*, const char*> cases[] = {
        { "mix.FLAC", "flac" }, { "mix.ogg", "wav" }, { "scena.aif", "aiff" }, { "scena.AIFF", "aiff" },
        { "voce.mp3", "mp3" },  { "senza", "wav" },   { "x.wav", "wav" },
    };
    for (const auto& [chosen, format] : cases)
        EXPECT_EQ (clipExportFormat (juce::File ("/tmp").getChildFile (chosen)), format) << chosen;
}

// Each source file once, from its first clip; a take named after its cue, with the
// source's extension; missing files and unselected clips left out.
TEST_F (Selection, SourceFilesAreListedOnceWithTheirCopiesNames)
{
    const int t1 = p.tracks().addTrack(), t2 = p.tracks().addTrack();
    const auto take = folder.getChildFile ("presa.wav");
    // Written before place() is called, which then finds the file and only loads it.
    ASSERT_TRUE (writeAudioFile (take, 48000.0, 1, 48000, sine (440.0, 48000.0)));
    const auto first = place (t1, take, 0);
    // The same file as first, on another track and without a cue: it must neither add a second
    // entry nor change the name taken from first.
    const auto again = place (t2, take, 96000);
    const auto scene = place (t2, folder.getChildFile ("uno/scena.wav"), 0);
    const auto gone = place (t1, folder.getChildFile ("via.wav"), 96000);
    const auto unselected = place (t1, folder.getChildFile ("altro.wav"), 200000);
    // Deleted only after its clip was placed, and the test leaves the asset's missing flag alone,
    // so the listing has to notice that the file is gone from the disk.
    ASSERT_TRUE (folder.getChildFile ("via.wav").deleteFile());
    clip (first).cueId = addSecondsCue (p, 7, 0.0, 1.0, "NARRATORE");
    clip (first).takeNo = 3;
    juce::ignoreUnused (unselected);
    p.selector().setSelectedClips ({ first, again, scene, gone });

    const auto files = sourceFilesForSelection (p);
    // Four selected clips give two entries: again shares presa.wav with first, and via.wav no
    // longer exists.
    ASSERT_EQ (files.size(), 2u);
    EXPECT_EQ (files[0].first, take);
    EXPECT_EQ (files[0].second, "07_NARRATORE_T3.wav");
    EXPECT_EQ (files[1].first, folder.getChildFile ("uno/scena.wav"));
    // The source lies in the subfolder uno, but the copy's name carries no folder.
    EXPECT_EQ (files[1].second, "scena.wav");

    p.selector().setSelectedClips ({ again });
    ASSERT_EQ (sourceFilesForSelection (p).size(), 1u);
    EXPECT_EQ (sourceFilesForSelection (p)[0].second, "presa.wav") << "the second clip has no cue";
}
