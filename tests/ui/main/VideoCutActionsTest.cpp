// The cut detection of the Marker menu on a project and the dialogs' seam, with the real
// job window and the real ffmpeg on the test display: the refusals, the typed sensitivity,
// markers from a film that cuts three times, none found, a damaged film and a cancel.

#include "model/Project.h"
#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainUi.h"
#include "ui/main/VideoCutActions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// The count is part of the text, so it fits only a film with three cuts.
const juce::String added = "Ho aggiunto 3 marker sui cambi di inquadratura.\n\nSi vedono nel righello e nel menu Marker; "
                           "se sono troppi o troppo pochi, annulla e cambia la sensibilita'.";
const juce::String noneFound = "Non ho trovato tagli. Prova ad aumentare la sensibilita'.";

// The project, the dialogs' seam and the actions that each test drives. The actions hold on to the
// project, the window part and the export flag, so they are declared last and destroyed first.
struct CutRoom
{
    /** The session's video, set the way a loaded session holds it. */
    std::shared_ptr<VideoAsset> setVideo (const juce::File& file, double offset)
    {
        // The caller gets a share of the asset, so a test can still change its offset after the
        // session has dropped it.
        auto video = std::make_shared<VideoAsset>();
        video->file = file;
        video->offset = offset;
        fieldsOf (project).session.video = video;
        return video;
    }

    /** The dialog is confirmed with this text in its field. */
    void typeSensitivity (const juce::String& text)
    {
        // The answer stays in place for later dialogs too, until another text is typed. The text
        // is captured by value because it is used after this call has returned.
        seam.fill = [text] (const dialogs::Form&, dialogs::FormValues& values) {
            values.texts["sens"] = text;
            return true;
        };
    }

    /** Asks and waits until the job is held. */
    CutJob* launch()
    {
        // Needs typeSensitivity first, since an unanswered dialog starts no job. A timeout shows
        // as a null result. With a job already held the wait ends at once and may give that old
        // job, so replacing one needs another wait.
        cuts.detectVideoCuts();
        runMessageLoopUntil ([&] { return cuts.runningJob() != nullptr; }, 2000);
        return cuts.runningJob();
    }

    bool settled (int timeoutMs = 60000)
    {
        // True as soon as no job is held, whether it finished, failed or was cancelled; the result
        // has to be read from the boxes and the markers.
        return runMessageLoopUntil ([&] { return cuts.runningJob() == nullptr; }, timeoutMs);
    }

    /** A film whose reading never ends: ffmpeg waits on it until it is killed. */
    juce::File stalledFilm()
    {
        const auto file = folder.getChildFile ("lento.mp4");
        // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
        // does.
        EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        return file;
    }

    juce::File folder = scratchFolder();
    juce::AudioFormatManager formats;
    // The session's rate, which turns seconds into marker positions below.
    Project project { formats, 48000.0 };
    dialogs::TestSeam seam;
    MainUi ui;
    // Read through the lambda at each launch, so a test can switch it between two calls.
    bool exportHeld = false;
    VideoCutActions cuts { project, ui, [this] { return exportHeld; } };
};
} // namespace

// One room goes through the three gates in their order: no video, export job held, then the
// dialog. Boxes and forms pile up in the seam, so the counts cover all the launches so far.
TEST (VideoCutActions, WithoutVideoWarnsAndAnExportJobHoldsItBack)
{
    CutRoom room;
    room.exportHeld = true;
    room.cuts.detectVideoCuts();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << "the missing video's message never came";
    // The export flag is already set here, yet the message is the one about the video, which shows
    // which check comes first.
    ASSERT_EQ (room.seam.boxes.size(), 1u) << "the missing video is said first";
    EXPECT_EQ (room.seam.boxes[0].title, "Quillory");
    EXPECT_EQ (room.seam.boxes[0].message, "Importa prima un video.");
    EXPECT_TRUE (room.seam.forms.empty());

    // The film is not created on disk: the dialog must open without reading it, and dismissing it
    // starts nothing.
    room.setVideo (room.folder.getChildFile ("film.mp4"), 0.0);
    room.cuts.detectVideoCuts();
    // Posted messages are handled before counting, otherwise a late box or form would go
    // unnoticed.
    ASSERT_TRUE (runPostedMessages()) << "what the held launch posted was never handled";
    EXPECT_EQ (room.seam.boxes.size(), 1u);
    EXPECT_TRUE (room.seam.forms.empty()) << "nothing while an export job is held";

    room.exportHeld = false;
    room.cuts.detectVideoCuts();   // the dialog, dismissed
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.forms.empty(); }, 30000)) << "the dialog never came";
    ASSERT_EQ (room.seam.forms.size(), 1u);
    const auto& form = room.seam.forms[0];
    EXPECT_EQ (form.title, "Rileva i tagli del video");
    EXPECT_EQ (form.message, "Cerca i cambi di inquadratura e mette un marker su ciascuno. Con un film lungo puo' volerci qualche minuto.");
    ASSERT_EQ (form.fields.size(), 1u);
    EXPECT_EQ (form.fields[0].name, "sens");
    EXPECT_EQ (form.fields[0].label, "Sensibilita' (da 1 a 10: piu' alta = piu' tagli, anche dissolvenze veloci)");
    EXPECT_EQ (form.fields[0].text, "5");
    EXPECT_EQ (form.confirm, "Analizza");
    EXPECT_EQ (room.cuts.runningJob(), nullptr);
}

// Each typed value starts a job on a film that never ends; its cancel stops ffmpeg, shows
// nothing and adds nothing. A second launch replaces the job held.
TEST (VideoCutActions, TypedSensitivityAndCancel)
{
    CutRoom room;
    room.setVideo (room.stalledFilm(), 0.0);

    struct Case { const char* text; double sensitivity; };
    // The typed value is held to 1 to 10 and mapped by (value - 1) / 9. So 0 counts as 1 and gives
    // 0, 15 counts as 10 and gives 1, and "5,5" with its decimal comma gives 4.5 / 9 = 0.5. A text
    // that is no number ends at the lowest sensitivity.
    const Case cases[] = { { "0", 0.0 }, { "15", 1.0 }, { "5,5", 0.5 }, { "5", 4.0 / 9.0 }, { "molto", 0.0 } };
    for (const auto& c : cases)
    {
        room.typeSensitivity (c.text);
        auto* job = room.launch();
        ASSERT_NE (job, nullptr) << c.text;
        EXPECT_DOUBLE_EQ (job->request.sensitivity, c.sensitivity) << c.text;
        EXPECT_EQ (job->getAlertWindow()->getName(), "Analisi del video: ricerca dei tagli...");
        // The cancel must meet a running ffmpeg, not one still to be started. Asking for exactly
        // one also shows that the case before left none behind.
        ASSERT_TRUE (runMessageLoopUntil ([] { return childProcesses ("ffmpeg").size() == 1; }, 30000)) << c.text;

        const auto pressed = juce::Time::getMillisecondCounterHiRes();
        job->pressCancel();
        // The wait is longer than the limit checked next, so a cancel that takes two seconds fails
        // with its measured time and not as a timeout.
        ASSERT_TRUE (room.settled (5000)) << c.text;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - pressed, 1000.0) << c.text;
        EXPECT_TRUE (childProcesses ("ffmpeg").empty()) << c.text;
    }
    ASSERT_TRUE (runPostedMessages()) << "what the cancels posted was never handled";
    EXPECT_TRUE (room.seam.boxes.empty()) << "a cancel is not reported";
    EXPECT_TRUE (room.project.session().markers.empty());

    // At most one job: a second launch replaces the first, whose ffmpeg ends with it.
    room.typeSensitivity ("5");
    // This pointer is only checked for null. Once the second launch replaces the job it may no
    // longer be valid, so the later cancel asks for the running job again.
    auto* first = room.launch();
    ASSERT_NE (first, nullptr);
    // Called directly because launch would return at once with the first job still held.
    room.cuts.detectVideoCuts();
    // One form for each of the five cases, one for the first job here and one for the second:
    // seven.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.seam.forms.size() == std::size (cases) + 2; }, 30000));
    ASSERT_TRUE (runPostedMessages()) << "the dialog's answer, which starts the second job, was never handled";
    ASSERT_NE (room.cuts.runningJob(), nullptr);
    // Two processes would mean that the first job's ffmpeg outlived it.
    ASSERT_TRUE (runMessageLoopUntil ([] { return childProcesses ("ffmpeg").size() == 1; }, 30000));
    room.cuts.runningJob()->pressCancel();
    ASSERT_TRUE (room.settled (5000));
    EXPECT_TRUE (childProcesses ("ffmpeg").empty());
    EXPECT_TRUE (room.seam.boxes.empty());
}

// Follows a whole detection from the typed value to the markers, the message and the undo, while
// the video changes under the running job.
TEST (VideoCutActions, CutsBecomeMarkersInOneUndoStep)
{
    CutRoom room;
    const auto film = room.folder.getChildFile ("quattro colori.mp4");
    // Four colours in a row make three changes.
    ASSERT_TRUE (makeColourVideo (film, { "black", "white", "blue", "yellow" }));
    auto video = room.setVideo (film, 0.5);

    room.typeSensitivity ("5");
    ASSERT_NE (room.launch(), nullptr);
    // Meanwhile the picture moves and the session lets go of it: the cuts still land,
    // at the offset the video has when they arrive.
    video->offset = 2.0;
    // Only the test's own share and whatever the job holds keep the asset alive from here.
    fieldsOf (room.project).session.video = nullptr;
    ASSERT_TRUE (room.settled());

    const auto& markers = room.project.session().markers;
    ASSERT_EQ (markers.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (markers[(size_t) i].name, "Taglio " + juce::String (i + 1));
        // Each colour lasts two seconds, so the first cut is due at (2 + 2) * 48000 = 192000. The
        // tolerance is 1920 samples, a frame at 25 per second; the offset at launch, 0.5, would
        // give 120000 and fail.
        EXPECT_NEAR ((double) markers[(size_t) i].pos, (2.0 * (i + 1) + 2.0) * 48000.0, 48000.0 / 25.0) << i;
        EXPECT_EQ (markers[(size_t) i].colour, juce::Colour (0xFF7AA7C7));
    }
    // The message may come after the job has been let go, so it needs its own wait.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000));
    EXPECT_EQ (room.seam.boxes.back().title, "Tagli del video");
    EXPECT_EQ (room.seam.boxes.back().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (room.seam.boxes.back().message, added);

    room.project.undo();
    EXPECT_TRUE (room.project.session().markers.empty()) << "one undo takes all three";
}

// Two endings without markers in one room: a film with nothing to find, which is said as
// information about the cuts, and a film that can't be read through, which is reported as a
// failure.
TEST (VideoCutActions, NoCutAndDamagedFilm)
{
    CutRoom room;
    const auto film = room.folder.getChildFile ("nero.mp4");
    ASSERT_TRUE (makeColourVideo (film, { "black", "black" }));
    room.setVideo (film, 0.0);
    // The highest sensitivity, so that finding nothing is due to the film and not to a strict
    // threshold.
    room.typeSensitivity ("10");
    ASSERT_NE (room.launch(), nullptr);
    ASSERT_TRUE (room.settled());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000));
    EXPECT_EQ (room.seam.boxes.back().title, "Tagli del video");
    EXPECT_EQ (room.seam.boxes.back().message, noneFound);
    EXPECT_TRUE (room.project.session().markers.empty());
    EXPECT_TRUE (room.project.undoSteps().empty()) << "no undo step for nothing";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (film.loadFileAsData (bytes));
    const auto damaged = room.folder.getChildFile ("rotto.mp4");
    // The first half of a film that was just read without trouble, so the cut alone is what makes
    // it fail.
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    room.setVideo (damaged, 0.0);
    // The "10" typed above still answers this dialog.
    ASSERT_NE (room.launch(), nullptr);
    ASSERT_TRUE (room.settled());
    // The box from the first film is still in the list, so the failure is the second.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.seam.boxes.size() == 2; }, 30000));
    EXPECT_EQ (room.seam.boxes.back().title, "Quillory");
    // Only the opening is fixed; the rest is printed if the check fails.
    EXPECT_TRUE (room.seam.boxes.back().message.startsWith ("Analisi del video non riuscita.\n")) << room.seam.boxes.back().message;
    EXPECT_TRUE (room.project.session().markers.empty());
}

TEST (VideoCutActions, MarkerPlaces)
{
    struct Case { double cut, offset, rate; juce::int64 position; };
    // The position is (cut + offset) * rate, rounded to the nearest sample: (10 + 2) * 48000 =
    // 576000, and (4 - 1.5) * 48000 = 120000.
    const Case cases[] = {
        { 10.0, 2.0, 48000.0, 576000 },
        { 1.0 / 3.0, 0.0, 44100.0, 14700 },
        { 0.00001, 0.0, 48000.0, 0 },          // 0.48 samples rounds down
        { 0.000011, 0.0, 48000.0, 1 },         // 0.528 rounds up
        { 4.0, -1.5, 48000.0, 120000 },        // a film placed before the session's start
    };
    for (const auto& c : cases)
    {
        const auto markers = VideoCutActions::cutMarkers ({ c.cut }, c.offset, c.rate);
        ASSERT_EQ (markers.size(), 1u);
        EXPECT_EQ (markers[0].first, c.position) << c.cut << " + " << c.offset;
        EXPECT_EQ (markers[0].second, "Taglio 1");
    }
    const auto three = VideoCutActions::cutMarkers ({ 1.0, 2.0, 3.0 }, 0.0, 48000.0);
    ASSERT_EQ (three.size(), 3u);
    // The numbers in the names start at 1, not at the list's index.
    EXPECT_EQ (three[2].second, "Taglio 3");
}
