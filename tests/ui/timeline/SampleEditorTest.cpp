// The sample editor on screen: selections made with synthetic mouse events, the range
// operations rendered into real files in "Elaborati" and read back with JUCE's reader,
// the loop audition written into the engine's transport, zoom limits, attack points and
// the split at them, and what it paints (probed by pixel).

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/Clicks.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"
#include "ui/timeline/SampleEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <tuple>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr juce::int64 second = 48000;
constexpr juce::int64 clipStart = second;

Signal twoTones()
{
    return [] (int ch, juce::int64 i) {
        return 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 440.0 : 660.0) * (double) i / 48000.0);
    };
}

/** An editor 980 x 480 on one clip at 1 s of a 48 kHz project, its messages kept. */
struct SampleEditorTest : ::testing::Test
{
    /** Writes the file (length samples, channels) and places a clip playing clipLength of
        it from offset. */
    void open (const Signal& signal, juce::int64 length, int channels, juce::int64 offset, juce::int64 clipLength,
               const juce::String& name = "voce")
    {
        auto& p = *f.project;
        if (p.session().tracks.empty())
            p.tracks().addTrack();
        if (channels <= 2)
        {
            source = writtenAsset (f.formats, scratchFolder().getChildFile (name + ".wav"), signal, length, channels);
        }
        else
        {
            // Files keep two channels when loaded: more live only in memory.
            source = std::make_shared<Asset>();
            source->name = name;
            source->buffer.setSize (channels, (int) length);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < (int) length; ++i)
                    source->buffer.setSample (ch, i, signal (ch, i));
        }
        ASSERT_NE (source, nullptr);
        id = fieldsOf (p).nextClipId++;
        fieldsOf (p).session.tracks[0].clips.push_back (makeClip (id, source, clipStart, clipLength, offset));
        fieldsOf (p).undoStack.clear();
        editor = std::make_unique<SampleEditor> (p, engine, id, [this] (const juce::String& text) { messages.add (text); });
    }

    Project& project() { return *f.project; }
    const Clip* clip() { return project().findClip (id); }

    /** A left-button event at p of a gesture that was pressed at down. Sent straight to
        the editor: a real pointer crossing a window of a test running beside this one
        cannot end the press. */
    juce::MouseEvent event (juce::Point<float> p, juce::Point<float> down) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, editor.get(), editor.get(), now, down, now, 1, false);
    }

    /** Press at p, then drag through each point in turn, and release. */
    void gesture (juce::Point<float> p, std::initializer_list<juce::Point<float>> path = {})
    {
        editor->mouseDown (event (p, p));
        auto last = p;
        for (const auto q : path)
            editor->mouseDrag (event (last = q, p));
        editor->mouseUp (event (last, p));
    }

    /** Drags across the display from x0 to x1 (local x) at mid height. */
    void drag (float x0, float x1)
    {
        gesture ({ x0, 250.0f }, { { (x0 + x1) / 2.0f, 250.0f }, { x1, 250.0f } });
    }

    void press (SampleEditor::ButtonId button)
    {
        editor->button (button).triggerClick();
        ASSERT_TRUE (runPostedMessageChain());
    }

    /** A left click on the button's centre, its press and release sent straight to it. */
    void click (SampleEditor::ButtonId id)
    {
        juce::Component& b = editor->button (id);
        const auto centre = b.getLocalBounds().getCentre();
        b.mouseDown (leftMouseEvent (b, centre));
        b.mouseUp (leftMouseEvent (b, centre));
    }

    /** The transport's loop as start, end and switch. */
    std::tuple<juce::int64, juce::int64, bool> loop() const
    {
        return { engine.transport.loopStart(), engine.transport.loopEnd(), engine.transport.isLooping() };
    }

    juce::int64 sampleAt (float x) const
    {
        return (juce::int64) std::llround ((x - 8.0) * editor->getSamplesPerPixel() + editor->getViewStart());
    }

    PublishingProject f;
    AudioEngine engine;
    std::shared_ptr<Asset> source;
    juce::int64 id = 0;
    juce::StringArray messages;
    std::unique_ptr<SampleEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (SampleEditorTest, GainOnTheSelectionRendersANewFileOneUndoStep)
{
    QUILLORY_REQUIRE_DISPLAY()
    open (twoTones(), 3 * second, 2, 12000, 2 * second);
    OnDesktop shown (*editor);
    EXPECT_NEAR (editor->getSamplesPerPixel(), 2.0 * second / 964.0, 1e-9) << "fitted at the first layout";

    drag (108.0f, 308.0f);
    const auto from = sampleAt (108.0f), to = sampleAt (308.0f);
    ASSERT_EQ (editor->getSelectionStart(), from);
    ASSERT_EQ (editor->getSelectionEnd(), to);

    editor->gainField().setText ("3,5");
    press (SampleEditor::gainButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return clip()->asset != source; }, 30000)) << messages.joinIntoString ("|");
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");

    const auto file = project().files().mediaFolder ("Elaborati").getChildFile ("voce_ed.wav");
    ASSERT_TRUE (file.existsAsFile());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    double rate = 0.0;
    const auto rendered = readAudioFile (file, rate);
    ASSERT_EQ (rendered.getNumSamples(), 2 * second);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
        {
            const auto original = source->buffer.getSample (ch, 12000 + i);
            const auto factor = i >= from && i < to ? 1.4962f : 1.0f;
            ASSERT_NEAR (rendered.getSample (ch, i), original * factor, 1e-4f) << "channel " << ch << " sample " << i;
        }

    EXPECT_EQ (clip()->offset, 0) << "the clip plays the new file from its start";
    EXPECT_EQ (clip()->length, 2 * second);
    EXPECT_EQ (clip()->start, clipStart);
    ASSERT_EQ (project().undoSteps().size(), 1u);
    project().undo();
    EXPECT_EQ (clip()->asset, source);
    EXPECT_EQ (clip()->offset, 12000);
}

TEST_F (SampleEditorTest, SelectionsTooSmallAndSilenceAreRefused)
{
    QUILLORY_REQUIRE_DISPLAY()
    // Silence in the file's first second, a tone after.
    open ([] (int, juce::int64 i) { return i < second ? 0.0f : 0.3f * (float) std::sin ((double) i * 0.05); },
          2 * second, 1, 0, 2 * second);
    OnDesktop shown (*editor);

    // No selection at all.
    EXPECT_FALSE (editor->applyRange (ProjectClipRenders::RangeOp::Gain, 3.0));
    EXPECT_EQ (messages.joinIntoString ("|"), "Seleziona prima una porzione di audio.");

    // At a third of a sample a pixel, 3 px is one sample: refused; 6 px is two: rendered.
    editor->zoomAround (8.0f, (1.0 / 3.0) / editor->getSamplesPerPixel());
    ASSERT_NEAR (editor->getSamplesPerPixel(), 1.0 / 3.0, 1e-9);
    drag (108.0f, 111.0f);
    ASSERT_EQ (std::abs (editor->getSelectionEnd() - editor->getSelectionStart()), 1);
    messages.clear();
    press (SampleEditor::fadeInButton);
    EXPECT_EQ (messages.joinIntoString ("|"), "Seleziona prima una porzione di audio.");

    drag (108.0f, 114.0f);
    ASSERT_EQ (std::abs (editor->getSelectionEnd() - editor->getSelectionStart()), 2);
    messages.clear();
    EXPECT_TRUE (editor->applyRange (ProjectClipRenders::RangeOp::Silence, 0.0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return clip()->asset != source; }, 30000));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    project().undo();
    ASSERT_EQ (clip()->asset, source);

    // NORMALIZZA inside the silent second: the render's refusal comes back, nothing changes.
    press (SampleEditor::fitButton);
    drag (20.0f, 200.0f);
    messages.clear();
    const auto steps = project().undoSteps().size();
    press (SampleEditor::normaliseButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! messages.isEmpty(); }, 30000));
    EXPECT_EQ (messages.joinIntoString ("|"), "La selezione e' silenzio: non c'e' nulla da normalizzare.");
    EXPECT_EQ (clip()->asset, source);
    EXPECT_EQ (project().undoSteps().size(), steps);
}

TEST_F (SampleEditorTest, ClicksOutsideTheDisplayNeitherLocateNorClear)
{
    QUILLORY_REQUIRE_DISPLAY()
    open (twoTones(), 2 * second, 2, 0, 2 * second);
    OnDesktop shown (*editor);
    press (SampleEditor::allButton);
    ASSERT_EQ (editor->getSelectionStart(), 0);
    ASSERT_EQ (editor->getSelectionEnd(), 2 * second);

    const juce::Point<float> outside[] = {
        { 4.0f, 250.0f },    // left margin
        { 972.0f, 250.0f },  // right edge of the display (exclusive)
        { 700.0f, 20.0f },   // among the controls
        { 300.0f, 91.0f },   // between the hint and the display
        { 300.0f, 434.0f },  // the display's bottom edge (exclusive)
    };
    for (const auto p : outside)
    {
        gesture (p, { { 400.0f, 250.0f } });   // and a drag from there into the display
        EXPECT_EQ (engine.transport.pendingLocate(), -1) << p.toString();
        EXPECT_EQ (editor->getSelectionStart(), 0) << p.toString();
        EXPECT_EQ (editor->getSelectionEnd(), 2 * second) << p.toString();
    }

    // A press inside moves the transport and clears the selection; a drag of 2 px selects nothing.
    gesture ({ 108.0f, 250.0f }, { { 110.0f, 250.0f } });
    EXPECT_EQ (engine.transport.pendingLocate(), clipStart + sampleAt (108.0f));
    EXPECT_EQ (editor->getSelectionStart(), -1);
    EXPECT_EQ (editor->getSelectionEnd(), -1);

    // Dragging past either end clamps to the clip.
    drag (500.0f, 1100.0f);
    EXPECT_EQ (editor->getSelectionStart(), sampleAt (500.0f));
    EXPECT_EQ (editor->getSelectionEnd(), 2 * second);
    drag (500.0f, -40.0f);
    EXPECT_EQ (editor->getSelectionEnd(), 0);
}

TEST_F (SampleEditorTest, ListenLoopsTheSelectionOrTheWholeClipAndPlays)
{
    QUILLORY_REQUIRE_DISPLAY()
    open (twoTones(), 2 * second, 2, 0, 2 * second);
    OnDesktop shown (*editor);
    auto& transport = engine.transport;

    press (SampleEditor::listenButton);
    EXPECT_EQ (transport.loopStart(), clipStart);
    EXPECT_EQ (transport.loopEnd(), clipStart + 2 * second);
    EXPECT_TRUE (transport.isLooping());
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.pendingLocate(), clipStart);
    EXPECT_EQ (transport.samplesUntilStop(), 0);

    // A selection dragged right to left loops in order.
    transport.stop();
    drag (600.0f, 200.0f);
    press (SampleEditor::listenButton);
    EXPECT_EQ (transport.loopStart(), clipStart + sampleAt (200.0f));
    EXPECT_EQ (transport.loopEnd(), clipStart + sampleAt (600.0f));
    EXPECT_TRUE (transport.isLooping());
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.pendingLocate(), clipStart + sampleAt (200.0f));
}

TEST_F (SampleEditorTest, ListenReadsStopWhileItsLoopPlaysAndItsEndGivesTheLoopBack)
{
    QUILLORY_REQUIRE_DISPLAY()
    open (twoTones(), 2 * second, 2, 0, 2 * second);
    OnDesktop shown (*editor);
    auto& transport = engine.transport;
    const auto& listen = editor->button (SampleEditor::listenButton);
    drag (200.0f, 600.0f);
    const std::tuple<juce::int64, juce::int64, bool> audition { clipStart + sampleAt (200.0f), clipStart + sampleAt (600.0f), true };

    // A region the user set with LOOP off; a click loops the selection, a second stops it.
    transport.setLoop (5 * second, 6 * second, false);
    click (SampleEditor::listenButton);
    EXPECT_EQ (listen.getButtonText(), "STOP");
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (loop(), audition);
    click (SampleEditor::listenButton);
    EXPECT_EQ (listen.getButtonText(), "ASCOLTA");
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (loop(), std::make_tuple (5 * second, 6 * second, false));

    // Stopped by the transport (as Space does) with LOOP on before: the loop comes back too.
    transport.setLoop (5 * second, 6 * second, true);
    click (SampleEditor::listenButton);
    ASSERT_EQ (listen.getButtonText(), "STOP");
    ASSERT_EQ (loop(), audition);
    transport.stop();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listen.getButtonText() == "ASCOLTA"; }, 30000));
    EXPECT_EQ (loop(), std::make_tuple (5 * second, 6 * second, true));

    // A loop set elsewhere meanwhile ends the audition and stays.
    click (SampleEditor::listenButton);
    ASSERT_EQ (listen.getButtonText(), "STOP");
    transport.setLoop (7 * second, 8 * second, true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listen.getButtonText() == "ASCOLTA"; }, 30000));
    EXPECT_EQ (loop(), std::make_tuple (7 * second, 8 * second, true));
    EXPECT_TRUE (transport.isPlaying()) << "the new loop plays on";
}

TEST_F (SampleEditorTest, ZoomStopsAtItsLimitsAndKeepsTheSampleUnderTheMouse)
{
    QUILLORY_REQUIRE_DISPLAY()
    open (twoTones(), 2 * second, 2, 0, 2 * second);
    OnDesktop shown (*editor);
    const auto fit = 2.0 * second / 964.0;

    juce::MouseWheelDetails up {};
    up.deltaY = 0.5f;
    const auto ctrl = leftMouseEvent (*editor, { 400, 250 }, juce::ModifierKeys::ctrlModifier);
    const auto under = sampleAt (400.0f);
    editor->mouseWheelMove (ctrl, up);
    EXPECT_NEAR (editor->getSamplesPerPixel(), fit * 0.8, 1e-9);
    EXPECT_NEAR ((400.0 - 8.0) * editor->getSamplesPerPixel() + editor->getViewStart(), (double) under, 1.0);
    for (int i = 0; i < 100; ++i)
        editor->mouseWheelMove (ctrl, up);
    EXPECT_EQ (editor->getSamplesPerPixel(), 0.02);

    auto down = up;
    down.deltaY = -0.5f;
    for (int i = 0; i < 100; ++i)
        editor->mouseWheelMove (ctrl, down);
    EXPECT_NEAR (editor->getSamplesPerPixel(), 1.5 * fit, 1e-9);
    EXPECT_EQ (editor->getViewStart(), 0.0) << "the whole clip fits: no scrolling";

    // A pinch zooms too, with the same limits.
    for (int i = 0; i < 60; ++i)
        editor->mouseMagnify (ctrl, 4.0f);
    EXPECT_EQ (editor->getSamplesPerPixel(), 0.02);

    // The wheel without Ctrl scrolls (down goes back), within the clip.
    const auto plain = leftMouseEvent (*editor, { 400, 250 });
    editor->zoomAround (8.0f, 0.1 / 0.02);
    down.deltaY = -1.0f;
    for (int i = 0; i < 10000; ++i)
        editor->mouseWheelMove (plain, down);
    EXPECT_EQ (editor->getViewStart(), 0.0);
    up.deltaY = 1.0f;
    editor->mouseWheelMove (plain, up);
    EXPECT_NEAR (editor->getViewStart(), 200.0 * 0.1, 1e-6);
    for (int i = 0; i < 10000; ++i)
        editor->mouseWheelMove (plain, up);
    EXPECT_NEAR (editor->getViewStart(), 2.0 * second - 964 * 0.1, 1e-6) << "stops at the clip's end";
}

TEST_F (SampleEditorTest, AttackPointsAndTheSplitAtThem)
{
    QUILLORY_REQUIRE_DISPLAY()
    // 10 ms noise bursts at 0.6, 1.1 and 1.6 s of the file; the clip plays it from 0.1 s.
    juce::Random random (7);
    std::vector<float> noise (480);
    for (auto& v : noise)
        v = random.nextFloat() * 1.2f - 0.6f;
    const auto bursts = [noise] (int, juce::int64 i) {
        for (const auto at : { 28800, 52800, 76800 })
            if (i >= at && i < at + 480)
                return noise[(size_t) (i - at)];
        return 0.0f;
    };
    open (bursts, 2 * second, 1, 4800, 90000);
    OnDesktop shown (*editor);

    // ATTACCHI off: the slider finds nothing and DIVIDI refuses.
    editor->sensitivitySlider().setValue (0.9);
    EXPECT_TRUE (editor->getAttackPoints().empty());
    press (SampleEditor::splitButton);
    EXPECT_EQ (messages.joinIntoString ("|"), "Prima mostra i punti di attacco: nessuno trovato.");
    EXPECT_EQ (project().session().tracks[0].clips.size(), 1u);

    press (SampleEditor::attacksButton);
    ASSERT_TRUE (editor->button (SampleEditor::attacksButton).getToggleState());
    const auto& points = editor->getAttackPoints();
    ASSERT_EQ (points.size(), 3u);
    const juce::int64 bursts_at[] = { 24000, 48000, 72000 };
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_LE (points[k], bursts_at[k]) << k;
        EXPECT_GE (points[k], bursts_at[k] - 240) << k;
    }

    // Each shown point is a yellow line over the display.
    const auto image = paintedComponent (*editor, juce::Colours::black);
    const auto yellow = theme::colourTable.bgDeep.overlaidWith (theme::colourTable.yellow.withAlpha (0.9f));
    for (const auto p : points)
    {
        const auto x = (int) std::floor ((double) p / editor->getSamplesPerPixel() + 8.0);
        EXPECT_GE (areaPixelsNear (image, { x, 300, 1, 100 }, yellow), 90) << "line at " << x;
    }

    const auto shownPoints = points;
    press (SampleEditor::splitButton);
    const auto& clips = project().session().tracks[0].clips;
    ASSERT_EQ (clips.size(), 4u);
    EXPECT_EQ (project().undoSteps().size(), 1u) << "one undo step";
    EXPECT_EQ (clip()->start, clipStart) << "the first piece keeps the id";
    EXPECT_EQ (clip()->length, shownPoints[0]);
    for (size_t k = 1; k < clips.size(); ++k)
        EXPECT_EQ (clips[k].start, clipStart + shownPoints[k - 1]) << "piece " << k;
    EXPECT_EQ (editor->getClipId(), id);
    project().undo();
    EXPECT_EQ (project().session().tracks[0].clips.size(), 1u);
    EXPECT_EQ (clip()->length, 90000);
}

TEST_F (SampleEditorTest, OneLanePerChannelAndTheSpectrogramFollowsTheView)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto& colours = theme::colourTable;
    const auto green = colours.bgDeep.overlaidWith (colours.green.withAlpha (0.9f));

    // Three channels, the middle one silent: three lanes, the middle one flat.
    open ([] (int ch, juce::int64 i) { return ch == 1 ? 0.0f : 0.8f * (float) std::sin ((double) i * 0.5); },
          second, 3, 0, second, "tre");
    editor->setSize (980, 480);
    auto image = paintedComponent (*editor, juce::Colours::black);
    for (int lane = 0; lane < 3; ++lane)
    {
        const auto centre = (int) (94.0 + 340.0 / 3.0 * (lane + 0.5));
        const juce::Rectangle<int> aboveCentre (20, centre - 35, 900, 30);
        const auto lit = areaPixelsNear (image, aboveCentre, green);
        if (lane == 1)
            EXPECT_EQ (lit, 0) << "silent channel";
        else
            EXPECT_GT (lit, aboveCentre.getWidth() * aboveCentre.getHeight() / 2) << "lane " << lane;
    }

    // A 1 kHz tone in the first half, silence after: the spectrogram lights the left half.
    editor.reset();
    open ([] (int, juce::int64 i) { return i < second ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0) : 0.0f; },
          2 * second, 1, 0, 2 * second, "tono");
    editor->setSize (980, 480);
    press (SampleEditor::spectrogramButton);
    const auto white = [&] (const juce::Image& im, juce::Rectangle<int> r) { return areaPixelsNear (im, r, juce::Colours::white, 8); };
    image = paintedComponent (*editor, juce::Colours::black);
    EXPECT_GT (white (image, { 20, 95, 400, 338 }), 400) << "the tone's rows";
    EXPECT_EQ (white (image, { 560, 95, 400, 338 }), 0);
    EXPECT_EQ (areaPixelsNear (image, { 560, 95, 400, 338 }, green), 0) << "no waveform in spectrogram mode";

    // Scrolled to the silent end, the picture is rendered again.
    editor->zoomAround (8.0f, 0.25);
    editor->scrollBar().setCurrentRangeStart (1e9);
    ASSERT_TRUE (runPostedMessageChain());
    image = paintedComponent (*editor, juce::Colours::black);
    EXPECT_EQ (white (image, { 20, 95, 940, 338 }), 0);

    // Back to the waveform.
    press (SampleEditor::spectrogramButton);
    editor->scrollBar().setCurrentRangeStart (0.0);
    ASSERT_TRUE (runPostedMessageChain());
    image = paintedComponent (*editor, juce::Colours::black);
    EXPECT_GT (areaPixelsNear (image, { 20, 95, 900, 338 }, green), 1000);
}

TEST (SampleEditorRuler, LabelsReadTheTimeWithTheirStepsDecimalsAndNoNegativeZero)
{
    struct Case { double seconds, step; const char* label; };
    const Case cases[] = {
        { -0.0, 10.0, "0.0 s" }, { -0.0, 0.5, "0.00 s" }, { -0.0, 0.002, "0.000 s" },
        { -1e-12, 0.1, "0.00 s" }, { -0.0004, 0.001, "0.000 s" },   // rounds to zero from below
        { 0.0, 1.0, "0.0 s" }, { 1.5, 0.5, "1.50 s" }, { 0.005, 0.005, "0.005 s" }, { 120.0, 60.0, "120.0 s" },
        { 0.3 * 3.0, 0.3, "0.90 s" }, { -0.5, 0.5, "-0.50 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleEditor::rulerLabel (c.seconds, c.step), juce::String (c.label)) << c.seconds << " at a step of " << c.step;
}

TEST_F (SampleEditorTest, TheSpectrogramShowsTheRulerAlongItsTop)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto& colours = theme::colourTable;
    // A low tone: the spectrogram's top rows (the highest frequencies) stay dark.
    open ([] (int, juce::int64 i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * (double) i / 48000.0); },
          2 * second, 1, 0, 2 * second, "tono");
    editor->setSize (980, 480);
    const auto area = editor->displayArea();
    const juce::Rectangle<int> labels (area.getX() + 2, area.getY() + 1, area.getWidth() - 4, 12);

    const auto waveform = paintedComponent (*editor, juce::Colours::black);
    const auto labelsInWaveform = areaPixelsNear (waveform, labels, colours.dim, 40);
    EXPECT_GT (labelsInWaveform, 50) << "the waveform's ruler labels";

    press (SampleEditor::spectrogramButton);
    const auto spectrogram = paintedComponent (*editor, juce::Colours::black);
    EXPECT_GT (areaPixelsNear (spectrogram, labels, colours.text, 40), labelsInWaveform / 2) << "the labels over the spectrogram";
}

TEST_F (SampleEditorTest, ADeletedClipShowsItIsGoneUntilAnUndoBringsItBack)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto& colours = theme::colourTable;
    open (twoTones(), second, 2, 0, second);
    editor->setSize (980, 480);
    const juce::Rectangle<int> corner (12, 240, 20, 20);   // between the lanes, clear of the ruler

    auto image = paintedComponent (*editor, juce::Colours::black);
    EXPECT_EQ (areaPixelsNear (image, corner, colours.bgDeep, 2), 400);

    project().clips().deleteClip (id);
    ASSERT_TRUE (runPostedMessageChain());
    image = paintedComponent (*editor, juce::Colours::black);
    EXPECT_EQ (areaPixelsNear (image, corner, colours.panel, 2), 400) << "no display drawn";
    EXPECT_GT (areaPixelsNear (image, { 390, 250, 200, 30 }, colours.dim, 40), 20) << "the message in the middle";

    project().undo();
    ASSERT_TRUE (runPostedMessageChain());
    image = paintedComponent (*editor, juce::Colours::black);
    EXPECT_EQ (areaPixelsNear (image, corner, colours.bgDeep, 2), 400) << "back to life";
}
