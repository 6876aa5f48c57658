#include "engine/RenderState.h"

#include "dsp/Compressor.h"
#include "dsp/DbLaw.h"
#include "engine/ClipPlayback.h"
#include "engine/InputChoice.h"
#include "model/Automation.h"
#include "engine/RenderGraph.h"
#include "model/Session.h"

#include <algorithm>

namespace vesk
{

namespace
{
constexpr int ringMask = RenderState::delayRingSize - 1;
static_assert ((RenderState::delayRingSize & ringMask) == 0, "delay rings must be a power of two long");

// Multiplies the first n samples of channels 0 and 1 by a linear ramp from g0 to g1:
// sample i by g0 + i * (g1 - g0) / n, so that g1 is reached at the start of the next piece.
void applyRamp (juce::AudioBuffer<float>& buffer, int n, float g0, float g1) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        float* d = buffer.getWritePointer (ch);
        if (g0 == g1)
        {
            juce::FloatVectorOperations::multiply (d, g0, n);
            continue;
        }

        const float step = (g1 - g0) / (float) n;
        for (int i = 0; i < n; ++i)
            d[i] *= g0 + (float) i * step;
    }
}

// Per-channel variant for the balance law: left and right have their own ramps.
void applyStereoRamp (juce::AudioBuffer<float>& buffer, int n, std::array<float, 2> from, std::array<float, 2> to) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        float* d = buffer.getWritePointer (ch);
        const float g0 = from[(size_t) ch], g1 = to[(size_t) ch];
        if (g0 == g1)
        {
            juce::FloatVectorOperations::multiply (d, g0, n);
            continue;
        }

        const float step = (g1 - g0) / (float) n;
        for (int i = 0; i < n; ++i)
            d[i] *= g0 + (float) i * step;
    }
}

// Adds the first n samples of src, times a ramp from g0 to g1, into dst at dstStart.
// Adding into a clear buffer copies.
void addRamped (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst, int dstStart, int n, float g0,
                float g1) noexcept
{
    if (src.hasBeenCleared() || (g0 == 0.0f && g1 == 0.0f))
        return;

    if (g0 == g1)
    {
        dst.addFrom (0, dstStart, src, 0, 0, n, g0);
        dst.addFrom (1, dstStart, src, 1, 0, n, g0);
        return;
    }

    const bool wasClear = dst.hasBeenCleared();
    const float step = (g1 - g0) / (float) n;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* s = src.getReadPointer (ch);
        float* d = dst.getWritePointer (ch, dstStart);
        if (wasClear)
            for (int i = 0; i < n; ++i)
                d[i] = s[i] * (g0 + (float) i * step);
        else
            for (int i = 0; i < n; ++i)
                d[i] += s[i] * (g0 + (float) i * step);
    }
}

// Delays both channels in place by delay samples (1..ringSize - 1) through two rings that
// share one write position: each output sample is the one written delay samples earlier.
void delayThroughRings (float* left, float* right, int n, float* ringL, float* ringR, int& pos, int delay) noexcept
{
    int w = pos;
    for (int i = 0; i < n; ++i)
    {
        const int r = (w - delay) & ringMask;
        ringL[w] = left[i];
        ringR[w] = right[i];
        left[i] = ringL[r];
        right[i] = ringR[r];
        w = (w + 1) & ringMask;
    }
    pos = w;
}

// A strip without render memory has never had anything to play: the delay of its silence
// is silence.
void delayStrip (juce::AudioBuffer<float>& buffer, int start, int n, StripProcessor& strip, int delay) noexcept
{
    auto* memory = strip.memory();
    if (memory == nullptr)
        return;

    int pos = memory->delayLinePos & ringMask;
    delayThroughRings (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n,
                       memory->delayLineL.data(), memory->delayLineR.data(), pos, delay);
    memory->delayLinePos = pos;
}

void raisePeaks (const juce::AudioBuffer<float>& buffer, int start, int n, std::atomic<float>& left,
                 std::atomic<float>& right) noexcept
{
    if (buffer.hasBeenCleared())
        return;
    StripMeters::raise (left, buffer.getMagnitude (0, start, n));
    StripMeters::raise (right, buffer.getMagnitude (1, start, n));
}

// Automation follows the samples it gains: a lane is read at the timeline position each
// sample came from, which lags the piece by the latency of the inserts and the delays the
// samples went through. Between the lane's points and the multiples of automationStep on
// the timeline a gain is a straight line.
constexpr juce::int64 automationStep = 64;

bool followsLane (const TrackLive& live, const std::vector<AutoPoint>& lane) noexcept
{
    return live.autoMode.load (std::memory_order_relaxed) > 0 && ! lane.empty();
}

juce::int64 stepBefore (juce::int64 at) noexcept
{
    return (at >= 0 ? at : at - (automationStep - 1)) / automationStep * automationStep;
}

// The index of the first point after `at`, or the lane's size.
size_t pointAfter (const std::vector<AutoPoint>* lane, juce::int64 at) noexcept
{
    if (lane == nullptr)
        return 0;
    return (size_t) (std::upper_bound (lane->begin(), lane->end(), at,
                                       [] (juce::int64 t, const AutoPoint& point) { return t < point.time; })
                     - lane->begin());
}

// Cuts n samples, the first from timeline position from, into stretches that end at the
// points of lanes a and b (either may be null) and at the multiples of automationStep,
// and calls apply (offset, count, first, last) with gainAt the first and the last sample
// of each. The cuts depend on timeline positions only, so a curve gives every sample the
// same gain whatever the pieces and the lag.
template <typename GainAt, typename Apply>
void followLanes (juce::int64 from, int n, const std::vector<AutoPoint>* a, const std::vector<AutoPoint>* b,
                  GainAt gainAt, Apply apply) noexcept
{
    size_t nextA = pointAfter (a, from), nextB = pointAfter (b, from);
    for (int i = 0; i < n;)
    {
        const juce::int64 at = from + i;
        juce::int64 end = stepBefore (at) + automationStep;
        if (a != nullptr)
        {
            while (nextA < a->size() && (*a)[nextA].time <= at)
                ++nextA;
            if (nextA < a->size())
                end = std::min (end, (*a)[nextA].time);
        }
        if (b != nullptr)
        {
            while (nextB < b->size() && (*b)[nextB].time <= at)
                ++nextB;
            if (nextB < b->size())
                end = std::min (end, (*b)[nextB].time);
        }
        const int stop = (int) std::min<juce::int64> (n, end - from);
        apply (i, stop - i, gainAt (at), gainAt (from + stop - 1));
        i = stop;
    }
}

// Multiplies count samples by a straight line from first (the first sample) to last.
void rampStretch (float* d, int count, float first, float last) noexcept
{
    if (first == last || count == 1)
    {
        juce::FloatVectorOperations::multiply (d, first, count);
        return;
    }
    const float step = (last - first) / (float) (count - 1);
    for (int k = 0; k < count; ++k)
        d[k] *= first + (float) k * step;
}

// Adds count samples of s times a straight line from first to last into d.
void addStretch (const float* s, float* d, int count, float first, float last) noexcept
{
    const float step = count > 1 ? (last - first) / (float) (count - 1) : 0.0f;
    for (int k = 0; k < count; ++k)
        d[k] += s[k] * (first + (float) k * step);
}
} // namespace

RenderState::RenderState()
    : workStorage (2, maxPiece)
{
    workStorage.clear();
    pointAt (work, workStorage, maxPiece);

    for (size_t b = 0; b < auxStorage.size(); ++b)
    {
        auxStorage[b].setSize (2, maxPiece);
        auxStorage[b].clear();
        pointAt (auxBuffers[b], auxStorage[b], maxPiece);
    }
    for (size_t b = 0; b < groupStorage.size(); ++b)
    {
        groupStorage[b].setSize (2, maxPiece);
        groupStorage[b].clear();
        pointAt (groupBuffers[b], groupStorage[b], maxPiece);
    }

    for (auto& line : masterDelay)
        line.assign ((size_t) delayRingSize, 0.0f);

    tracks = makeTrackMemory (reservedTracks);
}

RenderState::TrackMemory RenderState::makeTrackMemory (size_t numTracks)
{
    TrackMemory m;
    m.latency.assign (numTracks, 0);
    m.lag.assign (numTracks, 0);
    m.cueGains.assign (numTracks, -1.0f);
    m.sendGains.assign (numTracks, { { -1.0f, -1.0f } });
    m.panGains.assign (numTracks, { { -1.0f, -1.0f } });
    return m;
}

void RenderState::prepareTracks (size_t numTracks)
{
    if (numTracks <= tracks.size())
        return;
    auto larger = makeTrackMemory (numTracks);
    adoptTracks (larger);
}

void RenderState::adoptTracks (TrackMemory& larger) noexcept
{
    if (larger.size() <= tracks.size() || larger.latency.size() != larger.size()
        || larger.lag.size() != larger.size() || larger.cueGains.size() != larger.size()
        || larger.sendGains.size() != larger.size())
        return;

    std::copy (tracks.latency.begin(), tracks.latency.end(), larger.latency.begin());
    std::copy (tracks.lag.begin(), tracks.lag.end(), larger.lag.begin());
    std::copy (tracks.cueGains.begin(), tracks.cueGains.end(), larger.cueGains.begin());
    std::copy (tracks.sendGains.begin(), tracks.sendGains.end(), larger.sendGains.begin());
    std::copy (tracks.panGains.begin(), tracks.panGains.end(), larger.panGains.begin());
    std::swap (tracks, larger);
}

// Points a view at the first n samples of its storage and clears them: the view's clear
// flag then tells exactly whether anything was written into it.
void RenderState::pointAt (juce::AudioBuffer<float>& view, juce::AudioBuffer<float>& storage, int n) noexcept
{
    view.setDataToReferTo (storage.getArrayOfWritePointers(), 2, n);
    view.clear();
}

void RenderState::render (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out,
                          int startSample, int numSamples) noexcept
{
    if (out.getNumChannels() < 2 || startSample < 0)
        return;
    numSamples = std::min (numSamples, out.getNumSamples() - startSample);

    const Call call = beginCall (graph);
    if (! call.fits)
    {
        out.clear (startSample, numSamples);
        return;
    }

    for (int p = 0; p < numSamples; p += maxPiece)
        renderPiece (graph, position + p, out, startSample + p, std::min (maxPiece, numSamples - p), call);
}

RenderState::Call RenderState::beginCall (const RenderGraph& graph) noexcept
{
    const auto& session = graph.session();
    const auto numTracks = session.tracks.size();

    Call call;
    if (numTracks > tracks.size())
    {
        jassertfalse;   // the memory is made before a session that needs it is rendered
        call.fits = false;
        lastLatency = 0;
        return call;
    }

    for (auto& track : session.tracks)
        call.anySolo = call.anySolo || track.live->solo.load (std::memory_order_relaxed);

    // Counted without compensation too: automation follows the latency of the inserts.
    for (size_t i = 0; i < numTracks; ++i)
    {
        tracks.latency[i] = graph.trackLatency (i, session.sampleRate, true);
        if (pdcEnabled)
            call.trackLatency = std::max (call.trackLatency, tracks.latency[i]);
    }

    if (pdcEnabled)
    {
        for (size_t b = 0; b < 2; ++b)
            call.bus[b] = RenderGraph::busLatency (graph.aux (b), true);
        for (size_t b = 0; b < 4; ++b)
            call.bus[2 + b] = RenderGraph::busLatency (graph.group (b), true);
        call.busLatency = *std::max_element (call.bus.begin(), call.bus.end());
    }

    lastLatency = call.trackLatency + call.busLatency;
    return call;
}

void RenderState::beginPiece (juce::AudioBuffer<float>& out, int outStart, int n) noexcept
{
    out.clear (outStart, n);
    for (size_t b = 0; b < auxBuffers.size(); ++b)
        pointAt (auxBuffers[b], auxStorage[b], n);
    for (size_t b = 0; b < groupBuffers.size(); ++b)
        pointAt (groupBuffers[b], groupStorage[b], n);
}

void RenderState::renderPiece (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out,
                               int outStart, int n, const Call& call) noexcept
{
    beginPiece (out, outStart, n);

    for (size_t i = 0; i < graph.trackCount(); ++i)
    {
        const bool audible = runStrip (graph, i, position, outStart, n, call, { work, workStorage, midi, tracks.lag[i] });
        mixTrack (graph, i, position, work, audible, tracks.lag[i], out, outStart, n);
    }

    finishPiece (graph, out, outStart, n, call);
}

void RenderState::finishPiece (const RenderGraph& graph, juce::AudioBuffer<float>& out, int outStart, int n,
                               const Call& call) noexcept
{
    // Bus stage: the direct sum waits for the slowest bus, every bus for the others.
    if (call.busLatency > 0)
        delayThroughRings (out.getWritePointer (0, outStart), out.getWritePointer (1, outStart), n,
                           masterDelay[0].data(), masterDelay[1].data(), masterDelayPos, call.busLatency);

    for (size_t b = 0; b < 2; ++b)
        renderBusStrip (graph.aux (b), auxBuffers[b], auxGains[b], call.bus[b], n, call.busLatency, out, outStart);
    for (size_t b = 0; b < 4; ++b)
        renderBusStrip (graph.group (b), groupBuffers[b], groupGains[b], call.bus[2 + b], n, call.busLatency, out,
                        outStart);
}

bool RenderState::runStrip (const RenderGraph& graph, size_t index, juce::int64 position, int inputStart, int n,
                            const Call& call, Lane lane) noexcept
{
    Lane* lanes[1] = { &lane };
    bool audible = false;
    runStrips (graph, index, 1, position, inputStart, n, call, lanes, &audible);
    return audible;
}

// What a track's strip carries from one stage of runStrips to the next.
struct RenderState::StripStep
{
    const Track* track = nullptr;
    StripProcessor* strip = nullptr;
    const TrackLive* live = nullptr;
    StripMeters* meters = nullptr;
    Lane* lane = nullptr;
    int delay = 0;
    bool audible = true, frozen = false, silent = false;
};

void RenderState::runStrips (const RenderGraph& graph, size_t first, int count, juce::int64 position, int inputStart,
                             int n, const Call& call, Lane* const* lanes, bool* audible) noexcept
{
    const auto& session = graph.session();
    const double rate = session.sampleRate;
    count = std::min (count, maxGroup);

    StripStep steps[maxGroup];
    for (int k = 0; k < count; ++k)
        startStrip (graph, first + (size_t) k, position, inputStart, n, call, *lanes[k], steps[k]);

    // The dynamics of the group's tracks side by side.
    TrackEq::Strip eqs[maxGroup] {};
    int numEqs = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& step = steps[k];
        auto& work = step.lane->work;
        if (step.audible && ! step.frozen && step.live->eq.enabled.load (std::memory_order_relaxed))
            eqs[numEqs++] = { &step.live->eq, &step.strip->eq, work.getWritePointer (0), work.getWritePointer (1) };
    }
    TrackEq::processGroup (eqs, numEqs, n, rate);

    CompressorRun compressors[maxGroup] {};
    int numCompressors = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& step = steps[k];
        auto& work = step.lane->work;
        if (! step.audible || step.frozen)
            continue;
        if (! step.live->comp.on.load (std::memory_order_relaxed))
        {
            step.strip->compEnvelope = 0.0f;
            continue;
        }

        // The envelope moves on through silence; silence stays silence.
        step.silent = work.hasBeenCleared();
        compressors[numCompressors++] = { &step.live->comp, work.getWritePointer (0), work.getWritePointer (1),
                                          &step.strip->compEnvelope, &step.meters->compGainReduction };
    }
    processCompressorGroup (compressors, numCompressors, n, rate);

    Limiter::Run limiters[maxGroup] {};
    StripMeters* limited[maxGroup];
    int numLimiters = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& step = steps[k];
        if (step.silent)
            step.lane->work.clear();
        if (auto* memory = finishStrip (graph, first + (size_t) k, position, n, step))
        {
            limiters[numLimiters] = { &memory->limiter, &step.lane->work, 0,
                                      dbToGain (step.live->ceiling.load()) };
            limited[numLimiters++] = step.meters;
        }
    }

    // Track limiters after the faders.
    Limiter::processGroup (limiters, numLimiters, n);
    for (int k = 0; k < numLimiters; ++k)
        StripMeters::raise (limited[k]->limiterGainReduction, limiters[k].reduction);

    for (int k = 0; k < count; ++k)
    {
        if (peakMeters)
            raisePeaks (steps[k].lane->work, 0, n, steps[k].meters->peakL, steps[k].meters->peakR);
        audible[k] = steps[k].audible;
    }
}

// The strip up to its dynamics: whether it sounds, its delay, the sources, the trim and
// the input meters.
void RenderState::startStrip (const RenderGraph& graph, size_t index, juce::int64 position, int inputStart, int n,
                              const Call& call, Lane& lane, StripStep& step) noexcept
{
    const auto& session = graph.session();
    const Track& track = session.tracks[index];
    auto& strip = graph.track (index);
    const TrackLive& live = strip.strip();
    auto& meters = strip.meters();
    const double rate = session.sampleRate;
    const bool frozen = track.frozen != nullptr;
    auto& work = lane.work;

    // Delay compensation up to the slowest track, plus the track's own delay.
    const int compensation = pdcEnabled ? call.trackLatency - tracks.latency[index] : 0;
    const int own = (int) (live.delayMs.load (std::memory_order_relaxed) * 0.001 * rate);
    const int delay = std::min (compensation + std::max (own, 0), delayRingSize - 1);

    bool audible = true;
    if (auditionClipId <= 0)
    {
        const bool muted = live.mute.load (std::memory_order_relaxed);
        if (abReference)
            audible = track.reference && ! muted;
        else
            audible = ! track.reference && ! muted && (! call.anySolo || live.solo.load (std::memory_order_relaxed));
    }

    pointAt (work, lane.storage, n);

    if (audible)
    {
        addSources (track, live, position, inputStart, n, work);

        // Trim, then the meters before the dynamics.
        const float trimGain = frozen ? 1.0f : dbToGain (live.trim.load (std::memory_order_relaxed));
        const float trimFrom = strip.lastTrimGain < 0.0f ? trimGain : strip.lastTrimGain;
        if (! work.hasBeenCleared() && ! (trimFrom == 1.0f && trimGain == 1.0f))
            applyRamp (work, n, trimFrom, trimGain);
        strip.lastTrimGain = trimGain;
        if (peakMeters)
            raisePeaks (work, 0, n, meters.inPeakL, meters.inPeakR);
    }

    step.track = &track;
    step.strip = &strip;
    step.live = &live;
    step.meters = &meters;
    step.lane = &lane;
    step.delay = delay;
    step.audible = audible;
    step.frozen = frozen;
    step.silent = false;
}

// The strip after its dynamics: the inserts, the delay, fader and pan. Returns the render
// memory whose limiter is to run on the track (prepared), or null when none is.
StripProcessor::RenderMemory* RenderState::finishStrip (const RenderGraph& graph, size_t index,
                                                        juce::int64 position, int n, StripStep& step) noexcept
{
    const Track& track = *step.track;
    auto& strip = *step.strip;
    const TrackLive& live = *step.live;
    const double rate = graph.session().sampleRate;
    const bool audible = step.audible;
    const int delay = step.delay;
    auto& work = step.lane->work;

    if (audible)
    {
        if (! step.frozen)
            strip.runInserts (work, n, step.lane->midi);

        if (delay > 0)
            delayStrip (work, 0, n, strip, delay);
    }

    // How far behind the timeline the samples are at the fader, and after the limiter.
    const bool limiterOn = live.limiter.load (std::memory_order_relaxed);
    const int limiterLatency = limiterOn ? Limiter::lookaheadFor (rate) - 1 : 0;
    const int lag = std::max (0, tracks.latency[index] - limiterLatency) + delay;
    step.lane->lag = lag + limiterLatency;

    // Fader and pan (balance law): a setting glides across the piece, automation follows
    // the samples.
    const float volumeSetting = live.volumeDb.load (std::memory_order_relaxed);
    const float panSetting = live.pan.load (std::memory_order_relaxed);
    const bool inverted = live.invert.load (std::memory_order_relaxed);
    const auto* volumeLane = followsLane (live, track.volAuto) ? &track.volAuto : nullptr;
    const auto* panLane = followsLane (live, track.panAuto) ? &track.panAuto : nullptr;
    size_t volumeCursor = 0, panCursor = 0;
    const auto gainsAt = [&] (juce::int64 at) noexcept
    {
        float fader = audible ? dbToGain (volumeLane != nullptr ? automationValueAt (*volumeLane, at, volumeCursor)
                                                                : volumeSetting)
                              : 0.0f;
        if (inverted)
            fader = -fader;
        const float pan = juce::jlimit (-1.0f, 1.0f, panLane != nullptr ? automationValueAt (*panLane, at, panCursor)
                                                                          : panSetting);
        return std::array<float, 2> { { pan > 0.0f ? fader * (1.0f - pan) : fader,
                                        pan < 0.0f ? fader * (1.0f + pan) : fader } };
    };

    // An inverted track has negative gains, so only the exact pair {-1, -1} means unset.
    auto& panFrom = tracks.panGains[index];
    const juce::int64 from = position - lag;
    if (volumeLane == nullptr && panLane == nullptr)
    {
        const auto panTo = gainsAt (from);
        if (panFrom[0] == -1.0f && panFrom[1] == -1.0f)
            panFrom = panTo;
        if (! work.hasBeenCleared())
            applyStereoRamp (work, n, panFrom, panTo);
        panFrom = panTo;
    }
    else
    {
        if (! work.hasBeenCleared())
            followLanes (from, n, volumeLane, panLane, gainsAt,
                         [&work] (int offset, int count, std::array<float, 2> first, std::array<float, 2> last) noexcept
                         {
                             for (int ch = 0; ch < 2; ++ch)
                                 rampStretch (work.getWritePointer (ch, offset), count, first[(size_t) ch],
                                              last[(size_t) ch]);
                         });
        panFrom = gainsAt (from + n);
    }

    // Track limiter after the fader; switching it on starts from a reset limiter. Without
    // render memory the track has never played: the limiter would only pass silence.
    auto* memory = strip.memory();
    if (audible && memory != nullptr && limiterOn)
    {
        if (! strip.limiterPrepared || strip.limiterRate != rate)
        {
            memory->limiter.prepare (rate); // no allocation up to Limiter::maxReservedRate
            strip.limiterRate = rate;
            strip.limiterPrepared = true;
        }
        return memory;
    }

    strip.limiterPrepared = false;
    return nullptr;
}

void RenderState::mixTrack (const RenderGraph& graph, size_t index, juce::int64 position,
                            const juce::AudioBuffer<float>& work, bool audible, int lag,
                            juce::AudioBuffer<float>& out, int outStart, int n) noexcept
{
    const Track& track = graph.session().tracks[index];
    const TrackLive& live = graph.track (index).strip();

    // Post-fader sends; they switch off below -59.5 dB. Automation follows the samples.
    const juce::int64 from = position - lag;
    const std::vector<AutoPoint>* sendLanes[2] = { &track.sendAAuto, &track.sendBAuto };
    const std::atomic<float>* sendLevels[2] = { &live.sendA, &live.sendB };
    for (size_t j = 0; j < 2; ++j)
    {
        const auto* lane = followsLane (live, *sendLanes[j]) ? sendLanes[j] : nullptr;
        const float setting = sendLevels[j]->load (std::memory_order_relaxed);
        size_t cursor = 0;
        const auto gainAt = [&] (juce::int64 at) noexcept
        {
            const float level = lane != nullptr ? automationValueAt (*lane, at, cursor) : setting;
            return audible && level > -59.5f ? dbToGain (level) : 0.0f;
        };

        float& last = tracks.sendGains[index][j];
        if (lane == nullptr)
        {
            const float target = gainAt (from);
            addRamped (work, auxBuffers[j], 0, n, last < 0.0f ? target : last, target);
            last = target;
            continue;
        }

        auto& aux = auxBuffers[j];
        if (! work.hasBeenCleared())
            followLanes (from, n, lane, nullptr, gainAt, [&work, &aux] (int offset, int count, float first, float end) noexcept
            {
                if (first == 0.0f && end == 0.0f)
                    return;
                for (int ch = 0; ch < 2; ++ch)
                    addStretch (work.getReadPointer (ch, offset), aux.getWritePointer (ch, offset), count, first, end);
            });
        last = gainAt (from + n);
    }

    if (cueTarget != nullptr && cueTarget->getNumChannels() >= 2 && outStart + n <= cueTarget->getNumSamples())
    {
        const float target = audible ? dbToGain (live.cueDb.load (std::memory_order_relaxed)) : 0.0f;
        float& last = tracks.cueGains[index];
        const float from = last < 0.0f ? target : last;
        addRamped (work, *cueTarget, outStart, n, from, target);
        last = target;
    }

    const int bus = live.outBus.load (std::memory_order_relaxed);
    auto& destination = bus >= 1 && bus <= 4 ? groupBuffers[(size_t) (bus - 1)] : out;
    const int destinationStart = bus >= 1 && bus <= 4 ? 0 : outStart;
    destination.addFrom (0, destinationStart, work, 0, 0, n);
    destination.addFrom (1, destinationStart, work, 1, 0, n);
}

void RenderState::addSources (const Track& track, const TrackLive& live, juce::int64 position, int inputStart, int n,
                              juce::AudioBuffer<float>& into) noexcept
{
    if (! monitorOnly)
    {
        if (track.frozen != nullptr && auditionClipId == 0 && ! takesMuted)
        {
            // The frozen render plays as one plain clip from the start of the timeline.
            Clip whole;
            whole.asset = track.frozen;
            whole.length = track.frozen->getLength();
            renderClip (into, whole, position, n);
        }
        else
        {
            const bool skipTakes = takesMuted || auditionClipId < 0;
            const juce::int64 end = position + n;
            for (auto& clip : track.clips)
            {
                if (clip.start >= end || clip.end() <= position)
                    continue;

                if (auditionClipId > 0)
                {
                    if (clip.id != auditionClipId)
                        continue;
                }
                else if (clip.muted || clip.rejected || (skipTakes && clip.cueId != 0))
                {
                    continue;
                }

                if (track.soloLane >= 0 && clip.lane != track.soloLane)
                    continue;

                renderClip (into, clip, position, n);
            }
        }
    }

    // Acquire: the render memory of a track is made before it is armed.
    if (inputs != nullptr && numInputs > 0 && live.armed.load (std::memory_order_acquire)
        && live.monitor.load (std::memory_order_relaxed))
    {
        auto [left, right] = resolveInputChoice (live.inputMode.load (std::memory_order_relaxed), defaultInput, numInputs);
        if (right < 0)
            right = left;

        if (left >= 0 && left < numInputs && right < numInputs && inputs[left] != nullptr && inputs[right] != nullptr)
        {
            juce::FloatVectorOperations::add (into.getWritePointer (0), inputs[left] + inputStart, n);
            juce::FloatVectorOperations::add (into.getWritePointer (1), inputs[right] + inputStart, n);
        }
    }
}

void RenderState::renderBusStrip (StripProcessor& bus, juce::AudioBuffer<float>& busBuffer, float& lastGain,
                                  int busLatency, int pieceLength, int largestBusLatency, juce::AudioBuffer<float>& out,
                                  int outStart) noexcept
{
    const int n = pieceLength;
    const auto& settings = bus.strip();
    bus.runInserts (busBuffer, n, midi);

    const float target = settings.mute.load (std::memory_order_relaxed)
                             ? 0.0f
                             : dbToGain (settings.volumeDb.load (std::memory_order_relaxed));
    const float from = lastGain < 0.0f ? target : lastGain;
    if (! busBuffer.hasBeenCleared())
        applyRamp (busBuffer, n, from, target);
    lastGain = target;

    if (peakMeters)
        raisePeaks (busBuffer, 0, n, bus.meters().peakL, bus.meters().peakR);

    if (pdcEnabled && largestBusLatency - busLatency >= 1)
        delayStrip (busBuffer, 0, n, bus, std::min (largestBusLatency - busLatency, delayRingSize - 1));

    out.addFrom (0, outStart, busBuffer, 0, 0, n);
    out.addFrom (1, outStart, busBuffer, 1, 0, n);
}

} // namespace vesk
