#pragma once

// Small helpers shared by the self-test's step files: clips built by hand, a session
// rendered offline, files in the temporary folder.

#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "model/Project.h"

#include <cmath>

namespace vesk::steps
{

inline Clip clipOf (juce::int64 id, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 length, bool muted = false)
{
    Clip c;
    c.id = id;
    c.asset = std::move (asset);
    c.start = start;
    c.length = length;
    c.muted = muted;
    return c;
}

/** The clip with that id on any track, or null. */
inline const Clip* clipWithId (const Project& p, juce::int64 id)
{
    for (auto& t : p.session().tracks)
        for (auto& c : t.clips)
            if (c.id == id)
                return &c;
    return nullptr;
}

/** length samples of the session from position, rendered at 48000 Hz into a stereo buffer
    with a fresh state (only the reference tracks when referenceOnly); silent when the graph
    cannot be made. */
inline juce::AudioBuffer<float> renderSession (const Session& session, juce::int64 position, int length, bool referenceOnly = false)
{
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    juce::String error;
    const auto graph = RenderGraph::offline (session, 48000.0, error);
    if (graph == nullptr)
        return out;
    RenderState state;
    state.prepareTracks (session.tracks.size());
    state.abReference = referenceOnly;
    state.render (*graph, position, out, 0, length);
    return out;
}

inline juce::File tempFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

inline bool near (double value, double expected, double tolerance)
{
    return std::abs (value - expected) <= tolerance;
}

} // namespace vesk::steps
