// The director's headphone mix on a real project: rows for the tracks, the levels and the
// switch written into the session and the engine, kept through a save and a load, and
// rows that follow the track list when another session comes in.

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/DirectorMixPanel.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
juce::StringArray rowNames (const DirectorMixPanel& panel)
{
    juce::StringArray names;
    for (auto& row : panel.rows)
        names.add (row->name.getText());
    return names;
}

std::vector<int> addTracks (Project& project, const juce::StringArray& names)
{
    std::vector<int> ids;
    for (auto& name : names)
    {
        ids.push_back (project.tracks().addTrack());
        project.tracks().renameTrack (ids.back(), name);
    }
    return ids;
}

/** Saves the project under name in the test's HOME and returns the file. */
juce::File saved (Project& project, const juce::String& name)
{
    const auto file = testHome().getChildFile ("director").getChildFile (name + ".qly");
    file.getParentDirectory().createDirectory();
    juce::String error;
    EXPECT_TRUE (project.files().save (file, error)) << error;
    return file;
}

bool load (Project& project, const juce::File& file)
{
    bool done = false;
    project.files().loadSession (file, [&] (juce::String) { done = true; });
    return runMessageLoopUntil ([&] { return done; }, 10000);
}

float cueDbOf (Project& project, int index) { return project.session().tracks[(size_t) index].live->cueDb.load(); }
} // namespace

TEST (DirectorMixPanel, RowsLevelsAndTheSwitchThroughSaveAndLoad)
{
    PublishingProject f;
    auto& project = *f.project;
    project.newSession (false);
    AudioEngine engine;
    addTracks (project, { "Dialoghi", "Musica", "Effetti", "Guida" });
    fieldsOf (project).modified = false;

    DirectorMixPanel panel (project, engine);
    panel.setSize (520, 420);
    EXPECT_EQ (rowNames (panel), juce::StringArray ({ "Dialoghi", "Musica", "Effetti", "Guida" }));
    for (auto& row : panel.rows)
        EXPECT_EQ (row->level.getValue(), 0.0);
    EXPECT_FALSE (panel.mixSwitch.getToggleState());

    // A slider at its bottom leaves its track out of the mix.
    auto& slider = panel.rows[2]->level;
    slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
    EXPECT_EQ (cueDbOf (project, 2), -80.0f);
    EXPECT_EQ (cueDbOf (project, 1), 0.0f);
    EXPECT_TRUE (project.isModified());

    // Typed levels snap to 0.5 dB within -80 .. +6; -18 dB sits at the middle of the travel.
    slider.setValue (-7.3, juce::sendNotificationSync);
    EXPECT_EQ (cueDbOf (project, 2), -7.5f);
    slider.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (cueDbOf (project, 2), 6.0f);
    EXPECT_NEAR (slider.valueToProportionOfLength (-18.0), 0.5, 1e-9);

    // The switch: the session's flag, the engine's switch, the modified mark, a change message.
    fieldsOf (project).modified = false;
    ChangeCounter changes (project);
    panel.mixSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (project.settings().directorMix);
    EXPECT_TRUE (engine.cue.isSeparateMix());
    EXPECT_TRUE (project.isModified());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return changes.count > 0; }, 30000));

    const auto file = saved (project, "mix");
    project.newSession (false);
    test::setSetting (project, &SessionSettings::directorMix, false);
    ASSERT_TRUE (load (project, file));
    EXPECT_TRUE (project.settings().directorMix) << "the switch is kept in the session";
    ASSERT_EQ (project.session().tracks.size(), 4u);
    EXPECT_EQ (cueDbOf (project, 2), 6.0f) << "the levels are kept in the session";
}

TEST (DirectorMixPanel, RowsFollowTheTrackListNotItsNames)
{
    PublishingProject f;
    auto& project = *f.project;
    AudioEngine engine;

    // Another session with as many tracks, saved to be loaded under the open panel.
    project.newSession (false);
    addTracks (project, { "Anna", "Marco", "Bruno", "Carla" });
    fieldsOf (project).session.tracks[3].live->cueDb = -20.0f;
    const auto other = saved (project, "other");
    project.newSession (false);
    const auto ids = addTracks (project, { "Dialoghi", "Musica", "Effetti", "Guida" });
    ASSERT_TRUE (runPostedMessageChain());

    DirectorMixPanel panel (project, engine);
    panel.setSize (520, 420);

    // A rename alone leaves the row as it was.
    project.tracks().renameTrack (ids[1], "Colonna");
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (panel.rows[1]->name.getText(), "Musica");

    // A slider whose track went before the rows were rebuilt changes nothing.
    project.tracks().removeTrack (ids[0]);
    auto& stale = panel.rows[0]->level;
    stale.setValue (-40.0, juce::sendNotificationSync);
    for (auto& track : fieldsOf (project).session.tracks)
        EXPECT_EQ (track.live->cueDb.load(), 0.0f) << track.name;

    // One deleted and one added: as many tracks as rows, but other ones.
    project.tracks().addTrack();
    ASSERT_TRUE (runPostedMessageChain());
    ASSERT_EQ (panel.rows.size(), 4u);
    EXPECT_EQ (rowNames (panel)[0], "Colonna");

    // Another session of four tracks, numbered afresh: the rows name its tracks and write to them.
    ASSERT_TRUE (load (project, other));
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (rowNames (panel), juce::StringArray ({ "Anna", "Marco", "Bruno", "Carla" }));
    EXPECT_EQ (panel.rows[3]->level.getValue(), -20.0);
    panel.rows[0]->level.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (cueDbOf (project, 0), -6.0f);
    EXPECT_EQ (project.session().tracks[0].name, "Anna");
}

TEST (DirectorMixPanel, NarrowPanelKeepsRows200Wide)
{
    PublishingProject f;
    AudioEngine engine;
    f.project->newSession (false);
    juce::StringArray names;
    for (int i = 0; i < 30; ++i)
        names.add ("Traccia " + juce::String (i + 1));
    addTracks (*f.project, names);

    DirectorMixPanel panel (*f.project, engine);
    panel.setSize (150, 300);
    EXPECT_EQ (panel.content.getWidth(), 200);
    EXPECT_EQ (panel.rows[0]->getWidth(), 200);
    EXPECT_EQ (panel.content.getHeight(), 30 * 30 + 4);
    EXPECT_EQ (panel.rows[29]->getY(), 30 * 29 + 2);

    panel.setSize (520, 420);
    EXPECT_EQ (panel.content.getWidth(), panel.viewport.getWidth() - panel.viewport.getScrollBarThickness());
}
