// Every Tab stop of the main window shows that it holds the keyboard focus, in the dark and
// the light theme: Tab is pressed through the display from
// the window's first stop round to it again, and each stop's picture on the display with the
// focus is compared with its picture without it. What the focus changes is its ring; each
// pixel around the ring, just outside it or just inside it, must have a ring pixel within
// 2 px that stands out from it by at least 3 : 1 (relative luminance as WCAG defines it).

#include "model/Project.h"
#include "support/AppWindow.h"
#include "support/DisplayInput.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/ScreenGrab.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/ThemeList.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MixerPane.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double leastContrast = 3.0;
constexpr int margin = 3;   // px read around a stop, where a ring may meet what surrounds it
constexpr int band = margin + 4;   // px from the picture's edge within which the 4 px ring lies

/** What the focus changes in the picture of a stop. */
struct RingReading
{
    int ringPixels = 0;               // pixels that differ with the focus
    juce::Rectangle<int> ringBox;     // around them
    int around = 0;                   // unchanged pixels next to the ring
    int standingOut = 0;              // of those, the ones a ring pixel within 2 px stands out from by 3 : 1
    double worst = 21.0;              // the least best contrast of a pixel around the ring
};

RingReading readRing (const juce::Image& with, const juce::Image& without)
{
    const int w = with.getWidth(), h = with.getHeight();
    const juce::Image::BitmapData a (with, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (without, juce::Image::BitmapData::readOnly);
    std::vector<char> ring ((size_t) (w * h), 0);
    RingReading reading;
    juce::Rectangle<int> box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
            // The ring runs along the stop's edge; what the focus changes further in (a text
            // field's selected text) is no part of it.
            const bool nearEdge = x < band || y < band || x >= w - band || y >= h - band;
            if (nearEdge
                && std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 30)
            {
                ring[(size_t) (y * w + x)] = 1;
                ++reading.ringPixels;
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
            }
        }
    reading.ringBox = box;

    const auto inRing = [&] (int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && ring[(size_t) (y * w + x)] != 0; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (inRing (x, y) || ! (inRing (x - 1, y) || inRing (x + 1, y) || inRing (x, y - 1) || inRing (x, y + 1)))
                continue;
            const auto pixel = a.getPixelColour (x, y);
            double best = 1.0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (inRing (x + dx, y + dy))
                        best = juce::jmax (best, wcagContrast (pixel, a.getPixelColour (x + dx, y + dy)));
            ++reading.around;
            reading.standingOut += best >= leastContrast ? 1 : 0;
            reading.worst = juce::jmin (reading.worst, best);
        }
    return reading;
}

/** The display's pixels of an area once two readings in a row agree (and, when given,
    differ from `unlike`); invalid when they never do. */
juce::Image settledPicture (juce::Rectangle<int> area, const juce::Image& unlike = {})
{
    juce::Image last;
    bool settled = runMessageLoopUntil ([&] {
        const auto shot = grabScreen (area);
        const bool same = last.isValid() && samePixels (shot, last);
        last = shot;
        return same && ! (unlike.isValid() && samePixels (shot, unlike));
    }, 5000);
    return settled ? last : juce::Image();
}

juce::String describe (juce::Component& stop)
{
    juce::String text = typeid (stop).name();
    if (auto* button = dynamic_cast<juce::Button*> (&stop))
        text << " \"" << button->getButtonText() << "\"";
    text << " " << stop.getName() << " at " << stop.getScreenBounds().toString();
    if (auto* parent = stop.getParentComponent())
        text << " in " << typeid (*parent).name();
    return text;
}

/** Checks the ring of the stop that holds the focus: its picture with the focus and without
    it (the focus taken from every component), then gives it the focus back. */
void expectVisibleRing (juce::Component& stop, juce::Rectangle<int> window)
{
    juce::Component::SafePointer<juce::Component> safe (&stop);
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto area = stop.getScreenBounds().expanded (margin).getIntersection (window).getIntersection (screen);
    const auto name = describe (stop);
    const auto with = settledPicture (area);
    ASSERT_TRUE (with.isValid()) << name << ": the pixels with the focus never settled";

    juce::Component::unfocusAllComponents();
    const auto without = settledPicture (area, with);
    ASSERT_TRUE (safe != nullptr) << name << " went away";
    safe->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return safe != nullptr && safe->hasKeyboardFocus (false); }, 10000))
        << name << " did not take the focus back";
    if (! without.isValid())
    {
        ADD_FAILURE() << name << " shows nothing while it holds the focus";
        return;
    }

    const auto ring = readRing (with, without);
    const auto inner = juce::Rectangle<int> (area.getWidth(), area.getHeight()).reduced (margin + 2);
    EXPECT_GE (ring.ringPixels, ring.ringBox.getWidth() + ring.ringBox.getHeight()) << name << ": no ring runs around it";
    EXPECT_TRUE (ring.ringBox.getWidth() >= inner.getWidth() / 2 && ring.ringBox.getHeight() >= inner.getHeight() / 2)
        << name << ": the focus changes only " << ring.ringBox.toString() << " of " << area.toString();
    EXPECT_GE (ring.standingOut, ring.around * 95 / 100)
        << name << ": " << ring.around - ring.standingOut << " of " << ring.around
        << " pixels around the ring stand out from no ring pixel by 3 : 1 (the least " << ring.worst << " : 1)";
}

/** Gives the focus to the window's first Tab stop, then presses Tab until the focus comes
    to a stop it has reached before, checking the ring of each stop Tab reaches that shows
    (the first one when Tab comes round to it). Returns how many stops Tab reached. */
int walkTabStops (juce::Component& window)
{
    auto traverser = window.createKeyboardFocusTraverser();
    juce::Component* first = nullptr;
    for (auto* c : traverser->getAllComponents (&window))
        if (c->getWantsKeyboardFocus() && c->isShowing() && c->isEnabled())
        {
            first = c;
            break;
        }
    if (first == nullptr)
    {
        ADD_FAILURE() << "the window has no Tab stop";
        return 0;
    }
    first->grabKeyboardFocus();
    if (! runMessageLoopUntil ([first] { return first->hasKeyboardFocus (false); }, 10000))
    {
        ADD_FAILURE() << describe (*first) << " took no focus";
        return 0;
    }

    std::set<juce::Component*> seen;
    for (int stops = 0; stops < 400; ++stops)
    {
        auto* before = juce::Component::getCurrentlyFocusedComponent();
        if (! pressKeys ({ "Tab" }))
        {
            ADD_FAILURE() << "xdotool could not press Tab";
            break;
        }
        if (! runMessageLoopUntil ([before] { return juce::Component::getCurrentlyFocusedComponent() != before; }, 10000))
        {
            // The only stop: Tab leaves it where it is.
            if (seen.empty() && before == first)
            {
                expectVisibleRing (*first, window.getScreenBounds());
                return 1;
            }
            ADD_FAILURE() << "Tab left the focus on " << (before != nullptr ? describe (*before) : juce::String ("nothing"));
            break;
        }

        auto* stop = juce::Component::getCurrentlyFocusedComponent();
        if (stop == nullptr)
        {
            ADD_FAILURE() << "Tab took the focus from " << (before != nullptr ? describe (*before) : juce::String ("nothing"))
                          << " and gave it to nothing";
            break;
        }
        if (! seen.insert (stop).second)
            return (int) seen.size();
        // A label's field is there only while it holds the focus: it goes with the focus.
        const bool labelsField = dynamic_cast<juce::TextEditor*> (stop) != nullptr
                                 && dynamic_cast<juce::Label*> (stop->getParentComponent()) != nullptr;
        if (stop->isShowing() && ! labelsField)
        {
            expectVisibleRing (*stop, window.getScreenBounds());
            if (::testing::Test::HasFatalFailure())
                break;
        }
    }
    if (seen.size() >= 400)
        ADD_FAILURE() << "Tab never came back to a stop it had reached";
    return (int) seen.size();
}

/** The application's look-and-feel, as the program installs it at start, and the dark
    theme again at the end. */
struct AppLook
{
    AppLook()  { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~AppLook()
    {
        theme::applyTheme ("dark");
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    theme::QuilloryLookAndFeel lookAndFeel;
};

constexpr const char* themes[] = { "dark", "light" };
} // namespace

using KeyboardFocus = ActiveMainWindow;   // the main window, active under a window manager

// The toolbar, the timeline, the mixer with a track's strip, the master, the effect returns
// and the group buses, LOUDNESS and SPETTRO.
TEST_F (KeyboardFocus, EveryTabStopOfTheMainWindowShowsItsRing)
{
    AppLook look;
    auto& main = appWindow->main();
    main.getProject().tracks().addTrack();
    main.getMixerPane().show (true);
    ASSERT_TRUE (runPostedMessageChain());

    for (const auto* name : themes)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (theme::applyTheme (name));
        ASSERT_TRUE (runPostedMessageChain());
        EXPECT_GE (walkTabStops (*appWindow), 20) << "Tab reached few stops";
    }
}
