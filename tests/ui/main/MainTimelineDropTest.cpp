// Files dropped on the timeline of the real main component: a video made by ffmpeg is
// attached as the session's picture, a cue list opens the cue import dialog.

#include "model/Project.h"
#include "support/AdrImportWindow.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
int clipCount (const Project& p)
{
    int n = 0;
    for (auto& t : p.session().tracks)
        n += (int) t.clips.size();
    return n;
}
} // namespace

TEST (MainTimelineDrop, AVideoIsAttachedAndACueListOpensTheCueImport)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    const auto folder = scratchFolder();
    const auto film = folder.getChildFile ("film.mp4");
    ASSERT_TRUE (makeTestVideo (film, 2.0, 0));
    const auto voice = folder.getChildFile ("voce.wav");
    ASSERT_TRUE (writeAudioFile (voice, 48000.0, 1, 24000, sine (330.0, 48000.0), 24));
    const auto cues = folder.getChildFile ("cue.srt");
    ASSERT_TRUE (cues.replaceWithText ("1\n00:00:01,000 --> 00:00:02,000\nCiao\n"));

    MainComponent main;
    dialogs::TestSeam seam;
    auto& timeline = main.getTimeline();
    const auto y = timeline.trackTop (0) + 10;

    // The video wins: attached, and the WAV beside it is not imported.
    timeline.filesDropped ({ voice.getFullPathName(), film.getFullPathName() }, 600, y);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getProject().session().video != nullptr && main.getProject().getRunningJobs() == 0; }, 30000));
    EXPECT_EQ (main.getProject().session().video->file, film);
    EXPECT_NEAR (main.getProject().session().video->fps, 25.0, 1.0e-6);
    EXPECT_EQ (clipCount (main.getProject()), 0);

    // A cue list alone opens the import dialog.
    timeline.filesDropped ({ cues.getFullPathName() }, 600, y);
    ASSERT_TRUE (runMessageLoopUntil ([] { return openImportDialog() != nullptr; }, 30000)) << "read on a thread of its own";
    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->cancelButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([] { return openImportDialog() == nullptr; }, 30000)) << "the dialog never closed";
    ASSERT_TRUE (runPostedMessages()) << "what the cancel posted was never handled";
    EXPECT_TRUE (main.getProject().session().adrCues.empty());
}
