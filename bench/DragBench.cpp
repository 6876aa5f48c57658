// One clip dragged over many steps: each step rebuilds the lanes from the drag's snapshot
// and publishes, as the timeline does while the mouse moves. And one drag event of the
// timeline itself moving three selected clips of three tracks (snapping, the moves, the
// automation that follows them, commit and publish to the engine, which holds the newest
// copies as it does in the program). And that drag event with the repaint it asks for, at
// 1920 x 1080 and 3840 x 2160: the change message handled, then the view painted within the
// areas it asked to repaint, as its window would.

#include "BenchMaterial.h"
#include "model/Project.h"
#include "ui/timeline/TimelineView.h"

#include <benchmark/benchmark.h>
#include "support/ProjectTestAccess.h"

using namespace vesk;

namespace
{
/** 64 tracks of 500 clips, four automation lanes of 1000 points on each. */
void fillSession (Project& p)
{
    p.newSession (false);
    auto asset = std::make_shared<Asset>();
    asset->missing = true;
    asset->length = 48000LL * 3600;

    for (int t = 0; t < 64; ++t)
    {
        p.tracks().createTrack();
        auto& track = fieldsOf (p).session.tracks.back();
        for (int c = 0; c < 500; ++c)
        {
            Clip clip;
            clip.id = fieldsOf (p).nextClipId++;
            clip.asset = asset;
            clip.start = (juce::int64) c * 96000;
            clip.length = 48000;
            track.clips.push_back (clip);
        }
        for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
            for (int i = 0; i < 1000; ++i)
                lane->push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * 48000, (float) (i % 20) * -1.0f });
    }
}

void dragStep (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    std::shared_ptr<const Session> published;
    bench::Published listener ([&] (std::shared_ptr<const Session> s) { published = std::move (s); });
    Project p (formats, 48000.0, ProjectLinks { &listener, nullptr, nullptr });
    fillSession (p);

    const auto snapshot = p.clips().captureAutoFollow();
    auto& clip = fieldsOf (p).session.tracks[10].clips[100];
    const auto from = clip.start;
    int step = 0;

    for (auto _ : state)
    {
        const auto to = from + (juce::int64) (step++ % 1000) * 480;
        clip.start = to;
        p.clips().moveAutomationWithClips (snapshot, { { clip.id, 10, from, from + clip.length, 10, to } });
        p.commit();
    }
}

juce::MouseEvent eventAt (TimelineView& view, juce::Point<int> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &view, &view, now, p.toFloat(), now, 1, false);
}

/** Gathers the areas a component asks to repaint, as its window would. */
struct RepaintAreas : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { all = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}
    bool all = false;
    juce::RectangleList<int> areas;
};

/** The bench session published to an engine and shown in a timeline of the given size at
    200 s, its rows 60 px high. */
struct TimelineRig
{
    explicit TimelineRig (int width, int height)
    {
        fillSession (p);
        headerWidth = 264;
        view = std::make_unique<TimelineView> (p, engine);
        view->stopTimer();
        view->setSize (width, height);
        for (auto& track : fieldsOf (p).session.tracks)
            track.live->view.height = 60;
        TimelineView::TestSeam::viewStart (*view) = 48000.0 * 200;
    }

    /** Selects clips 101 of tracks 1, 2 and 3; the one on track 2 is the one grabbed. */
    void selectThreeClips()
    {
        const auto& tracks = p.session().tracks;
        p.selector().setSelectedClips ({ tracks[1].clips[101].id, tracks[2].clips[101].id, tracks[3].clips[101].id });
    }

    juce::AudioFormatManager formats;
    AudioEngine engine;
    bench::Published listener { [this] (std::shared_ptr<const Session> s) { engine.setSession (std::move (s)); } };
    Project p { formats, 48000.0, ProjectLinks { &listener, nullptr, nullptr } };
    std::unique_ptr<TimelineView> view;
};

void timelineDragEvent (benchmark::State& state)
{
    TimelineRig rig (1920, 1080);
    auto& view = *rig.view;
    rig.selectThreeClips();
    const auto from = view.clipBounds (2, rig.p.session().tracks[2].clips[101]).getCentre().roundToInt();
    view.mouseDown (eventAt (view, from));

    int step = 0;
    for (auto _ : state)
    {
        view.mouseDrag (eventAt (view, from.translated (4 + (step++ % 200), 0)));
    }
    view.mouseUp (eventAt (view, from));
}

void timelineDragRepaint (benchmark::State& state)
{
    const auto big = state.range (0) == 1;
    TimelineRig rig (big ? 3840 : 1920, big ? 2160 : 1080);
    auto& view = *rig.view;
    auto& p = rig.p;
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

    auto* areas = new RepaintAreas();
    view.setCachedComponentImage (areas);
    view.setVisible (true);
    const auto paintAsked = [&]
    {
        juce::Graphics g (image);
        if (! areas->all)
            g.reduceClipRegion (areas->areas);
        if (areas->all || ! areas->areas.isEmpty())
            view.paint (g);
        areas->all = false;
        areas->areas.clear();
    };
    p.dispatchPendingMessages();
    areas->all = true;
    paintAsked();

    rig.selectThreeClips();
    p.dispatchPendingMessages();
    paintAsked();
    const auto from = view.clipBounds (2, p.session().tracks[2].clips[101]).getCentre().roundToInt();
    view.mouseDown (eventAt (view, from));

    int step = 0;
    for (auto _ : state)
    {
        view.mouseDrag (eventAt (view, from.translated (4 + (step++ % 200), 0)));
        p.dispatchPendingMessages();
        paintAsked();
    }
    view.mouseUp (eventAt (view, from));
    view.setCachedComponentImage (nullptr);
}
} // namespace

BENCHMARK (dragStep)->Unit (benchmark::kMillisecond)->Iterations (1000);
BENCHMARK (timelineDragEvent)->Unit (benchmark::kMicrosecond)->Iterations (500);
BENCHMARK (timelineDragRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (300);
