// The ducking, levelling, voice split and stem separation commands reached from the main
// window: the menu bar's items with their state rules, and the timeline's track and clip
// menus, which open the same dialogs.

#include "model/TrackRole.h"
#include "support/CommandProbe.h"
#include "support/MainOnScreen.h"
#include "support/MenuItems.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/main/CommandIds.h"
#include "ui/timeline/TimelineView.h"
#include "ui/timeline/menus/TimelineMenus.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Finds the menu by its title, so the tests do not depend on its place in the bar. The menu is
// built anew on each call, and its items show the state at that moment.
juce::PopupMenu menuNamed (MainComponent& main, const juce::String& name)
{
    const auto index = static_cast<juce::MenuBarModel&> (main).getMenuBarNames().indexOf (name);
    EXPECT_GE (index, 0) << name;
    return static_cast<juce::MenuBarModel&> (main).getMenuForIndex (index, name);
}

/** A clip of a WAV file with that name, on a new track of the main window's project. */
juce::int64 addClip (MainComponent& main, const juce::String& fileName, int role)
{
    auto& project = main.getProject();
    const auto track = project.tracks().createTrack();
    project.findTrack (track)->live->trackType = role;
    auto asset = writtenAsset (main.getFormatManager(), scratchFolder().getChildFile (fileName),
                               sine (220.0, 48000.0, 0.3f), 48000);
    // Takes the project's own counter and moves it on, so no later clip gets the same id.
    const auto id = fieldsOf (project).nextClipId++;
    writableTrack (project, track)->clips.push_back (makeClip (id, asset, 0, 48000));
    // The clip was put into the track by hand, so the change has to be published here too.
    project.publish();
    return id;
}

// Does nothing when no options window is open. Leaving the modal state does not remove the window
// at once, so the loop runs until the pointer is null; otherwise a later wait for a window could
// be met by the old one.
void closeOptions (MainComponent& main)
{
    if (auto* window = main.getProcessing().optionsWindow())
        window->exitModalState (0);
    runMessageLoopUntil ([&] { return main.getProcessing().optionsWindow() == nullptr; }, 2000);
}
} // namespace

TEST (MainProcessing, FourCommandsFromTheirMenusWithTheirRules)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    // Records the message boxes and forms, so the test can check them by count and title. The
    // lists keep growing through the test, which is why the expected sizes go up from step to
    // step.
    dialogs::TestSeam seam;

    // "Traccia": ducking and levelling, always offered, refuse an empty session.
    for (int id : { (int) CommandIds::autoDucking, (int) CommandIds::levelTrackVolume })
    {
        const auto item = commandItem (menuNamed (main, "Traccia"), id);
        ASSERT_EQ (item.itemID, id);
        EXPECT_TRUE (item.isEnabled) << id;
        EXPECT_TRUE (choose (item)) << id;
    }
    // Both items were chosen before the loop ran, and the boxes arrive in the order of the
    // choices: ducking first, levelling second.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 2; }, 30000));
    EXPECT_TRUE (seam.boxes[0].message.startsWith ("Serve almeno una traccia Dialoghi con dei clip."));
    EXPECT_EQ (seam.boxes[1].message, "Seleziona una o piu' tracce con dei clip da livellare.");

    // "Modifica": the separation wants a selected clip, the voice split a separated dialogue one.
    const auto plain = addClip (main, "presa.wav", roleGuide);
    const auto separated = addClip (main, "Film_Dialoghi.wav", roleDialogue);
    // Fetches the menu again for each question, because an item taken earlier would keep the
    // enabled state of the old selection.
    const auto modifica = [&] (int id) { return commandItem (menuNamed (main, "Modifica"), id); };
    // Nothing is selected yet: adding a clip through addClip() does not select it.
    EXPECT_FALSE (modifica (CommandIds::separateStems).isEnabled);
    EXPECT_FALSE (modifica (CommandIds::splitVoices).isEnabled);
    main.getProject().selector().setSelectedClips ({ plain });
    EXPECT_TRUE (modifica (CommandIds::separateStems).isEnabled);
    EXPECT_FALSE (modifica (CommandIds::splitVoices).isEnabled) << "greyed without a \"_dialoghi.wav\" clip";
    // One fitting clip in the selection is enough. "Film_Dialoghi.wav" passes although the rule is
    // written in small letters, while "presa.wav" alone left the item grey.
    main.getProject().selector().setSelectedClips ({ plain, separated });
    EXPECT_TRUE (modifica (CommandIds::splitVoices).isEnabled);

    EXPECT_TRUE (choose (modifica (CommandIds::splitVoices)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.forms.size() == 1; }, 30000));
    EXPECT_EQ (seam.forms[0].title, "Dividi le voci in maschile e femminile");

    EXPECT_TRUE (choose (modifica (CommandIds::separateStems)));
    // The separation has a window of its own instead of a recorded form, so it is looked for
    // through optionsWindow(), and without a wait: it must be there when the command returns.
    ASSERT_NE (main.getProcessing().optionsWindow(), nullptr);
    EXPECT_EQ (main.getProcessing().optionsWindow()->getName(), "Separa dialoghi / musica / effetti");
    closeOptions (main);

    // The timeline's menus open the same dialogs.
    auto& menus = main.getTimeline().menus();
    const TimelineContext::SafePointer view (&main.getTimeline());
    // The last track is the one made for the separated clip, as each addClip() call adds a track.
    const auto clipTrack = fieldsOf (main.getProject()).session.tracks.back().id;
    const auto trackMenu = menus.trackMenu (clipTrack);
    ASSERT_NE (findItem (trackMenu.menu, "Livella il volume (automazione)..."), nullptr);
    // Applies the item number as if the user had picked it, so no menu has to be shown. Here 17 is
    // the levelling; further down 41 is the voice split and 40 the separation. The numbers must
    // follow the menu's own.
    TimelineMenus::apply (view, trackMenu.kind, trackMenu.context, 17);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.forms.size() == 2; }, 30000));
    EXPECT_EQ (seam.forms[1].title, "Livella il volume della traccia");

    const auto clipMenu = menus.clipMenu (separated);
    const auto processing = submenuOf (clipMenu.menu, "Elaborazione (offline)");
    EXPECT_NE (findItem (processing, "Separa dialoghi / musica / effetti..."), nullptr);
    EXPECT_NE (findItem (processing, "Dividi le voci in maschile e femminile..."), nullptr);
    TimelineMenus::apply (view, clipMenu.kind, clipMenu.context, 41);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.forms.size() == 3; }, 30000));
    EXPECT_EQ (seam.forms[2].title, "Dividi le voci in maschile e femminile");
    TimelineMenus::apply (view, clipMenu.kind, clipMenu.context, 40);
    // Chosen from the timeline, the window may come on a later message, so this one is waited for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getProcessing().optionsWindow() != nullptr; }, 30000));
    closeOptions (main);
}
