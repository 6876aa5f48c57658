// The clip info line on a project with WAV clips written by the test: what it shows of the
// selection, each field's edit as one undo step or a refusal that puts the value back,
// the toggles, the layout and the background, with key presses, clicks and focus changes
// as synthetic events on the test display.

#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"
#include "ui/timeline/InfoLinePanel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr juce::int64 second = 48000;

/** Three clips of three-second files: Marco_take1 (id 3) and Anna_take2 (id 5) on the first
    track, Bruno_take1 (id 9) on the locked second track; a panel on the project. */
struct InfoLineFixture
{
    InfoLineFixture()
    {
        auto& p = project();
        fieldsOf (p).session.tracks[0].clips.push_back (makeClip (3, wavAsset (fixture.formats, "Marco_take1", 3 * second, 1), second, second));
        fieldsOf (p).session.tracks[0].clips.push_back (makeClip (5, wavAsset (fixture.formats, "Anna_take2", 3 * second, 2), 4 * second, second));
        fieldsOf (p).session.tracks[1].clips.push_back (makeClip (9, wavAsset (fixture.formats, "Bruno_take1", 3 * second, 3), 0, second));
        fieldsOf (p).session.tracks[1].locked = true;
        fieldsOf (p).session.tracks[0].clips[0].gainDb = -3.0f;
        fieldsOf (p).nextClipId = 10;
        panel = std::make_unique<InfoLinePanel> (p);
        panel->setSize (860, 170);
    }

    Project& project() { return *fixture.project; }
    Clip& clip (juce::int64 id) { return *writableClip (project(), id); }

    void select (std::set<juce::int64> ids)
    {
        // Delivered at once: a busy machine may not reach a posted change message within
        // the loop's time, and the panel would still show the clip before (or none).
        project().selector().setSelectedClips (std::move (ids));
        project().sendSynchronousChangeMessage();
        ASSERT_TRUE (runPostedMessageChain());
    }

    /** Types text into a field and presses Return in it. */
    void enter (int field, const juce::String& text)
    {
        auto& editor = panel->editor (field);
        editor.setText (text, false);
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (runPostedMessageChain());
    }

    PublishingProject fixture;
    std::unique_ptr<InfoLinePanel> panel;
};
} // namespace

TEST (InfoLine, ShowsTheSelectedClipWithTheSmallestIdAndFollowsTheProject)
{
    InfoLineFixture t;
    auto& panel = *t.panel;
    EXPECT_EQ (panel.titleLabel().getText(), "Nessun clip selezionato");

    t.select ({ 9, 5, 3 });
    EXPECT_EQ (panel.titleLabel().getText(), "Marco_take1   (+2 clip selezionati)");
    const char* const shown[] = { "", "", "1.000", "0.000", "-3.0", "0.0", "0.0" };
    EXPECT_EQ (panel.editor (InfoLinePanel::startTc).getText(), t.project().formatTimecode (1.0));
    EXPECT_EQ (panel.editor (InfoLinePanel::endTc).getText(), t.project().formatTimecode (2.0));
    for (int i = InfoLinePanel::lengthSeconds; i < InfoLinePanel::numFields; ++i)
        EXPECT_EQ (panel.editor (i).getText(), shown[i]) << panel.fieldLabel (i).getText();
    EXPECT_TRUE (panel.editor (0).isEnabled());
    EXPECT_TRUE (panel.muteButton().isEnabled());

    // An edit reaches only the shown clip.
    t.enter (InfoLinePanel::gain, "-6");
    EXPECT_FLOAT_EQ (t.clip (3).gainDb, -6.0f);
    EXPECT_FLOAT_EQ (t.clip (5).gainDb, 0.0f);
    EXPECT_FLOAT_EQ (t.clip (9).gainDb, 0.0f);

    t.select ({ 5 });
    EXPECT_EQ (panel.titleLabel().getText(), "Anna_take2");
    EXPECT_EQ (panel.editor (InfoLinePanel::startTc).getText(), t.project().formatTimecode (4.0));

    // A model change elsewhere shows at the next change message.
    t.clip (5).fadeIn = second / 100;
    t.project().sendChangeMessage();
    runMessageLoopUntil ([&] { return panel.editor (InfoLinePanel::fadeInMs).getText() == "10.0"; }, 2000);
    EXPECT_EQ (panel.editor (InfoLinePanel::fadeInMs).getText(), "10.0");

    // The shown clip deleted: nothing shown, every control disabled, the toggles keep their state.
    t.clip (5).muted = true;
    t.project().sendChangeMessage();
    runMessageLoopUntil ([&] { return panel.muteButton().getToggleState(); }, 2000);
    EXPECT_TRUE (panel.muteButton().getToggleState());
    fieldsOf (t.project()).session.tracks[0].clips.pop_back();
    t.project().sendChangeMessage();
    runMessageLoopUntil ([&] { return panel.titleLabel().getText() == "Nessun clip selezionato"; }, 2000);
    EXPECT_EQ (panel.titleLabel().getText(), "Nessun clip selezionato");
    for (int i = 0; i < InfoLinePanel::numFields; ++i)
    {
        EXPECT_EQ (panel.editor (i).getText(), "") << i;
        EXPECT_FALSE (panel.editor (i).isEnabled()) << i;
    }
    EXPECT_FALSE (panel.muteButton().isEnabled());
    EXPECT_FALSE (panel.invertButton().isEnabled());
    EXPECT_TRUE (panel.muteButton().getToggleState());

    // Without a shown clip a commit sends nothing.
    const auto steps = t.project().undoSteps().size();
    panel.editor (InfoLinePanel::gain).setText ("5", false);
    panel.commit (InfoLinePanel::gain);
    EXPECT_EQ (t.project().undoSteps().size(), steps);
}

TEST (InfoLine, EachFieldIsOneUndoableEditOrARefusalThatPutsTheValueBack)
{
    InfoLineFixture t;
    auto& p = t.project();
    const auto original = t.clip (3);

    struct Case
    {
        const char* name;
        juce::int64 clipId;
        int field;
        juce::String text;
        bool accepted;
        std::function<bool (const Clip&)> took;   // the clip as it should be afterwards
        juce::String shown;                       // the field afterwards
    };
    const Case cases[] = {
        { "length with a comma", 3, InfoLinePanel::lengthSeconds, "1,5", true,
          [] (const Clip& c) { return c.length == 72000 && c.start == second; }, "1.500" },
        { "length below 16 samples", 3, InfoLinePanel::lengthSeconds, "0.0001", false,
          [] (const Clip& c) { return c.length == 72000; }, "1.500" },
        { "offset", 3, InfoLinePanel::offsetSeconds, "0.25", true,
          [] (const Clip& c) { return c.offset == 12000; }, "0.250" },
        { "offset past the end of the file", 3, InfoLinePanel::offsetSeconds, "2", false,
          [] (const Clip& c) { return c.offset == 12000; }, "0.250" },
        { "gain limited to +24 dB", 3, InfoLinePanel::gain, "30", true,
          [] (const Clip& c) { return c.gainDb == 24.0f; }, "24.0" },
        { "gain with a comma", 3, InfoLinePanel::gain, "-2,5 dB", true,
          [] (const Clip& c) { return c.gainDb == -2.5f; }, "-2.5" },
        { "fade in", 3, InfoLinePanel::fadeInMs, "10", true,
          [] (const Clip& c) { return c.fadeIn == 480; }, "10.0" },
        { "fade out that is no number", 3, InfoLinePanel::fadeOutMs, "abc", true,
          [] (const Clip& c) { return c.fadeOut == 0; }, "0.0" },
        { "fade out longer than the clip", 3, InfoLinePanel::fadeOutMs, "5000", true,
          [] (const Clip& c) { return c.fadeOut == c.length; }, "1500.0" },
        { "start as time code", 3, InfoLinePanel::startTc, "00:00:02:00", true,
          [] (const Clip& c) { return c.start == 2 * second && c.length == 72000; }, "" },
        { "start that is no time code", 3, InfoLinePanel::startTc, "zz", false,
          [] (const Clip& c) { return c.start == 2 * second; }, "" },
        { "end as time code", 3, InfoLinePanel::endTc, "00:00:03:00", true,
          [] (const Clip& c) { return c.start == 2 * second && c.length == second; }, "" },
        { "end before the start", 3, InfoLinePanel::endTc, "00:00:01:00", false,
          [] (const Clip& c) { return c.length == second; }, "" },
        { "clip on a locked track", 9, InfoLinePanel::gain, "-10", false,
          [] (const Clip& c) { return c.gainDb == 0.0f; }, "0.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (*p.selection().clips.begin() != c.clipId)
            t.select ({ c.clipId });
        const auto steps = p.undoSteps().size();
        t.enter (c.field, c.text);
        EXPECT_EQ (p.undoSteps().size(), steps + (c.accepted ? 1u : 0u));
        EXPECT_TRUE (c.took (t.clip (c.clipId)));
        const auto shown = c.shown.isNotEmpty() ? c.shown
                         : c.field == InfoLinePanel::startTc ? p.formatTimecode ((double) t.clip (c.clipId).start / (double) second)
                                                             : p.formatTimecode ((double) t.clip (c.clipId).end() / (double) second);
        EXPECT_EQ (t.panel->editor (c.field).getText(), shown);
    }

    // Leaving a field as it shows is no edit.
    t.select ({ 3 });
    const auto steps = p.undoSteps().size();
    t.enter (InfoLinePanel::gain, t.panel->editor (InfoLinePanel::gain).getText());
    EXPECT_EQ (p.undoSteps().size(), steps);

    // Every accepted edit undoes on its own, back to the clip as it was.
    while (! p.undoSteps().empty())
        p.undo();
    EXPECT_EQ (t.clip (3).start, original.start);
    EXPECT_EQ (t.clip (3).length, original.length);
    EXPECT_EQ (t.clip (3).offset, original.offset);
    EXPECT_FLOAT_EQ (t.clip (3).gainDb, original.gainDb);
}

TEST (InfoLine, MuteIsOneUndoStepAndTheToggleFollowsTheUndo)
{
    QUILLORY_REQUIRE_DISPLAY()
    InfoLineFixture t;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    OnDesktop shown (*t.panel);
    t.select ({ 3 });

    // The button's own click (as a press and release on it gives), waited for until the
    // edit lands or half a second has passed: the windowing system's crossing events from
    // other tests' windows on the shared display can move a synthetic mouse off the button.
    const auto click = [&] (juce::Button& button) {
        const auto steps = t.project().undoSteps().size();
        button.triggerClick();
        runMessageLoopUntil ([&] { return t.project().undoSteps().size() != steps; }, 500);
    };

    click (t.panel->muteButton());
    EXPECT_TRUE (t.clip (3).muted);
    EXPECT_EQ (t.project().undoSteps().size(), 1u);
    click (t.panel->invertButton());
    EXPECT_TRUE (t.clip (3).invert);
    EXPECT_EQ (t.project().undoSteps().size(), 2u);

    t.project().undo();
    t.project().undo();
    runMessageLoopUntil ([&] { return ! t.panel->muteButton().getToggleState() && ! t.panel->invertButton().getToggleState(); },
                         2000);
    EXPECT_FALSE (t.clip (3).muted);
    EXPECT_FALSE (t.panel->muteButton().getToggleState());
    EXPECT_FALSE (t.panel->invertButton().getToggleState());

    // A refused toggle on a locked track's clip springs back.
    t.select ({ 9 });
    click (t.panel->muteButton());
    EXPECT_FALSE (t.clip (9).muted);
    EXPECT_FALSE (t.panel->muteButton().getToggleState());
    EXPECT_EQ (t.project().undoSteps().size(), 0u);

    // The panel paints itself in the theme's panel colour.
    const auto image = paintedComponent (*t.panel, juce::Colours::black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (4, 4), theme::colourTable.panel, 2)) << argb (image.getPixelAt (4, 4));
}

TEST (InfoLine, LayoutGivesEachColumnItsShareOfTheWidth)
{
    InfoLineFixture t;
    auto& panel = *t.panel;
    struct Case
    {
        int width, height;
        int columnWidth;
        juce::Rectangle<int> lastEditor, invert;
    };
    const Case cases[] = {
        { 860, 170, 112, { 12 + 6 * 120, 52, 112, 30 }, { 112, 90, 180, 24 } },
        { 640, 150, 81, { 12 + 6 * 89, 52, 81, 30 }, { 112, 90, 180, 24 } },
        // Narrower than seven columns of 80: the last ones get what width is left.
        { 500, 100, 80, { 452 + 36 + 0, 52, 0, 30 }, { 112, 90, 180, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.titleLabel().getBounds(), juce::Rectangle<int> (12, 8, c.width - 24, 22));
        EXPECT_EQ (panel.fieldLabel (0).getBounds(), juce::Rectangle<int> (12, 34, c.columnWidth, 16));
        EXPECT_EQ (panel.editor (0).getBounds(), juce::Rectangle<int> (12, 52, c.columnWidth, 30));
        EXPECT_EQ (panel.editor (6).getBounds(), c.lastEditor);
        EXPECT_EQ (panel.muteButton().getBounds(), juce::Rectangle<int> (12, 90, 100, c.invert.getHeight()));
        EXPECT_EQ (panel.invertButton().getBounds(), c.invert);
    }
}

// Keyboard focus belongs to the display: other tests' windows would take it, so this runs alone.
TEST (InfoLineFocus, TypingSurvivesChangesAndARefusalShowsTheValueAgain)
{
    QUILLORY_REQUIRE_DISPLAY()
    InfoLineFixture t;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    OnDesktop shown (*t.panel);
    t.select ({ 3, 5 });

    // Text typed in GUADAGNO survives a change message while the other fields update.
    auto& gain = t.panel->editor (InfoLinePanel::gain);
    gain.grabKeyboardFocus();
    runMessageLoopUntil ([&] { return gain.hasKeyboardFocus (true); }, 2000);
    ASSERT_TRUE (gain.hasKeyboardFocus (true));
    gain.setText ("-1", false);
    t.clip (3).gainDb = -9.0f;
    t.clip (3).offset = second / 2;
    t.project().sendChangeMessage();
    runMessageLoopUntil ([&] { return t.panel->editor (InfoLinePanel::offsetSeconds).getText() == "0.500"; }, 2000);
    EXPECT_EQ (gain.getText(), "-1");
    EXPECT_EQ (t.panel->editor (InfoLinePanel::offsetSeconds).getText(), "0.500");

    // Leaving the field commits it.
    auto& start = t.panel->editor (InfoLinePanel::startTc);
    start.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return start.hasKeyboardFocus (true); }, 30000));
    ASSERT_TRUE (runPostedMessageChain());   // the gain field's focus loss
    EXPECT_FLOAT_EQ (t.clip (3).gainDb, -1.0f);
    EXPECT_EQ (t.project().undoSteps().size(), 1u);

    // An invalid time code with Return, in the focused field: the clip stays, the field
    // shows its time code again.
    ASSERT_TRUE (start.hasKeyboardFocus (true));
    start.setText ("99:xx", false);
    start.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (t.clip (3).start, second);
    EXPECT_EQ (start.getText(), t.project().formatTimecode (1.0));
    EXPECT_EQ (t.project().undoSteps().size(), 1u);

    // An accepted edit in the focused field shows the value the model took.
    auto& fadeIn = t.panel->editor (InfoLinePanel::fadeInMs);
    fadeIn.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fadeIn.hasKeyboardFocus (true); }, 30000));
    ASSERT_TRUE (runPostedMessageChain());
    fadeIn.setText ("99999", false);
    fadeIn.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (t.clip (3).fadeIn, second);
    EXPECT_EQ (fadeIn.getText(), "1000.0");
}
