// The timeline's context menus, read as data and answered through the callback the shown
// menu calls, on a real project with WAV clips.

#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/PrivateJackServer.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

#include "model/TrackColours.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"
#include "ui/timeline/menus/TimelineMenus.h"

using namespace vesk;

namespace
{
/** One entry of a menu; items of a sub-menu carry its title in menu. */
struct Entry
{
    int id = 0;
    // menu stays empty for an entry of the top level, since entries() starts flatten() with an
    // empty title.
    juce::String text, menu;
    bool enabled = true, ticked = false, separator = false;
    juce::Colour colour;
};

// Walks the menu depth first and appends to out in display order. An item that opens a sub-menu
// adds no entry of its own; its title is handed down instead, so an entry of a nested sub-menu
// carries the innermost title.
void flatten (const juce::PopupMenu& menu, const juce::String& title, std::vector<Entry>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            flatten (*item.subMenu, item.text, out);
            continue;
        }
        // Separators are kept as "-" entries, so code that counts or compares items has to skip
        // them by their separator flag.
        out.push_back ({ item.itemID, item.isSeparator ? juce::String ("-") : item.text, title, item.isEnabled,
                         item.isTicked, item.isSeparator, item.colour });
    }
}

// Returns copies of the item data, so a list shows texts, ticks and enabled states as they were
// when the menu was built. A change made afterwards shows up in a newly built menu.
std::vector<Entry> entries (const TimelineMenus::Menu& m)
{
    std::vector<Entry> out;
    flatten (m.menu, {}, out);
    return out;
}

/** The texts of the top level, "-" for a separator and "[title]" for a sub-menu. */
juce::StringArray topLevel (const TimelineMenus::Menu& m)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (m.menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSeparator ? juce::String ("-") : item.subMenu != nullptr ? "[" + item.text + "]" : item.text);
    }
    return texts;
}

// The result points into list. On a temporary, as in find (entries (m), 50)->text, it may be used
// within that one expression; a pointer that is kept needs a named list that outlives it. Null
// means no such id.
const Entry* find (const std::vector<Entry>& list, int id)
{
    for (auto& e : list)
        if (! e.separator && e.id == id)
            return &e;
    return nullptr;
}

// Returns the first match in flattened order, whichever sub-menu it sits in, and null if there is
// none. It serves for items whose id is generated and so is not written into the tests.
const Entry* findText (const std::vector<Entry>& list, const juce::String& text)
{
    for (auto& e : list)
        if (e.text == text)
            return &e;
    return nullptr;
}

// Menus are built by menus() and answered by choose(), so most tests open no window. The track(),
// addClip() and setAction() helpers come from the base fixture.
struct TimelineMenu : test::TimelineFixture
{
    TimelineMenu()
    {
        // With the timer stopped, no periodic callback of the view runs between the steps of a
        // test.
        view->stopTimer();
        // Four seconds at 48 kHz, 192000 samples, so the clips of 48000 samples that the tests
        // place lie well inside it.
        asset = loadWav ("menu", 48000 * 4, 1, test::sine (440.0, 48000.0, 0.3f));
    }

    // Passes on the kind and context stored when m was built, not the present ones. A test can
    // therefore change the selection, the playhead or the project between building a menu and
    // choosing from it, and see which of the two states counts.
    void choose (const TimelineMenus::Menu& m, int id)
    {
        TimelineMenus::apply (view.get(), m.kind, m.context, id);
    }

    // Tests compare this count before and after a choice: an unchanged count means the choice was
    // no undoable edit, even where it changed the project or its settings.
    size_t undoSteps() const { return project->undoSteps().size(); }
    TimelineMenus& menus() const { return view->menus(); }

    // Returns the track's id, not its index. The name is written directly into the track, so
    // spaces and letter case stay exactly as given.
    int addTrackNamed (const juce::String& name)
    {
        const auto id = project->tracks().createTrack();
        writableTrack (*project, id)->name = name;
        return id;
    }

    std::shared_ptr<Asset> asset;
    // Lives as long as the fixture; prompts that a choice asks for are collected in its list,
    // where a test can check that none came.
    dialogs::TestSeam seam;
};
} // namespace

TEST_F (TimelineMenu, BelowTheLastTrackOnlyTheGeneralItems)
{
    setAction (&TimelineView::Actions::importAudio, [] {});
    // -1 stands for a click that hit no track.
    const auto below = menus().trackMenu (-1);
    EXPECT_EQ (topLevel (below), juce::StringArray ({ "Nuova traccia", "Importa audio...", "-", "Adatta l'altezza delle tracce" }));

    int imports = 0;
    // The handler is replaced after the menu was built, and the count of 1 below shows that a
    // choice calls the handler set at that moment, not the one present when the menu was made.
    setAction (&TimelineView::Actions::importAudio, [&] { ++imports; });
    const auto tracks = project->session().tracks.size();
    choose (below, 3);
    choose (below, 4);
    EXPECT_EQ (project->session().tracks.size(), tracks + 1);
    EXPECT_EQ (imports, 1);
    // One step for two choices: the new track is undoable, the call to the import handler adds
    // nothing.
    EXPECT_EQ (undoSteps(), 1u);

    setAction (&TimelineView::Actions::importAudio, nullptr);
    EXPECT_FALSE (topLevel (menus().trackMenu (-1)).contains ("Importa audio...")) << "no item without the main window's import";
}

TEST_F (TimelineMenu, TrackItemsActOnTheSelectionOrOnTheClickedTrackAlone)
{
    // Ids are taken up front because track (i) goes by index, and the indices shift once a track
    // is deleted below.
    const int a = track (0).id, b = track (1).id, c = track (2).id, lone = track (3).id;
    project->selector().setCurrentTrack (b);
    project->selector().setSelectedTracks ({ a, b, c });
    const auto group = project->tracks().addGroup ("Voci");

    std::vector<int> levelled, frozen;
    setAction (&TimelineView::Actions::levelTracks, [&] (const std::vector<int>& ids) { levelled = ids; });
    setAction (&TimelineView::Actions::freezeTracks, [&] (const std::vector<int>& ids) { frozen = ids; });

    // The menu is opened on c, the last of the three selected tracks and not the current one, so
    // acting on the clicked track can be told apart from acting on the first selected or the
    // current track.
    const auto m = menus().trackMenu (c);
    const auto list = entries (m);
    ASSERT_NE (find (list, 398), nullptr);
    EXPECT_EQ (find (list, 398)->text, "Nuovo gruppo con le 3 tracce selezionate...");
    EXPECT_EQ (find (list, 100)->text, "Colore 1");
    EXPECT_EQ (find (list, 100)->colour, theme::trackColours[0]);
    EXPECT_EQ (find (list, 6)->text, "Cancella l'automazione: VOL");

    const std::vector<int> all { a, b, c };
    // Role and colour are recorded beforehand because they must stay as they were on a and b.
    const std::vector<int> rolesBefore { track (0).live->trackType.load(), track (1).live->trackType.load() };
    const std::vector<juce::Colour> coloursBefore { track (0).colour, track (1).colour };
    // The choices run on one menu, so they share the targets fixed at its opening. Item 100 is the
    // first colour, hence 103 gives trackColours[3]; 201 sets role 1; groupItemBase itself is the
    // item of the first group, here "Voci".
    for (int id : { 13, 16, 702, 17, 15, TimelineMenus::groupItemBase, 103, 201 })
        choose (m, id);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (track (i).locked);
        EXPECT_TRUE (track (i).lanes);
        EXPECT_EQ (track (i).icon, 1);
        EXPECT_EQ (track (i).group, group);
        EXPECT_EQ (track (i).colour, i == 2 ? theme::trackColours[3] : coloursBefore[(size_t) i]) << "colour acts on the clicked track";
        EXPECT_EQ (track (i).live->trackType.load(), i == 2 ? 1 : rolesBefore[(size_t) i]) << "role acts on the clicked track";
    }
    // Comparing vectors checks the order as well as the contents: the handlers get a, b, c.
    EXPECT_EQ (levelled, all);
    EXPECT_EQ (frozen, all);
    EXPECT_FALSE (track (3).locked);

    choose (m, 14);
    EXPECT_TRUE (track (0).hidden && track (1).hidden && track (2).hidden);
    EXPECT_FALSE (track (3).hidden);

    // Deleting takes the clicked track alone, although hiding from the same menu took all three.
    // From here on tracks are looked up by id, as lone has moved from index 3 to 2.
    choose (m, 2);
    EXPECT_EQ (project->findTrack (c), nullptr);
    EXPECT_NE (project->findTrack (a), nullptr);

    // An unselected track: the menu acts on it alone
    const auto single = menus().trackMenu (lone);
    EXPECT_EQ (find (entries (single), 398)->text, "Nuovo gruppo con questa traccia...");
    choose (single, 14);
    EXPECT_TRUE (project->findTrack (lone)->hidden);
    EXPECT_EQ (single.context.targets, std::vector<int> { lone });
}

TEST_F (TimelineMenu, LockOfAFrozenTrackIsTickedAndUnlocks)
{
    auto& t = track (0);
    // A non-null frozen asset is what makes the track count as frozen. locked stays false, so the
    // tick checked below can come only from the freeze.
    t.frozen = std::make_shared<Asset>();
    ASSERT_FALSE (t.locked);

    const auto m = menus().trackMenu (t.id);
    const auto list = entries (m);
    EXPECT_TRUE (find (list, 13)->ticked);
    EXPECT_EQ (find (list, 15), nullptr) << "no freeze item while the main window has no freeze";

    setAction (&TimelineView::Actions::freezeTracks, [] (const std::vector<int>&) {});
    EXPECT_EQ (find (entries (menus().trackMenu (t.id)), 15)->text, "Scongela la traccia (Unfreeze)");

    // The item is ticked, so choosing it means switching the lock off. locked was false already,
    // hence no undo step, and the frozen asset is left in place.
    choose (m, 13);
    EXPECT_FALSE (track (0).locked);
    EXPECT_NE (track (0).frozen, nullptr);
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (TimelineMenu, DialogueGroupTakesRoleAndCharacterTracks)
{
    AdrCue cue;
    cue.character = "ANNA";
    cue.in = 0;
    cue.out = 48000;
    project->cues().addCue (cue);
    // A cue whose character is only spaces must add no track to the group; the loop over the
    // tracks below would show one.
    AdrCue blank;
    blank.character = "  ";
    project->cues().addCue (blank);

    // The name differs from the cue's "ANNA" in case and in the spaces around it, and still has to
    // match. track (1) qualifies by its role instead.
    const auto anna = addTrackNamed (" anna ");
    project->tracks().setTrackRole (track (1).id, 1);
    // Read after the setup, so that the difference below belongs to the choice alone.
    const auto steps = undoSteps();

    // The menu is opened on track (0), which has neither the role nor a character's name: the
    // clicked track does not join the group merely by being clicked.
    choose (menus().trackMenu (track (0).id), 397);

    const auto* group = project->findGroup (fieldsOf (*project).session.trackGroups.back().id);
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->name, "Dialoghi");
    // Comparing the two conditions with each other checks both directions: the two expected tracks
    // are in the group and every other track is outside it.
    for (auto& t : fieldsOf (*project).session.tracks)
        EXPECT_EQ (t.group == group->id, t.id == anna || t.id == track (1).id) << t.name;
    // A single choice of this item leaves two undo steps.
    EXPECT_EQ (undoSteps(), steps + 2);

    // Done again it reuses the group
    choose (menus().trackMenu (track (0).id), 397);
    EXPECT_EQ (project->session().trackGroups.size(), 1u);
}

TEST_F (TimelineMenu, GeneratedGroupAndVersionItemsKeepApartFromFixedOnes)
{
    auto& t = track (0);
    // Written straight into the session to fix the id at 95. With ids well away from 1, such as 95
    // here and 250 for the version, an item number derived from them could run into that of a
    // fixed item.
    fieldsOf (*project).session.trackGroups.push_back ({ 95, "Novantacinque", false });
    TrackVersion first, other;
    first.id = 1;
    first.name = "Uno";
    other.id = 250;
    other.name = "Duecentocinquanta";
    t.versions = { first, other };
    t.activeVersion = 1;

    const auto m = menus().trackMenu (t.id);
    const auto list = entries (m);
    const auto* groupItem = findText (list, "Novantacinque");
    const auto* versionItem = findText (list, "Duecentocinquanta");
    ASSERT_NE (groupItem, nullptr);
    ASSERT_NE (versionItem, nullptr);
    EXPECT_TRUE (findText (list, "Uno")->ticked);
    // The two generated items are left out by address, not by id, so another entry with the same
    // id would still be caught.
    for (auto& e : list)
        if (! e.separator && &e != groupItem && &e != versionItem)
            EXPECT_TRUE (e.id != groupItem->id && e.id != versionItem->id) << e.text;

    // The item's number must lead back to the group's own id, 95, and not to its position in the
    // list, which is 0.
    choose (m, groupItem->id);
    EXPECT_EQ (track (0).group, 95);
    choose (m, versionItem->id);
    EXPECT_EQ (track (0).activeVersion, 250);
}

TEST_F (TimelineMenu, GroupMenuFoldsRenamesAndDissolves)
{
    const auto group = project->tracks().addGroup ("Voci");
    project->tracks().groupTracks ({ track (0).id }, group);

    EXPECT_EQ (topLevel (menus().groupMenu (group)),
               juce::StringArray ({ "Comprimi il gruppo", "Rinomina il gruppo...", "Sciogli il gruppo (le tracce restano)" }));
    // The menu is built anew for each step because its texts are fixed at building; after folding,
    // the first item offers to unfold.
    choose (menus().groupMenu (group), 1);
    EXPECT_TRUE (project->findGroup (group)->collapsed);
    EXPECT_EQ (topLevel (menus().groupMenu (group))[0], "Espandi il gruppo");

    choose (menus().groupMenu (group), 3);
    EXPECT_EQ (project->findGroup (group), nullptr);
    // Group 0 means that the track belongs to no group.
    EXPECT_EQ (track (0).group, 0);
    EXPECT_EQ (menus().groupMenu (group).menu.getNumItems(), 0) << "nothing opens for a group that is gone";
}

TEST_F (TimelineMenu, InputMenuOnADeviceWithOneInput)
{
    QUILLORY_REQUIRE_JACK()
    test::PrivateJackServer server ("quillory-menu", 48000, 512, 1, 2);
    ASSERT_TRUE (server.running);
    // The switch has to come before initialise(), so that the engine connects to the private
    // server.
    const test::JackServerSwitch useServer (server.name);
    ASSERT_TRUE (engine.initialise (nullptr));

    auto& live = *track (0).live;
    live.inputMode = 2;   // the pair 1+2 as older sessions wrote it
    const auto m = menus().inputMenu (track (0).id);
    EXPECT_EQ (engine.activeInputs(), 1) << "the menu opened the input";

    const auto list = entries (m);
    juce::StringArray texts, ticked;
    for (auto& e : list)
        if (! e.separator)
        {
            texts.add (e.text);
            if (e.ticked)
                ticked.add (e.text);
        }
    // The first text is a heading. IN 2 and the stereo pair are offered although the device has a
    // single input, so a choice stored for another device can still be shown and changed.
    EXPECT_EQ (texts, juce::StringArray ({ "Ingresso di registrazione", "Predefinito (IN 1)", "IN 1", "IN 2", "IN 1+2 (stereo)" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "IN 1+2 (stereo)" }));

    // The codes written by the items: 10 for IN 1, 11 for IN 2, 50 for the pair 1+2 and -1 for the
    // default. The older value 2 ticks the same item that now writes 50.
    const struct { const char* item; int code; } cases[] = {
        { "IN 1", 10 }, { "IN 2", 11 }, { "IN 1+2 (stereo)", 50 }, { "Predefinito (IN 1)", -1 },
    };
    for (auto& c : cases)
    {
        choose (m, findText (list, c.item)->id);
        EXPECT_EQ (live.inputMode.load(), c.code) << c.item;
    }
    // Choosing an input marks the project as modified but is not undoable.
    EXPECT_TRUE (project->isModified());
    EXPECT_EQ (undoSteps(), 0u);

    live.inputMode = 11;
    const auto again = entries (menus().inputMenu (track (0).id));
    EXPECT_TRUE (findText (again, "IN 2")->ticked);
    EXPECT_FALSE (findText (again, "Predefinito (IN 1)")->ticked);
    // The engine is a fixture member and outlives this body, while the server is a local. Shutting
    // down here disconnects the engine before the server goes.
    engine.shutdown();
}

TEST_F (TimelineMenu, ControlsAndVisibilityMenus)
{
    int stored = 0;
    setAction (&TimelineView::Actions::trackControlsChanged, [&] { ++stored; });
    // headerControls() gives access to the bit mask of the shown controls; 0 shows none, so no
    // item may be ticked.
    TimelineView::TestSeam::headerControls (*view) = 0;
    const auto controls = entries (menus().controlsMenu());
    for (auto& e : controls)
        EXPECT_FALSE (e.ticked) << e.text;

    // Mute is bit 4 and the input control bit 128. Toggling changes that one bit: 0 becomes 4, 4 +
    // 8 = 12 becomes 8, and 1 becomes 129. Item 1 sets the whole mask to 255, item 2 clears it to
    // 0.
    const struct { int item; int before; int after; } cases[] = {
        { findText (controls, "Mute (M)")->id, 0, 4 },
        { findText (controls, "Mute (M)")->id, 4 + 8, 8 },
        { findText (controls, "Ingresso di registrazione (IN)")->id, 1, 129 },
        { 1, 3, 255 },
        { 2, 255, 0 },
    };
    for (auto& c : cases)
    {
        TimelineView::TestSeam::headerControls (*view) = (juce::uint8) c.before;
        choose (menus().controlsMenu(), c.item);
        EXPECT_EQ (TimelineView::TestSeam::headerControls (*view), c.after) << c.item;
    }
    // One notification for each of the five cases.
    EXPECT_EQ (stored, 5);

    track (1).name = "Voce";
    track (1).locked = true;
    track (2).hidden = true;
    const auto visibility = menus().visibilityMenu();
    const auto list = entries (visibility);
    // Item ids here are 100 plus the track index, while the text counts from 1: index 1 gives id
    // 101 and the number 2. A tick means that the track is visible.
    EXPECT_EQ (find (list, 101)->text, "2  Voce  (Lock)");
    EXPECT_TRUE (find (list, 100)->ticked);
    EXPECT_FALSE (find (list, 102)->ticked);

    // These items toggle: 100 hides the visible first track and 102 shows the hidden third one.
    // Item 1 then shows the hidden tracks again.
    choose (visibility, 100);
    choose (visibility, 102);
    EXPECT_TRUE (track (0).hidden);
    EXPECT_FALSE (track (2).hidden);
    choose (visibility, 1);
    EXPECT_FALSE (track (0).hidden);
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (TimelineMenu, ClipMenuSelectionExportTextsAndDelete)
{
    setAction (&TimelineView::Actions::exportClips, [] {});
    setAction (&TimelineView::Actions::exportOriginals, [] {});
    const auto x = addClip (0, asset, 0, 48000).id;
    const auto y = addClip (1, asset, 0, 48000).id;
    const auto z = addClip (2, asset, 0, 48000).id;

    // An unselected clip becomes the only selected one
    project->selector().setSelectedClips ({ x, y });
    // Building the clip menu already changes the selection, before an item is chosen. Item 3 then
    // deletes the selected clips, here z alone.
    const auto lone = menus().clipMenu (z);
    EXPECT_EQ (project->selection().clips, std::set<juce::int64> { z });
    EXPECT_EQ (find (entries (lone), 50)->text, "Esporta questo clip...");
    EXPECT_EQ (find (entries (lone), 51)->text, "Esporta file originale...");
    choose (lone, 3);
    EXPECT_EQ (project->findClip (z), nullptr);
    EXPECT_NE (project->findClip (x), nullptr);
    EXPECT_NE (project->findClip (y), nullptr);

    // One of three selected keeps all three
    const auto w = addClip (3, asset, 0, 48000).id;
    project->selector().setSelectedClips ({ x, y, w });
    const auto many = menus().clipMenu (y);
    EXPECT_EQ (project->selection().clips.size(), 3u);
    EXPECT_EQ (find (entries (many), 50)->text, "Esporta i clip selezionati...");
    EXPECT_EQ (find (entries (many), 51)->text, "Esporta i file originali...");
    choose (many, 3);
    for (auto id : { x, y, w })
        EXPECT_EQ (project->findClip (id), nullptr);
}

TEST_F (TimelineMenu, ClipMenuTakesGainAndVoiceSplit)
{
    AdrCue cue;
    cue.character = "ANNA";
    cue.out = 48000;
    const auto cueId = project->cues().addCue (cue);
    // Two takes of one cue: take 1 is muted and take 2 is heard, so take 2 is the active one and
    // its own menu has nothing to activate.
    auto& first = addClip (0, asset, 0, 48000);
    first.cueId = cueId;
    first.takeNo = 1;
    first.muted = true;
    const auto firstId = first.id;
    auto& second = addClip (1, asset, 0, 48000);
    second.cueId = cueId;
    second.takeNo = 2;
    const auto secondId = second.id;

    const auto active = entries (menus().clipMenu (secondId));
    EXPECT_EQ (find (active, 8)->text, "ZEV: attiva il take 2");
    EXPECT_FALSE (find (active, 8)->enabled);
    EXPECT_TRUE (find (entries (menus().clipMenu (firstId)), 8)->enabled);
    // Activating a take is a swap: it unmutes the clip and mutes the other take of the same cue.
    choose (menus().clipMenu (firstId), 8);
    EXPECT_FALSE (project->findClip (firstId)->muted);
    EXPECT_TRUE (project->findClip (secondId)->muted);

    // Gain steps have no ceiling here
    const auto gain = menus().clipMenu (secondId);
    // Both choices come from one menu and add up to 6 dB, so the gain is read from the clip at
    // each choice and not remembered from the opening. Item 7 puts it back to 0.
    choose (gain, 5);
    choose (gain, 5);
    EXPECT_FLOAT_EQ (project->findClip (secondId)->gainDb, 6.0f);
    choose (gain, 7);
    EXPECT_FLOAT_EQ (project->findClip (secondId)->gainDb, 0.0f);

    // The voice split is offered for a separated dialogue stem only, and hands it over selected
    juce::int64 split = 0;
    setAction (&TimelineView::Actions::splitVoices, [&] { split = *project->selection().clips.begin(); });
    // The asset's name marks it as a dialogue stem; the clip on the asset "menu" is not offered
    // the split.
    const auto stem = loadWav ("X_DIALOGHI", 48000, 1, test::sine (220.0, 48000.0, 0.3f));
    const auto stemId = addClip (2, stem, 0, 48000).id;
    const auto stemMenu = menus().clipMenu (stemId);
    const auto voiceText = "Dividi le voci in maschile e femminile...";
    ASSERT_NE (findText (entries (stemMenu), voiceText), nullptr);
    EXPECT_EQ (findText (entries (stemMenu), voiceText)->menu, "Elaborazione (offline)");
    EXPECT_EQ (findText (entries (menus().clipMenu (firstId)), voiceText), nullptr);
    // The selection is moved away after the menu was opened. The choice must select the menu's own
    // clip again before calling the handler, which reads the clip from the selection.
    project->selector().setSelectedClips ({ firstId });
    choose (stemMenu, 41);
    EXPECT_EQ (split, stemId);
}

TEST_F (TimelineMenu, SyncPointOutsideTheClipChangesNothing)
{
    const auto id = addClip (0, asset, 48000, 48000).id;
    const auto m = menus().clipMenu (id);

    // The clip covers 48000 to 96000, so 10 lies before it, and sync keeps -1, the value for no
    // sync point.
    engine.transport.locate (10);
    choose (m, 31);
    EXPECT_EQ (project->findClip (id)->sync, -1);
    EXPECT_EQ (undoSteps(), 0u);

    // The sync point is stored relative to the clip's start: 48100 - 48000 = 100. The menu is
    // still the one opened before either locate, so this item reads the playhead at the choice,
    // unlike the marker item of the ruler menu.
    engine.transport.locate (48000 + 100);
    choose (m, 31);
    EXPECT_EQ (project->findClip (id)->sync, 100);
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (find (entries (menus().clipMenu (id)), 32)->enabled);
}

TEST_F (TimelineMenu, RulerAndMarkerMenus)
{
    // Marker id 0 stands for a click on the ruler beside the markers.
    EXPECT_EQ (topLevel (menus().markerMenu (0)),
               juce::StringArray ({ "Aggiungi marker alla testina", "Marker di ciclo dalla regione di loop" }));

    engine.transport.locate (4800);
    const auto ruler = menus().markerMenu (0);
    engine.transport.locate (9600);
    choose (ruler, 1);
    ASSERT_EQ (project->session().markers.size(), 1u);
    EXPECT_EQ (project->session().markers[0].pos, 4800) << "the playhead of the opening";
    EXPECT_FALSE (find (entries (ruler), 4)->enabled);

    const auto cycle = project->markers().addCycle (48000, 96000, "Scena");
    int toggles = 0;
    setAction (&TimelineView::Actions::togglesChanged, [&] { ++toggles; });
    // Clears the locate left pending by the steps above and puts the playhead at 500, so that the
    // pending 48000 checked below can come only from the choice.
    AudioEngine::TestSeam::clearLocate (engine);
    AudioEngine::TestSeam::setPlayPosition (engine, 500);
    // Item 5 takes the cycle marker's range as the loop, switches looping on and locates to its
    // start, but does not start playback.
    choose (menus().markerMenu (cycle), 5);
    EXPECT_EQ (engine.transport.loopStart(), 48000);
    EXPECT_EQ (engine.transport.loopEnd(), 96000);
    EXPECT_TRUE (engine.transport.isLooping());
    EXPECT_EQ (engine.transport.pendingLocate(), 48000);
    EXPECT_FALSE (engine.transport.isPlaying());
    EXPECT_EQ (toggles, 1);

    const auto plain = project->session().markers[0].id;
    EXPECT_FALSE (find (entries (menus().markerMenu (plain)), 5)->enabled);
    // Item 7 turns the cycle into a plain marker; the marker itself stays and can still be found.
    choose (menus().markerMenu (cycle), 7);
    EXPECT_FALSE (project->markers().findMarker (cycle)->isCycle());
}

TEST_F (TimelineMenu, ExportBarMenu)
{
    int exports = 0;
    setAction (&TimelineView::Actions::exportRange, [&] { ++exports; });
    // Empties the loop region and passes the looping flag through unchanged. With no loop, cue or
    // export range to work from, the four items are disabled.
    engine.transport.setLoop (0, 0, engine.transport.isLooping());

    const auto idle = entries (menus().exportBarMenu());
    int items = 0;
    for (auto& e : idle)
        if (! e.separator)
        {
            ++items;
            EXPECT_FALSE (e.enabled) << e.text;
        }
    EXPECT_EQ (items, 4);

    engine.transport.setLoop (4800, 9600, engine.transport.isLooping());
    choose (menus().exportBarMenu(), 2);
    EXPECT_EQ (project->settings().exportIn, 4800);
    EXPECT_EQ (project->settings().exportOut, 9600);
    EXPECT_TRUE (project->isModified());
    // The export range is a project setting: changing it marks the project as modified but leaves
    // the undo history alone.
    EXPECT_EQ (undoSteps(), 0u);
    choose (menus().exportBarMenu(), 1);
    EXPECT_EQ (exports, 1);

    AdrCue cue;
    cue.in = 1000;
    cue.out = 2000;
    project->selector().setCurrentCue (project->cues().addCue (cue));
    const auto fromCue = menus().exportBarMenu();
    const auto steps = undoSteps();
    choose (fromCue, 3);
    EXPECT_EQ (project->settings().exportIn, 1000);
    EXPECT_EQ (project->settings().exportOut, 2000);
    choose (fromCue, 4);
    EXPECT_EQ (project->settings().exportIn, -1);
    EXPECT_EQ (project->settings().exportOut, -1);
    EXPECT_EQ (undoSteps(), steps);

    // The open menu remembers which cue it was built for, not its times. With the cue removed,
    // item 3 finds nothing to copy and the range stays cleared.
    project->cues().removeCues ({ project->selection().currentCue });
    choose (fromCue, 3);
    EXPECT_EQ (project->settings().exportIn, -1) << "the cue of the opening is gone";
}

TEST_F (TimelineMenu, ChoicesAfterTheirObjectOrTheViewIsGoneDoNothing)
{
    const auto trackId = track (0).id;
    const auto clipId = addClip (0, asset, 0, 48000).id;
    const auto markerId = project->markers().addMarker (100, "Uno");
    // The menus are built while their objects still exist, so their contexts hold ids that the
    // removals below leave without an object.
    const auto trackMenu = menus().trackMenu (trackId);
    const auto clipMenu = menus().clipMenu (clipId);
    const auto markerMenu = menus().markerMenu (markerId);
    const auto inputMenu = menus().inputMenu (trackId);

    project->markers().removeMarker (markerId);
    // Removing the track takes its clip along, which makes the clip menu stale too.
    project->tracks().removeTrack (trackId);
    const auto steps = undoSteps();
    const auto tracks = project->session().tracks.size();

    // Item 3, the new track, is left out on purpose: it needs no clicked track and would still
    // work.
    for (int id : { 1, 2, 13, 14, 100, 201, 380, 490, 700, 397 })
        choose (trackMenu, id);
    for (int id : { 4, 5, 6, 7, 30, 31 })
        choose (clipMenu, id);
    for (int id : { 2, 3, 5, 7, 100 })
        choose (markerMenu, id);
    choose (inputMenu, 1000);
    // Work that a choice posted, such as opening a prompt, must have run before the checks that
    // nothing happened.
    ASSERT_TRUE (test::runPostedMessageChain());

    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (project->session().tracks.size(), tracks);
    EXPECT_TRUE (project->session().trackGroups.empty());
    EXPECT_TRUE (seam.prompts.empty());

    // A view that has gone
    TimelineContext::SafePointer gone (view.get());
    // Has to be built before the reset, because menus() goes through the view.
    const auto exportMenu = menus().exportBarMenu();
    view.reset();
    // The SafePointer became null when the view was deleted, so apply() gets no view and must
    // return without touching the project. Item 3 would otherwise have added a track.
    TimelineMenus::apply (gone, exportMenu.kind, exportMenu.context, 4);
    TimelineMenus::apply (gone, trackMenu.kind, trackMenu.context, 3);
    EXPECT_EQ (project->session().tracks.size(), tracks);
}

TEST_F (TimelineMenu, ShownMenusOpenAndADismissalChangesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    view->addToDesktop (0);
    view->setVisible (true);
    ASSERT_TRUE (test::runPostedMessageChain());

    const auto steps = undoSteps();
    const std::function<void()> opens[] = {
        [&] { menus().show (menus().trackMenu (track (0).id)); },
        [&] { menus().show (menus().controlsMenu()); },
        [&] { menus().show (menus().markerMenu (0)); },
        [&] { menus().show (menus().exportBarMenu()); },
    };
    for (auto& open : opens)
    {
        open();
        // dismissAllActiveMenus() returns true only if a menu was open, so this also proves that
        // show() opened one. The message loop then delivers the menu's result.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "menu " << (&open - opens);
        ASSERT_TRUE (test::runPostedMessageChain());
    }
    EXPECT_EQ (undoSteps(), steps);
    // 255 means that every header control is still shown: the dismissal was not taken for one of
    // the control items.
    EXPECT_EQ (TimelineView::TestSeam::headerControls (*view), 255);
}

// A menu goes with the window of its timeline: targeted at the view, an open clip menu is
// dismissed when the main component goes, and none of its items is called.
TEST (TimelineMenuTarget, DeletingTheMainComponentDismissesAnOpenClipMenuAndCallsNoItem)
{
    QUILLORY_REQUIRE_DISPLAY()
    test::freshSettings();
    const test::JackServerSwitch noServer ("quillory-no-server");
    auto& desktop = juce::Desktop::getInstance();
    // Windows are counted against this baseline, since the desktop may already hold others.
    const auto windowsBefore = desktop.getNumComponents();

    auto main = std::make_unique<MainComponent>();
    main->setSize (1400, 900);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (test::runPostedMessageChain());

    auto& project = main->getProject();
    auto& view = main->getTimeline();
    while (project.session().tracks.empty())
        project.tracks().addTrack();
    Clip clip;
    // The clip is written straight into the session, so it takes its id from the project's
    // counter, which keeps it unique.
    clip.id = fieldsOf (project).nextClipId++;
    clip.start = 48000;
    clip.length = 48000 * 4;
    fieldsOf (project).session.tracks[0].clips.push_back (clip);
    view.repaint();

    // Every item that hands work to the main window counts its calls instead.
    int calls = 0;
    auto actions = view.getActions();
    // The handlers share one counter by reference. The copied set is changed and put back as a
    // whole, so actions not named here keep the main window's handlers.
    actions.joinClips = actions.stripSilence = actions.separateStems = actions.exportClips = actions.exportOriginals
        = actions.splitVoices = actions.crossfade = [&calls] { ++calls; };
    actions.processClips = [&calls] (int) { ++calls; };
    actions.timeStretch = [&calls] (bool) { ++calls; };
    view.setActions (actions);

    // A right click on the clip opens its menu in a window of its own.
    const auto at = view.clipBounds (0, project.session().tracks[0].clips[0]).getCentre().roundToInt();
    const auto now = juce::Time::getCurrentTime();
    view.mouseDown (juce::MouseEvent (desktop.getMainMouseSource(), at.toFloat(), juce::ModifierKeys::rightButtonModifier,
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, at.toFloat(), now, 1, false));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return desktop.getNumComponents() == windowsBefore + 2; }, 30000))
        << "the main component and the menu";

    // Destroys the project and the view as well; the references to them taken above must not be
    // used after this.
    main.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return desktop.getNumComponents() == windowsBefore; }, 30000))
        << "the menu went with the main component";
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu left open";
    // A menu result still in the queue would be delivered now, so a late call of an item would
    // show in the count.
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (calls, 0);
}
