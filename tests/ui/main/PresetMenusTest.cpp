// The view preset, snapshot and track preset submenus of a real main component on the test
// display: items chosen by id as the menu bar hands them over, the name prompt answered
// through the dialog seam, preset files in the private HOME.

#include "model/Project.h"
#include "model/TrackPresetFiles.h"
#include "support/ChannelStripParts.h"
#include "support/MainOnScreen.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr int trackMenu = 2, viewMenu = 7;

/** "text" per item, "(text)" when greyed, "|" for a separator, "text>" for a submenu. */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            parts.add ("|");
        else
        {
            const auto text = item.text + (item.subMenu != nullptr ? ">" : "");
            parts.add (item.isEnabled ? text : "(" + text + ")");
        }
    }
    return parts.joinIntoString (" / ");
}

/** A submenu of a menu of the bar, as the bar builds it now; empty when missing. */
juce::PopupMenu submenu (MainComponent& main, int menuIndex, const juce::String& title)
{
    return submenuOf (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (menuIndex, {}), title);
}

/** Chooses the item of an already built menu, and lets its action and any prompt run. */
void choose (MainComponent& main, const juce::PopupMenu& menu, const juce::String& text, int menuIndex)
{
    const auto* item = findItem (menu, text);
    ASSERT_NE (item, nullptr) << text << " in " << describe (menu);
    ASSERT_TRUE (item->isEnabled) << text;
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (item->itemID, menuIndex);
    // The item's action, then a prompt's posted answer and what that posts in turn, then
    // the end of a preset file's read.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE (runPostedMessages()) << text << ": what the choice posted was never handled";
    ASSERT_TRUE (runMessageLoopUntil ([&main] { return main.getProject().getJobProgress() < 0.0f; }, 30000))
        << text << ": the job the choice started never ended";
}

/** Holds every thread of the jobs' pool until released (at the latest when it goes). */
struct BusyJobPool
{
    BusyJobPool()
    {
        for (int i = 0; i < JobLauncher::poolThreads(); ++i)
            jobs.launch ([this] (const JobStamp&) -> JobLauncher::Completion {
                std::unique_lock<std::mutex> hold (lock);
                ++held;
                changed.notify_all();
                changed.wait (hold, [this] { return released; });
                return {};
            });
        std::unique_lock<std::mutex> hold (lock);
        allHeld = changed.wait_for (hold, std::chrono::seconds (30), [this] { return held == JobLauncher::poolThreads(); });
    }
    ~BusyJobPool() { release(); }
    void release()
    {
        const std::lock_guard<std::mutex> hold (lock);
        released = true;
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool released = false, allHeld = false;
    JobLauncher jobs { [] { return JobStamp {}; } };   // last: it waits for the holds to end
};

/** The prompts' seam: each prompt is answered with the next text, or dismissed when none is left. */
struct Answers
{
    dialogs::TestSeam seam;
    juce::StringArray next;

    Answers()
    {
        seam.enter = [this] (const dialogs::Prompt&, juce::String& text) {
            if (next.isEmpty())
                return false;
            text = next[0];
            next.remove (0);
            return true;
        };
    }
    const dialogs::Prompt& lastPrompt() const { return seam.prompts.back(); }
};

const char* const viewTitle = "Preset di vista e visibilita' delle tracce";

std::vector<int> addTracks (Project& p, int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back (p.tracks().addTrack());
    return ids;
}

int heightOf (const Project& p, int id) { return p.findTrack (id)->live->view.height.load(); }

void clearModified (Project& p)
{
    juce::String error;
    ASSERT_TRUE (p.files().save (scratchFolder().getChildFile ("presets.qly"), error)) << error;
    ASSERT_FALSE (p.isModified());
}
} // namespace

//==============================================================================
TEST (PresetMenus, ViewPresetsStoreRecallAndDelete)
{
    Answers answers;
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    auto& timeline = main.getTimeline();
    const auto tracks = addTracks (p, 3);
    ASSERT_TRUE (runPostedMessages()) << "the new tracks' change message was never handled";

    // The prompt: its title, field and initial name; the answer trimmed.
    timeline.setAllTrackHeights (90);
    timeline.setSamplesPerPixel (200.0);
    answers.next = { "  Largo " };
    choose (main, submenu (main, viewMenu, viewTitle), "Salva zoom e altezza delle tracce come preset...", viewMenu);
    ASSERT_EQ (answers.seam.prompts.size(), 1u);
    EXPECT_EQ (answers.lastPrompt().title, "Nuovo preset di vista");
    EXPECT_EQ (answers.lastPrompt().text, "Vista 1");
    EXPECT_EQ (answers.lastPrompt().editorName, "n");
    EXPECT_EQ (answers.lastPrompt().editorLabel, "Nome");
    ASSERT_EQ (p.presets().getViewPresets().size(), 1u);
    EXPECT_EQ (p.presets().getViewPresets()[0].name, "Largo");
    EXPECT_DOUBLE_EQ (p.presets().getViewPresets()[0].spp, timeline.getSamplesPerPixel());
    EXPECT_EQ (p.presets().getViewPresets()[0].h, timeline.averageTrackHeight());
    EXPECT_EQ (p.presets().getViewPresets()[0].h, 90);

    timeline.setAllTrackHeights (60);
    timeline.setSamplesPerPixel (1200.0);
    answers.next = { "Stretto" };
    choose (main, submenu (main, viewMenu, viewTitle), "Salva zoom e altezza delle tracce come preset...", viewMenu);
    ASSERT_EQ (p.presets().getViewPresets().size(), 2u);

    // With two presets the prompt proposes "Vista 3"; blank and empty answers store nothing.
    for (const auto* blank : { "", "   " })
    {
        answers.next = { blank };
        choose (main, submenu (main, viewMenu, viewTitle), "Salva zoom e altezza delle tracce come preset...", viewMenu);
        EXPECT_EQ (answers.lastPrompt().text, "Vista 3");
        EXPECT_EQ (p.presets().getViewPresets().size(), 2u) << "answer \"" << blank << "\"";
    }

    // Choosing a preset sets every track's height, then the zoom.
    choose (main, submenu (main, viewMenu, viewTitle), "Largo", viewMenu);
    for (auto id : tracks)
        EXPECT_EQ (heightOf (p, id), 90);
    EXPECT_DOUBLE_EQ (timeline.getSamplesPerPixel(), p.presets().getViewPresets()[0].spp);
    EXPECT_EQ (timeline.averageTrackHeight(), 90);

    // Deleting asks nothing, keeps the order of the rest and marks the session.
    answers.next = { "Medio" };
    choose (main, submenu (main, viewMenu, viewTitle), "Salva zoom e altezza delle tracce come preset...", viewMenu);
    clearModified (p);
    const auto before = answers.seam.questions.size();
    const auto builtWithThree = submenu (main, viewMenu, viewTitle);
    EXPECT_EQ (describe (builtWithThree), "Salva zoom e altezza delle tracce come preset... / Largo / Stretto / Medio / "
                                          "Elimina un preset di vista> / | / Salva le tracce visibili come configurazione... / "
                                          "(Elimina una configurazione>)");
    choose (main, submenuOf (builtWithThree, "Elimina un preset di vista"), "Stretto", viewMenu);
    ASSERT_EQ (p.presets().getViewPresets().size(), 2u);
    EXPECT_EQ (p.presets().getViewPresets()[0].name, "Largo");
    EXPECT_EQ (p.presets().getViewPresets()[1].name, "Medio");
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (answers.seam.questions.size(), before);

    // Items of the menu built before the delete act on the list as it is now: index 2 has gone.
    timeline.setAllTrackHeights (70);
    choose (main, builtWithThree, "Medio", viewMenu);
    for (auto id : tracks)
        EXPECT_EQ (heightOf (p, id), 70);
    choose (main, submenuOf (builtWithThree, "Elimina un preset di vista"), "Medio", viewMenu);
    EXPECT_EQ (p.presets().getViewPresets().size(), 2u);
}

TEST (PresetMenus, VisibilityConfigurations)
{
    Answers answers;
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    const auto tracks = addTracks (p, 3);

    // Track 2 hidden, stored under the proposed name.
    p.tracks().setTracksHidden ({ tracks[1] }, true);
    answers.next = { "Configurazione 1" };
    choose (main, submenu (main, viewMenu, viewTitle), "Salva le tracce visibili come configurazione...", viewMenu);
    EXPECT_EQ (answers.lastPrompt().title, "Nuova configurazione di visibilita'");
    EXPECT_EQ (answers.lastPrompt().text, "Configurazione 1");
    ASSERT_EQ (p.presets().getVisConfigs().size(), 1u);

    for (const auto* blank : { "", "  " })
    {
        answers.next = { blank };
        choose (main, submenu (main, viewMenu, viewTitle), "Salva le tracce visibili come configurazione...", viewMenu);
        EXPECT_EQ (answers.lastPrompt().text, "Configurazione 2");
        EXPECT_EQ (p.presets().getVisConfigs().size(), 1u) << "answer \"" << blank << "\"";
    }

    p.tracks().showAllTracks();
    answers.next = { "Tutte" };
    choose (main, submenu (main, viewMenu, viewTitle), "Salva le tracce visibili come configurazione...", viewMenu);
    ASSERT_EQ (p.presets().getVisConfigs().size(), 2u);

    choose (main, submenu (main, viewMenu, viewTitle), "Configurazione 1", viewMenu);
    EXPECT_TRUE (p.findTrack (tracks[1])->hidden);
    EXPECT_FALSE (p.findTrack (tracks[0])->hidden);
    choose (main, submenu (main, viewMenu, viewTitle), "Tutte", viewMenu);
    EXPECT_FALSE (p.findTrack (tracks[1])->hidden);

    clearModified (p);
    choose (main, submenuOf (submenu (main, viewMenu, viewTitle), "Elimina una configurazione"), "Configurazione 1", viewMenu);
    ASSERT_EQ (p.presets().getVisConfigs().size(), 1u);
    EXPECT_EQ (p.presets().getVisConfigs()[0].name, "Tutte");
    EXPECT_TRUE (p.isModified());
}

TEST (PresetMenus, SnapshotsRecallRepaintTheMixerAndUndoOnce)
{
    Answers answers;
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    const auto tracks = addTracks (p, 2);
    auto& volume = p.findTrack (tracks[0])->live->volumeDb;
    ASSERT_TRUE (runPostedMessages()) << "the new tracks' change message was never handled";

    auto snapshotMenu = [&main] { return submenu (main, trackMenu, "Snapshot del mixer"); };
    EXPECT_EQ (describe (snapshotMenu()),
               "Salva lo stato attuale del mixer... / | / (Annulla l'ultimo richiamo) / (Elimina uno snapshot>)");

    // An empty name: the project names the snapshot.
    volume.store (-6.0f);
    answers.next = { "" };
    choose (main, snapshotMenu(), "Salva lo stato attuale del mixer...", trackMenu);
    EXPECT_EQ (answers.lastPrompt().title, "Nuovo snapshot del mixer");
    EXPECT_EQ (answers.lastPrompt().text, "Snapshot 1");
    ASSERT_EQ (p.presets().getSnapshots().size(), 1u);
    EXPECT_EQ (p.presets().getSnapshots()[0].name, "Snapshot 1");

    answers.next = { "Finale" };
    choose (main, snapshotMenu(), "Salva lo stato attuale del mixer...", trackMenu);
    EXPECT_EQ (answers.lastPrompt().text, "Snapshot 2");
    EXPECT_EQ (describe (snapshotMenu()), "Salva lo stato attuale del mixer... / | / Snapshot 1 / Finale / | / "
                                          "(Annulla l'ultimo richiamo) / Elimina uno snapshot>");

    // A recall writes the strips and the mixer's fader shows the recalled level.
    auto* mixer = main.getMixerPane().view();
    ASSERT_NE (mixer, nullptr);
    auto faderOf = [mixer, id = tracks[0]] {
        for (auto& strip : mixer->trackStrips)
            if (parts (*strip).id == id)
                return parts (*strip).fader.getValue();
        return 1000.0;
    };
    volume.store (-20.0f);
    choose (main, snapshotMenu(), "Snapshot 1", trackMenu);
    EXPECT_FLOAT_EQ (volume.load(), -6.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (faderOf() + 6.0) < 0.05; }, 30000)) << faderOf();

    // "Annulla l'ultimo richiamo": once, then greyed again.
    choose (main, snapshotMenu(), "Annulla l'ultimo richiamo", trackMenu);
    EXPECT_FLOAT_EQ (volume.load(), -20.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (faderOf() + 20.0) < 0.05; }, 30000)) << faderOf();
    EXPECT_FALSE (findItem (snapshotMenu(), "Annulla l'ultimo richiamo")->isEnabled);

    choose (main, submenuOf (snapshotMenu(), "Elimina uno snapshot"), "Snapshot 1", trackMenu);
    ASSERT_EQ (p.presets().getSnapshots().size(), 1u);
    EXPECT_EQ (p.presets().getSnapshots()[0].name, "Finale");
}

TEST (PresetMenus, TrackPresetFilesSaveApplyAndDelete)
{
    Answers answers;
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    const auto folder = trackpresets::folder();
    folder.deleteRecursively();

    auto presetMenu = [&main] { return submenu (main, trackMenu, "Preset di traccia"); };
    const auto* save = "Salva la traccia selezionata come preset...";
    ASSERT_TRUE (p.session().tracks.empty());
    EXPECT_EQ (describe (presetMenu()), "(" + juce::String (save) + ") / (Elimina un preset>)");

    const auto tracks = addTracks (p, 4);
    const auto source = tracks[0];
    p.tracks().renameTrack (source, "Dialoghi");
    p.findTrack (source)->live->volumeDb.store (-3.0f);
    p.findTrack (source)->live->pan.store (0.5f);
    p.selector().selectTrack (source);

    // The name as typed keeps its colon and question mark; the file name lacks them.
    answers.next = { "a:b?" };
    choose (main, presetMenu(), save, trackMenu);
    EXPECT_EQ (answers.lastPrompt().title, "Nuovo preset di traccia");
    EXPECT_EQ (answers.lastPrompt().text, "Dialoghi");
    const auto file = folder.getChildFile ("ab.trkpreset");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_FALSE (text.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf"))) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed["name"].toString(), "a:b?");
    EXPECT_DOUBLE_EQ ((double) parsed["volumeDb"], -3.0);
    EXPECT_EQ (describe (presetMenu()), juce::String (save) + " / | / ab / Elimina un preset>");

    auto volumes = [&p, &tracks] {
        juce::StringArray v;
        for (auto id : tracks)
            v.add (juce::String (p.findTrack (id)->live->volumeDb.load()));
        return v.joinIntoString (" ");
    };

    // Three tracks selected, the current one among them: all three take the preset.
    p.selector().selectTrack (tracks[1]);
    p.selector().toggleTrackSelection (tracks[2]);
    p.selector().toggleTrackSelection (tracks[3]);
    ASSERT_EQ (p.selection().currentTrack, tracks[3]);
    choose (main, presetMenu(), "ab", trackMenu);
    EXPECT_EQ (volumes(), "-3 -3 -3 -3");
    EXPECT_FLOAT_EQ (p.findTrack (tracks[2])->live->pan.load(), 0.5f);
    EXPECT_TRUE (answers.seam.boxes.empty());

    // The current track outside the selection: it alone.
    for (auto id : tracks)
        p.findTrack (id)->live->volumeDb.store (0.0f);
    p.selector().selectTrack (tracks[0]);
    p.selector().toggleTrackSelection (tracks[1]);
    const auto added = p.tracks().addTrack();   // becomes current, the selection stays
    ASSERT_FALSE (p.selection().tracks.count (added) != 0);
    choose (main, presetMenu(), "ab", trackMenu);
    EXPECT_EQ (volumes(), "0 0 0 0");
    EXPECT_FLOAT_EQ (p.findTrack (added)->live->volumeDb.load(), -3.0f);

    // A file that is not JSON, and one deleted after the menu was built: a warning, no change.
    p.selector().selectTrack (tracks[1]);
    ASSERT_TRUE (folder.getChildFile ("rotto.trkpreset").replaceWithText ("{ non e' JSON"));
    const auto built = presetMenu();
    choose (main, built, "rotto", trackMenu);
    ASSERT_TRUE (folder.getChildFile ("ab.trkpreset").deleteFile());
    choose (main, built, "ab", trackMenu);
    ASSERT_EQ (answers.seam.boxes.size(), 2u);
    EXPECT_EQ (answers.seam.boxes[0].message, "Impossibile leggere il preset di traccia \"rotto\": il testo non e' JSON valido.");
    EXPECT_EQ (answers.seam.boxes[1].message, "Impossibile leggere il preset di traccia \"ab\": il file non c'e' piu'.");
    EXPECT_EQ (volumes(), "0 0 0 0");

    // Deleting asks nothing; a file already gone is nothing to delete.
    choose (main, submenuOf (built, "Elimina un preset"), "rotto", trackMenu);
    choose (main, submenuOf (built, "Elimina un preset"), "ab", trackMenu);
    EXPECT_FALSE (folder.getChildFile ("rotto.trkpreset").exists());
    EXPECT_TRUE (answers.seam.questions.empty());
    EXPECT_EQ (answers.seam.boxes.size(), 2u);
    EXPECT_EQ (describe (presetMenu()), juce::String (save) + " / (Elimina un preset>)");

    // An empty name writes nothing.
    answers.next = { "  " };
    choose (main, presetMenu(), save, trackMenu);
    EXPECT_TRUE (trackpresets::list().isEmpty());
}

// The file is read on a job: with every job thread busy the window goes on, the overlay
// says what it waits for and the track is untouched until the read has ended.
TEST (PresetMenus, APresetFileIsReadOnAJobBehindTheOverlay)
{
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    trackpresets::folder().deleteRecursively();
    const auto track = addTracks (p, 1)[0];
    p.selector().selectTrack (track);
    p.findTrack (track)->live->volumeDb.store (-3.0f);
    ASSERT_EQ (trackpresets::write (p, track, "Voce"), "");
    p.findTrack (track)->live->volumeDb.store (0.0f);

    const auto status = [&p] {
        const juce::ScopedLock hold (fieldsOf (p).jobLock);
        return fieldsOf (p).jobStatus;
    };
    {
        BusyJobPool busy;
        ASSERT_TRUE (busy.allHeld) << "the pool's threads were never all held";
        const auto* item = findItem (submenu (main, trackMenu, "Preset di traccia"), "Voce");
        ASSERT_NE (item, nullptr);
        static_cast<juce::MenuBarModel&> (main).menuItemSelected (item->itemID, trackMenu);
        ASSERT_TRUE (runPostedMessageChain()) << "the window waited for the read";
        EXPECT_EQ (status(), "Leggo il preset di traccia...");
        EXPECT_GE (p.getJobProgress(), 0.0f);
        EXPECT_FLOAT_EQ (p.findTrack (track)->live->volumeDb.load(), 0.0f) << "applied before it was read";
    }
    ASSERT_TRUE (runMessageLoopUntil ([&p] { return p.getJobProgress() < 0.0f; }, 30000)) << "the read never ended";
    EXPECT_EQ (status(), "");
    EXPECT_FLOAT_EQ (p.findTrack (track)->live->volumeDb.load(), -3.0f);
}

TEST (PresetMenus, PresetThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    Answers answers;
    MainOnScreen screen;
    auto& main = *screen.main;
    main.getProject().tracks().addTrack();
    const auto folder = trackpresets::folder();

    // The folder's place taken by a plain file; the preset's own name taken by a folder.
    struct Case { const char* name; std::function<void()> block; };
    const Case cases[] {
        { "folder is a file", [&] { ASSERT_TRUE (folder.replaceWithText ("un file al posto della cartella")); } },
        { "name is a folder", [&] { ASSERT_TRUE (folder.getChildFile ("Voce.trkpreset").createDirectory().wasOk()); } },
    };
    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        folder.deleteFile();
        c.block();
        answers.seam.boxes.clear();
        answers.next = { "Voce" };
        choose (main, submenu (main, trackMenu, "Preset di traccia"), "Salva la traccia selezionata come preset...", trackMenu);
        ASSERT_EQ (answers.seam.boxes.size(), 1u) << c.name;
        EXPECT_EQ (answers.seam.boxes[0].message, "Impossibile scrivere il file.") << c.name;
        EXPECT_EQ (describe (submenu (main, trackMenu, "Preset di traccia")),
                   "Salva la traccia selezionata come preset... / (Elimina un preset>)") << c.name;
        if (folder.isDirectory())
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << c.name << ": no partial file";
    }
    folder.deleteRecursively();
}
