// The mixer in the real main window (no audio server): its place under the timeline, the
// MIXER button and the command that show it, the splitter, a snapshot of it, and play
// resetting its peak holds.

#include "model/Project.h"
#include "support/ChannelStripParts.h"
#include "support/CommandProbe.h"
#include "support/MainOnScreen.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"
#include "ui/mixer/MixerView.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
void click (juce::Component& c)
{
    // The move comes first so that press and release land on the component's centre. The posted
    // messages are then run, so callers can check the effect of the click at once.
    SyntheticMouse mouse;
    mouse.moveTo (c, c.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    EXPECT_TRUE (runPostedMessages()) << "what the click posted was never handled";
}
} // namespace

TEST (MainMixer, MixerUnderTheTimelineShownByItsButtonAndCommand)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    // Has to hold before the mixer is dereferenced on the next line, hence an assertion that ends
    // the test.
    ASSERT_NE (main.getMixerPane().mixer, nullptr);
    auto& mixer = *main.getMixerPane().mixer;

    EXPECT_EQ (main.getToolbar().controlIn (ToolbarLayout::mixer), &main.getMixerPane().mixerButton);
    EXPECT_TRUE (main.getMixerPane().mixerButton.getToggleState());
    EXPECT_TRUE (mixer.isVisible());

    // 0.47 of 900 px, over the transport strip and the status bar, the splitter above it.
    EXPECT_EQ (mixer.getBounds(), juce::Rectangle<int> (0, 844 - 423, 1400, 423));
    // 844 is the 900 px window less 56 px for strip and status bar. The mixer's top is at 844 -
    // 423 = 421, and the 7 px splitter fills 414 to 421.
    EXPECT_EQ (main.getMixerPane().panelResizer.getBounds(), juce::Rectangle<int> (0, 844 - 423 - 7, 1400, 7));
    EXPECT_EQ (main.getTimeline().getBottom(), main.getMixerPane().panelResizer.getY());

    // One strip per track.
    for (int i = 0; i < 3; ++i)
        main.getProject().tracks().addTrack();
    // The strips are not there when addTrack returns; they come while the message loop runs, so
    // the test waits for them.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return mixer.trackStrips.size() == 3; }, 30000)) << "the strips never came";
    EXPECT_EQ (mixer.trackStrips.size(), 3u);

    click (main.getMixerPane().mixerButton);
    EXPECT_FALSE (main.getMixerPane().isShown());
    EXPECT_FALSE (mixer.isVisible());
    EXPECT_FALSE (mixer.isTimerRunning()) << "hidden, the mixer does not tick";
    EXPECT_FALSE (main.getMixerPane().panelResizer.isVisible());
    EXPECT_EQ (main.getTimeline().getBottom(), main.getStrip().getY()) << "the timeline takes the room";
    EXPECT_FALSE (isTicked (main, CommandIds::toggleMixer));

    // The false makes the call synchronous: the command has run when it returns, and the checks
    // can follow directly.
    ASSERT_TRUE (main.getCommandManager().invokeDirectly (CommandIds::toggleMixer, false));
    EXPECT_TRUE (main.getMixerPane().isShown());
    EXPECT_TRUE (main.getMixerPane().mixerButton.getToggleState());
    EXPECT_TRUE (mixer.isVisible());
    EXPECT_TRUE (mixer.isTimerRunning());
    EXPECT_TRUE (isTicked (main, CommandIds::toggleMixer));
    EXPECT_EQ (mixer.getHeight(), 423);

    // Above the mixer the strip sits right over the splitter.
    main.setStripPos (1);
    // With the strip gone from below, the mixer's bottom moves down 32 px, from 844 to 876, and 24
    // px remain under it.
    EXPECT_EQ (mixer.getBottom(), 876);
    EXPECT_EQ (main.getStrip().getBottom(), main.getMixerPane().panelResizer.getY());
    main.setStripPos (0);
}

TEST (MainMixer, SplitterDragsBetweenItsLimitsAndTheHeightFollowsTheWindowUntilThen)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;

    // Until it is dragged the mixer takes 0.47 of the window's height, held between 370 and 500:
    // 700 gives 329, raised to 370; 1000 gives 470; 1200 gives 564, cut to 500.
    struct Case { int height; int mixer; };
    for (const auto c : { Case { 700, 370 }, Case { 1000, 470 }, Case { 1200, 500 } })
    {
        main.setSize (1400, c.height);
        EXPECT_EQ (main.getMixerPane().mixer->getHeight(), c.mixer) << c.height;
    }
    // Back to 900, where the height is 423 again. The drag below starts from that value.
    main.setSize (1400, 900);

    // The splitter's drag, as it reports it: the distance from the drag start, down positive.
    auto& splitter = main.getMixerPane().panelResizer;
    // Both callbacks are called by hand below, and calling an empty std::function throws.
    ASSERT_TRUE (splitter.onDragStart != nullptr && splitter.onDrag != nullptr);
    // Fixes the starting height of 423. Each distance that follows counts from here and not from
    // the previous one: -1000 would give 1423 and stops at 700, 500 would give -77 and stops at
    // 240, and -30 gives 453.
    splitter.onDragStart();
    splitter.onDrag (-1000);
    EXPECT_EQ (main.getMixerPane().height(), 700);
    EXPECT_EQ (main.getMixerPane().mixer->getHeight(), 700);
    splitter.onDrag (500);
    EXPECT_EQ (main.getMixerPane().height(), 240);
    splitter.onDrag (-30);
    EXPECT_EQ (main.getMixerPane().height(), 423 + 30);
    EXPECT_EQ (main.getTimeline().getBottom(), splitter.getY());
    EXPECT_TRUE (main.getMixerPane().userSized());

    // Without the drag this window would give 470.
    main.setSize (1400, 1000);
    EXPECT_EQ (main.getMixerPane().mixer->getHeight(), 453) << "a dragged height stays";
}

TEST (MainMixer, SnapshotShowsTheMasterAtTheRightAndTheLoudnessTab)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    main.getProject().tracks().addTrack();
    main.getProject().tracks().addTrack();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getMixerPane().mixer->trackStrips.size() == 2; }, 30000)) << "the strips never came";
    // Lets everything queued by the new tracks finish, so that the picture shows the settled
    // layout.
    ASSERT_TRUE (runPostedMessages()) << "what the new tracks posted was never handled";

    const auto& colours = theme::colourTable;
    // At scale 1.0 one image pixel is one unit of the main component, so bounds can be used
    // directly as pixel positions.
    const auto image = main.createComponentSnapshot (main.getLocalBounds(), true, 1.0f);
    const auto mixer = main.getMixerPane().mixer->getBounds();

    // The master's accent bar runs along the top of the last column.
    const int barY = mixer.getY() + 3 + 1;
    // First and last accent pixel on the row. Both stay -1 when there is none, which fails the two
    // checks below.
    int accentFrom = -1, accentTo = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (coloursNear (image.getPixelAt (x, barY), colours.accent, 3))
        {
            accentFrom = accentFrom < 0 ? x : accentFrom;
            accentTo = x;
        }
    // No accent pixel may lie left of 1268, so the bar belongs to the last 132 px, and it has to
    // reach to within 6 px of the right edge.
    EXPECT_GE (accentFrom, 1400 - 132);
    EXPECT_GE (accentTo, 1400 - 6);

    // The track strips' bars in the track colours at the left (the viewport starts 1 px lower;
    // the current strip's outline covers the bar's first rows).
    const auto& strips = main.getMixerPane().mixer->trackStrips;
    ASSERT_EQ (strips.size(), 2u);
    for (size_t i = 0; i < strips.size(); ++i)
    {
        // The strips' own bounds are relative to their parent inside the viewport. Going through
        // screen coordinates and taking off the window's left edge gives the column in the image.
        const auto at = strips[i]->getScreenBounds().getCentre().x - main.getScreenX();
        EXPECT_TRUE (coloursNear (image.getPixelAt (at, barY - 1), main.getProject().session().tracks[i].colour, 3))
            << i << ": " << argb (image.getPixelAt (at, barY - 1));
    }

    // The LOUDNESS tab is on (yellow), SPETTRO is not.
    const auto yellowIn = [&] (const juce::Component& tab) {
        // The tab's bounds are relative to the mixer, so they are moved by the mixer's position to
        // match the image.
        const auto r = tab.getBounds().translated (mixer.getX(), mixer.getY());
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += coloursNear (image.getPixelAt (x, y), colours.yellow, 40) ? 1 : 0;
        return n;
    };
    // More yellow than five full rows of the tab's width, so a few stray pixels are not enough.
    // The other tab must have none at all.
    EXPECT_GT (yellowIn (main.getMixerPane().mixer->loudnessTab), main.getMixerPane().mixer->loudnessTab.getWidth() * 5);
    EXPECT_EQ (yellowIn (main.getMixerPane().mixer->spectrumTab), 0);
}

TEST (MainMixer, PlayResetsThePeakHolds)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& meter = parts (*main.getMixerPane().mixer->masterStrip).meter;
    // No audio runs here, so a peak is written straight into the master's meter. Play must put it
    // back to -80 dB before togglePlay returns.
    meter.maxDb = -3.0f;
    main.getTransport().togglePlay();
    EXPECT_EQ (meter.maxDb, -80.0f);
    main.getTransport().stop();
}
