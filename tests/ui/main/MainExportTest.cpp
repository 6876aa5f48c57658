// The main window's export commands for real: the dialogs in their windows, the chooser's
// answer given through the dialogs' seam, real exports of a generated session into test
// folders and the boxes that report them.

#include "base/Settings.h"
#include "model/Project.h"
#include "model/SessionTemplate.h"
#include "support/ChildProcesses.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/ExportDialog.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** A main window without an audio server, its session the dubbing template with half a
    second of tone on every track, saved (in name) as Film.qly. */
struct ExportWindow
{
    // The members are built before this body runs, so main already exists when the settings are
    // cleared. Whatever an earlier test stored in them is gone, on disk too, before the session is
    // filled.
    ExportWindow()
    {
        getSettings()->clear();
        getSettings()->saveIfNeeded();
        acceptTerms();
        auto& p = main.getProject();
        applySessionTemplate (p, sessionTemplates()[0]);
        // One counter runs across all the tracks, so no two clips share an id.
        juce::int64 id = 1;
        for (auto& track : fieldsOf (p).session.tracks)
            track.clips.push_back (makeClip (id++, makeAsset ("tone", 24000, 2), 0, 24000));
        // Nothing is written to this path here. The exports take their names from it: Film.qly
        // gives Film_consegna for a package and Film.wav for a mix.
        fieldsOf (p).currentFile = scratchFolder().getChildFile ("Film.qly");
    }
    // The desktop is one object for the whole process, so a scale changed while this window lived
    // would carry over into the next test.
    ~ExportWindow() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    /** Runs until the job's result or summary has been shown. */
    bool waitForTheBox (const dialogs::TestSeam& seam, size_t shown = 1)
    {
        // A success arrives as a question with buttons and a failure or a summary as a plain box,
        // so both lists are counted together. The count alone is not enough: the job must also
        // have left its running slot, or the caller would look at a half-finished state. The count
        // starts with the seam, so a second job under the same seam needs shown = 2. After 120
        // seconds the wait gives up and returns false.
        return runMessageLoopUntil ([&] {
            return seam.questions.size() + seam.boxes.size() >= shown && main.getExports().runningExport() == nullptr
                   && main.getExports().runningBatch() == nullptr;
        }, 120000);
    }

    // Must stay declared before main: members are built in this order and destroyed in reverse, so
    // the switch is in force for the whole life of the main window.
    const JackServerSwitch noServer { "quillory-no-server" };
    MainComponent main;
};

// The dialog window that is modal now. Null when nothing is modal, and also when the modal
// component is of another kind, such as a message box.
juce::DialogWindow* modalDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Dismisses the modal dialog with result 0 and returns only when it has gone and its posted work
// is done, so the next step starts from a quiet message queue. With no dialog open the wait ends
// at once.
void closeModalDialog()
{
    // The safe pointer turns null when the window is deleted, so the wait below never reads a dead
    // window.
    juce::Component::SafePointer<juce::DialogWindow> window (modalDialog());
    if (window != nullptr)
        window->exitModalState (0);
    // Either sign is enough: the window has been deleted, or it still exists but is no longer the
    // modal one.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window == nullptr || modalDialog() != window.getComponent(); }, 30000))
        << "the dialog never closed";
    EXPECT_TRUE (runPostedMessages()) << "what the closing posted was never handled";
}
} // namespace

TEST (MainExport, DialogsOpenInTheirWindowsAndRefuseAnEmptySession)
{
    ExportWindow w;
    dialogs::TestSeam seam;
    auto& p = w.main.getProject();

    EXPECT_EQ (w.main.getToolbar().controlIn (ToolbarLayout::exportSlot), &w.main.getToolbar().exportButton);
    EXPECT_EQ (w.main.getToolbar().exportButton.getButtonText(), "ESPORTA");

    // Each of the two calls moves one end and passes the other back as it stands, which leaves
    // 48000 to 96000. The dialog must show that as second one to second two, at 48000 samples a
    // second.
    p.selector().setExportRange (48000, p.settings().exportOut);
    p.selector().setExportRange (p.settings().exportIn, 96000);
    // Gives the transport a range of its own, so the checks below prove that the dialog takes the
    // export range and not this one.
    w.main.getEngine().transport.setLoop (100, 4800, false);
    // The click is delivered through the message queue, so the dialog can only appear once the
    // loop runs.
    w.main.getToolbar().exportButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return modalDialog() != nullptr; }, 30000));
    auto* window = modalDialog();
    EXPECT_EQ (window->getName(), "Esporta audio");
    auto* dialog = dynamic_cast<ExportDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 520, 646)) << "the content keeps its size under the frame";
    EXPECT_EQ (dialog->rangeBox.getText(), "Intervallo scelto: 00:00:01:00 - 00:00:02:00");
    EXPECT_TRUE (dialog->rangeBox.isItemEnabled (2));
    const auto options = dialog->getOptions();
    EXPECT_EQ (options.rangeStart, 48000);
    EXPECT_EQ (options.rangeEnd, 96000);
    closeModalDialog();
    EXPECT_EQ (modalDialog(), nullptr);

    w.main.getExports().batchExportDialog();
    ASSERT_TRUE (runMessageLoopUntil ([] { return modalDialog() != nullptr; }, 30000)) << "the batch dialog never came";
    window = modalDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Esporta in batch");
    auto* batch = dynamic_cast<BatchExportDialog*> (window->getContentComponent());
    ASSERT_NE (batch, nullptr);
    EXPECT_EQ (batch->getBounds(), juce::Rectangle<int> (0, 0, 520, 364)) << "9 presets x 26 + 130";
    ASSERT_EQ (batch->toggles.size(), 9u);
    // Exactly two presets start ticked, those at index 1 and 6 counted from zero.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (batch->toggles[i]->getToggleState(), i == 1 || i == 6) << i;
    closeModalDialog();

    // The tracks stay and only their clips go: a session counts as empty when there is nothing to
    // hear, not when it has no tracks.
    for (auto& track : fieldsOf (p).session.tracks)
        track.clips.clear();
    w.main.getExports().exportDialog();
    w.main.getExports().batchExportDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() >= 2; }, 30000)) << "the empty session's messages never came";
    // Both messages have arrived, but a dialog posted after them could still be waiting. Running
    // the queue dry first gives the check for no modal dialog its meaning.
    ASSERT_TRUE (runPostedMessages()) << "what the refusals posted was never handled";
    EXPECT_EQ (modalDialog(), nullptr);
    ASSERT_EQ (seam.boxes.size(), 2u);
    for (const auto& box : seam.boxes)
        EXPECT_EQ (box.message, "La sessione e' vuota: importa prima dell'audio.");
}

// Each kind of export asks for its own target; the job writes there and the result box
// follows; only a delivery package that succeeded counts as delivered.
TEST (MainExport, TargetsJobsAndResultBoxes)
{
    // One window serves all the blocks below, and their order matters: the delivered flag must be
    // seen down after the failure before the successful package raises it. Each block has a seam
    // of its own, so its lists start empty.
    ExportWindow w;
    const auto d = scratchFolder().getChildFile ("Consegne");
    ASSERT_TRUE (d.createDirectory());
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());   // choosers start there when it exists

    {
        // A dismissed chooser does nothing.
        dialogs::TestSeam seam;
        ExportOptions delivery;
        delivery.delivery = true;
        w.main.getExports().runExport (delivery);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000)) << "the folder chooser never came";
        // The request is recorded before its answer has been handled. Only after the queue has run
        // can the checks say that no job was started.
        ASSERT_TRUE (runPostedMessages()) << "the dismissed chooser's answer was never handled";
        ASSERT_EQ (seam.requests.size(), 1u);
        EXPECT_EQ (seam.requests[0].title, "Cartella per la consegna");
        EXPECT_EQ (seam.requests[0].initial, desktop);
        EXPECT_NE (seam.requests[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
        EXPECT_EQ (w.main.getExports().runningExport(), nullptr);
        EXPECT_TRUE (seam.questions.empty() && seam.boxes.empty());
    }
    {
        // A package that cannot be written: the warning, and the flag stays down.
        ASSERT_TRUE (d.getChildFile ("Film_consegna").replaceWithText ("in the way"));
        dialogs::TestSeam seam;
        seam.choose = [d] (const dialogs::FileRequest&) { return juce::Array<juce::File> { d }; };
        ExportOptions delivery;
        delivery.delivery = true;
        w.main.getExports().runExport (delivery);
        ASSERT_TRUE (w.waitForTheBox (seam));
        ASSERT_EQ (seam.boxes.size(), 1u);
        EXPECT_EQ (seam.boxes[0].title, "Esportazione");
        EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_FALSE (w.main.getExports().deliveryWasExported());
        // The next block exports to the same place and needs the name free.
        ASSERT_TRUE (d.getChildFile ("Film_consegna").deleteFile());
    }
    {
        dialogs::TestSeam seam;
        seam.choose = [d] (const dialogs::FileRequest&) { return juce::Array<juce::File> { d }; };
        // The answer is an index into the question's buttons: 1 is "Chiudi", so no file manager is
        // started.
        seam.answer = [] (const dialogs::Question&) { return 1; };
        ExportOptions delivery;
        delivery.delivery = true;
        w.main.getExports().runExport (delivery);
        ASSERT_TRUE (w.waitForTheBox (seam));
        EXPECT_EQ (namesIn (d.getChildFile ("Film_consegna")).joinIntoString (" "),
                   "Film_DIA.wav Film_FX.wav Film_ME.wav Film_MIX.wav Film_rapporto.html");
        ASSERT_EQ (seam.questions.size(), 1u);
        EXPECT_EQ (seam.questions[0].title, "Esportazione completata");
        EXPECT_EQ (seam.questions[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Mostra nella cartella", "Chiudi" }));
        EXPECT_TRUE (seam.questions[0].message.startsWith ("Consegna esportata in ")) << seam.questions[0].message;
        EXPECT_TRUE (w.main.getExports().deliveryWasExported());
    }
    {
        // "Finale.mp3" chosen for a WAV export.
        dialogs::TestSeam seam;
        // The chosen extension gives way to that of the format: Finale.mp3 becomes Finale.wav, and
        // no file with the chosen name may be left behind.
        seam.choose = [d] (const dialogs::FileRequest&) { return juce::Array<juce::File> { d.getChildFile ("Finale.mp3") }; };
        w.main.getExports().runExport (ExportOptions());
        ASSERT_TRUE (w.waitForTheBox (seam));
        ASSERT_EQ (seam.requests.size(), 1u);
        EXPECT_EQ (seam.requests[0].title, "Esporta audio");
        EXPECT_EQ (seam.requests[0].initial, desktop.getChildFile ("Film.wav"));
        EXPECT_EQ (seam.requests[0].patterns, "*.wav");
        EXPECT_NE (seam.requests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
        EXPECT_TRUE (d.getChildFile ("Finale.wav").existsAsFile());
        EXPECT_FALSE (d.getChildFile ("Finale.mp3").exists());
        ASSERT_EQ (seam.questions.size(), 1u);
        EXPECT_EQ (seam.questions[0].title, "Esportazione completata");
    }
    {
        // Per-track stems of a session never saved.
        fieldsOf (w.main.getProject()).currentFile = juce::File();
        // With no session file to take a name from, the exports fall back on "Mixdown", as the
        // folder name below and the proposed Mixdown.wav show.
        dialogs::TestSeam seam;
        seam.choose = [d] (const dialogs::FileRequest&) { return juce::Array<juce::File> { d }; };
        ExportOptions stems;
        stems.stems = true;
        w.main.getExports().runExport (stems);
        ASSERT_TRUE (w.waitForTheBox (seam));
        EXPECT_EQ (seam.requests[0].title, "Cartella per gli stem");
        EXPECT_EQ (namesIn (d.getChildFile ("Mixdown_stems")).size(), 3);   // the guide is left out
        ASSERT_EQ (seam.questions.size(), 1u);
        EXPECT_EQ (seam.questions[0].message,
                   "3 stem esportati in " + d.getChildFile ("Mixdown_stems").getFullPathName());

        // The mix's proposed name without a session file.
        dialogs::TestSeam second;
        w.main.getExports().runExport (ExportOptions());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! second.requests.empty(); }, 30000)) << "the file chooser never came";
        EXPECT_EQ (second.requests[0].initial, desktop.getChildFile ("Mixdown.wav"));
    }
}

// A cancelled package: the warning reads the cancel, and the flag is not raised.
TEST (MainExport, CancelledDeliveryIsNotDelivered)
{
    ExportWindow w;
    const auto d = scratchFolder();
    dialogs::TestSeam seam;
    seam.choose = [d] (const dialogs::FileRequest&) { return juce::Array<juce::File> { d }; };
    ExportOptions delivery;
    delivery.delivery = true;
    w.main.getExports().runExport (delivery);
    // The chooser answers through the message loop, so no job exists right after runExport.
    // Cancelling before this wait would reach through a null pointer.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.main.getExports().runningExport() != nullptr; }, 30000));
    // Pressed as soon as the job is seen, with no further turn of the loop in between, to catch it
    // while it is still running.
    w.main.getExports().runningExport()->pressCancel();
    ASSERT_TRUE (w.waitForTheBox (seam));
    // A cancel is reported like a failure, as a plain box, and not as the question that follows a
    // success.
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].title, "Esportazione");
    EXPECT_EQ (seam.boxes[0].message, "Esportazione annullata.");
    EXPECT_FALSE (w.main.getExports().deliveryWasExported());
}

TEST (MainExport, BatchIntoAFolderEndsWithItsSummary)
{
    ExportWindow w;
    fieldsOf (w.main.getProject()).currentFile = juce::File();
    const auto f = scratchFolder();
    {
        dialogs::TestSeam seam;
        seam.choose = [f] (const dialogs::FileRequest&) { return juce::Array<juce::File> { f }; };
        // The numbers are preset indexes counted from zero; preset 0 alone yields
        // Mixdown_Master.wav.
        w.main.getExports().runBatchExport ({ 0 });
        ASSERT_TRUE (w.waitForTheBox (seam));
        ASSERT_EQ (seam.requests.size(), 1u);
        EXPECT_EQ (seam.requests[0].title, "Cartella per l'esportazione in batch");
        EXPECT_EQ (namesIn (f).joinIntoString (" "), "Mixdown_Master.wav");
        ASSERT_EQ (seam.boxes.size(), 1u);
        EXPECT_EQ (seam.boxes[0].title, "Esportazione in batch");
        EXPECT_EQ (seam.boxes[0].message, "1 file creato.");
        EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    }
    {
        // A file takes the name of the folder that one of the two presets needs. That preset fails
        // with its own line in the summary, while the other still leaves Mixdown_CD.wav.
        ASSERT_TRUE (f.getChildFile ("Stem").replaceWithText ("in the way"));
        dialogs::TestSeam seam;
        seam.choose = [f] (const dialogs::FileRequest&) { return juce::Array<juce::File> { f }; };
        w.main.getExports().runBatchExport ({ 4, 5 });
        ASSERT_TRUE (w.waitForTheBox (seam));
        ASSERT_EQ (seam.boxes.size(), 1u);
        EXPECT_TRUE (seam.boxes[0].message.startsWith ("1 file creato.\nStem: Impossibile creare "))
            << seam.boxes[0].message;
        // One failure among the presets is enough to turn the summary's icon from information to
        // warning.
        EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (f.getChildFile ("Mixdown_CD.wav").existsAsFile());
    }
}

TEST (MainExport, ShowInFolderWithoutAnOpenerSaysWhereTheFileIsAndReturnCloses)
{
    ExportWindow w;
    const auto d = scratchFolder();
    const auto mix = d.getChildFile ("Finale.wav");

    dialogs::TestSeam seam;
    seam.choose = [mix] (const dialogs::FileRequest&) { return juce::Array<juce::File> { mix }; };
    // Picks the button by its text, so the test keeps pressing the right one if the order changes.
    seam.answer = [] (const dialogs::Question& q) { return q.buttons.indexOf ("Mostra nella cartella"); };
    {
        // No opener on the PATH: no xdg-open, no browser.
        const PathOf noOpener (scratchFolder());
        w.main.getExports().runExport (ExportOptions());
        ASSERT_TRUE (w.waitForTheBox (seam));
        ASSERT_EQ (seam.questions.size(), 1u);
        const auto& box = seam.questions[0];
        EXPECT_EQ (box.title, "Esportazione completata");
        ASSERT_EQ (box.buttons, juce::StringArray ({ "Mostra nella cartella", "Chiudi" }));
        EXPECT_EQ (box.buttons[box.defaultButton], "Chiudi") << "Return closes the box";

        // The first wait ends with the result question. The message comes later, once its answer
        // has been acted on and the opening has failed, so it needs a wait of its own.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000))
            << "no message came after the folder could not be shown";
    }
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (seam.boxes[0].message, "Impossibile aprire la cartella: il file e' in\n" + mix.getFullPathName());
}

/** The program's look-and-feel, which keeps the text of each line a message box lays out
    as it paints it. */
struct LineRecorder : theme::QuilloryLookAndFeel
{
    // Boxes without a look of their own are drawn by the default one, so making this the default
    // is enough to have them pass through drawAlertBox.
    LineRecorder() { juce::LookAndFeel::setDefaultLookAndFeel (this); }
    // Without this the default would go on pointing at a destroyed object. Null brings back the
    // library's own default.
    ~LineRecorder() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& area, juce::TextLayout& layout) override
    {
        // A box may be painted more than once; only the lines of the last painting are kept.
        lines.clear();
        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            // A laid-out line knows its characters only as positions in the whole text, so they
            // are cut from laidOut. That string must match the box's text character for character,
            // or every line after the difference comes out shifted.
            const auto range = layout.getLine (i).stringRange;
            lines.add (laidOut.substring (range.getStart(), range.getEnd()));
        }
        QuilloryLookAndFeel::drawAlertBox (g, alert, area, layout);
    }

    juce::String laidOut;   // the box's title, an empty line and its message, as the box lays them out
    juce::StringArray lines;
};

// The box wraps its text at spaces, its width following the text's length (the file's path):
// no value is parted from its unit, nor a short label from its value.
TEST (MainExport, TheResultBoxKeepsEachValueWithItsUnitOnOneLine)
{
    QUILLORY_REQUIRE_DISPLAY()
    ExportWindow w;
    const auto mix = scratchFolder().getChildFile ("Finale.wav");

    // The results of a plain mix, of mixes normalised to a peak or a loudness, of one the
    // limiter held and of one above full scale.
    juce::StringArray messages;
    // The pairs follow the order of the comment above: 0 is the plain mix, 1 with -6 a peak, 2
    // with -23 a loudness, 2 with -3 the loudness that the limiter holds, and 1 with 3 the peak
    // above full scale.
    for (const auto& [norm, value] : { std::pair { 0, 0.0 }, { 1, -6.0 }, { 2, -23.0 }, { 2, -3.0 }, { 1, 3.0 } })
    {
        dialogs::TestSeam seam;
        seam.choose = [mix] (const dialogs::FileRequest&) { return juce::Array<juce::File> { mix }; };
        ExportOptions options;
        options.norm = norm;
        options.value = value;
        w.main.getExports().runExport (options);
        ASSERT_TRUE (w.waitForTheBox (seam)) << norm;
        ASSERT_EQ (seam.questions.size(), 1u) << norm;
        messages.add (seam.questions[0].message);
        // Makes sure the message carries the measured values. Without them the line checks further
        // down would pass with nothing to test.
        ASSERT_TRUE (messages[messages.size() - 1].contains ("LRA:")) << messages[messages.size() - 1];
    }

    // Created after the exports, whose boxes went to the seam. No seam is alive from here on, so
    // dialogs::ask opens real boxes, which this object records.
    LineRecorder recorder;
    const juce::StringArray units { "LUFS", "LU", "dBFS", "dBTP", "dB" };
    for (const auto& message : messages)
        for (int folders = 0; folders <= 8; ++folders)
        {
            // Builds paths of growing length, seven characters a folder, with a space in each
            // where the text may wrap: 0 folders give /F.wav, 2 give /Film 0/Film 1/F.wav. Each
            // length shifts the box's width and so the places where lines break.
            auto path = juce::String();
            for (int i = 0; i < folders; ++i)
                path << "/Film " << i;
            const auto shown = message.replace (mix.getFullPathName(), path + "/F.wav");
            dialogs::Question question { juce::MessageBoxIconType::InfoIcon, "Esportazione completata", shown,
                                         { "Mostra nella cartella", "Chiudi" } };
            question.defaultButton = 1;
            // Has to be set before the box is painted, since the recorder cuts its lines out of
            // this text.
            recorder.laidOut = question.title + "\n\n" + shown;
            int answer = -1;
            dialogs::ask (question, nullptr, [&] (int index) { answer = index; });
            auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            ASSERT_NE (box, nullptr) << shown;
            // Taking a snapshot paints the box at once, which fills recorder.lines without waiting
            // for the screen to be redrawn.
            box->createComponentSnapshot (box->getLocalBounds());
            box->exitModalState (0);
            // The callback writes to a local variable by reference, so the loop must not move on
            // before it has run.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return answer >= 0; }, 30000)) << shown << ": the box never closed";

            // Shows that the painting was recorded: an empty list would let the loop below pass
            // without checking anything.
            ASSERT_GT (recorder.lines.size(), 4) << shown;
            for (auto line : recorder.lines)
            {
                // A wrapped line can keep the space it was broken at, and that would hide a label
                // at its end from the endsWith checks.
                line = line.trim();
                // The first word, without a closing bracket: a line starting "dB) " gives "dB" and
                // is caught. A line of a single word is taken whole.
                const auto first = line.upToFirstOccurrenceOf (" ", false, false).trimCharactersAtEnd (")");
                EXPECT_FALSE (units.contains (first)) << "a line starts with a unit: " << line << "\nin: " << shown;
                EXPECT_FALSE (line.endsWith ("LRA:") || line.endsWith ("True-peak:")) << line << "\nin: " << shown;
            }
        }
}
