// The built-in effect editor on real effects: its layout, its whole description, numeric
// entry, meters, BYPASS and switches, judged from off-screen snapshots by pixel and driven
// by synthetic mouse and key events under the test command's Xvfb.

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/fx/BuiltinEditor.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;
using Kind = BuiltinFx::Kind;

namespace
{
/** An effect of the kind with its editor, the slot's bypass flag and a count of the
    editor's requests to set it, each granted. */
struct EditorFixture
{
    explicit EditorFixture (Kind kind, bool bypassed = false)
        : effect (kind), bypass (bypassed), editor (effect, bypass, [this] (bool wanted) { bypass = wanted; ++changes; })
    {
    }

    juce::Image snapshot() { return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); }

    /** Puts the editor in a window of its own, so that mouse and keys reach it, clear of
        the real pointer: events of the window system about it would land between the
        synthetic ones. */
    void showOnScreen()
    {
        const auto pointer = juce::Desktop::getMousePosition();
        if (editor.getBounds().contains (pointer))
            editor.setTopLeftPosition (pointer.x + 20, 0);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        runPostedMessageChain();
    }

    float plain (const char* id) const
    {
        auto* p = effect.findParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    BuiltinFx effect;
    std::atomic<bool> bypass;
    int changes = 0;
    BuiltinEditor editor;
};

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

/** Mouse events (position in target, buttons and modifiers) sent one after the other
    through the component's window, with no turn of the message loop in between: nothing
    the window system reports meanwhile (another test's window taking the focus, which
    releases a held button) can land between a press and its release. */
void sendMouse (juce::Component& target, std::initializer_list<std::pair<juce::Point<float>, int>> events)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr) << "on screen";
    for (auto& [position, modifiers] : events)
    {
        // As the window system's own events do, they set the keys held too.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (modifiers);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&target, position), juce::ModifierKeys (modifiers),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;

void click (juce::Component& target, int modifiers = 0)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    sendMouse (target, { { centre, modifiers }, { centre, modifiers | leftButton }, { centre, modifiers } });
}

/** Clicks into the knob's text box, types key by key and presses Return. */
void typeInto (juce::Slider& slider, const juce::String& typed)
{
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    click (*box);
    auto* field = box->getCurrentTextEditor();
    ASSERT_NE (field, nullptr) << "a click opens the box for typing";
    field->selectAll();
    for (auto c : typed)
        field->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessageLoopFor (30);   // the field reports typing and Return asynchronously
}
} // namespace

TEST (BuiltinEditor, EachKindTakesItsSizeAndRows)
{
    struct Case
    {
        Kind kind;
        int width, height;
        std::vector<int> rowOfSection;   // row number of each section, in table order
    };
    const Case cases[] = {
        { Kind::filter, 528, 376, { 0 } },
        { Kind::deesser, 348, 236, { 0 } },
        { Kind::gate, 466, 236, { 0, 0 } },
        { Kind::multiband, 664, 552, { 0, 0, 1, 1, 2 } },
        { Kind::reverb, 436, 236, { 0, 0 } },
        { Kind::delay, 436, 236, { 0, 0 } },
        { Kind::saturator, 436, 236, { 0, 0 } },
        { Kind::chorus, 352, 236, { 0, 0 } },
    };

    // Heights as with a 60 px header: a description that wraps makes the header taller and
    // moves everything below it down as much.
    const auto grownBy = [] (const BuiltinEditor& e) { return e.headerBounds.getHeight() - 60; };

    for (const auto& c : cases)
    {
        EditorFixture f (c.kind);
        const auto& e = f.editor;
        const auto what = BuiltinFx::kindName (c.kind).toStdString();
        const int grown = grownBy (e);
        EXPECT_GE (grown, 0) << what;
        EXPECT_EQ (e.getWidth(), c.width) << what;
        EXPECT_EQ (e.getHeight(), c.height + grown) << what;
        EXPECT_FALSE (e.isResizable()) << what;
        EXPECT_EQ (e.bypassButton.getBounds(), juce::Rectangle<int> (c.width - 106, 16, 92, 28)) << what;

        ASSERT_EQ (e.sections.size(), c.rowOfSection.size()) << what;
        const int firstRow = (c.kind == Kind::filter ? 214 : 74) + grown;
        for (size_t i = 0; i < e.sections.size(); ++i)
            EXPECT_EQ (e.sections[i]->bounds.getY(), firstRow + 158 * c.rowOfSection[i]) << what << ", section " << i;

        // Every parameter has its control, each knob in its own column of its section.
        for (auto& view : e.sections)
            for (size_t k = 0; k < view->knobs.size(); ++k)
                EXPECT_EQ (view->knobs[k]->label.getX(), view->bounds.getX() + 12 + 84 * (int) k) << what;
        EXPECT_EQ (e.findKnob ("nothing"), nullptr);
    }

    EditorFixture filter (Kind::filter);
    EXPECT_EQ (filter.editor.responseBounds, juce::Rectangle<int> (14, 74 + grownBy (filter.editor), 500, 130));

    EditorFixture multiband (Kind::multiband);
    const juce::String titles[] = { "Crossover", "Tempi e uscita", "Bassi", "Medi", "Alti" };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (multiband.editor.sections[i]->section.title, titles[i]);
    EXPECT_EQ (multiband.editor.sections[4]->meterBounds, juce::Rectangle<int> (14 + 3 * 84 + 24, 390 + grownBy (multiband.editor) + 44, 18, 74))
        << "the high band's meter, in the third row";

    EXPECT_TRUE (builtinSections ((Kind) BuiltinFx::numKinds).empty());
}

TEST (BuiltinEditor, EveryKindShowsItsWholeDescriptionInTheHeader)
{
    // The description in a colour nothing else in the header has, so that its ink can be
    // weighed: min (red, blue) - green is 255 x its coverage over the header's greys.
    struct DimAgain
    {
        juce::Colour dim = theme::colourTable.dim;
        ~DimAgain() { theme::colourTable.dim = dim; }
    } dimAgain;
    const juce::Colour magenta (0xffff00ffu);
    theme::colourTable.dim = magenta;

    const auto ink = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Rectangle<int> skip)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! skip.contains (x, y))
                {
                    const auto p = image.getPixelAt (x, y);
                    sum += juce::jmax (0, juce::jmin (p.getRed(), p.getBlue()) - p.getGreen()) / 255.0;
                }
        return sum;
    };

    for (int k = 0; k < BuiltinFx::numKinds; ++k)
    {
        const auto kind = (Kind) k;
        const auto text = BuiltinFx::kindDescription (kind);
        const auto what = BuiltinFx::kindName (kind).toStdString();

        // The whole text on one line, unbounded.
        juce::Image whole (juce::Image::ARGB, 1600, 30, true);
        {
            juce::Graphics g (whole);
            g.fillAll (theme::colourTable.panel);
            g.setColour (magenta);
            g.setFont (juce::Font (11.5f, juce::Font::plain));
            g.drawSingleLineText (text, 4, 20);
        }

        EditorFixture f (kind);
        const auto& e = f.editor;
        const auto header = e.headerBounds.withTrimmedLeft (56);   // right of the badge
        const auto shown = ink (f.snapshot(), header, e.bypassButton.getBounds().expanded (2));
        const auto expected = ink (whole, whole.getBounds(), {});
        ASSERT_GT (expected, 100.0) << what;
        EXPECT_NEAR (shown / expected, 1.0, 0.05) << what << ": " << shown << " of " << expected << " drawn in the header";
    }
}

TEST (BuiltinEditor, TypedValuesKeepOnlyTheNumberAndClampToTheRange)
{
    struct Case
    {
        Kind kind;
        const char* id;
        const char* typed;
        float expected;
        const char* shown;
    };
    const Case cases[] = {
        { Kind::gate, "thr", "-12 dB", -12.0f, "-12.0 dB" },
        { Kind::gate, "thr", "-6,5", -65.0f, "-65.0 dB" },          // the comma is dropped, not read
        { Kind::multiband, "out", "-6,5", -12.0f, "-12.0 dB" },     // then clamped to the range
        { Kind::chorus, "rate", "3k", 3.0f, "3 Hz" },
        { Kind::delay, "time", "abc", 1.0f, "1.0 ms" },             // nothing left reads 0, clamped
    };

    for (const auto& c : cases)
    {
        EditorFixture f (c.kind);
        f.showOnScreen();
        const auto what = std::string (c.id) + " <- " + c.typed;
        auto* knob = f.editor.findKnob (c.id);
        ASSERT_NE (knob, nullptr) << what;
        ASSERT_NE (knob->slider, nullptr) << what;

        typeInto (*knob->slider, c.typed);
        EXPECT_NEAR (f.plain (c.id), c.expected, 1e-3f) << what;
        EXPECT_EQ (knob->slider->getTextFromValue (knob->slider->getValue()), c.shown) << what;
    }
}

TEST (BuiltinEditor, KnobsCarryTheLookAndFeelHintsAndReturnToTheirDefault)
{
    EditorFixture f (Kind::multiband);
    for (auto [id, centered] : { std::pair { "out", true }, std::pair { "lowThr", false }, std::pair { "xo1", false } })
    {
        auto& slider = *f.editor.findKnob (id)->slider;
        const auto& props = slider.getProperties();
        EXPECT_EQ ((int) props["ticks"], 9) << id;
        EXPECT_EQ ((int) props["majorEvery"], 4) << id;
        EXPECT_EQ ((bool) props.getWithDefault ("centered", false), centered) << id;
    }

    // A full-range drag is 180 px; a click with Alt held brings the default back.
    f.showOnScreen();
    auto& slider = *f.editor.findKnob ("out")->slider;
    const auto centre = slider.getLocalBounds().getCentre().toFloat().withY (30.0f);
    const auto above = centre.translated (0.0f, -45.0f);
    sendMouse (slider, { { centre, 0 }, { centre, leftButton }, { above, leftButton }, { above, 0 } });
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_NEAR (f.plain ("out"), 6.0f, 0.5f) << "a quarter of 180 px up from the middle";

    click (slider, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (f.plain ("out"), 0.0f, 1e-4f);
}

TEST (BuiltinEditor, MetersFillAtTheirFullScaleAndFallAtMostPointNineDbATick)
{
    const auto& colours = theme::colourTable;
    for (auto [kind, fullScale] : { std::pair { Kind::gate, 40.0f }, std::pair { Kind::deesser, 18.0f } })
    {
        EditorFixture f (kind);
        const auto what = BuiltinFx::kindName (kind).toStdString();
        const auto meter = f.editor.sections[0]->meterBounds;
        ASSERT_FALSE (meter.isEmpty()) << what;
        const juce::Point<int> nearTop (meter.getCentreX(), meter.getY() + 4);
        const juce::Point<int> nearBottom (meter.getCentreX(), meter.getBottom() - 4);

        const auto showReduction = [&] (float db)
        {
            f.effect.gainReduction[0] = db;
            f.editor.timerCallback();
            return f.snapshot();
        };

        auto image = showReduction (fullScale);
        EXPECT_TRUE (near (image.getPixelAt (nearBottom.x, nearBottom.y), colours.yellow, 40))
            << what << ": full at " << fullScale << " dB, " << argb (image.getPixelAt (nearBottom.x, nearBottom.y));

        // Falling: at most 0.9 dB a tick, so from full scale to half takes many ticks.
        image = showReduction (fullScale / 2.0f);
        EXPECT_NE (image.getPixelAt (nearBottom.x, nearBottom.y), colours.bg) << what << ": still falling";

        for (int tick = 0; tick < 40; ++tick)
            f.editor.timerCallback();
        image = f.snapshot();
        EXPECT_EQ (image.getPixelAt (nearBottom.x, nearBottom.y), colours.bg) << what << ": half way at half scale";
        EXPECT_TRUE (near (image.getPixelAt (nearTop.x, nearTop.y), colours.accent, 40)) << what;
    }

    // From 12 dB to nothing: the value under the meter is yellow until the 14th tick.
    EditorFixture f (Kind::deesser);
    const auto meter = f.editor.sections[0]->meterBounds;
    const juce::Rectangle<int> valueBox (meter.getX() - 10, meter.getBottom() + 2, meter.getWidth() + 20, 12);
    f.effect.gainReduction[0] = 12.0f;
    f.editor.timerCallback();
    EXPECT_GT (countNear (f.snapshot(), valueBox, colours.yellow, 30), 0);

    f.effect.gainReduction[0] = 0.0f;
    for (int tick = 1; tick <= 14; ++tick)
    {
        f.editor.timerCallback();
        const auto yellow = countNear (f.snapshot(), valueBox, colours.yellow, 30);
        if (tick < 14)
            EXPECT_GT (yellow, 0) << "tick " << tick;
        else
            EXPECT_EQ (yellow, 0) << "tick " << tick;
    }
    EXPECT_EQ (f.snapshot().getPixelAt (meter.getCentreX(), meter.getY() + 2), colours.bg) << "no bar left";
}

TEST (BuiltinEditor, BypassShowsTheOverlayAndEachClickFlipsTheSlotFlagOnce)
{
    const auto& colours = theme::colourTable;
    EditorFixture f (Kind::reverb, true);
    const auto below = f.editor.getLocalBounds().withTrimmedTop (f.editor.headerBounds.getHeight());
    const auto box = juce::Rectangle<int> (170, 30).withCentre (below.getCentre());
    const auto overlayShown = [&]
    {
        const auto image = f.snapshot();
        return countNear (image, box, colours.yellow, 30) > 20;
    };

    EXPECT_TRUE (f.editor.bypassButton.getToggleState());
    EXPECT_TRUE (overlayShown()) << "at once when opened on a bypassed slot";
    EXPECT_EQ (countNear (f.snapshot(), below.withHeight (box.getY() - below.getY() - 2), colours.yellow, 30), 0)
        << "the yellow is the box's alone";

    f.showOnScreen();
    for (int i = 1; i <= 3; ++i)
    {
        click (f.editor.bypassButton);
        runMessageLoopUntil ([&] { return f.bypass.load() == (i % 2 == 0); }, 10000);
        ASSERT_TRUE (runPostedMessageChain());
        const bool expected = i % 2 == 0;
        EXPECT_EQ (f.bypass.load(), expected) << "click " << i;
        EXPECT_EQ (f.changes, i) << "click " << i;
        EXPECT_EQ (overlayShown(), expected) << "click " << i;
    }

    // The editor only asks: a request not granted leaves the flag, BYPASS and the overlay.
    f.editor.setBypass = [&] (bool) { ++f.changes; };
    click (f.editor.bypassButton);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (f.changes, 4);
    EXPECT_FALSE (f.bypass.load());
    EXPECT_FALSE (f.editor.bypassButton.getToggleState());
    EXPECT_FALSE (overlayShown());
}

TEST (BuiltinEditor, PingPongReadsOnOrOffWhateverSetsIt)
{
    EditorFixture f (Kind::delay);
    auto* knob = f.editor.findKnob ("pingpong");
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (knob->button, nullptr);
    EXPECT_EQ (knob->slider, nullptr);
    auto& button = *knob->button;
    EXPECT_EQ (button.getButtonText(), "OFF");

    f.showOnScreen();
    click (button);
    EXPECT_EQ (button.getButtonText(), "ON");
    EXPECT_EQ (f.plain ("pingpong"), 1.0f);
    click (button);
    EXPECT_EQ (button.getButtonText(), "OFF");
    EXPECT_EQ (f.plain ("pingpong"), 0.0f);

    BuiltinFx saved (Kind::delay);
    auto* p = saved.findParameter ("pingpong");
    p->setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    f.effect.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (button.getButtonText(), "ON") << "after loading a state that sets it";
    EXPECT_TRUE (button.getToggleState());
}

TEST (BuiltinEditor, TheFilterCurveFollowsTheActiveStages)
{
    struct Case
    {
        float hp, lp;
        double hz, db;
    };
    const Case cases[] = {
        { 20.0f, 20000.0f, 20.0, 0.0 },          // both stages idle: flat, even at their cutoffs
        { 20.0f, 20000.0f, 20000.0, 0.0 },
        { 100.0f, 20000.0f, 100.0, -3.0103 },    // half power at an active cutoff
        { 100.0f, 20000.0f, 50.0, -24.099 },     // an octave below: 24 dB down (fourth order)
        { 20.0f, 1000.0f, 1000.0, -3.0103 },
        { 100.0f, 1000.0f, 316.0, -0.0001 },     // between them, nearly flat
    };

    for (const auto& c : cases)
    {
        BuiltinFx fx (Kind::filter);
        fx.findParameter ("hp")->setValueNotifyingHost (fx.findParameter ("hp")->convertTo0to1 (c.hp));
        fx.findParameter ("lp")->setValueNotifyingHost (fx.findParameter ("lp")->convertTo0to1 (c.lp));
        EXPECT_NEAR (fx.filterResponseDb (c.hz), c.db, 0.01) << "hp " << c.hp << ", lp " << c.lp << ", at " << c.hz;
    }

    // The curve is drawn from it: flat on the 0 dB line by default, below the plot's
    // bottom at 50 Hz with a 1 kHz high-pass.
    EditorFixture f (Kind::filter);
    const auto r = f.editor.responseBounds;
    const float left = (float) r.getX() + 34.0f, width = (float) r.getWidth() - 68.0f;
    const float top = (float) r.getY() + 14.0f, height = (float) r.getHeight() - 28.0f;
    const auto xOf = [&] (double hz) { return (int) (left + width * (float) (std::log (hz / 20.0) / std::log (1000.0))); };
    const int zeroDbY = (int) std::round (top + height * 6.0f / 42.0f);
    const auto colour = theme::trackColours[4];

    const auto curveRows = [&] (const juce::Image& image, int x)
    {
        std::vector<int> rows;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            if (near (image.getPixelAt (x, y), colour, 12))
                rows.push_back (y);
        return rows;
    };

    auto rows = curveRows (f.snapshot(), xOf (300.0));
    ASSERT_FALSE (rows.empty());
    EXPECT_LE (std::abs (rows.front() - zeroDbY), 2);

    f.effect.findParameter ("hp")->setValueNotifyingHost (f.effect.findParameter ("hp")->convertTo0to1 (1000.0f));
    rows = curveRows (f.snapshot(), xOf (3000.0));
    ASSERT_FALSE (rows.empty());
    EXPECT_LE (std::abs (rows.front() - zeroDbY), 2) << "above the cutoff";
    rows = curveRows (f.snapshot(), xOf (300.0));
    ASSERT_FALSE (rows.empty());
    EXPECT_GE (rows.front(), (int) (top + height) - 2) << "far below it, clamped to the bottom of the plot";
}
