// The mixer's 30 Hz tick with 64 track strips, followed by painting what the tick marked
// for repainting into an off-screen image, as the window would. Moving: volume lanes in
// read mode while playing and every meter fed new peaks each tick. Silent: the same
// strips stopped and without signal, where the tick should paint about nothing. The
// mixer is 1920 x 423 px, the standard strip width; counters give the painted pixels.

#include "BenchMaterial.h"
#include "dsp/LoudnessMeter.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/fx/InsertWindows.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/mixer/MixerView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include "support/ProjectTestAccess.h"

using namespace vesk;

namespace
{
/** Stands in for a window: records every area that the components below it ask to repaint. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Rectangle<int> bounds) : whole (bounds) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        dirty.add (whole);
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Rectangle<int> whole;
    juce::RectangleList<int> dirty;
};

struct MixerRig
{
    explicit MixerRig (bool moving)
    {
        mixerStripWidth = 108;
        transport.playing = moving;
        project = std::make_unique<Project> (formats, 48000.0, ProjectLinks { nullptr, &transport, nullptr });
        project->newSession (false);
        fieldsOf (*project).session.tracks.clear();
        for (int t = 0; t < 64; ++t)
        {
            project->tracks().createTrack();
            auto& track = fieldsOf (*project).session.tracks.back();
            track.name = "Traccia " + juce::String (t + 1);
            if (moving)
            {
                track.live->autoMode = 1;
                for (int i = 0; i < 400; ++i)
                    track.volAuto.push_back ({ fieldsOf (*project).nextPointId++, (juce::int64) i * 24000, -6.0f - (float) ((i + t) % 30) });
            }
        }

        mixer = std::make_unique<MixerView> (
            *project, host, windows, meter, [] (float* dest, int count) { std::fill (dest, dest + count, 0.0f); }, [] { return 48000.0; });
        holder.setBounds (0, 0, 1920, 423);
        mixer->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*mixer);
        mixer->stopTimer();   // shown, it starts its timer; the bench ticks it itself
        holder.setVisible (true);
        recorder = new RepaintRecorder (holder.getLocalBounds());
        holder.setCachedComponentImage (recorder);   // owned by holder
    }

    ~MixerRig() { holder.setCachedComponentImage (nullptr); }

    std::vector<TrackLive*> allStrips() const
    {
        std::vector<TrackLive*> all;
        for (auto& track : fieldsOf (*project).session.tracks)
            all.push_back (track.live.get());
        for (auto& bus : fieldsOf (*project).session.aux)
            all.push_back (bus.get());
        for (auto& bus : fieldsOf (*project).session.groups)
            all.push_back (bus.get());
        all.push_back (project->session().master.get());
        return all;
    }

    /** One tick and the paint of its repaints; returns the pixels painted. */
    double tick()
    {
        recorder->dirty.clear();
        mixer->timerCallback();
        if (recorder->dirty.isEmpty())
            return 0.0;
        juce::Graphics g (image);
        g.reduceClipRegion (recorder->dirty);
        holder.paintEntireComponent (g, false);
        double area = 0.0;
        for (const auto& r : recorder->dirty)
            area += (double) r.getWidth() * r.getHeight();
        return area;
    }

    juce::AudioFormatManager formats;
    bench::BenchTransport transport;
    std::unique_ptr<Project> project;
    PluginHost host { [] { return 48000.0; } };
    InsertWindows windows { host };
    Loudness::Meter meter;
    juce::Component holder;
    RepaintRecorder* recorder = nullptr;
    std::unique_ptr<MixerView> mixer;
    juce::Image image { juce::Image::ARGB, 1920, 423, true };
};

void mixerTickMoving (benchmark::State& state)
{
    MixerRig rig (true);
    const auto strips = rig.allStrips();
    double painted = 0.0;
    int ticks = 0;
    for (auto _ : state)
    {
        rig.transport.position += 1600;   // one tick of audio at 48 kHz
        for (size_t i = 0; i < strips.size(); ++i)
        {
            const float level = 0.3f + 0.25f * (float) std::sin (0.4 * ticks + 0.7 * (double) i);
            strips[i]->meters.peakL = level;
            strips[i]->meters.peakR = level * 0.8f;
        }
        painted += rig.tick();
        ++ticks;
    }
    state.counters["painted px per tick"] = painted / juce::jmax (1, ticks);
    state.counters["strips"] = 64;
}

void mixerTickSilent (benchmark::State& state)
{
    MixerRig rig (false);
    for (int i = 0; i < 200; ++i)   // let every meter settle on silence
        rig.tick();
    double painted = 0.0;
    int ticks = 0;
    for (auto _ : state)
    {
        painted += rig.tick();
        ++ticks;
    }
    state.counters["painted px per tick"] = painted / juce::jmax (1, ticks);
    state.counters["strips"] = 64;
}
} // namespace

BENCHMARK (mixerTickMoving)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (mixerTickSilent)->Unit (benchmark::kMillisecond)->MinTime (0.5);
