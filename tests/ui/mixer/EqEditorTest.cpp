// The EQ and compressor editor: its graph's axes, the node drags, wheel and double-click,
// the switches and the track-type presets, and the curve it paints.

#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"
#include "ui/mixer/EqEditor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** An off-screen editor of a fresh strip, on a project that is not yet modified. */
struct EditorFixture
{
    // The sample rate reaches the editor as a callback rather than a number. The editor is given
    // the same live object that the tests read and write directly.
    EditorFixture() : project (formats, 48000.0), editor (project, live, [] { return 48000.0; }) {}

    // Gives the live band itself, not the panel. Indices count from 0, so index 2 is the band the
    // editor numbers 3.
    TrackEq::Band& band (int index) { return live->eq.bands[(size_t) index]; }

    // Stores straight into the live fields, past the editor's callbacks: the EQ is not switched
    // on, the project is not marked modified and the panel keeps its old values until refresh().
    void setBand (int index, int type, float hz, float db, float q = 1.0f, bool on = true)
    {
        band (index).type = type;
        band (index).freq = hz;
        band (index).gain = db;
        band (index).q = q;
        band (index).on = on;
    }

    // Builds a left-button event whose press position is p itself and whose dragged flag is false.
    // An event therefore carries no drag distance, and a drag works only through what the editor
    // remembered in mouseDown.
    juce::MouseEvent at (juce::Point<float> p, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor,
                                 now, p, now, clicks, false);
    }

    // Calls the mouse handlers directly, so no window or message loop is needed. The press must
    // land on a node for the path to move anything.
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        editor.mouseDown (at (from));
        for (auto p : path)
            editor.mouseDrag (at (p));
        // The release comes at the last point of the path, or at the press point when the path is
        // empty, where reading end() - 1 would be invalid.
        editor.mouseUp (at (path.size() > 0 ? *(path.end() - 1) : from));
    }

    void wheel (juce::Point<float> p, float deltaY, bool reversed = false)
    {
        // Value-initialised, so the horizontal delta and the smooth and inertial flags are zero or
        // false and only the two fields set below differ.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        editor.mouseWheelMove (at (p), details);
    }

    // Members are built in this order whatever the constructor lists: the project takes formats,
    // and the editor takes both project and live, so moving one above what it uses would pass an
    // unbuilt object.
    juce::AudioFormatManager formats;
    Project project;
    std::shared_ptr<TrackLive> live = std::make_shared<TrackLive>();
    EqEditor editor;
};

// Tenths have no exact binary form, so the value times ten is compared with its nearest whole
// number. 3.8 gives about 38 and passes, while an unrounded 3.76 gives 37.6 and fails.
bool onTenthOfADb (float db)
{
    return std::abs (db * 10.0f - std::round (db * 10.0f)) < 1e-3f;
}
} // namespace

//==============================================================================
TEST (EqEditor, TheGraphSpansTwentyHertzToTwentyKilohertzAndEighteenDb)
{
    // The fixture sets no size, so the editor chooses its own. The pixel positions in these tests
    // assume this width of 840.
    EditorFixture f;
    EXPECT_EQ (f.editor.getWidth(), 840);
    EXPECT_EQ (f.editor.getHeight(), 650);

    // The frequency axis runs from x 46 to 820, 774 pixels for three decades or 258 for each. The
    // gain axis has 115 pixels on either side of y 211 for 18 dB.
    EXPECT_NEAR (EqEditor::xForFrequency (20.0, 840), 46.0f, 1e-3f);
    EXPECT_NEAR (EqEditor::xForFrequency (20000.0, 840), 820.0f, 1e-3f);
    EXPECT_NEAR (EqEditor::xForFrequency (632.456, 840), 433.0f, 0.01f) << "the axis is logarithmic: the geometric mean is mid-way";
    EXPECT_NEAR (EqEditor::yForGain (18.0), 96.0f, 1e-3f);
    EXPECT_NEAR (EqEditor::yForGain (-18.0), 326.0f, 1e-3f);
    EXPECT_NEAR (EqEditor::yForGain (0.0), 211.0f, 1e-3f);

    // Values beyond the axes are drawn at their ends, and each inverse undoes its mapping.
    EXPECT_NEAR (EqEditor::xForFrequency (5.0, 840), 46.0f, 1e-3f);
    EXPECT_NEAR (EqEditor::xForFrequency (30000.0, 840), 820.0f, 1e-3f);
    EXPECT_NEAR (EqEditor::yForGain (30.0), 96.0f, 1e-3f);
    // The tolerance grows with the frequency because on a logarithmic axis a small error in x is a
    // constant ratio, not a constant number of hertz.
    for (double hz : { 20.0, 100.0, 1234.5, 20000.0 })
        EXPECT_NEAR (EqEditor::frequencyForX (EqEditor::xForFrequency (hz, 840), 840), hz, hz * 1e-4);
    for (double db : { -18.0, -3.3, 0.0, 12.5 })
        EXPECT_NEAR (EqEditor::gainForY (EqEditor::yForGain (db)), db, 1e-4);
}

TEST (EqEditor, DraggingANodeStopsAtTheEndsOfTheAxesOnTenthsOfADb)
{
    EditorFixture f;
    // The band starts off, and the EQ is checked to be off, so that the switches found on after
    // the drags can only have been turned on by them.
    f.setBand (1, TrackEq::peak, 500.0f, 0.0f, 1.0f, false);
    ASSERT_FALSE (f.live->eq.enabled.load());

    // A negative hz means that the frequency is not checked. At y 200 the gain is (211 - 200) /
    // 115 x 18 = 1.72, which rounds to 1.7.
    struct Case { juce::Point<float> to; float hz; float db; };
    const Case cases[] = { { { 5.0f, 200.0f }, 20.0f, 1.7f },         // left of the graph
                           { { 839.0f, 200.0f }, 20000.0f, 1.7f },     // right of it
                           { { 400.0f, 2.0f }, -1.0f, 18.0f },         // above
                           { { 400.0f, 640.0f }, -1.0f, -18.0f } };    // below
    for (const auto& c : cases)
    {
        // Each case picks the node up where the previous one left it, so the position has to be
        // asked for again every time.
        f.drag (f.editor.nodePosition (1), { c.to });
        const float db = f.band (1).gain.load();
        if (c.hz > 0.0f)
            EXPECT_NEAR (f.band (1).freq.load(), c.hz, c.hz * 1e-4f) << c.to.toString();
        // At the ends of the axis the gain must be exactly 18 or -18. Elsewhere rounding to a
        // tenth may move it by up to 0.05, hence the tolerance of 0.051.
        if (std::abs (c.db) == 18.0f)
            EXPECT_EQ (db, c.db) << c.to.toString();
        else
            EXPECT_NEAR (db, c.db, 0.051f) << c.to.toString();
        EXPECT_TRUE (onTenthOfADb (db)) << db;
    }

    // Inside the graph the node lands under the mouse, on a tenth of a dB.
    f.drag (f.editor.nodePosition (1), { { 300.0f, 250.0f }, { 433.0f, 187.0f } });
    EXPECT_NEAR (f.band (1).freq.load(), 632.456f, 0.1f);
    EXPECT_FLOAT_EQ (f.band (1).gain.load(), 3.8f) << "(211 - 187) / 115 x 18 = 3.76 rounds to 3.8";
    // The slider holds whole hertz while the band keeps the exact value: 632 against 632.456.
    EXPECT_EQ (f.editor.bands[1].freqSlider.getValue(), std::round (f.band (1).freq.load())) << "the panel follows";
    EXPECT_NEAR (f.editor.bands[1].gainSlider.getValue(), 3.8, 1e-6);

    // The drag switched the band, the EQ and its button on, and marked the session.
    EXPECT_TRUE (f.band (1).on.load());
    EXPECT_TRUE (f.live->eq.enabled.load());
    EXPECT_TRUE (f.editor.eqOnButton.getToggleState());
    EXPECT_TRUE (f.editor.bands[1].onButton.getToggleState());
    EXPECT_TRUE (f.project.isModified());
    // A drag marks the project as modified but records no undo step.
    EXPECT_TRUE (f.project.undoSteps().empty());

    // Released, moving the mouse drags nothing.
    EXPECT_EQ (f.editor.draggedNode, -1);
    f.editor.mouseDrag (f.at ({ 700.0f, 300.0f }));
    EXPECT_NEAR (f.band (1).freq.load(), 632.456f, 0.1f);
}

TEST (EqEditor, ThePassTypesMoveOnlyInFrequencyAndTheLowerOfTwoNodesIsTaken)
{
    EditorFixture f;
    f.setBand (0, TrackEq::highPass, 80.0f, 5.0f, 0.707f);
    // The refresh is for the panel, whose gain slider is greyed out by the band's type. Node
    // positions follow the live values without one.
    f.editor.refresh();
    const auto start = f.editor.nodePosition (0);
    EXPECT_FLOAT_EQ (start.y, 211.0f) << "a pass node sits on the 0 dB line whatever its gain";
    EXPECT_FALSE (f.editor.bands[0].gainSlider.isEnabled());

    // Sixty pixels to the right multiply the frequency by 10^(60 / 258), about 1.71, so 80 Hz
    // becomes roughly 137 Hz. The vertical part of the move must have no effect.
    f.drag (start, { { start.x + 60.0f, 120.0f } });
    EXPECT_GT (f.band (0).freq.load(), 80.0f);
    EXPECT_EQ (f.band (0).gain.load(), 5.0f) << "the gain is left alone";
    EXPECT_FLOAT_EQ (f.editor.nodePosition (0).y, 211.0f);

    // Bands 2 and 3 on one spot: band 2 is the one that moves.
    f.setBand (1, TrackEq::peak, 2000.0f, 6.0f);
    f.setBand (2, TrackEq::peak, 2000.0f, 6.0f);
    // Both nodes lie on this point, so distance cannot decide between them and the lower index
    // wins. The move would take the band to about 1400 Hz and 1.3 dB, and band 3 must keep its
    // values.
    const auto spot = f.editor.nodePosition (1);
    f.drag (spot, { spot + juce::Point<float> (-40.0f, 30.0f) });
    EXPECT_LT (f.band (1).freq.load(), 2000.0f);
    EXPECT_EQ (f.band (2).freq.load(), 2000.0f);
    EXPECT_EQ (f.band (2).gain.load(), 6.0f);
}

TEST (EqEditor, OnlyAPointWithinSixteenPixelsOfANodeTakesIt)
{
    EditorFixture f;
    // Puts the nodes at 100 Hz, 1 kHz, 10 kHz and 100 kHz, the last drawn at the right end of the
    // axis. The closest two are about 78 pixels apart, so no probe around the second can reach a
    // neighbour.
    for (int i = 0; i < 4; ++i)
        f.setBand (i, TrackEq::peak, 100.0f * std::pow (10.0f, (float) i), 0.0f);
    const auto node = f.editor.nodePosition (1);

    struct Case { juce::Point<float> offset; int hit; };
    // The distance is measured in a straight line and must be below 16: (11, 11) is 15.56 away and
    // hits, (11.4, 11.4) is 16.12 away and misses, and exactly 16 misses as well.
    for (const auto c : { Case { { 0.0f, 0.0f }, 1 }, Case { { 0.0f, 15.9f }, 1 }, Case { { 16.0f, 0.0f }, -1 },
                          Case { { 0.0f, -16.0f }, -1 }, Case { { 11.4f, 11.4f }, -1 }, Case { { 11.0f, 11.0f }, 1 } })
        EXPECT_EQ (f.editor.nodeAt (node + c.offset), c.hit) << c.offset.toString();

    // There a press drags nothing, a double-click zeroes nothing and the wheel turns nothing.
    f.setBand (1, TrackEq::peak, 1000.0f, 6.0f, 2.0f, true);
    // The gain is now 6 dB, so the node has moved up and its position is read anew. Gain and Q are
    // given values that a stray double-click or wheel turn would visibly change.
    const auto away = f.editor.nodePosition (1) + juce::Point<float> (16.0f, 0.0f);
    f.drag (away, { { 200.0f, 120.0f } });
    f.editor.mouseDoubleClick (f.at (away, 2));
    f.wheel (away, 0.5f);
    EXPECT_EQ (f.band (1).freq.load(), 1000.0f);
    EXPECT_EQ (f.band (1).gain.load(), 6.0f);
    EXPECT_EQ (f.band (1).q.load(), 2.0f);
    EXPECT_FALSE (f.live->eq.enabled.load());
    EXPECT_FALSE (f.project.isModified());
}

TEST (EqEditor, TheWheelScalesQWithinItsRangeAndADoubleClickZeroesTheGain)
{
    EditorFixture f;
    struct Case { float q; float deltaY; bool reversed; float expected; };
    // Q is multiplied by exp(1.5 x deltaY), with the sign turned round when the wheel is reversed,
    // then held within 0.1 to 10. For example, 9 x exp(0.75) is about 19 and stops at 10.
    const Case cases[] = { { 1.0f, 0.2f, false, std::exp (0.3f) },
                           { 1.0f, 0.2f, true, std::exp (-0.3f) },
                           { 2.0f, -0.1f, false, 2.0f * std::exp (-0.15f) },
                           { 0.1f, -0.5f, false, 0.1f },
                           { 10.0f, 0.5f, false, 10.0f },
                           { 9.0f, 0.5f, false, 10.0f } };
    for (const auto& c : cases)
    {
        f.setBand (2, TrackEq::peak, 3000.0f, -4.0f, c.q);
        f.wheel (f.editor.nodePosition (2), c.deltaY, c.reversed);
        EXPECT_NEAR (f.band (2).q.load(), c.expected, 1e-4f) << c.q << " by " << c.deltaY << (c.reversed ? " reversed" : "");
        // The panel is checked more loosely than the band, which leaves room for a slider that
        // rounds Q to hundredths.
        EXPECT_NEAR (f.editor.bands[2].qSlider.getValue(), c.expected, 0.006);
    }

    // Double-click: the gain to zero, on a pass band too.
    for (int type : { (int) TrackEq::peak, (int) TrackEq::lowPass })
    {
        f.setBand (3, type, 6000.0f, -7.5f);
        // The position is taken after setBand because it depends on the type: the peak's node sits
        // at -7.5 dB, the low-pass node on the 0 dB line although its gain is also -7.5.
        f.editor.mouseDoubleClick (f.at (f.editor.nodePosition (3), 2));
        EXPECT_EQ (f.band (3).gain.load(), 0.0f) << "type " << type;
        EXPECT_EQ (f.band (3).freq.load(), 6000.0f);
    }
    EXPECT_TRUE (f.live->eq.enabled.load());
}

TEST (EqEditor, EveryBandEditSwitchesTheEqOnButItsButtonSwitchesItOff)
{
    EditorFixture f;
    auto& b = f.editor.bands[1];
    // Synchronous notification runs the control's callback inside the call, so the results can be
    // checked at once. JUCE notifies only of a change, so an edit has to differ from what the
    // control already holds. Box ids are the type plus one, since JUCE keeps id 0 for no
    // selection.
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "frequency slider", [&] { b.freqSlider.setValue (1500.0, juce::sendNotificationSync); } },
        { "gain slider", [&] { b.gainSlider.setValue (-3.0, juce::sendNotificationSync); } },
        { "Q slider", [&] { b.qSlider.setValue (2.5, juce::sendNotificationSync); } },
        { "band switch", [&] { b.onButton.setToggleState (false, juce::sendNotificationSync); } },
        { "band type", [&] { b.typeBox.setSelectedId (TrackEq::lowPass + 1, juce::sendNotificationSync); } },
    };
    for (const auto& [what, edit] : edits)
    {
        // The EQ is switched off again before every edit, as the previous one turned it on. The
        // modified flag is cleared after that, so that only the edit itself can set it.
        f.editor.eqOnButton.setToggleState (false, juce::sendNotificationSync);
        ASSERT_FALSE (f.live->eq.enabled.load()) << what;
        fieldsOf (f.project).modified = false;
        edit();
        EXPECT_TRUE (f.live->eq.enabled.load()) << what;
        EXPECT_TRUE (f.editor.eqOnButton.getToggleState()) << what;
        EXPECT_TRUE (f.project.isModified()) << what;
    }
    EXPECT_EQ (f.band (1).freq.load(), 1500.0f);
    EXPECT_EQ (f.band (1).gain.load(), -3.0f);
    EXPECT_EQ (f.band (1).q.load(), 2.5f);
    EXPECT_FALSE (f.band (1).on.load());
    EXPECT_EQ (f.band (1).type.load(), (int) TrackEq::lowPass);
    EXPECT_FALSE (b.gainSlider.isEnabled()) << "a pass type has no gain";

    // Refreshing writes the controls without their callbacks editing anything.
    f.live->eq.enabled = false;
    fieldsOf (f.project).modified = false;
    f.band (1).gain = 9.0f;
    f.editor.refresh();
    // The band is still a low-pass here, so its gain slider is disabled and yet shows the stored
    // gain.
    EXPECT_EQ (b.gainSlider.getValue(), 9.0);
    EXPECT_FALSE (f.live->eq.enabled.load());
    EXPECT_FALSE (f.project.isModified());
}

TEST (EqEditor, ResetAndTheTrackTypes)
{
    EditorFixture f;
    f.setBand (0, TrackEq::highPass, 80.0f, 0.0f, 0.707f, false);
    f.setBand (3, TrackEq::highShelf, 9000.0f, 4.0f, 0.7f);
    // triggerClick() only posts the click, so nothing has been reset when it returns and the
    // message loop has to run. Band 4 starts at 9000 Hz, which makes its arrival at 1000 Hz a sign
    // that the reset has run.
    f.editor.resetButton.triggerClick();
    runMessageLoopUntil ([&] { return f.band (3).freq.load() == 1000.0f; }, 10000);
    ASSERT_TRUE (runPostedMessages());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (f.band (i).freq.load(), 1000.0f) << i;
        EXPECT_EQ (f.band (i).gain.load(), 0.0f) << i;
        EXPECT_EQ (f.band (i).q.load(), 1.0f) << i;
        EXPECT_EQ (f.band (i).type.load(), (int) TrackEq::peak) << i;
        EXPECT_TRUE (f.band (i).on.load()) << i;
        // After a reset the four nodes lie on one spot, at 1 kHz on the 0 dB line.
        EXPECT_EQ (f.editor.nodePosition (i), juce::Point<float> (EqEditor::xForFrequency (1000.0, 840), 211.0f)) << i;
    }
    EXPECT_TRUE (f.live->eq.enabled.load()) << "the reset ends with the EQ on";
    EXPECT_TRUE (f.editor.eqOnButton.getToggleState());

    // "Guida": everything off at -6 dB, its description shown, the output bus kept.
    f.live->outBus = 3;
    f.live->limiter = true;
    f.live->comp.on = true;
    fieldsOf (f.project).modified = false;
    // The box's ids start at 1 and the stored track type at 0, so id 5 is type 4.
    f.editor.typeBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (f.live->trackType.load(), 4);
    EXPECT_FALSE (f.live->eq.enabled.load());
    EXPECT_FALSE (f.live->comp.on.load());
    EXPECT_FALSE (f.live->limiter.load());
    EXPECT_EQ (f.live->volumeDb.load(), -6.0f);
    EXPECT_EQ (f.live->outBus.load(), 3);
    EXPECT_TRUE (f.project.isModified());
    EXPECT_EQ (f.editor.descriptionLabel.getText(), EqEditor::typeDescription (4));
    EXPECT_TRUE (f.editor.descriptionLabel.getText().startsWith ("Dialogo originale di riferimento"));
    EXPECT_FALSE (f.editor.eqOnButton.getToggleState());
    EXPECT_FALSE (f.editor.compOnButton.getToggleState());

    // "Dialoghi": its chain reaches the panels.
    f.editor.typeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (f.editor.eqOnButton.getToggleState());
    EXPECT_TRUE (f.editor.compOnButton.getToggleState());
    EXPECT_EQ (f.editor.compSliders[0].getValue(), -20.0);
    EXPECT_EQ (f.editor.bands[0].typeBox.getSelectedId(), TrackEq::highPass + 1);
    EXPECT_EQ (f.editor.bands[0].freqSlider.getValue(), 80.0);
    EXPECT_EQ (f.live->ceiling.load(), -3.0f);
    EXPECT_TRUE (f.editor.descriptionLabel.getText().startsWith ("Passa-alto 80 Hz"));

    // A type the table does not know reads as none.
    f.live->trackType = 9;
    f.editor.refresh();
    EXPECT_EQ (f.editor.descriptionLabel.getText(), EqEditor::typeDescription (0));
}

TEST (EqEditor, TheCompressorPanelWritesItsFieldsAndLeavesTheEqAlone)
{
    EditorFixture f;
    // The order is that of compSliders: each entry pairs the value given to a slider with the live
    // field it must reach. Reordering the sliders without this table would compare the wrong
    // fields.
    const std::pair<double, std::atomic<float>*> values[] = { { -30.0, &f.live->comp.thr },  { 6.5, &f.live->comp.ratio },
                                                              { 2.5, &f.live->comp.atk },    { 450.0, &f.live->comp.rel },
                                                              { 4.5, &f.live->comp.makeup } };
    for (size_t i = 0; i < 5; ++i)
    {
        f.editor.compSliders[i].setValue (values[i].first, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (values[i].second->load(), (float) values[i].first) << i;
    }
    f.editor.compOnButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (f.live->comp.on.load());
    EXPECT_EQ (f.live->comp.knee.load(), 6.0f) << "the knee has no control";
    EXPECT_FALSE (f.live->eq.enabled.load());
    EXPECT_TRUE (f.project.isModified());

    // The sliders' ranges clamp what is typed.
    f.editor.compSliders[1].setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (f.live->comp.ratio.load(), 20.0f);
}

TEST (EqEditor, TheCurveIsBlueWhileTheEqIsOnAndFlatAndGreyWhileItIsOff)
{
    EditorFixture f;
    const auto& colours = theme::colourTable;
    // The other three bands are off and flat, so band 3 alone shapes the curve. Their nodes lie at
    // 1 kHz on the 0 dB line, which is why the curve is sampled 30 pixels to the side.
    for (int i = 0; i < 4; ++i)
        f.setBand (i, TrackEq::peak, 1000.0f, 0.0f, 1.0f, false);
    f.setBand (2, TrackEq::peak, 1000.0f, 12.0f, 1.0f, true);
    f.live->eq.enabled = true;
    f.editor.refresh();

    // These come to x 484, y 133 for the node and x 169 for the far point. Row 210 is the pixel
    // row just above the 0 dB line at y 211.
    const int x = juce::roundToInt (EqEditor::xForFrequency (1000.0, 840));
    const int nodeY = juce::roundToInt (EqEditor::yForGain (12.0)) - 1;   // the node's centre
    const int farX = juce::roundToInt (EqEditor::xForFrequency (60.0, 840));   // far from the nodes
    auto on = paintedComponent (f.editor, juce::Colours::black);
    EXPECT_TRUE (coloursNear (on.getPixelAt (farX, 210), colours.blueShade, 40)) << argb (on.getPixelAt (farX, 210));
    EXPECT_FALSE (coloursNear (on.getPixelAt (x + 30, 210), colours.blueShade, 60)) << "the curve rises near 1 kHz";
    // Row 190 is at about +3.3 dB, between the 0 dB line and the raised curve, so it shows the
    // background mixed with 22% blue.
    EXPECT_TRUE (coloursNear (on.getPixelAt (x + 30, 190), colours.bgDeep.interpolatedWith (colours.blue, 0.22f), 12))
        << "filled under the curve " << argb (on.getPixelAt (x + 30, 190));

    // The node of band 3 at 1 kHz +12 dB, in its colour (left of its number).
    EXPECT_TRUE (coloursNear (on.getPixelAt (x - 5, nodeY), EqEditor::bandColour (3), 20)) << argb (on.getPixelAt (x - 5, nodeY));

    f.editor.eqOnButton.setToggleState (false, juce::sendNotificationSync);
    ASSERT_FALSE (f.live->eq.enabled.load());
    auto off = paintedComponent (f.editor, juce::Colours::black);
    // With the EQ off, the points beside 1 kHz must be on the line just like the far one, although
    // band 3 still holds its 12 dB and is itself on.
    for (int px : { farX, x - 30, x + 30 })
        EXPECT_TRUE (coloursNear (off.getPixelAt (px, 210), colours.dim, 30)) << px << " " << argb (off.getPixelAt (px, 210));
    EXPECT_TRUE (coloursNear (off.getPixelAt (x + 30, 190), colours.bgDeep, 6))
        << "nothing filled above the flat curve " << argb (off.getPixelAt (x + 30, 190));
    EXPECT_FALSE (coloursNear (off.getPixelAt (x + 30, 210), colours.blueShade, 60));

    // A node whose band is off is painted faint.
    f.band (2).on = false;
    auto faint = paintedComponent (f.editor, juce::Colours::black);
    EXPECT_FALSE (coloursNear (faint.getPixelAt (x - 5, nodeY), EqEditor::bandColour (3), 40)) << argb (faint.getPixelAt (x - 5, nodeY));
}
