// The sample editor's window and the split at attack points in a real main component (no
// JACK server) on the test display: clips of WAV files written by the test, the timeline's
// double click, the commands and their rules, forms answered and boxes read through the
// dialog seam. Its audition's loop played through the JACK server with a film whose
// frames show their numbers: the picture against the time code.

#include "model/Project.h"
#include "processing/AttackSlices.h"
#include "support/CommandProbe.h"
#include "support/FormAnswers.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"
#include "ui/main/VideoPane.h"
#include "ui/timeline/SampleEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr juce::int64 second = 48000;

/** 10 ms bursts of noise at the given seconds over silence. */
Signal burstsAt (std::vector<double> seconds)
{
    return [seconds] (int, juce::int64 i) {
        for (const auto s : seconds)
        {
            const auto at = (juce::int64) std::llround (s * (double) second);
            if (i >= at && i < at + 480)
            {
                const auto h = ((juce::uint32) i + 1u) * 2654435761u;
                return 0.6f * (float) ((int) ((h >> 8) % 20001u) - 10000) / 10000.0f;
            }
        }
        return 0.0f;
    };
}

struct MainEditorFixture : ::testing::Test
{
    MainEditorFixture()
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        main.setBounds (0, 0, 1200, 760);
        project().tracks().addTrack();
        project().tracks().addTrack();
    }

    Project& project() { return main.getProject(); }

    /** A clip of a new WAV file named name on track at startSeconds. */
    juce::int64 add (int track, const juce::String& name, const Signal& signal, double seconds, double startSeconds)
    {
        const auto length = (juce::int64) (seconds * (double) second);
        auto asset = writtenAsset (main.getFormatManager(), scratchFolder().getChildFile (name + ".wav"), signal, length);
        const auto id = fieldsOf (project()).nextClipId++;
        fieldsOf (project()).session.tracks[(size_t) track].clips.push_back (
            makeClip (id, asset, (juce::int64) (startSeconds * (double) second), length));
        fieldsOf (project()).undoStack.clear();
        return id;
    }

    /** Confirms the split form with these values, lets it act and returns the box it showed. */
    juce::String split (std::map<juce::String, juce::String> typed)
    {
        answerForms (seam, std::move (typed));
        const auto boxes = seam.boxes.size();
        main.getContext().clipBatch.sliceHitsDialog();
        runMessageLoopUntil ([&] { return seam.boxes.size() > boxes; }, 5000);
        return seam.boxes.size() > boxes ? seam.boxes.back().message : juce::String ("<no box>");
    }

    size_t clipsOn (int track) { return project().session().tracks[(size_t) track].clips.size(); }

    const JackServerSwitch noServer { "quillory-no-server" };
    bool fresh = (freshSettings(), true);
    MainComponent main;
    dialogs::TestSeam seam;
};

using MainSampleEditor = MainEditorFixture;
using MainSampleEditorKeys = MainEditorFixture;   // needs the keyboard focus: runs alone
using MainSliceHits = MainEditorFixture;

/** A 320 x 240, 25 fps film of that length whose frame n shows n in binary: sixteen
    columns, the lowest bit at the left, white for 1 and black for 0. */
juce::File numberedFilm (double seconds)
{
    const auto file = scratchFolder().getChildFile ("numbered.mp4");
    EXPECT_TRUE (runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "color=black:size=320x240:rate=25:duration=" + juce::String (seconds, 3)
                                   + ",format=gray,geq=lum='if(bitand(N\\,pow(2\\,floor(X/20))),235,16)'",
                               "-c:v", "libx264", "-g", "50", "-pix_fmt", "yuv420p", file.getFullPathName() }));
    return file;
}

/** The number a picture of the numbered film shows, -1 for none. */
int numberShown (const juce::Image& picture)
{
    if (! picture.isValid())
        return -1;
    int n = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (picture.getPixelAt ((int) ((bit + 0.5) * picture.getWidth() / 16.0), picture.getHeight() / 2).getBrightness() > 0.5f)
            n |= 1 << bit;
    return n;
}
} // namespace

//==============================================================================
TEST_F (MainSampleEditor, DoubleClickCommandAndRefusalOpenOneWindowAtATime)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto primo = add (0, "Primo", burstsAt ({ 0.5 }), 1.0, 0.0);
    const auto secondo = add (0, "Secondo", burstsAt ({ 0.5 }), 1.0, 2.0);
    const auto perso = add (1, "Perso", burstsAt ({ 0.5 }), 1.0, 0.0);
    auto& slot = main.getToolWindows().sampleEditor;
    auto& commands = main.getCommandManager();

    // A double click on a clip with the selection tool.
    auto& timeline = main.getTimeline();
    timeline.resized();
    const auto centre = timeline.clipBounds (0, *project().findClip (primo)).getCentre();
    const auto now = juce::Time::getCurrentTime();
    timeline.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                                                 0.0f, 0.0f, 0.0f, &timeline, &timeline, now, centre, now, 2, false));
    ASSERT_TRUE (slot.isOpen());
    juce::Component::SafePointer<BoothWindow> first (slot.get());
    EXPECT_EQ (first->getName(), "Sample Editor - Primo");
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->isResizable());
    EXPECT_EQ (first->getWidth(), 980);
    EXPECT_EQ (first->getHeight(), 420);
    ASSERT_NE (first->getConstrainer(), nullptr);
    EXPECT_EQ (first->getConstrainer()->getMinimumWidth(), 720);
    EXPECT_EQ (first->getConstrainer()->getMinimumHeight(), 300);
    EXPECT_EQ (first->getConstrainer()->getMaximumWidth(), 4000);
    EXPECT_EQ (first->getConstrainer()->getMaximumHeight(), 2000);
    auto* editor = dynamic_cast<SampleEditor*> (first->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getClipId(), primo);
    EXPECT_EQ (editor->getWidth(), 980) << "the window fits its editor";

    // 12422 needs exactly one selected clip; it opens that clip, replacing the window.
    project().selector().setSelectedClips ({});
    EXPECT_FALSE (isActive (main, CommandIds::openSampleEditor));
    project().selector().setSelectedClips ({ primo, secondo });
    EXPECT_FALSE (isActive (main, CommandIds::openSampleEditor));
    project().selector().setSelectedClips ({ secondo });
    EXPECT_TRUE (isActive (main, CommandIds::openSampleEditor));
    commands.invokeDirectly (CommandIds::openSampleEditor, false);
    EXPECT_EQ (first, nullptr) << "the first window is gone";
    ASSERT_TRUE (slot.isOpen());
    EXPECT_EQ (slot->getName(), "Sample Editor - Secondo");
    EXPECT_EQ (dynamic_cast<SampleEditor*> (slot->getContentComponent())->getClipId(), secondo);

    // A missing file: the warning, and nothing opens.
    project().findClip (perso)->asset->missing = true;
    main.getContext().window.openSampleEditor (perso);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes.back().message,
               "Il file di questo clip non e' stato trovato: ricollegalo con File > Ricollega i media.");
    EXPECT_EQ (slot->getName(), "Sample Editor - Secondo");

    // The editor's messages reach the window's warning box.
    const auto boxes = seam.boxes.size();
    dynamic_cast<SampleEditor*> (slot->getContentComponent())->applyRange (ProjectClipRenders::RangeOp::Gain, 2.0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() > boxes; }, 30000));
    EXPECT_EQ (seam.boxes.back().message, "Seleziona prima una porzione di audio.");

    // The close button deletes it on a posted message.
    slot->closeButtonPressed();
    EXPECT_TRUE (slot.isOpen());
    ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
    EXPECT_FALSE (slot.isOpen());
}

TEST_F (MainSampleEditor, AnotherSessionClosesTheWindowAndItsClipIdTouchesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto id = add (0, "Vecchio", burstsAt ({ 0.5 }), 1.0, 0.0);
    auto& slot = main.getToolWindows().sampleEditor;
    main.getContext().window.openSampleEditor (id);
    ASSERT_TRUE (slot.isOpen());
    auto* editor = dynamic_cast<SampleEditor*> (slot->getContentComponent());
    ASSERT_NE (editor, nullptr);
    editor->setSelection (0, 24000);

    // The new session holds a clip under the same id, as a loaded session may.
    project().newSession (true);
    const auto length = (juce::int64) second;
    auto asset = writtenAsset (main.getFormatManager(), scratchFolder().getChildFile ("Nuovo.wav"), burstsAt ({ 0.2 }), length);
    fieldsOf (project()).session.tracks[0].clips.push_back (makeClip (id, asset, 0, length));
    const auto before = project().findClip (id)->asset;

    const auto boxes = seam.boxes.size();
    ASSERT_TRUE (slot.isOpen()) << "the session's change message has not been delivered yet";
    EXPECT_FALSE (editor->applyRange (ProjectClipRenders::RangeOp::Gain, 6.0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() > boxes; }, 30000));
    EXPECT_EQ (seam.boxes.back().message, "Il clip non c'e' piu'.");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! slot.isOpen(); }, 30000)) << "the window goes with its session";
    ASSERT_TRUE (runPostedMessages()) << "what the window's closing posted was never handled";
    EXPECT_EQ (project().findClip (id)->asset, before) << "the new session's clip is untouched";
    EXPECT_TRUE (project().undoSteps().empty());
}

TEST_F (MainSampleEditor, ClosingTheWindowEndsTheAuditionAndGivesLoopBack)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto id = add (0, "Voce", burstsAt ({ 0.5 }), 2.0, 1.0);
    auto& transport = main.getEngine().transport;
    auto& loopButton = main.getToolbar().loopButton;
    transport.setLoop (4 * second, 5 * second, false);   // a region of the user's, LOOP off
    main.getContext().window.openSampleEditor (id);
    auto& slot = main.getToolWindows().sampleEditor;
    ASSERT_TRUE (slot.isOpen());
    auto* editor = dynamic_cast<SampleEditor*> (slot->getContentComponent());
    ASSERT_NE (editor, nullptr);
    editor->setSelection (24000, 72000);

    // A click on ASCOLTA, its press and release sent straight to the button.
    auto& listen = editor->button (SampleEditor::listenButton);
    juce::Component& pressed = listen;
    const auto centre = listen.getLocalBounds().getCentre();
    pressed.mouseDown (leftMouseEvent (listen, centre));
    pressed.mouseUp (leftMouseEvent (listen, centre));
    ASSERT_TRUE (transport.isPlaying());
    ASSERT_EQ (transport.loopStart(), second + 24000);
    EXPECT_EQ (listen.getButtonText(), "STOP");
    EXPECT_TRUE (loopButton.getToggleState());

    slot->closeButtonPressed();
    ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
    ASSERT_FALSE (slot.isOpen());
    EXPECT_FALSE (transport.isPlaying()) << "the audition goes with its editor";
    EXPECT_EQ (transport.loopStart(), 4 * second);
    EXPECT_EQ (transport.loopEnd(), 5 * second);
    EXPECT_FALSE (transport.isLooping());
    EXPECT_FALSE (loopButton.getToggleState()) << "the LOOP button shows the loop given back";
}

TEST_F (MainSampleEditorKeys, ListenLightsLoopAndSpaceInTheGainFieldStopsIt)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto id = add (0, "Voce", burstsAt ({ 0.5 }), 2.0, 1.0);
    auto& transport = main.getEngine().transport;
    auto& loopButton = main.getToolbar().loopButton;
    main.getContext().window.openSampleEditor (id);
    auto& slot = main.getToolWindows().sampleEditor;
    ASSERT_TRUE (slot.isOpen());
    auto* editor = dynamic_cast<SampleEditor*> (slot->getContentComponent());
    ASSERT_NE (editor, nullptr);
    ASSERT_FALSE (loopButton.getToggleState());

    // ASCOLTA loops the selection, and the LOOP button shows it.
    editor->setSelection (24000, 72000);
    editor->button (SampleEditor::listenButton).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport.isPlaying(); }, 30000)) << "ASCOLTA never played";
    EXPECT_TRUE (transport.isLooping());
    EXPECT_EQ (transport.loopStart(), second + 24000);
    EXPECT_EQ (transport.loopEnd(), second + 72000);
    EXPECT_TRUE (loopButton.getToggleState()) << "the LOOP button shows the engine's loop";

    // The first LOOP press turns that loop off, lit and engine alike.
    main.getCommandManager().invokeDirectly (CommandIds::toggleLoop, false);
    EXPECT_FALSE (transport.isLooping());
    EXPECT_FALSE (loopButton.getToggleState());

    // Space while the gain field holds the keyboard focus stops the audition; the field
    // still takes the digits typed into it.
    editor->button (SampleEditor::listenButton).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport.isPlaying() && transport.isLooping(); }, 30000));
    EXPECT_TRUE (loopButton.getToggleState());
    auto& gain = editor->gainField();
    gain.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return gain.hasKeyboardFocus (false); }, 30000)) << "the gain field never took the focus";
    gain.moveCaretToEnd();
    ASSERT_TRUE (transport.isPlaying()) << "the loop still plays before Space";
    slot->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! transport.isPlaying(); }, 30000)) << "Space never stopped the loop";
    EXPECT_EQ (gain.getText(), "-6");
    slot->getPeer()->handleKeyPress (juce::KeyPress ('3', {}, '3'));
    EXPECT_EQ (gain.getText(), "-63");
    EXPECT_TRUE (gain.hasKeyboardFocus (false));
}

TEST_F (MainSampleEditor, TheSplitCommandNeedsAClipAndRunsTheDialog)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto clip = add (0, "Colpi", burstsAt ({ 0.5 }), 1.0, 0.0);
    EXPECT_FALSE (isActive (main, CommandIds::splitAtHitpoints));
    project().selector().setSelectedClips ({ clip });
    EXPECT_TRUE (isActive (main, CommandIds::splitAtHitpoints));

    main.getCommandManager().invokeDirectly (CommandIds::splitAtHitpoints, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.forms.empty(); }, 30000)) << "the form never came";
    ASSERT_EQ (seam.forms.size(), 1u);
    const auto& form = seam.forms.back();
    EXPECT_EQ (form.title, "Dividi sui punti di attacco");
    EXPECT_EQ (form.message, "Ogni punto dove il suono parte all'improvviso (una sillaba, un colpo) diventa un taglio: i clip selezionati vengono divisi in pezzi (annullabile).");
    EXPECT_EQ (form.confirm, "Dividi");
    ASSERT_EQ (form.fields.size(), 2u);
    EXPECT_EQ (form.fields[0].label, "Sensibilita'");
    EXPECT_EQ (form.fields[0].items, (juce::StringArray { "Bassa (solo attacchi forti)", "Media", "Alta (anche attacchi deboli)" }));
    EXPECT_EQ (form.fields[0].selected, 1);
    EXPECT_EQ (form.fields[1].label, "Distanza minima fra i tagli (millisecondi)");
    EXPECT_EQ (form.fields[1].text, "80");
    EXPECT_EQ (clipsOn (0), 1u) << "dismissed: nothing cut";

    // Nothing selected: the warning before any dialog.
    project().selector().setSelectedClips ({});
    main.getContext().clipBatch.sliceHitsDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes.back().message, "Seleziona i clip da dividere.");
    EXPECT_EQ (seam.forms.size(), 1u);
}

//==============================================================================
TEST_F (MainSliceHits, TheMinimumDistanceIsReadAndLimited)
{
    QUILLORY_REQUIRE_DISPLAY()
    // Bursts 60 ms apart, then at 1 s and 3 s.
    const auto clip = add (0, "Sillabe", burstsAt ({ 0.5, 0.56, 1.0, 3.0 }), 4.0, 0.0);

    struct Case
    {
        const char* distance;
        int cuts;
    };
    const Case cases[] = {
        { "80", 3 },      // 0.56 s lies closer than 80 ms
        { "5", 4 },       // acts as 20 ms
        { "abc", 4 },     // no number: 20 ms
        { "5000", 2 },    // acts as 2000 ms: 0.5 s and 3 s
    };
    for (const auto& c : cases)
    {
        project().selector().setSelectedClips ({ clip });
        EXPECT_EQ (split ({ { "spacing", c.distance } }),
                   "1 clip diviso con " + juce::String (c.cuts) + " tagli.") << c.distance;
        EXPECT_EQ (seam.boxes.back().title, "Dividi sui punti di attacco");
        EXPECT_EQ (seam.boxes.back().icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (clipsOn (0), (size_t) c.cuts + 1) << c.distance;
        EXPECT_EQ (project().undoSteps().size(), 1u) << c.distance;
        project().undo();
        ASSERT_EQ (clipsOn (0), 1u);
        fieldsOf (project()).undoStack.clear();
        fieldsOf (project()).redoStack.clear();
    }
}

TEST_F (MainSliceHits, EachClipIsCutAndReportedOnItsOwn)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto hits = add (0, "Colpi", burstsAt ({ 0.5, 1.0, 1.5 }), 2.0, 0.0);
    const auto quiet = add (0, "Quieto", burstsAt ({}), 2.0, 3.0);

    // 3 and 0 attacks: one clip split with three cuts, one undo step, its pieces selected.
    project().selector().setSelectedClips ({ hits, quiet });
    EXPECT_EQ (split ({}), "1 clip diviso con 3 tagli.");
    EXPECT_EQ (clipsOn (0), 5u);
    EXPECT_EQ (project().undoSteps().size(), 1u);
    EXPECT_EQ (project().selection().clips.size(), 4u);
    EXPECT_EQ (project().selection().clips.count (hits), 1u) << "the first piece keeps the id";
    project().undo();
    EXPECT_EQ (clipsOn (0), 2u);

    // Two clips with attacks: the ids were taken before the first cut replaced the
    // selection, so both are cut, each in its own undo step; the last clip's pieces stay selected.
    const auto more = add (1, "Altri", burstsAt ({ 0.4, 0.9 }), 2.0, 0.0);
    project().selector().setSelectedClips ({ hits, more });
    EXPECT_EQ (split ({}), "2 clip divisi con 5 tagli.");
    EXPECT_EQ (clipsOn (0), 5u);
    EXPECT_EQ (clipsOn (1), 3u);
    EXPECT_EQ (project().undoSteps().size(), 2u);
    std::set<juce::int64> lastPieces;
    for (const auto& c : project().session().tracks[1].clips)
        lastPieces.insert (c.id);
    EXPECT_EQ (project().selection().clips, lastPieces);
    project().undo();
    EXPECT_EQ (clipsOn (1), 1u);
    EXPECT_EQ (clipsOn (0), 5u);
    project().undo();
    EXPECT_EQ (clipsOn (0), 2u);
}

TEST_F (MainSliceHits, NoCutIsAWarning)
{
    QUILLORY_REQUIRE_DISPLAY()
    // A step of 5 dB right after the first ten windows: the "Alta" sensitivity finds its
    // attack at the clip's very start, where no cut is made.
    const auto step = add (0, "Gradino", [] (int, juce::int64 i) {
        const auto level = i < 1200 ? 0.1f : 0.1f * std::pow (10.0f, 5.0f / 20.0f);
        return level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 400.0 * (double) i / 48000.0);
    }, 1.0, 0.0);
    ASSERT_EQ (clipAttacks (project(), step, 1.0, 0.08), (std::vector<juce::int64> { 0 }));

    const auto locked = add (1, "Bloccato", burstsAt ({ 0.5 }), 1.0, 0.0);
    fieldsOf (project()).session.tracks[1].locked = true;
    const auto silent = add (0, "Muto", burstsAt ({}), 1.0, 2.0);

    struct Case
    {
        const char* name;
        std::set<juce::int64> selected;
        const char* sensitivity;
    };
    const Case cases[] = {
        { "only an attack at the start", { step }, "#2" },
        { "a locked track", { locked }, "#1" },
        { "silence", { silent }, "#2" },
    };
    for (const auto& c : cases)
    {
        project().selector().setSelectedClips (c.selected);
        EXPECT_EQ (split ({ { "sensitivity", c.sensitivity } }),
                   "Nessun punto di attacco trovato: prova con una sensibilita' piu' alta.") << c.name;
        EXPECT_EQ (seam.boxes.back().icon, juce::MessageBoxIconType::WarningIcon) << c.name;
        EXPECT_TRUE (project().undoSteps().empty()) << c.name;
    }
    EXPECT_EQ (clipsOn (0), 2u);
    EXPECT_EQ (clipsOn (1), 1u);
}

//==============================================================================
// Plays through the JACK server and keeps time with a playing film: runs alone.
TEST (MainSampleEditorPicture, TheAuditionsLoopShowsTheFrameOfTheTimeCode)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    freshSettings();
    MainComponent main;
    main.setBounds (0, 0, 1400, 900);
    auto& project = main.getProject();
    auto& transport = main.getEngine().transport;
    auto& viewer = main.getVideoPane().viewer;
    test::setSetting (project, &SessionSettings::tcStart, 36000.0);   // 10:00:00:00

    bool attached = false;
    project.files().setVideo (numberedFilm (10.0), [&] (juce::String error) {
        attached = true;
        EXPECT_TRUE (error.isEmpty()) << error;
    });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return attached; }, 120000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return viewer.isVideoReady(); }, 60000));

    // A clip of 1.6 s at 5 s: the audition loops frames 125 to 164.
    const auto rate = project.getSampleRate();
    auto asset = writtenAsset (main.getFormatManager(), scratchFolder().getChildFile ("Voce.wav"),
                               [] (int, juce::int64 i) { return 0.1f * (float) std::sin ((double) i * 0.05); },
                               (juce::int64) (1.6 * rate));
    if (project.session().tracks.empty())
        project.tracks().addTrack();
    const auto id = fieldsOf (project).nextClipId++;
    fieldsOf (project).session.tracks[0].clips.push_back (makeClip (id, asset, (juce::int64) (5.0 * rate), (juce::int64) (1.6 * rate)));
    project.commit();
    main.getContext().window.openSampleEditor (id);
    auto* editor = dynamic_cast<SampleEditor*> (main.getToolWindows().sampleEditor->getContentComponent());
    ASSERT_NE (editor, nullptr);

    // The frame the time code reads and the one the picture shows, each turn of the loop.
    const auto timecodeFrame = [&] {
        double seconds = 0.0;
        return project.parseTimecode (viewer.timecodeText(), seconds) ? (int) std::floor (seconds * 25.0 + 1.0e-6) : -1;
    };
    // How far the picture lies from the time code, in frames (across the loop's jump the
    // short way round while it loops), and the worst of that once they were in step from
    // the time code's frame `from` on.
    struct Watch
    {
        int from = 0;
        bool inStep = false;
        int worst = 0, jumps = 0, last = -1;
        juce::String worstSeen;
    };
    const auto watch = [&] (Watch& w, bool looping, const std::function<bool()>& until) {
        return runMessageLoopUntil ([&] {
            const auto code = timecodeFrame(), shown = numberShown (viewer.framePlayer().picture());
            w.jumps += code < w.last ? 1 : 0;
            w.last = code;
            auto apart = shown - code;
            if (looping && std::abs (apart) > 20)
                apart -= apart > 0 ? 40 : -40;
            w.inStep = w.inStep || (code >= w.from && shown >= 0 && std::abs (apart) <= 1);
            if (w.inStep && std::abs (apart) > std::abs (w.worst))
            {
                w.worst = apart;
                w.worstSeen = "picture " + juce::String (shown) + " at " + viewer.timecodeText();
            }
            return until();
        }, 30000);
    };

    // ASCOLTA with no selection loops the whole clip; three jumps back.
    juce::Component& listen = editor->button (SampleEditor::listenButton);
    listen.mouseDown (leftMouseEvent (listen, listen.getLocalBounds().getCentre()));
    listen.mouseUp (leftMouseEvent (listen, listen.getLocalBounds().getCentre()));
    ASSERT_TRUE (transport.isPlaying() && transport.isLooping());
    Watch looping;
    ASSERT_TRUE (watch (looping, true, [&] { return looping.jumps >= 3; })) << "the loop never went round three times";
    EXPECT_TRUE (looping.inStep) << "the picture never showed the time code's frame";
    EXPECT_LE (std::abs (looping.worst), 2) << looping.worstSeen;

    // LOOP switched off while it plays: past the loop's end (and the decode's new start)
    // the picture plays on with the time code.
    main.getCommandManager().invokeDirectly (CommandIds::toggleLoop, false);
    ASSERT_FALSE (transport.isLooping());
    Watch onwards { 180 };
    ASSERT_TRUE (watch (onwards, false, [&] { return timecodeFrame() >= 205; })) << "the transport never played on";
    EXPECT_TRUE (onwards.inStep) << "the picture never showed the time code's frame";
    EXPECT_LE (std::abs (onwards.worst), 2) << onwards.worstSeen;
    EXPECT_EQ (onwards.jumps, 0);
    transport.stop();
}
