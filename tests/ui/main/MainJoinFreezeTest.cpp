// Joining clips and freezing tracks from a real main component (no JACK server): the
// command's rule in the Modifica menu, the timeline's clip and track menus chosen by item
// id, the real join and freeze renders into "Elaborati"; and the freeze refused while an
// engine on a synthetic device records.

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "export/ProjectRenderers.h"
#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SyntheticDevice.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandIds.h"
#include "ui/main/EditActions.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainUi.h"
#include "ui/timeline/menus/TimelineMenus.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Joins and freezes real WAV clips in a main component by applying menu items by id, then checks
// the session, the rendered files and the message boxes caught by the seam. A test places clips,
// sets the selection, builds a menu and chooses from it; the menu has to be built after the
// selection, because its texts, enabled states and targets are read from that moment. Renders run
// as jobs, so results are read only after waitForJobs(). The recording test does without this
// fixture and calls EditActions directly on an engine of its own.
struct JoinFreeze : ::testing::Test
{
    // The main component is made in the body, when the member initialisers have already set up the
    // server switch and the seam, and after the settings have been cleared and the terms accepted.
    JoinFreeze()
    {
        getSettings()->clear();
        acceptTerms();
        main = std::make_unique<MainComponent>();
    }

    Project& project() const { return main->getProject(); }
    TimelineView& timeline() const { return main->getTimeline(); }

    /** A clip of half a second of tone, written as its own WAV, on the track at start. */
    juce::int64 place (int trackId, const juce::String& name, juce::int64 start)
    {
        const auto file = folder.getChildFile (name);
        // 24000 samples at 48000 Hz are the half second, and the clip below has the same length,
        // so it covers the whole file. A fatal assertion cannot stand in a function that returns a
        // value, hence EXPECT.
        EXPECT_TRUE (writeAudioFile (file, 48000.0, 1, 24000, sine (440.0, 48000.0, 0.3f)));
        auto& p = project();
        const auto id = fieldsOf (p).nextClipId++;
        writableTrack (p, trackId)->clips.push_back (makeClip (id, loadTestAsset (main->getFormatManager(), file), start, 24000));
        return id;
    }

    // Applies the item with the kind and context its menu was built with, without showing the
    // menu. It does not look at whether the item is enabled, so a test can also send a greyed one.
    void choose (const TimelineMenus::Menu& menu, int item)
    {
        TimelineMenus::apply (&timeline(), menu.kind, menu.context, item);
    }

    // Posted messages run first, since a count of zero could otherwise mean that the job has not
    // begun. False when either wait fails.
    bool waitForJobs()
    {
        // What was asked may start its job in a posted message.
        return runPostedMessages() && runMessageLoopUntil ([this] { return project().getPendingJobs() == 0; }, 60000);
    }

    juce::PopupMenu editMenu() const
    {
        const auto names = static_cast<juce::MenuBarModel&> (*main).getMenuBarNames();
        return static_cast<juce::MenuBarModel&> (*main).getMenuForIndex (names.indexOf ("Modifica"), "Modifica");
    }

    // Declared before main, as is the seam, so both outlast it: members are destroyed in reverse
    // order.
    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    std::unique_ptr<MainComponent> main;
    juce::File folder = scratchFolder();
};

/** The menu's item with that id (not in submenus), or null. */
const juce::PopupMenu::Item* itemWithId (const juce::PopupMenu& menu, int id)
{
    // The pointer returned leads into the menu's own items, so the caller must keep the menu alive
    // while using it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST_F (JoinFreeze, JoinWaitsForTwoLiveClipsOfOneTrackThenRendersOneFile)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    const int t = p.tracks().addTrack();
    const auto a = place (t, "a.wav", 0), b = place (t, "b.wav", 48000);

    struct Case { const char* name; std::set<juce::int64> selected; bool secondMuted; };
    // Both cases leave one live clip: the first selects only a, the second selects both but mutes
    // b.
    const Case refused[] = { { "one clip", { a }, false }, { "the other muted", { a, b }, true } };
    for (const auto& c : refused)
    {
        // Index 1 is b, the clip placed second.
        writableTrack (p, t)->clips[1].muted = c.secondMuted;
        p.selector().setSelectedClips (c.selected);
        EXPECT_FALSE (isActive (*main, CommandIds::joinSelectedClips)) << c.name;
        EXPECT_FALSE (commandItem (editMenu(), CommandIds::joinSelectedClips).isEnabled) << c.name;

        const auto menu = timeline().menus().clipMenu (a);
        const auto* join = itemWithId (menu.menu, 12);
        ASSERT_NE (join, nullptr) << c.name << ": the clip menu offers the join once it is set";
        EXPECT_EQ (join->text, "Unisci i clip selezionati (JOIN)");
        EXPECT_FALSE (join->isEnabled) << c.name;
        // The greyed item is applied all the same, and each case must answer with one box.
        choose (menu, 12);
    }
    // Waits for at least two boxes, then lets the remaining messages run, so that a surplus box
    // would break the exact count below.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() >= 2; }, 30000)) << "the refusals never came";
    ASSERT_TRUE (runPostedMessages()) << "what the refusals posted was never handled";
    ASSERT_EQ (seam.boxes.size(), 2u);
    for (const auto& box : seam.boxes)
        EXPECT_EQ (box.message, "Seleziona almeno due clip sulla stessa traccia (i clip silenziati non si uniscono).");
    EXPECT_EQ (p.findTrack (t)->clips.size(), 2u);

    writableTrack (p, t)->clips[1].muted = false;
    p.selector().setSelectedClips ({ a, b });
    const auto item = commandItem (editMenu(), CommandIds::joinSelectedClips);
    EXPECT_TRUE (item.isEnabled);
    // Counted after the clip is unmuted and selected, so that only the join can add to it.
    const auto steps = p.undoSteps().size();
    // Qualified because the fixture's own choose() hides this one, which takes a menu bar item.
    ASSERT_TRUE (test::choose (item));
    ASSERT_TRUE (waitForJobs());

    const auto& clips = p.findTrack (t)->clips;
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_EQ (clips[0].start, 0);
    // The clips cover 0 to 24000 and 48000 to 72000; the joined one runs from the first start to
    // the last end, with the gap of 24000 included.
    EXPECT_EQ (clips[0].length, 72000);
    EXPECT_EQ (clips[0].asset->file.getParentDirectory(), p.files().mediaFolder ("Elaborati"));
    EXPECT_TRUE (clips[0].asset->file.existsAsFile());
    EXPECT_EQ (p.undoSteps().size(), steps + 1) << "one undo step";
    // Still the two refusals: the join that worked opened no box.
    EXPECT_EQ (seam.boxes.size(), 2u);
}

// The track menu's freeze toggles each track of its list on its own, and stops playback.
TEST_F (JoinFreeze, TheTrackMenuFreezesLiveTracksAndUnfreezesFrozenOnes)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    const int first = p.tracks().addTrack(), second = p.tracks().addTrack();
    place (first, "uno.wav", 0);
    place (second, "due.wav", 0);

    // Playback has to run first, or the stop checked below would prove nothing.
    main->getEngine().transport.play();
    auto menu = timeline().menus().trackMenu (first);
    const auto* freeze = itemWithId (menu.menu, 15);
    ASSERT_NE (freeze, nullptr);
    EXPECT_EQ (freeze->text, "Congela la traccia (Freeze: rende EQ, compressore e plug-in)");
    choose (menu, 15);
    // Checked before any message runs: playback stops within the call, not when the render ends.
    EXPECT_FALSE (main->getEngine().transport.isPlaying());
    ASSERT_TRUE (waitForJobs());
    ASSERT_NE (p.findTrack (first)->frozen, nullptr);
    EXPECT_EQ (p.findTrack (first)->frozen->file.getParentDirectory(), p.files().mediaFolder ("Elaborati"));

    p.selector().setSelectedTracks ({ first, second });
    // Built again, because the earlier menu holds the text and targets from before the freeze. The
    // text follows the clicked track, which is frozen, although the second target is not.
    menu = timeline().menus().trackMenu (first);
    EXPECT_EQ (itemWithId (menu.menu, 15)->text, "Scongela la traccia (Unfreeze)");
    ASSERT_EQ (menu.context.targets, std::vector<int> ({ first, second }));
    choose (menu, 15);
    ASSERT_TRUE (waitForJobs());
    // One choice had opposite effects: the first track was frozen and is now live, the second was
    // live and is now frozen.
    EXPECT_EQ (p.findTrack (first)->frozen, nullptr);
    EXPECT_NE (p.findTrack (second)->frozen, nullptr);
    EXPECT_TRUE (seam.boxes.empty());
}

TEST (FreezeCommand, NothingHappensWhileRecording)
{
    // Declared before the project, which keeps a pointer to its transport.
    AudioEngine engine;
    SyntheticDevice device (48000.0, 512, 2, 2);
    engine.audioDeviceAboutToStart (&device);
    PublishingProject fixture { ProjectLinks { nullptr, &engine.transport, &projectRenderer() } };
    auto& p = *fixture.project;
    const int track = p.tracks().addTrack();
    writableTrack (p, track)->clips.push_back (makeClip (fieldsOf (p).nextClipId++, makeAsset ("tono", 24000), 0, 24000));
    MainUi ui;
    EditActions edits (p, engine, ui);

    // An empty text means that the recording has started; otherwise the refusal below would not be
    // tested.
    ASSERT_EQ (engine.startRecording ({ { track, scratchFolder().getChildFile ("take.wav"), 1 } }), "");
    engine.transport.play();
    edits.freezeTracks ({ track });
    // A freeze that began by a posted message would show only after this, so the checks for no
    // frozen file and no job come later.
    ASSERT_TRUE (runPostedMessages()) << "what the refused freeze posted was never handled";
    EXPECT_EQ (p.findTrack (track)->frozen, nullptr);
    EXPECT_EQ (p.getPendingJobs(), 0);
    EXPECT_TRUE (engine.transport.isPlaying()) << "the recording plays on";

    engine.transport.stop();
    engine.stopRecording();
    edits.freezeTracks ({ track, 999 });
    // The job count alone could be zero before the job begins, so the frozen file is awaited too.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.getPendingJobs() == 0 && p.findTrack (track)->frozen != nullptr; }, 60000))
        << "once the recording has ended the same call freezes; an id without a track is skipped";
}
