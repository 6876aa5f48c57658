// The timeline painted whole at 1920 x 1080: 64 tracks of 500 stereo clips with overview
// levels, automation on 8 tracks, 200 cues and 100 markers; at 480 samples per pixel and
// zoomed to fit. Also the timer's playhead repaint (two 20-px columns) and one scroll step
// of a tenth of the lane width, in whole pixels as the view's scroll operations move. One
// zoom step around the lanes' middle and the repaint it asks for, at 1920 x 1080 and
// 3840 x 2160: each step to a scale no step showed before (in by 1.25, out by 1.2496, in
// turns), and back and forth between two scales. And the strip above the tracks after one
// addMarkers of 100,000 markers, all in view.

#include "model/Project.h"
#include "ui/timeline/TimelineView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include "support/ProjectTestAccess.h"

using namespace vesk;

namespace
{
struct PaintRig
{
    PaintRig (int width = 1920, int height = 1080) : image (juce::Image::ARGB, width, height, true)
    {
        formats.registerBasicFormats();
        project = std::make_unique<Project> (formats, 48000.0);
        project->newSession (false);

        auto asset = std::make_shared<Asset>();
        asset->name = "dialogo";
        asset->buffer.setSize (2, 48000 * 4);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < asset->buffer.getNumSamples(); ++n)
                asset->buffer.setSample (ch, n, 0.5f * (float) std::sin (0.013 * n * (ch + 1)) * (float) std::sin (0.00007 * n));
        asset->buildOverview();

        fieldsOf (*project).session.tracks.clear();
        for (int t = 0; t < 64; ++t)
        {
            project->tracks().createTrack();
            auto& track = fieldsOf (*project).session.tracks.back();
            for (int c = 0; c < 500; ++c)
            {
                Clip clip;
                clip.id = fieldsOf (*project).nextClipId++;
                clip.asset = asset;
                clip.start = (juce::int64) c * 96000 + t * 4800;
                clip.length = 48000 * 3 / 2;
                track.clips.push_back (clip);
            }
            if (t < 8)
            {
                track.live->autoMode = 1;
                for (int i = 0; i < 400; ++i)
                    track.volAuto.push_back ({ fieldsOf (*project).nextPointId++, (juce::int64) i * 120000, (float) (i % 24) * -1.0f });
            }
        }

        for (int k = 0; k < 200; ++k)
        {
            AdrCue cue;
            cue.number = k + 1;
            cue.character = "Marco";
            cue.status = k % 4;
            cue.in = (juce::int64) k * 240000;
            cue.out = cue.in + 96000;
            fieldsOf (*project).session.adrCues.push_back (cue);
        }
        for (int m = 0; m < 100; ++m)
        {
            Marker marker;
            marker.id = fieldsOf (*project).nextMarkerId++;
            marker.pos = (juce::int64) m * 480000 + 24000;
            marker.name = "Scena " + juce::String (m + 1);
            fieldsOf (*project).session.markers.push_back (marker);
        }

        headerWidth = 264;
        view = std::make_unique<TimelineView> (*project, engine);
        view->stopTimer();
        view->setSize (width, height);
    }

    void paint (juce::Graphics& g) { view->paint (g); }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioFormatManager formats;
    AudioEngine engine;
    std::unique_ptr<Project> project;
    std::unique_ptr<TimelineView> view;
    juce::Image image;
};

PaintRig& rig()
{
    static PaintRig r;
    return r;
}

PaintRig& bigRig()
{
    static PaintRig r (3840, 2160);
    return r;
}

void fullRepaint (benchmark::State& state)
{
    auto& r = rig();
    TimelineView::TestSeam::viewStart (*r.view) = 48000.0 * 60.0;
    TimelineView::TestSeam::samplesPerPixel (*r.view) = 480.0;
    if (state.range (0) == 1)
        r.view->zoomToFit();

    for (auto _ : state)
    {
        juce::Graphics g (r.image);
        r.paint (g);
    }
}

void playheadRepaint (benchmark::State& state)
{
    auto& r = rig();
    TimelineView::TestSeam::viewStart (*r.view) = 48000.0 * 60.0;
    TimelineView::TestSeam::samplesPerPixel (*r.view) = 480.0;
    float x = 800.0f;

    for (auto _ : state)
    {
        juce::RectangleList<int> columns;
        columns.add (juce::Rectangle<float> (x - 10.0f, 0.0f, 20.0f, 1080.0f).getSmallestIntegerContainer());
        columns.add (juce::Rectangle<float> (x - 7.0f, 0.0f, 20.0f, 1080.0f).getSmallestIntegerContainer());
        x = x > 1800.0f ? 800.0f : x + 3.0f;

        juce::Graphics g (r.image);
        g.reduceClipRegion (columns);
        r.paint (g);
    }
}

void scrollStep (benchmark::State& state)
{
    auto& r = rig();
    TimelineView::TestSeam::viewStart (*r.view) = 48000.0 * 60.0;
    TimelineView::TestSeam::samplesPerPixel (*r.view) = 480.0;
    const auto step = std::floor (r.view->laneWidth() / 10.0) * TimelineView::TestSeam::samplesPerPixel (*r.view);

    for (auto _ : state)
    {
        TimelineView::TestSeam::viewStart (*r.view) = TimelineView::TestSeam::viewStart (*r.view) > 48000.0 * 900.0 ? 48000.0 * 60.0 : TimelineView::TestSeam::viewStart (*r.view) + step;
        juce::Graphics g (r.image);
        r.paint (g);
    }
}

// A zoom step around the middle of the lanes, then the repaint the view asks for (the whole
// view). Arg 0: 1920 x 1080 or 3840 x 2160; arg 1: 0 for a new scale at every step, 1 for
// back and forth between two scales.
void zoomStep (benchmark::State& state)
{
    auto& r = state.range (0) == 0 ? rig() : bigRig();
    TimelineView::TestSeam::viewStart (*r.view) = 48000.0 * 60.0;
    TimelineView::TestSeam::samplesPerPixel (*r.view) = 480.0;
    const auto anchor = (float) (headerWidth + r.view->laneWidth() / 2);
    {
        juce::Graphics g (r.image);
        r.paint (g);
    }

    const auto backAndForth = state.range (1) == 1;
    bool in = true;
    for (auto _ : state)
    {
        r.view->zoomBy (in ? 1.25 : (backAndForth ? 0.8 : 1.0 / 1.2496), anchor);
        in = ! in;
        juce::Graphics g (r.image);
        r.paint (g);
    }
}

// 100,000 markers one sample apart, all in view, brought by one addMarkers: the strip above
// the tracks painted again after the change (each label reaches up to the next marker).
void markerFlood (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioFormatManager formats;
    AudioEngine engine;
    Project project (formats, 48000.0);
    project.newSession (false);
    TimelineView view (project, engine);
    view.stopTimer();
    view.setSize (1920, 1080);
    TimelineView::TestSeam::viewStart (view) = 0.0;
    TimelineView::TestSeam::samplesPerPixel (view) = 100000.0 / 1600.0;
    juce::Image image (juce::Image::ARGB, 1920, 1080, true);

    std::vector<std::pair<juce::int64, juce::String>> markers;
    for (int m = 0; m < 100000; ++m)
        markers.push_back ({ m, "M" + juce::String (m) });

    for (auto _ : state)
    {
        state.PauseTiming();
        fieldsOf (project).session.markers.clear();
        project.markers().addMarkers (markers, juce::Colours::orange);
        state.ResumeTiming();

        juce::Graphics g (image);
        view.paint (g);
    }
}
} // namespace

BENCHMARK (fullRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (playheadRepaint)->Unit (benchmark::kMillisecond)->MinTime (0.5);
BENCHMARK (scrollStep)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (zoomStep)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (markerFlood)->Unit (benchmark::kMillisecond)->Iterations (5);
