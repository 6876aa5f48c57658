/*
 * Builds test material in memory and renders sessions to buffers that the steps can measure. A
 * step makes assets and clips, places them in a session and hands it to a StepRender, which works
 * on its own copy or on the live session. A render builds a graph, fills a new render state from
 * the setup and runs the timeline through it in pieces, so nothing carries over from one render
 * state to the next. The level functions then turn the samples into numbers to compare with
 * expected values.
 */
#include "selftest/steps/StepTools.h"

#include <cmath>

namespace vesk::selftest
{

std::shared_ptr<Asset> makeAsset (const juce::String& name, int channels, int length,
                                  const std::function<float (int, int)>& value)
{
    auto asset = std::make_shared<Asset>();
    asset->name = name;
    asset->buffer.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
    {
        auto* d = asset->buffer.getWritePointer (c);
        for (int i = 0; i < length; ++i)
            d[i] = value (c, i);
    }
    // Has to follow the loop, because the overview is built from the samples.
    asset->buildOverview();
    return asset;
}

Clip makeClip (juce::int64 id, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 offset, juce::int64 length)
{
    Clip clip;
    clip.id = id;
    clip.asset = std::move (asset);
    clip.start = start;
    clip.offset = offset;
    clip.length = length;
    return clip;
}

StepRender::StepRender (const Session& source, double rateIn, Source from)
    : rendered (&source), rate (rateIn)
{
    // For a copy, rendered points at this object's own member, so the object must stay where it
    // is. Otherwise it points at the caller's session, which has to outlive this object.
    if (from == Source::copy)
    {
        source.cloneForRender (copy);
        copy.sampleRate = rate;
        rendered = &copy;
    }
}

juce::AudioBuffer<float> StepRender::render (juce::int64 position, int length, const RenderSetup& setup)
{
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    error.clear();
    // The address tells which source was chosen: the copy gets an offline graph at this object's
    // rate, the caller's session a graph over its live chains.
    lastGraph = rendered == &copy ? RenderGraph::offline (copy, rate, error) : RenderGraph::live (*rendered, nullptr);
    if (lastGraph == nullptr)
        return out;

    auto state = std::make_unique<RenderState>();
    state->prepareTracks (rendered->tracks.size());
    state->auditionClipId = setup.auditionClipId;
    // Compensation is the renderer's default: a step only ever switches it off.
    if (! setup.pdc)
        state->pdcEnabled = false;
    state->cueTarget = setup.cueTarget;

    // The last piece is cut to what remains: 10 samples in blocks of 4 are rendered as 4, 4 and 2.
    // The block must be above zero or the loop never advances.
    for (int done = 0; done < length; done += setup.block)
        state->render (*lastGraph, position + done, out, done, juce::jmin (setup.block, length - done));
    return out;
}

std::vector<float> renderCompensated (const Session& session, bool pdc)
{
    StepRender r (session, rate);
    RenderSetup setup;
    setup.pdc = pdc;
    const auto out = r.render (0, 8192, setup);
    return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples());
}

int sessionLatency (const Session& session)
{
    return RenderGraph::live (session, nullptr)->latencySamples();
}

double levelDb (double rms)
{
    // Handled apart because the logarithm of zero is not finite.
    if (rms <= 0.0)
        return -100.0;
    // An RMS of 0.17678 gives 0 dB and twice that gives about +6.02 dB.
    return juce::jmax (-100.0, 20.0 * std::log10 (rms / 0.17678));
}

double rmsOf (const float* samples, int count)
{
    double sum = 0.0;
    // The sum is kept in double so that long signals do not lose small squares to rounding. A
    // count of zero gives 0 instead of a division by zero.
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

} // namespace vesk::selftest
