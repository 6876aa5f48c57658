// The channel strip: its tiers of layout, the texts it shows, its meters, its painting and
// the clicks on its header and inserts.

#include "fx/PluginHost.h"
#include "support/ChannelStripParts.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/PluginWindows.h"
#include "support/RepaintRequests.h"
#include "support/SessionFixtures.h"
#include "support/StripFixture.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"
#include "ui/mixer/ChannelStrip.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Works for strips that are not on the desktop, where isShowing() would be false. A section can be
// out of use in three ways, and each counts as not shown: hidden, without a parent, or with empty
// bounds.
bool shown (const juce::Component& c)
{
    return c.isVisible() && c.getParentComponent() != nullptr && ! c.getBounds().isEmpty();
}

// Finds the dialog by its title among the open top-level windows; null means that it is not open,
// which the tests also use to check that it has closed.
juce::DialogWindow* addEffectDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == "Aggiungi effetto o plug-in")
                return dialog;
    return nullptr;
}

/** A mouse-down of the given buttons on a component, as JUCE hands it to mouseDown. */
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys buttons)
{
    // The centre serves as both the present and the press position and the two times are equal, so
    // the event reads as a single press without a drag.
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, buttons, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, centre, now, 1, false);
}
} // namespace

//==============================================================================
TEST (ChannelStrip, TiersShowAndHideTheSectionsByHeight)
{
    StripFixture f;
    auto strip = f.track();
    struct Case { int height; bool inserts; bool input; bool knobs; };
    // The heights stand on either side of the two limits: inserts and the input section need 480
    // px, pan and sends need 350 px. At 349 px only the buttons of the strip's foot, the fader and
    // the meter are left.
    for (const auto c : { Case { 480, true, true, true }, Case { 479, false, false, true }, Case { 350, false, false, true },
                          Case { 349, false, false, false } })
    {
        strip->setSize (108, c.height);
        const auto at = juce::String (c.height) + " px";
        EXPECT_EQ (shown (parts (*strip).insertButtons[0]), c.inserts) << at;
        // The first and the last of the four insert buttons; they have to come and go together.
        EXPECT_EQ (shown (parts (*strip).insertButtons[3]), c.inserts) << at;
        EXPECT_EQ (parts (*strip).sectionTitle[1] == "INSERTI", c.inserts) << at;
        EXPECT_EQ (parts (*strip).sectionArea[1].isEmpty(), ! c.inserts) << at;
        for (auto* b : { &parts (*strip).eqButton, &parts (*strip).outButton, &parts (*strip).limButton, &parts (*strip).ceilingButton })
            EXPECT_EQ (shown (*b), c.input) << at << " " << b->getButtonText();
        EXPECT_EQ (parts (*strip).sectionTitle[0] == "INGRESSO", c.input) << at;
        EXPECT_EQ (shown (parts (*strip).panKnob), c.knobs) << at;
        EXPECT_EQ (shown (parts (*strip).sendKnob[0]) && shown (parts (*strip).sendKnob[1]), c.knobs) << at;
        EXPECT_EQ (parts (*strip).sectionTitle[2] == "MANDATE", c.knobs) << at;
        EXPECT_EQ (parts (*strip).panTextArea.isEmpty(), ! c.knobs) << at;
        for (auto* b : { &parts (*strip).muteButton, &parts (*strip).soloButton, &parts (*strip).phaseButton })
            EXPECT_TRUE (shown (*b)) << at << " " << b->getButtonText();
        EXPECT_TRUE (shown (parts (*strip).fader)) << at;

        // The meter sits 4 px from the right edge, 46 px wide, in the fader panel.
        EXPECT_EQ (parts (*strip).meter.getWidth(), 46) << at;
        EXPECT_EQ (parts (*strip).meter.getRight(), 104) << at;
        EXPECT_TRUE (parts (*strip).faderPanel.contains (parts (*strip).meter.getBounds())) << at;
        EXPECT_EQ (parts (*strip).fader.getRight(), parts (*strip).meter.getX() - 2) << at;
        // The plate keeps 2 px free on three sides: at 480 px it runs from y 460 to 478 and from x
        // 2 to 106.
        EXPECT_EQ (parts (*strip).namePlate, juce::Rectangle<int> (2, c.height - 20, 104, 18)) << at;
    }

    auto master = f.master();
    // The master keeps its limiter section with its three buttons at each height; only the ceiling
    // knob and its text go below 350 px, and the inserts below 480 px.
    for (const auto c : { Case { 480, true, true, true }, Case { 350, false, true, true }, Case { 349, false, true, false } })
    {
        master->setSize (108, c.height);
        const auto at = "master " + juce::String (c.height) + " px";
        EXPECT_EQ (parts (*master).sectionTitle[0], "LIMITER") << at;
        for (auto* b : { &parts (*master).masterLimiterButton, &parts (*master).monoButton, &parts (*master).dimButton })
            EXPECT_TRUE (shown (*b)) << at << " " << b->getButtonText();
        EXPECT_EQ (shown (parts (*master).ceilingKnob), c.knobs) << at;
        EXPECT_EQ (parts (*master).ceilingTextArea.isEmpty(), ! c.knobs) << at;
        EXPECT_EQ (shown (parts (*master).insertButtons[0]), c.inserts) << at;
        EXPECT_FALSE (parts (*master).grArea.isEmpty()) << at;
        // The gain reduction column begins 14 px to the left of the fader.
        EXPECT_EQ (parts (*master).fader.getX(), parts (*master).grArea.getX() + 14) << at;
        // The master has no pan: its knob is not merely hidden, it was not added to the strip.
        EXPECT_FALSE (parts (*master).panKnob.getParentComponent() != nullptr) << at;
    }
}

// At 8 px the margins use up the whole width. Each child must then end at exactly 0, not at a
// negative width; the height of 600 px is above both tier limits, so the inserts and knobs are
// laid out too.
TEST (ChannelStrip, AStripNarrowerThanNinePixelsHasNoWidthInside)
{
    StripFixture f;
    std::vector<std::unique_ptr<ChannelStrip>> strips;
    strips.push_back (f.track());
    strips.push_back (f.master());
    strips.push_back (f.bus());
    for (auto& strip : strips)
    {
        strip->setSize (8, 600);
        for (auto* child : strip->getChildren())
            EXPECT_EQ (child->getWidth(), 0) << child->getName() << " at x " << child->getX();
    }
}

//==============================================================================
TEST (ChannelStrip, TextsFollowTheLiveState)
{
    // The text changes to minus infinity at -79.5 dB, while -79.4 is still a number. The sign is
    // spelled as UTF-8 bytes, which need CharPointer_UTF8 because a plain literal is taken as
    // ASCII.
    EXPECT_EQ (ChannelStrip::faderText (-79.5f), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
    EXPECT_EQ (ChannelStrip::faderText (-79.4f), "-79.4");
    EXPECT_EQ (ChannelStrip::faderText (6.0f), "6.0");
    struct Pan { float value; const char* text; };
    // The pan text is in percent, -0.37 giving L37. Less than one percent reads C on either side:
    // -0.009 is 0.9 percent and does not round up to L1.
    for (const auto p : { Pan { -0.37f, "L37" }, Pan { 0.004f, "C" }, Pan { -0.009f, "C" }, Pan { 1.0f, "R100" } })
        EXPECT_EQ (ChannelStrip::panText (p.value), p.text) << p.value;
    struct Send { int index; float value; const char* text; };
    // A send is off from -59.5 down. Among the numbers a whole -12 loses its decimal, while -3.0
    // keeps it and -12.5 needs it.
    for (const auto s : { Send { 0, -60.0f, "A off" }, Send { 1, -59.5f, "B off" }, Send { 0, -6.5f, "A -6.5" },
                          Send { 1, -3.0f, "B -3.0" }, Send { 0, -12.0f, "A -12" }, Send { 1, -12.5f, "B -12.5" } })
        EXPECT_EQ (ChannelStrip::sendText (s.index, s.value), s.text) << s.value;

    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    auto strip = f.track (live);
    auto master = f.master();

    struct Case { float volume; int outBus; bool limiter; float ceiling; const char* caption; const char* out; const char* lim; };
    // The rows cover the caption on both sides of its limit, three routes and the guide output 9,
    // and the LIM text: a whole ceiling without decimals, a broken one with them, and none at all
    // while the limiter is off.
    for (const auto c : { Case { -79.5f, 0, true, -1.0f, "-\xe2\x88\x9e", "MASTER", "LIM -1" },
                          Case { -79.4f, 2, true, -0.1f, "-79.4", "M&E", "LIM -0.1" },
                          Case { 0.0f, 9, false, -1.0f, "0.0", "GUIDA", "LIM" },
                          Case { -3.0f, 1, true, -12.5f, "-3.0", "DIALOGHI", "LIM -12.5" } })
    {
        live->volumeDb = c.volume;
        live->outBus = c.outBus;
        live->limiter = c.limiter;
        live->ceiling = c.ceiling;
        // The master has live values of its own, so the limiter is set a second time to check the
        // ceiling knob of that strip.
        fieldsOf (f.project).session.master->limiter = c.limiter;
        // Storing the live values alone changes no text; the strips read them in
        // updateFromTrack().
        strip->updateFromTrack();
        master->updateFromTrack();
        EXPECT_EQ (parts (*strip).meter.caption, juce::String (juce::CharPointer_UTF8 (c.caption))) << c.volume;
        // The value goes from float to the slider's double, so -79.4 is compared with a small
        // tolerance.
        EXPECT_NEAR (parts (*strip).fader.getValue(), c.volume, 1e-4) << c.volume;
        EXPECT_EQ (parts (*strip).outButton.getButtonText(), c.out) << c.outBus;
        EXPECT_EQ (parts (*strip).limButton.getButtonText(), c.lim) << c.ceiling;
        EXPECT_EQ (parts (*strip).limButton.getToggleState(), c.limiter);
        EXPECT_EQ (parts (*master).ceilingKnob.isEnabled(), c.limiter) << "master ceiling knob";
    }

    // A send stored as off sits at the knob's bottom and reads off.
    live->sendA = -80.0f;
    live->sendB = -12.5f;
    strip->updateFromTrack();
    EXPECT_EQ (parts (*strip).sendKnob[0].getValue(), -60.0);
    EXPECT_EQ (parts (*strip).sendKnob[1].getValue(), -12.5);
    EXPECT_EQ (ChannelStrip::sendText (0, (float) parts (*strip).sendKnob[0].getValue()), "A off");
}

TEST (ChannelStrip, TheEqButtonLightsOnlyForAnEqThatShapesOrTheCompressor)
{
    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    auto strip = f.track (live);
    // The button is lit when the compressor is on, or when the EQ is enabled and a band that is on
    // does something: a pass filter does at any gain, a peak or shelf only with more than 0.01 dB.
    struct Case { const char* what; bool enabled; int band0Type; float band1Gain; bool band1On; bool comp; bool lit; };
    const Case cases[] = {
        { "flat peaks and shelves", true, TrackEq::lowShelf, 0.0f, true, false, false },
        { "one high-pass at 0 dB", true, TrackEq::highPass, 0.0f, true, false, true },
        { "one low-pass at 0 dB", true, TrackEq::lowPass, 0.0f, true, false, true },
        { "a boosted peak", true, TrackEq::peak, 3.0f, true, false, true },
        { "a gain within 0.01 dB", true, TrackEq::peak, 0.01f, true, false, false },
        { "the boosted band off", true, TrackEq::peak, 3.0f, false, false, false },
        { "the EQ disabled", false, TrackEq::highPass, 3.0f, true, false, false },
        { "the compressor on", false, TrackEq::peak, 0.0f, true, true, true },
    };
    for (const auto& c : cases)
    {
        // Every row sets all five fields, so none depends on the row before it.
        live->eq.enabled = c.enabled;
        live->eq.bands[0].type = c.band0Type;
        live->eq.bands[1].gain = c.band1Gain;
        live->eq.bands[1].on = c.band1On;
        live->comp.on = c.comp;
        strip->updateFromTrack();
        EXPECT_EQ (parts (*strip).eqButton.getToggleState(), c.lit) << c.what;
    }

    // Clicking it calls the owner, and never toggles it by itself.
    int opened = 0;
    // With the compressor off and the EQ still disabled from the last row, the button starts dark.
    // A button that toggled itself would be lit after the click, even though the callback was
    // called just once.
    parts (*strip).onEq = [&] { ++opened; };
    live->comp.on = false;
    strip->updateFromTrack();
    parts (*strip).eqButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return opened > 0; }, 30000)) << "the click never arrived";
    // Lets anything the click posted run as well, so that a second call would be counted.
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (parts (*strip).eqButton.getToggleState());
}

//==============================================================================
TEST (ChannelStrip, MetersTakeThePeaksAndTheLimiterLampFollowsItsReduction)
{
    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    auto strip = f.track (live);
    // A peak of 0.5 is 20 x log10(0.5) = -6.02 dB and a peak of 1.0 is 0 dB, which are the levels
    // expected of the meter below.
    live->meters.peakL = 0.5f;
    live->meters.peakR = 1.0f;
    live->limiter = true;
    live->meters.limiterGainReduction = 0.3f;
    strip->updateMeters();
    // Reading takes the values: both peaks and the reduction are back at 0, so the next update
    // sees only what has arrived since.
    EXPECT_EQ (live->meters.peakL.load(), 0.0f);
    EXPECT_EQ (live->meters.peakR.load(), 0.0f);
    EXPECT_EQ (live->meters.limiterGainReduction.load(), 0.0f);
    EXPECT_NEAR (parts (*strip).meter.levelDb[0], -6.02f, 0.01f);
    EXPECT_NEAR (parts (*strip).meter.levelDb[1], 0.0f, 0.01f);

    const auto& colours = theme::colourTable;
    auto onColour = [&] { return parts (*strip).limButton.findColour (juce::TextButton::buttonOnColourId); };
    EXPECT_TRUE (parts (*strip).limLit);
    EXPECT_EQ (onColour(), colours.yellow);

    struct Step { bool limiter; float reduction; bool lit; };
    // The lamp needs the limiter on and enough reduction: 0.2 dB leaves it dark, 0.25 dB lights
    // it, and 6 dB with the limiter off does not. Each step also shows that the lamp goes out
    // again at the very next update.
    for (const auto s : { Step { true, 0.2f, false }, Step { true, 0.25f, true }, Step { false, 6.0f, false }, Step { true, 0.0f, false } })
    {
        live->limiter = s.limiter;
        live->meters.limiterGainReduction = s.reduction;
        strip->updateMeters();
        EXPECT_EQ (parts (*strip).limLit, s.lit) << s.reduction << (s.limiter ? " on" : " off");
        // The button's "on" colour carries the lamp: yellow with black text when lit, otherwise a
        // darker green with white text.
        EXPECT_EQ (onColour(), s.lit ? colours.yellow : colours.green.darker (0.15f)) << s.reduction;
        EXPECT_EQ (parts (*strip).limButton.findColour (juce::TextButton::textColourOnId),
                   s.lit ? juce::Colours::black : juce::Colours::white);
    }
}

TEST (ChannelStrip, TheMasterGainReductionFallsAtItsOwnPace)
{
    StripFixture f;
    auto master = f.master();
    master->setSize (108, 500);
    fieldsOf (f.project).session.master->meters.limiterGainReduction = 12.0f;
    // One call is one tick. The first takes over the 12 dB at once in both the bar and the
    // readout, with no fall yet.
    master->updateMeters();
    EXPECT_FLOAT_EQ (parts (*master).grShown, 12.0f);
    EXPECT_FLOAT_EQ (parts (*master).grReadout, 12.0f);

    // The two fall at different speeds. The readout loses 0.04 dB a tick and is at 12 - 18 x 0.04
    // = 11.28 after the loop. The bar must be above 0 after 17 ticks and at 0 after 18, so it
    // loses between 0.67 and 0.70 dB a tick.
    for (int tick = 1; tick <= 18; ++tick)
    {
        master->updateMeters();
        EXPECT_NEAR (parts (*master).grReadout, 12.0f - 0.04f * (float) tick, 1e-3f) << tick;
        if (tick == 17)
            EXPECT_GT (parts (*master).grShown, 0.0f) << "still falling after 17 ticks";
    }
    EXPECT_EQ (parts (*master).grShown, 0.0f) << "down from 12 dB in 18 ticks";

    // A new reduction shows at once; the track's reading is not the master's.
    fieldsOf (f.project).session.master->meters.limiterGainReduction = 3.0f;
    master->updateMeters();
    EXPECT_FLOAT_EQ (parts (*master).grShown, 3.0f);
    // The bar jumps from 0 up to 3 dB, but the readout is still higher than that and just goes on
    // falling: 19 ticks give 12 - 0.76 = 11.24 dB.
    EXPECT_NEAR (parts (*master).grReadout, 12.0f - 0.04f * 19.0f, 1e-3f);
}

namespace
{
// A strip that counts its paints and otherwise paints as usual. It inherits the constructors, so a
// test builds it directly instead of through the fixture.
struct CountingStrip : ChannelStrip
{
    using ChannelStrip::ChannelStrip;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        ChannelStrip::paint (g);
    }
    int paints = 0;
};

} // namespace

TEST (ChannelStrip, HeaderAndIconRepaintOnlyWhenTheyChange)
{
    QUILLORY_REQUIRE_DISPLAY()

    StripFixture f;
    CountingStrip strip (f.project, f.host, f.windows, std::make_shared<TrackLive>(), 7, false, false);
    strip.setSize (108, 500);
    // The header and icon are set before the strip is shown, so giving the same values again later
    // is no change.
    strip.setHeader ("Dialoghi", juce::Colours::orange, false);
    strip.setIcon ({}, 1);
    OnDesktop desktop (strip);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return strip.paints > 0; }, 30000)) << "never shown";
    runMessageLoopFor (150);   // the window's first exposures
    // The strip takes ownership of this object in setCachedComponentImage(), so the test must not
    // delete it. The pointer is good only until the nullptr call at the end of the test.
    auto* requests = new RepaintRequests();
    // Installed only once the first exposures are over, so the repaints of opening the window are
    // not counted.
    strip.setCachedComponentImage (requests);
    ASSERT_TRUE (runPostedMessages());

    // Whether a change asked for a repaint (what it posts included, 150 ms for none), and
    // whether a paint followed.
    auto repaintsAfter = [&] (const std::function<void()>& change) {
        requests->requests = 0;
        change();
        runPostedMessages();
        runMessageLoopUntil ([&] { return requests->requests > 0; }, 150);
        return requests->requests;
    };
    // Both counts start from 0, so an earlier paint cannot stand in for the one the change should
    // cause. False means that the request or the paint did not come within ten seconds.
    auto painted = [&] (const std::function<void()>& change) {
        strip.paints = 0;
        requests->requests = 0;
        change();
        return runMessageLoopUntil ([&] { return requests->requests > 0 && strip.paints > 0; }, 10000);
    };
    EXPECT_EQ (repaintsAfter ([&] { strip.setHeader ("Dialoghi", juce::Colours::orange, false); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { strip.setIcon ({}, 1); }), 0);
    // From here on each call changes one thing only: the current mark, the name, the icon number,
    // then the picture. Comparing just some of the arguments would make one of these fail.
    EXPECT_TRUE (painted ([&] { strip.setHeader ("Dialoghi", juce::Colours::orange, true); }));
    EXPECT_TRUE (painted ([&] { strip.setHeader ("ZEV", juce::Colours::orange, true); }));
    EXPECT_TRUE (painted ([&] { strip.setIcon ({}, 2); }));

    juce::Image picture (juce::Image::ARGB, 8, 8, true);
    EXPECT_TRUE (painted ([&] { strip.setIcon (picture, 2); }));
    // The same juce::Image refers to the same pixel data and compares equal, so passing it again
    // is no change.
    EXPECT_EQ (repaintsAfter ([&] { strip.setIcon (picture, 2); }), 0);
    EXPECT_EQ (parts (strip).picture, picture);
    // Removes and deletes the counter while the strip still exists; requests must not be used
    // after this.
    strip.setCachedComponentImage (nullptr);
}

//==============================================================================
TEST (ChannelStrip, TheCurrentStripAndTheMasterArePaintedApart)
{
    StripFixture f;
    const auto& colours = theme::colourTable;
    auto strip = f.track();
    strip->setSize (108, 500);
    // An empty name leaves the plate without letters, which the dark pixel count at the end relies
    // on.
    strip->setHeader ("", juce::Colours::orange, false);

    auto plain = paintedComponent (*strip, juce::Colours::black);
    // Three sample points serve both states: (50, 10) is the header's face, (1, 250) the outline
    // at the left edge and (50, 1) the bar along the top.
    EXPECT_TRUE (coloursNear (plain.getPixelAt (50, 10), colours.panel, 3)) << argb (plain.getPixelAt (50, 10));
    EXPECT_TRUE (coloursNear (plain.getPixelAt (1, 250), colours.border, 6)) << argb (plain.getPixelAt (1, 250));
    EXPECT_TRUE (coloursNear (plain.getPixelAt (50, 1), juce::Colours::orange, 3)) << "top bar " << argb (plain.getPixelAt (50, 1));

    // Only the current mark differs from the first picture, so the changed face and outline come
    // from it alone.
    strip->setHeader ("", juce::Colours::orange, true);
    auto current = paintedComponent (*strip, juce::Colours::black);
    EXPECT_TRUE (coloursNear (current.getPixelAt (50, 10), colours.panelTop, 3)) << argb (current.getPixelAt (50, 10));
    EXPECT_TRUE (coloursNear (current.getPixelAt (1, 250), colours.blue, 30)) << "blue outline " << argb (current.getPixelAt (1, 250));

    // The master's top bar is the accent colour and its plate reads MASTER whatever its name.
    auto darkInPlate = [] (const juce::Image& image, juce::Rectangle<int> plate) {
        int dark = 0;
        for (int y = plate.getY(); y < plate.getBottom(); ++y)
            for (int x = plate.getX(); x < plate.getRight(); ++x)
                dark += image.getPixelAt (x, y).getBrightness() < 0.4f ? 1 : 0;
        return dark;
    };
    auto master = f.master();
    master->setSize (108, 500);
    // The master was given no header here, yet its plate has to carry text and its bar the accent
    // colour.
    const auto image = paintedComponent (*master, juce::Colours::black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 1), colours.accent, 3)) << argb (image.getPixelAt (50, 1));
    EXPECT_TRUE (coloursNear (image.getPixelAt (8, parts (*master).namePlate.getY() + 2), colours.stripFixedC, 3));
    EXPECT_GT (darkInPlate (image, parts (*master).namePlate), 30) << "MASTER on the plate";
    // Zero for the nameless track also shows that the plate's own surface does not count as dark,
    // so the master's count really comes from letters.
    EXPECT_EQ (darkInPlate (current, parts (*strip).namePlate), 0) << "a track without a name has an empty plate";
}

TEST (ChannelStrip, TheHeaderShowsTheRoleTagAndTheIcon)
{
    StripFixture f;
    const auto& colours = theme::colourTable;
    // A green bar colour, well away from the blue of the dialogue tag, so the two cannot be
    // confused when pixels are counted.
    const juce::Colour trackColour (0xff00ff00u);
    auto live = std::make_shared<TrackLive>();
    auto strip = f.track (live);
    strip->setSize (108, 500);
    strip->setHeader ("", trackColour, false);

    // Pixels of the header below the top bar that are not the panel, left and right of x 20.
    struct Count { int iconBox; int tagArea; int roleColoured; };
    // Paints the strip and sorts each pixel of x 3 to 103 and y 4 to 17 that is not panel
    // coloured: columns 3 to 18 belong to the icon, the rest to the tag. The caller sets the role
    // and icon first.
    auto count = [&] {
        const auto image = paintedComponent (*strip, juce::Colours::black);
        Count n { 0, 0, 0 };
        for (int y = 4; y < 18; ++y)
            for (int x = 3; x < 104; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (coloursNear (pixel, colours.panel, 3))
                    continue;
                (x < 19 ? n.iconBox : n.tagArea)++;
                // The wide tolerance of 40 also takes in pixels at the edge of the tag, where its
                // colour is mixed with what lies beneath.
                n.roleColoured += coloursNear (pixel, juce::Colour (0xff4aa8ffu), 40) ? 1 : 0;
            }
        return n;
    };

    live->trackType = 0;
    strip->setIcon ({}, 0);
    auto n = count();
    // This is the baseline as well: with neither tag nor icon the area is pure panel, so the
    // counts that follow come from what was added.
    EXPECT_EQ (n.iconBox + n.tagArea, 0) << "role 0 without icon: no tag, no icon";

    strip->setIcon ({}, 1);
    n = count();
    EXPECT_GT (n.iconBox, 10) << "the icon at (5, 4.5)";
    EXPECT_EQ (n.tagArea, 0) << "role 0 has no tag";

    live->trackType = 1;
    // Icon 0 means that none was chosen: role 1 then brings its own icon, whereas role 0 above
    // left the box empty.
    strip->setIcon ({}, 0);
    n = count();
    EXPECT_GT (n.iconBox, 10) << "the role's icon";
    EXPECT_GT (n.roleColoured, 10) << "the dialogue tag in its colour";
}

//==============================================================================
TEST (ChannelStrip, AHeaderClickMakesTheTrackCurrent)
{
    QUILLORY_REQUIRE_DISPLAY()

    StripFixture f;
    ChangeCounter changes (f.project);
    struct Case { bool master; float y; bool current; };
    // The header reaches down to y 21: a click there selects the track and one at 22 does not. On
    // the master even a click well inside the header selects nothing.
    for (const auto c : { Case { false, 22.0f, false }, Case { false, 21.0f, true }, Case { true, 5.0f, false } })
    {
        // -5 belongs to no strip used here, so an unchanged selection can be told from a selected
        // track 7. The counter is reset afterwards, so this change is not counted.
        f.project.selector().setCurrentTrack (-5);
        changes.count = 0;
        auto strip = c.master ? f.master() : f.track();
        strip->setSize (108, 500);
        OnDesktop desktop (*strip);
        click (*strip, { 50.0f, c.y });
        EXPECT_EQ (f.project.selection().currentTrack, c.current ? 7 : -5) << c.y;
        EXPECT_EQ (changes.count > 0, c.current) << c.y;
    }
}

TEST (ChannelStrip, InsertClicksOpenTheEditorOrTheAddDialog)
{
    QUILLORY_REQUIRE_DISPLAY()

    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    // Added before the strip is built, so its first button holds the slot without a call of
    // updateInserts().
    const auto ready = addEffect (f.host, live);
    auto strip = f.track (live);
    strip->setSize (108, 500);
    strip->setHeader ("Dialoghi", juce::Colours::orange, false);
    OnDesktop desktop (*strip);
    EXPECT_EQ (parts (*strip).insertButtons[0].slot, ready);
    EXPECT_EQ (parts (*strip).insertButtons[1].slot, nullptr);

    // The same click means two things, depending on the button: with a slot it opens that effect's
    // editor, without one it opens the dialog for adding an effect.
    click (parts (*strip).insertButtons[0], { 40.0f, 8.0f });
    auto windows = openPluginWindows();
    ASSERT_EQ (windows.size(), 1u);
    // The window title is made of the effect's name and the name given to setHeader().
    EXPECT_EQ (windows[0]->getName(), "Delay  -  Dialoghi");
    EXPECT_EQ (windows[0]->slot, ready);
    // Closed before the next step, so that the count of one window for the master further down is
    // not thrown off by this one.
    f.windows.closeAllWindows();

    ASSERT_EQ (addEffectDialog(), nullptr);
    click (parts (*strip).insertButtons[1], { 40.0f, 8.0f });
    auto* dialog = addEffectDialog();
    ASSERT_NE (dialog, nullptr);
    // Ends the dialog as if it were cancelled. It goes away only once the message loop runs, hence
    // the wait.
    dialog->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return addEffectDialog() == nullptr; }, 30000));
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (live->chain->slots.size(), 1u) << "closing the dialog adds nothing";

    // The master's editors are titled Master.
    auto master = f.master();
    const auto onMaster = addEffect (f.host, f.project.session().master, BuiltinFx::Kind::reverb);
    // This effect came after the strip, so the buttons have to be refreshed before position 0
    // refers to it.
    master->updateInserts();
    // The master is not on the desktop, so the press is handed to onInsert() directly instead of
    // through the mouse.
    master->onInsert (0, pressOn (parts (*master).insertButtons[0], juce::ModifierKeys::leftButtonModifier));
    windows = openPluginWindows();
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0]->getName(), "Riverbero  -  Master");
    f.windows.closeAllWindows();
}

TEST (ChannelStrip, AFailedInsertOpensNothingAndOffersNoEditor)
{
    QUILLORY_REQUIRE_DISPLAY()

    StripFixture f;
    // A description in the built-in format whose identifier matches no effect. restoreAll() still
    // makes a slot for it, holding an error text where a working effect would be.
    juce::PluginDescription unknown;
    unknown.name = "Eco";
    unknown.pluginFormatName = BuiltinFx::formatName;
    unknown.fileOrIdentifier = "builtin:nothing";
    auto& track = fieldsOf (f.project).session.tracks.emplace_back();
    track.live->pendingInserts.push_back ({ unknown.createXml()->toString(), "", false });
    f.host.restoreAll (f.project.session());
    const auto failed = track.live->chain->slots[0];
    ASSERT_EQ (failed->error, "Effetto integrato sconosciuto.");

    auto strip = f.track (track.live);
    strip->setSize (108, 500);
    OnDesktop desktop (*strip);
    // The slot's error takes the place of the tooltip, while an empty position invites the user to
    // add an effect.
    EXPECT_EQ (parts (*strip).insertButtons[0].getTooltip(), "Effetto integrato sconosciuto.");
    EXPECT_EQ (parts (*strip).insertButtons[1].getTooltip(), "Clic per aggiungere un effetto o un plug-in VST3");

    // The position is taken, so the click must not offer to add an effect either, although there
    // is no editor to open.
    click (parts (*strip).insertButtons[0], { 40.0f, 8.0f });
    EXPECT_TRUE (openPluginWindows().empty());
    EXPECT_EQ (addEffectDialog(), nullptr);

    // Its menu: no editor, but bypass and remove; a lone slot moves nowhere.
    struct Item { int id; bool enabled; };
    // Separators carry no choice and are left out, so the position in the result matches the
    // item's number.
    auto items = [] (const juce::PopupMenu& menu) {
        std::vector<Item> found;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                found.push_back ({ it.getItem().itemID, it.getItem().isEnabled });
        return found;
    };
    // Index 0 in a chain of 1: there is nothing above or below to swap with, so both moves are
    // disabled. The items are numbered from 1 to 5 in menu order: editor, bypass, up, down,
    // remove.
    const auto menu = items (ChannelStrip::insertMenu (*failed, 0, 1));
    ASSERT_EQ (menu.size(), 5u);
    const bool expected[] = { false, true, false, false, true };
    for (size_t i = 0; i < menu.size(); ++i)
    {
        EXPECT_EQ (menu[i].id, (int) i + 1);
        EXPECT_EQ (menu[i].enabled, expected[i]) << "item " << menu[i].id;
    }

    // The right click shows it; bypass from it reaches the chain.
    strip->onInsert (0, pressOn (parts (*strip).insertButtons[0], juce::ModifierKeys::rightButtonModifier));
    // The menu comes up asynchronously: give a busy machine up to three seconds.
    runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 10000);
    // Returns true only if there was a menu to dismiss, which is how the test knows that the right
    // click opened one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
    ASSERT_TRUE (runPostedMessages());
    EXPECT_TRUE (openPluginWindows().empty());
    // The result is passed in directly, as the open menu was dismissed. A slot that failed to load
    // can still be bypassed.
    strip->insertMenuResult (ChannelStrip::bypassItem, failed);
    EXPECT_TRUE (track.live->chain->slots[0]->bypass.load());
}

TEST (ChannelStrip, OnlyTheFirstFourOfALongChainAreShown)
{
    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    std::vector<std::shared_ptr<InsertSlot>> slots;
    // Six effects in a strip with four buttons; the kinds repeat after the fourth.
    for (int i = 0; i < 6; ++i)
        slots.push_back (addEffect (f.host, live, (BuiltinFx::Kind) (i % 4)));
    auto strip = f.track (live);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (parts (*strip).insertButtons[i].slot, slots[i]) << i;

    // The fourth slot of six has neighbours on both sides. It can move down although the next one
    // has no button, because the menu goes by the length of the chain and not by what is shown.
    const auto menu = ChannelStrip::insertMenu (*slots[3], 3, 6);
    bool downEnabled = false, upEnabled = false, editorEnabled = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        downEnabled |= item.itemID == ChannelStrip::moveDownItem && item.isEnabled;
        upEnabled |= item.itemID == ChannelStrip::moveUpItem && item.isEnabled;
        editorEnabled |= item.itemID == ChannelStrip::openEditorItem && item.isEnabled;
    }
    EXPECT_TRUE (downEnabled && upEnabled && editorEnabled);

    // Moving the fourth down brings the fifth into view; removing the first shifts all.
    strip->insertMenuResult (ChannelStrip::moveDownItem, slots[3]);
    strip->updateInserts();
    EXPECT_EQ (parts (*strip).insertButtons[3].slot, slots[4]);
    strip->insertMenuResult (ChannelStrip::removeItem, slots[0]);
    strip->updateInserts();
    EXPECT_EQ (parts (*strip).insertButtons[0].slot, slots[1]);
    EXPECT_EQ (parts (*strip).insertButtons[3].slot, slots[3]);
    EXPECT_EQ (live->chain->slots.size(), 5u);

    // A chain gone empty frees every position.
    live->setChain (nullptr);
    strip->updateInserts();
    for (const auto& button : parts (*strip).insertButtons)
        EXPECT_EQ (button.slot, nullptr);
}

TEST (ChannelStrip, AutomationFollowUpLeavesAHeldControlAlone)
{
    QUILLORY_REQUIRE_DISPLAY()

    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    auto strip = f.track (live);
    strip->setSize (108, 500);
    OnDesktop desktop (*strip);

    // The setters go through the same limits as the texts: -79.6 reads as minus infinity, and a
    // send at -59.6 puts its knob at -60.
    strip->setFaderValue (-79.6f);
    EXPECT_EQ (parts (*strip).meter.caption, juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
    strip->setFaderValue (-6.0f);
    EXPECT_EQ (parts (*strip).meter.caption, "-6.0");
    strip->setPanValue (-0.5f);
    EXPECT_EQ (parts (*strip).panKnob.getValue(), -0.5);
    strip->setSendValue (0, -59.6f);
    strip->setSendValue (1, -20.0f);
    EXPECT_EQ (parts (*strip).sendKnob[0].getValue(), -60.0);
    EXPECT_EQ (parts (*strip).sendKnob[1].getValue(), -20.0);

    // The mouse held on the fader keeps it where the user has it.
    SyntheticMouse mouse;
    mouse.moveTo (parts (*strip).fader, parts (*strip).fader.getLocalBounds().getCentre().toFloat());
    mouse.press();
    // The strip ignores the new value only while the fader's button is down, so the test must not
    // go on until the press has arrived.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return parts (*strip).fader.isMouseButtonDown(); }, 30000)) << "the press never reached the fader";
    // Read after the press, as pressing may itself move the fader.
    const double held = parts (*strip).fader.getValue();
    strip->setFaderValue (-40.0f);
    EXPECT_EQ (parts (*strip).fader.getValue(), held);
    // Only the held control is left alone; the pan goes on following its automation during the
    // same gesture.
    strip->setPanValue (0.25f);
    EXPECT_EQ (parts (*strip).panKnob.getValue(), 0.25) << "another control follows";
    mouse.release();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! parts (*strip).fader.isMouseButtonDown(); }, 30000)) << "the release never reached the fader";
    // The same value that was refused during the hold is now taken, so the protection ends with
    // the release.
    strip->setFaderValue (-40.0f);
    EXPECT_NEAR (parts (*strip).fader.getValue(), -40.0, 1e-6);

    // The send that is the automation lane is marked.
    for (int param : { 0, 2, 3 })
    {
        live->view.autoParam = param;
        strip->updateSendHighlight();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ ((bool) parts (*strip).sendKnob[(size_t) i].getProperties().getWithDefault ("selected", false), param == i + 2)
                << "lane " << param << " send " << i;
    }
}

//==============================================================================
namespace
{
/** What the meter's scale shows beside one of its twelve marks: the ink of its label. */
struct ScaleRow
{
    int markY = 0;
    // inkLeft starts beyond the width of the picture and inkRight below zero, so the first shape
    // sets both. An inkRight still at -1 means that the mark has no label.
    int inkLeft = 1 << 20, inkRight = -1, tallest = 0;
};

/** Reads the scale of a strip meter off its pixels: the major ticks (the leftmost light
    shapes, at most 2 px high and 3 px wide) give the marks; every other light shape is
    part of a label, counted with the mark nearest its centre. The face's ring and the
    caption below the column are left out. */
std::vector<ScaleRow> readScale (const juce::Image& image)
{
    const int w = image.getWidth(), h = image.getHeight();
    const int x0 = 4, x1 = w - 4, y0 = 4, y1 = h - 27;   // above the dotted line over the caption
    const auto light = [&] (int x, int y) {
        const auto c = image.getPixelAt (x, y);
        // The brightest channel decides. The face reaches 0x30 at most, so the limit of 0x48 lies
        // clearly above it.
        return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) > 0x48;   // the face is 2e302e
    };

    struct Shape { juce::Rectangle<int> box; };
    std::vector<Shape> shapes;
    // One entry per pixel of the picture, set as soon as the pixel is queued, so each joins one
    // shape and is visited once.
    std::vector<char> seen ((size_t) (w * h), 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            if (seen[(size_t) (y * w + x)] || ! light (x, y))
                continue;
            juce::Rectangle<int> box (x, y, 1, 1);
            // A flood fill with a list of its own instead of recursion. It follows the four direct
            // neighbours and grows the box to hold the shape. The digits of "12" come out as two
            // shapes if they do not touch.
            std::vector<juce::Point<int>> todo { { x, y } };
            seen[(size_t) (y * w + x)] = 1;
            while (! todo.empty())
            {
                const auto p = todo.back();
                todo.pop_back();
                box = box.getUnion ({ p.x, p.y, 1, 1 });
                for (const auto d : { juce::Point<int> (1, 0), juce::Point<int> (-1, 0), juce::Point<int> (0, 1), juce::Point<int> (0, -1) })
                {
                    const auto q = p + d;
                    // The bounds are checked first, since the look-up in seen and the pixel read
                    // behind them rely on it.
                    if (q.x >= x0 && q.x < x1 && q.y >= y0 && q.y < y1 && ! seen[(size_t) (q.y * w + q.x)] && light (q.x, q.y))
                    {
                        seen[(size_t) (q.y * w + q.x)] = 1;
                        todo.push_back (q);
                    }
                }
            }
            shapes.push_back ({ box });
        }

    // The ticks stand left of every label: major ones 3 px wide, minor ones 1 px, 1 px in.
    int tickLeft = w;
    for (const auto& s : shapes)
        tickLeft = std::min (tickLeft, s.box.getX());
    // The one pixel of slack takes in the minor ticks, and the height limit keeps out a digit that
    // begins in the same place.
    const auto isTick = [tickLeft] (const Shape& s) { return s.box.getX() <= tickLeft + 1 && s.box.getHeight() <= 2; };

    std::vector<ScaleRow> rows;
    for (const auto& s : shapes)
        if (isTick (s) && s.box.getWidth() >= 3)
            rows.push_back ({ s.box.getCentreY() });
    // From top to bottom, so that the caller can match row i with the i-th label of the scale.
    std::sort (rows.begin(), rows.end(), [] (const ScaleRow& a, const ScaleRow& b) { return a.markY < b.markY; });
    // Without a mark there is nothing to assign the labels to, and min_element would return the
    // end, which must not be dereferenced.
    if (rows.empty())
        return rows;

    for (const auto& s : shapes)
    {
        if (isTick (s))
            continue;
        // The distance is measured from the centre of the shape, so the separate digits of one
        // label end up at the same mark and the row's span covers the whole label.
        auto& row = *std::min_element (rows.begin(), rows.end(), [&] (const ScaleRow& a, const ScaleRow& b) {
            return std::abs (a.markY - s.box.getCentreY()) < std::abs (b.markY - s.box.getCentreY());
        });
        row.inkLeft = std::min (row.inkLeft, s.box.getX());
        row.inkRight = std::max (row.inkRight, s.box.getRight());
        row.tallest = std::max (row.tallest, s.box.getHeight());
    }
    return rows;
}
} // namespace

// Track, bus and FX strips give their meters less room than the master: at every strip
// width of the layouts and every height tier a label of the scale is whole or left out,
// never cut to its first digit, and labels do not run into each other.
TEST (ChannelStrip, MeterScaleLabelsAreWholeOrLeftOut)
{
    StripFixture f;
    // In order from the top of the scale, matching the rows sorted by height.
    const juce::StringArray labels { "0", "3", "6", "9", "12", "15", "18", "21", "27", "36", "46", "60" };
    // Used only to measure how wide each label would be if it were drawn whole.
    const juce::Font font (9.0f);

    std::vector<std::pair<juce::String, std::unique_ptr<ChannelStrip>>> strips;
    strips.emplace_back ("track", f.track());
    strips.emplace_back ("bus", f.bus());
    strips.emplace_back ("master", f.master());
    for (auto& [kind, strip] : strips)
        for (const int width : { 96, 108, 136 })
            for (const int height : { 600, 420, 300, 240 })
            {
                // The master is tested 24 px wider, at 120, 132 and 160. The heights cover the
                // tiers: 600 shows everything, 420 no inserts, 300 and 240 no knobs either.
                strip->setSize (width + (kind == "master" ? 24 : 0), height);
                const auto at = kind + " " + juce::String (strip->getWidth()) + " x " + juce::String (height)
                                + ", meter " + juce::String (parts (*strip).meter.getWidth()) + " wide";
                const auto rows = readScale (paintedComponent (parts (*strip).meter, juce::Colours::black));
                // Fatal, because the loop below reads twelve rows and pairs them with the labels
                // by position.
                ASSERT_EQ (rows.size(), 12u) << at << ": the twelve marks";

                int drawn = 0;
                for (int i = 0; i < 12; ++i)
                {
                    const auto& row = rows[(size_t) i];
                    // A label that is left out is allowed; only one that is drawn has to be whole.
                    if (row.inkRight < 0)
                        continue;
                    ++drawn;
                    const auto whole = font.getStringWidthFloat (labels[i]);
                    // The ink is narrower than the measured width because of the space around the
                    // digits, so 60 percent is enough. A two-digit label cut to its first digit
                    // would keep about half or less.
                    EXPECT_GE ((float) (row.inkRight - row.inkLeft), 0.6f * whole) << at << ": label " << labels[i] << " is cut";
                    // A single line of this 9 px font stays within 10 px, so a taller shape means
                    // that two labels have grown together.
                    EXPECT_LE (row.tallest, 10) << at << ": label " << labels[i] << " runs into another";
                }
                EXPECT_NE (rows[0].inkRight, -1) << at << ": the 0 at the top is always there";
                // Leaving out labels must not go so far that the scale is empty: at least four of
                // the twelve remain at each size.
                EXPECT_GE (drawn, 4) << at;
            }
}
