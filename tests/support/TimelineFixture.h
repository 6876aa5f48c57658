#pragma once

// A timeline view on a real project (48 kHz, the four tracks a new project has) and a real
// engine without a device, 1440 x 900 with the standard header width.

#include "media/AssetLoader.h"
#include "model/StripControl.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/ProjectTestAccess.h"
#include "ui/timeline/TimelineView.h"
#include "ui/timeline/layers/ClipPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::test
{

/** A transparent child over the whole view that records the clip bounds of every paint. */
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { seen.push_back (g.getClipBounds()); }
    std::vector<juce::Rectangle<int>> seen;
};

struct TimelineFixture : ::testing::Test
{
    TimelineFixture()
    {
        formats.registerBasicFormats();
        project = std::make_unique<Project> (formats, 48000.0);
        headerWidth = 264;
        view = std::make_unique<TimelineView> (*project, engine);
        view->setSize (1440, 900);
    }

    ~TimelineFixture() override
    {
        view.reset();
        project.reset();
        headerWidth = savedHeaderWidth;
    }

    Track& track (int i) { return fieldsOf (*project).session.tracks[(size_t) i]; }

    /** Sets a strip value of a track the way the windows do, so the views learn of it. */
    void setStrip (int i, const char* key, double value)
    {
        StripControl (*project).set (track (i).id, stripRow (key), value);
    }

    /** Writes a WAV of the test's own (48 kHz, 24 bit) and loads it as the program does. */
    std::shared_ptr<Asset> loadWav (const juce::String& name, juce::int64 samples, int channels, const Signal& signal)
    {
        const auto file = scratchFolder().getChildFile (name + ".wav");
        if (! writeAudioFile (file, 48000.0, channels, samples, signal, 24))
            return nullptr;

        juce::String error;
        auto asset = loadAsset (formats, file, 48000.0, error, {});
        EXPECT_NE (asset, nullptr) << error;
        return asset;
    }

    /** Appends a clip with a fresh id to track i and returns it. */
    Clip& addClip (int i, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 length, juce::int64 offset = 0)
    {
        Clip clip;
        clip.id = fieldsOf (*project).nextClipId++;
        clip.asset = std::move (asset);
        clip.start = start;
        clip.length = length;
        clip.offset = offset;
        track (i).clips.push_back (clip);
        return track (i).clips.back();
    }

    /** What draw paints into a transparent image of the view's size. */
    juce::Image paint (const std::function<void (juce::Graphics&)>& draw) const
    {
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    /** The whole of v painted into a new transparent image. */
    static juce::Image paintView (TimelineView& v)
    {
        juce::Image image (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
        juce::Graphics g (image);
        v.paint (g);
        return image;
    }

    /** What a new view on the same project paints, at the view's zoom, scroll, tool, meters,
        hovered border and header controls: no picture kept from earlier paints. */
    juce::Image paintFresh()
    {
        TimelineView fresh (*project, engine);
        fresh.stopTimer();
        fresh.setSize (view->getWidth(), view->getHeight());
        TimelineView::TestSeam::samplesPerPixel (fresh) = TimelineView::TestSeam::samplesPerPixel (*view);
        TimelineView::TestSeam::viewStart (fresh) = TimelineView::TestSeam::viewStart (*view);
        TimelineView::TestSeam::scrollY (fresh) = TimelineView::TestSeam::scrollY (*view);
        TimelineView::TestSeam::tool (fresh) = TimelineView::TestSeam::tool (*view);
        TimelineView::TestSeam::meters (fresh) = TimelineView::TestSeam::meters (*view);
        TimelineView::TestSeam::hoverBorderTrack (fresh) = TimelineView::TestSeam::hoverBorderTrack (*view);
        TimelineView::TestSeam::headerControls (fresh) = TimelineView::TestSeam::headerControls (*view);
        return paintView (fresh);
    }

    juce::Rectangle<float> lanes() const { return view->laneArea().toFloat(); }

    /** Paints through paint (g, frame) into an RGB picture as wide as the view of rows from
        the view's y top, laid first by ground, its clip region area: once with frame's pixels
        the picture's (what a row tile's painters write straight into) and once without. How
        many pixels differ between the two, with the first, as text. */
    template <typename Paint>
    static std::pair<int, juce::String> writtenAgainstFilled (int width, int top, int height, juce::Rectangle<int> area,
                                                              const LaneFrame& frame,
                                                              const std::function<void (juce::Image&)>& ground, Paint&& paint)
    {
        const auto draw = [&] (bool intoPixels)
        {
            juce::Image picture (juce::Image::RGB, width, height, false);
            ground (picture);
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);
            auto painted = frame;
            if (intoPixels)
            {
                painted.pixels = &pixels;
                painted.pixelsOrigin = { 0, top };
            }
            juce::Graphics g (picture);
            g.setOrigin ({ 0, -top });
            g.reduceClipRegion (area);
            paint (g, painted);
            return picture;
        };
        const auto written = draw (true), filled = draw (false);
        int differing = 0;
        juce::Point<int> first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (written.getPixelAt (x, y) != filled.getPixelAt (x, y) && differing++ == 0)
                    first = { x, y };
        return { differing, first.toString() };
    }

    /** A mouse event of the desktop's mouse source at p on the view. */
    juce::MouseEvent event (juce::Point<int> p, juce::ModifierKeys mods, int clicks = 1) const
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, view.get(), view.get(), now,
                                 p.toFloat(), now, clicks, false);
    }

    /** The gesture in progress as a G, null when there is none or it is another kind. */
    template <typename G>
    const G* gestureAs() const
    {
        return dynamic_cast<const G*> (view->activeGesture());
    }

    /** Sets one of the view's actions, keeping the others. */
    template <typename Member, typename Fn>
    void setAction (Member TimelineView::Actions::*member, Fn&& fn)
    {
        auto actions = view->getActions();
        actions.*member = std::forward<Fn> (fn);
        view->setActions (std::move (actions));
    }

    /** Puts the view on the desktop with probe over it and waits until the window's first
        paints are over (late on a busy machine): 200 ms without one. False when the view
        keeps repainting by itself. */
    bool showWithProbe (PaintProbe& probe)
    {
        view->addAndMakeVisible (probe);
        probe.setBounds (view->getLocalBounds());
        view->addToDesktop (0);
        view->setVisible (true);
        // The first paint may come later than a settle's quiet spell on a loaded machine.
        return runMessageLoopUntil ([&] { return ! probe.seen.empty(); }, 10000) && settle (probe);
    }

    /** Runs the message loop until 200 ms pass without a paint (at most 5 s), so that the
        repaints of earlier changes are over however slowly a loaded machine delivers them;
        the probe's list is empty then. */
    static bool settle (PaintProbe& probe)
    {
        for (int wait = 0; wait < 25; ++wait)
        {
            probe.seen.clear();
            runMessageLoopFor (200);
            if (probe.seen.empty())
                return true;
        }
        return false;
    }

    int savedHeaderWidth = headerWidth;
    juce::AudioFormatManager formats;
    AudioEngine engine;
    std::unique_ptr<Project> project;
    std::unique_ptr<TimelineView> view;
};

} // namespace vesk::test
