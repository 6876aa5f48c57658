// The relink command on a project whose clips lost their files: the folder chooser and the
// boxes answered through the dialogs' seam, the job window on the test display, the files
// written by the test.

#include "model/Project.h"
#include "ui/main/MainUi.h"
#include "ui/main/RelinkActions.h"

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

struct Room
{
    /** Two clips on one missing file "take.wav" of one second, at 1 s and 3 s, the second
        playing from 0.25 s for 0.5 s. */
    Room()
    {
        formats.registerBasicFormats();
        missing->file = juce::File ("/gone/take.wav");
        missing->name = "Take 1";
        missing->missing = true;
        missing->length = (juce::int64) rate;
        missing->channels = 1;
        fieldsOf (project).session.tracks.resize (1);
        fieldsOf (project).session.tracks[0].clips = { makeClip (1, missing, 48000, 48000), makeClip (2, missing, 144000, 24000, 12000) };
        project.commit();
    }

    /** Runs the command with the chooser answering folder; waits for a box or a warning. */
    void relinkFrom (const juce::File& folder)
    {
        seam.choose = [folder] (const dialogs::FileRequest&) { return juce::Array<juce::File> { folder }; };
        relinks.relinkMedia();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    }

    juce::AudioFormatManager formats;
    Project project { formats, rate };
    dialogs::TestSeam seam;
    MainUi ui;
    RelinkActions relinks { project, ui };
    std::shared_ptr<Asset> missing = std::make_shared<Asset>();
};
} // namespace

TEST (RelinkActions, FoundFilesReplaceTheMissingOnesInOneUndoStep)
{
    QUILLORY_REQUIRE_DISPLAY()
    Room room;
    const auto folder = scratchFolder();
    ASSERT_TRUE (folder.getChildFile ("x/y").createDirectory());
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("x/y/TAKE.wav"), rate, 1, 48000, sine (440.0, rate, 0.3f), 24));

    room.relinkFrom (folder);
    ASSERT_EQ (room.seam.requests.size(), 1u);
    EXPECT_EQ (room.seam.requests[0].initial, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    const auto& box = room.seam.boxes.back();
    EXPECT_EQ (box.title, "Ricollega i media");
    EXPECT_EQ (box.message, "1 file ricollegato.");
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::InfoIcon);

    const auto& clips = room.project.session().tracks[0].clips;
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[0].asset, clips[1].asset) << "one replacement for both clips";
    EXPECT_FALSE (clips[0].asset->missing);
    EXPECT_EQ (clips[0].asset->name, "Take 1");
    EXPECT_EQ (clips[0].start, 48000);
    EXPECT_EQ (clips[1].start, 144000);
    EXPECT_EQ (clips[1].offset, 12000);
    EXPECT_EQ (clips[1].length, 24000);
    EXPECT_NEAR (clips[1].asset->buffer.getSample (0, 12000 + 100), 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * 12100 / rate), 1.0e-3);
    EXPECT_FALSE (room.project.hasMissingMedia());

    room.project.undo();
    EXPECT_EQ (room.project.session().tracks[0].clips[0].asset, room.missing);
    EXPECT_EQ (room.project.session().tracks[0].clips[1].asset, room.missing);
}

TEST (RelinkActions, ReportsAndRefusals)
{
    QUILLORY_REQUIRE_DISPLAY()
    {
        // A single candidate shorter than the missing file: not used, and said.
        Room room;
        const auto folder = scratchFolder();
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("take.wav"), rate, 1, 4800, sine (440.0, rate), 24));
        room.relinkFrom (folder);
        EXPECT_EQ (room.seam.boxes.back().message, "0 file ricollegati.\n\nTrovati ma troppo corti (non usati): take.wav");
        EXPECT_EQ (room.seam.boxes.back().icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (room.project.hasMissingMedia());
    }
    {
        // Nothing found, and a missing video found by its name.
        Room room;
        fieldsOf (room.project).missingVideoPath = "/gone/Film.mov";
        const auto folder = scratchFolder();
        ASSERT_TRUE (folder.getChildFile ("film.mov").replaceWithText ("not a film"));
        room.relinkFrom (folder);
        const auto message = room.seam.boxes.back().message;
        EXPECT_TRUE (message.startsWith ("0 file ricollegati e il video.\n\nNon trovati: take.wav")) << message;
    }
    {
        // Found only below a folder whose name is not UTF-8: said with the folder, to rename.
        Room room;
        const auto folder = scratchFolder();
        ASSERT_TRUE (folder.getChildFile ("prima").createDirectory());
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("prima/take.wav"), rate, 1, 48000, sine (440.0, rate), 24));
        const auto broken = folder.getFullPathName().toStdString() + "/Doppiaggio \xe8\xff";
        ASSERT_EQ (::rename (folder.getChildFile ("prima").getFullPathName().toRawUTF8(), broken.c_str()), 0);
        room.relinkFrom (folder);
        EXPECT_EQ (room.seam.boxes.back().message,
                   "0 file ricollegati.\n\nTrovato ma non collegabile: take.wav e' nella cartella \"" + folder.getFullPathName()
                       + "/Doppiaggio ??\", il cui nome non e' testo valido (UTF-8): rinomina la cartella e ripeti la ricerca.");
        EXPECT_EQ (room.seam.boxes.back().icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (room.project.hasMissingMedia());
    }
    {
        // A cancelled chooser does nothing.
        Room room;
        room.relinks.relinkMedia();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.requests.empty(); }, 30000)) << "the chooser never came";
        ASSERT_TRUE (runPostedMessages()) << "the cancelled chooser's answer was never handled";
        EXPECT_EQ (room.seam.requests.size(), 1u);
        EXPECT_EQ (room.relinks.runningJob(), nullptr);
        EXPECT_TRUE (room.seam.boxes.empty());
    }
    {
        // Nothing missing: the warning and no chooser.
        Room room;
        fieldsOf (room.project).session.tracks[0].clips.clear();
        room.project.commit();
        room.relinks.relinkMedia();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << "the warning never came";
        ASSERT_TRUE (runPostedMessages()) << "what the warning posted was never handled";
        EXPECT_TRUE (room.seam.requests.empty());
        ASSERT_EQ (room.seam.boxes.size(), 1u);
        EXPECT_EQ (room.seam.boxes[0].message, "Tutti i media della sessione sono presenti.");
    }
}

// The job's window, and a result that arrives after the room has gone is dropped.
TEST (RelinkActions, JobWindowAndLateResult)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto folder = scratchFolder();
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("take.wav"), rate, 1, 48000, sine (440.0, rate), 24));
    dialogs::TestSeam outer;   // what is shown once the room's own seam has gone
    auto room = std::make_unique<Room>();
    room->relinks.startRelinkJob (folder);
    ASSERT_NE (room->relinks.runningJob(), nullptr);
    EXPECT_EQ (room->relinks.runningJob()->getAlertWindow()->getName(), "Cerco i media mancanti...");

    room.reset();   // waits for the job; its posted result finds no room
    ASSERT_TRUE (runPostedMessages()) << "the job's posted result was never handled";
    EXPECT_TRUE (outer.boxes.empty());
}
