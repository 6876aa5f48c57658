// Quitting while an export runs, as the program does (the main component goes, then what is
// still retired): the job's worker is asked to stop and waited for, and every thread ends
// without being killed. tests/stress/quit-under-load.sh runs this many times under load.

#include "base/Settings.h"
#include "model/Project.h"
#include "model/Retire.h"
#include "model/SessionTemplate.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/ExportJob.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

TEST (MainQuit, QuitDuringAnExportStopsTheJobAndEndsEveryThread)
{
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer { "quillory-no-server" };
    const auto target = scratchFolder().getChildFile ("Film.wav");

    auto main = std::make_unique<MainComponent>();
    {
        // Ten minutes of the same tone on every track: the export is still running at the quit.
        auto& p = main->getProject();
        applySessionTemplate (p, sessionTemplates()[0]);
        const auto tone = makeAsset ("tone", 48000, 2);
        juce::int64 id = 1;
        for (auto& track : fieldsOf (p).session.tracks)
            for (juce::int64 second = 0; second < 600; ++second)
                track.clips.push_back (makeClip (id++, tone, second * 48000, 48000));
        fieldsOf (p).currentFile = scratchFolder().getChildFile ("Film.qly");
    }

    dialogs::TestSeam seam;
    seam.choose = [target] (const dialogs::FileRequest&) { return juce::Array<juce::File> { target }; };
    main->getExports().runExport (ExportOptions());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getExports().runningExport() != nullptr; }, 30000))
        << "the export never started";

    // The quit comes at some moment of the job, a different one each run.
    runMessageLoopFor (juce::Random::getSystemRandom().nextInt (800));
    EXPECT_NE (main->getExports().runningExport(), nullptr) << "the export ended before the quit";

    main.reset();
    releaseRetired();
    EXPECT_TRUE (seam.boxes.empty() && seam.questions.empty()) << "nothing is reported after the quit";
}
