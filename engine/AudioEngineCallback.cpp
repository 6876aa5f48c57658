// The audio thread of the main device: the device callback and the sub-block render.
// Nothing here waits, allocates, frees or builds a string.

#include "dsp/DbLaw.h"
#include "dsp/MeterAtomic.h"
#include "engine/AudioEngine.h"
#include "engine/InputChoice.h"

#include <cmath>

namespace vesk
{

namespace
{
// Length of a full fade between silence and unity gain, in samples. renderBlock divides the
// sub-block length by it to get the gain step, and the ramp multiplies by it to get the length
// back, so both must use the same number.
constexpr float fadeSamples = 256.0f;

// The de-click moves the gain by 1/256 per sample until it reaches its target and holds
// it there, so a start or stop takes 256 samples whatever the sub-block length.
void applyTransportRamp (juce::AudioBuffer<float>& buffer, int n, float from, float to) noexcept
{
    // The distance in gain gives the ramp's length: 0 to 0.25 over a 64-sample block is 64
    // samples, while 0 to 1 in a 512-sample block is 256 samples and the rest is held. The lower
    // limit of 1 keeps the division below from dividing by zero, and the upper limit keeps the
    // writes inside the block.
    const int length = juce::jlimit (1, n, (int) std::lround (std::abs (to - from) * fadeSamples));
    const float step = (to - from) / (float) length;
    for (int ch = 0; ch < 2; ++ch)
    {
        float* d = buffer.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
            d[i] *= from + (float) i * step;
        // At a target of 1 the samples after the ramp are already right. At 0 this silences the
        // rest of the block.
        if (to != 1.0f)
            juce::FloatVectorOperations::multiply (d + length, to, n - length);
    }
}
} // namespace

// Each device block is cut into pieces that go through renderBlock, renderCueOutputs and
// routeCueOutputs in that order, because each step uses what the one before left in the shared
// buffers. The session snapshot can change only here, before the first piece, so a whole device
// block plays one snapshot.
void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                    int numOutputChannels, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto started = juce::Time::getHighResolutionTicks();

    // Channels that nothing below writes stay silent, and the mono mix can add to its output
    // instead of overwriting it.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);

    // Swapping never drops a reference: the old snapshot waits in `pending` until the
    // message thread's next setSession releases it.
    if (snapshotLock.tryEnter())
    {
        // The flag is copied because it is reset inside the lock, while adoptTracks runs after the
        // lock is released to keep the hold short. If the lock is busy, this block plays the old
        // snapshot and the next one tries again.
        const bool swapped = hasPending;
        if (hasPending)
        {
            std::swap (pending, current);
            hasPending = false;
        }
        snapshotLock.exit();
        if (swapped)
            renderState.adoptTracks (current.trackMemory);
    }

    // With the count at zero, the tests on numInputs further down also cover a missing input
    // array.
    if (inputs == nullptr)
        numInputs = 0;

    meterDeviceInputs (inputs, numInputs, numSamples);
    meterArmedTracks (inputs, numInputs, numSamples);

    // No piece is longer than maxPiece, so a device block of two and a half pieces runs the loop
    // three times, the last time with the half.
    for (int offset = 0; offset < numSamples; offset += RenderState::maxPiece)
    {
        const int n = juce::jmin (RenderState::maxPiece, numSamples - offset);
        renderBlock (n, inputs, numInputs, offset);
        renderCueOutputs (n, inputs, numInputs, offset);

        // A single output gets the average of both sides, so 0.4 on the left and 0.2 on the right
        // play as 0.3 and the sum cannot exceed the louder side.
        if (numOutputChannels == 1)
        {
            if (outputs[0] != nullptr)
            {
                juce::FloatVectorOperations::add (outputs[0] + offset, master.getReadPointer (0), n);
                juce::FloatVectorOperations::add (outputs[0] + offset, master.getReadPointer (1), n);
                juce::FloatVectorOperations::multiply (outputs[0] + offset, 0.5f, n);
            }
        }
        else
        {
            for (int ch = 0; ch < juce::jmin (2, numOutputChannels); ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::copy (outputs[ch] + offset, master.getReadPointer (ch), n);
        }

        // This comes after the master copy, so if the headphone pair is the first pair, the cue
        // signal replaces the master there.
        routeCueOutputs (outputs, numOutputChannels, offset, n);
    }

    // Whether the next blocks spread the strips over threads follows this block's cost.
    strips.endBlock (juce::Time::getHighResolutionTicks() - started, numSamples, deviceRate.load());
}

void AudioEngine::meterDeviceInputs (const float* const* inputs, int numInputs, int numSamples) noexcept
{
    if (numInputs < 1 || inputs[0] == nullptr)
        return;

    // A mono input shows the same level on both meters.
    const float* right = numInputs > 1 && inputs[1] != nullptr ? inputs[1] : inputs[0];
    const auto l = juce::FloatVectorOperations::findMinAndMax (inputs[0], numSamples);
    const auto r = juce::FloatVectorOperations::findMinAndMax (right, numSamples);
    // The peak is the larger distance from zero: a block ranging from -0.8 to 0.5 reads 0.8.
    raiseMeterTo (inputPeakL, juce::jmax (std::abs (l.getStart()), std::abs (l.getEnd())));
    raiseMeterTo (inputPeakR, juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd())));
}

void AudioEngine::meterArmedTracks (const float* const* inputs, int numInputs, int numSamples) noexcept
{
    // The graph is the sign that a snapshot is loaded. The session is read without a test of its
    // own.
    if (current.graph == nullptr || numInputs < 1)
        return;

    for (auto& track : current.session->tracks)
    {
        auto& live = *track.live;
        if (! live.armed.load())
            continue;

        // A negative right channel means that the choice names one input, which then feeds both
        // meters. The result is checked against the device below, since a stored choice may name a
        // channel this device does not have.
        auto [left, right] = resolveInputChoice (live.inputMode.load(), defaultChoice.load(), numInputs);
        if (right < 0)
            right = left;
        if (! juce::isPositiveAndBelow (left, numInputs) || ! juce::isPositiveAndBelow (right, numInputs)
            || inputs[left] == nullptr || inputs[right] == nullptr)
            continue;

        // The input is not altered by the trim here. Scaling the peak gives the same reading as
        // scaling the samples, without a scratch buffer.
        const float gain = dbToGain (live.trim.load());
        const auto l = juce::FloatVectorOperations::findMinAndMax (inputs[left], numSamples);
        const auto r = juce::FloatVectorOperations::findMinAndMax (inputs[right], numSamples);
        const float peakL = juce::jmax (std::abs (l.getStart()), std::abs (l.getEnd())) * gain;
        const float peakR = juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd())) * gain;
        StripMeters::raise (live.meters.inPeakL, peakL);
        StripMeters::raise (live.meters.inPeakR, peakR);
        StripMeters::raise (live.meters.peakL, peakL);
        StripMeters::raise (live.meters.peakR, peakR);
    }
}

// Points the strips at the part of the device input that belongs to this sub-block. The pointers
// are moved on by the offset so that the strips count from zero. They hold only during the
// callback, which is why renderBlock sets the inputs back to null before it returns.
void AudioEngine::setRenderInputs (const float* const* inputs, int numInputs, int offset) noexcept
{
    if (numInputs < 1)
    {
        renderState.inputs = nullptr;
        renderState.numInputs = 0;
    }
    else
    {
        // Channels beyond the fixed pointer array are left out, because growing it would allocate
        // on the audio thread.
        const int count = juce::jmin (numInputs, (int) inputPointers.size());
        for (int ch = 0; ch < count; ++ch)
            inputPointers[(size_t) ch] = inputs[ch] != nullptr ? inputs[ch] + offset : nullptr;
        renderState.inputs = inputPointers.data();
        renderState.numInputs = count;
    }
    renderState.defaultInput = defaultChoice.load();
}

// Needs a loaded session, so renderBlock asks only after it has tested the graph. A track counts
// when it is both armed and set to monitor.
bool AudioEngine::anyMonitoredTrack() const noexcept
{
    for (auto& track : current.session->tracks)
        if (track.live->armed.load() && track.live->monitor.load())
            return true;
    return false;
}

// The end is the later of the last clip and the video. A video offset below zero counts as zero:
// with an offset of -2 s and a duration of 60 s at 48000 Hz the video ends at sample 2880000.
juce::int64 AudioEngine::sessionEnd() const noexcept
{
    juce::int64 end = current.clipEnd;
    if (const auto& video = current.session->video)
    {
        // The offset is moved in place by the message thread, so it is read live.
        const double seconds = juce::jmax (video->offset.load(), 0.0) + video->duration;
        end = juce::jmax (end, (juce::int64) std::llround (seconds * current.session->sampleRate));
    }
    return end;
}

// Takes one of four paths: no graph gives silence, a full stop gives at most monitored input, a
// finished fade plays out the master strip's tail, and otherwise the timeline is rendered. The
// last one covers both playing and fading out. transportGain and masterTail carry the state from
// one sub-block to the next.
void AudioEngine::renderBlock (int n, const float* const* inputs, int numInputs, int offset) noexcept
{
    const bool wasPlaying = transport.isPlaying();

    // A stop's fade-out plays on from where playback stopped: a locate asked meanwhile
    // (the stop's return to the play start among them) waits until the fade has ended.
    const bool fadingOut = ! wasPlaying && transportGain > 0.0f && current.graph != nullptr;
    if (! fadingOut)
    {
        // A negative value means that no locate is waiting. The request is taken before the
        // position is read, so the sub-block already starts at the new place.
        const auto locate = transport.takeLocate();
        if (locate >= 0)
            transport.moveTo (locate);
    }
    const juce::int64 position = transport.playPosition();
    // Only takeHeadphoneProgramme sets this to true. On the paths that return early it stays
    // false, and renderCueOutputs then clears the old headphone audio instead of playing it again.
    cueFilled = false;

    if (current.graph == nullptr)
    {
        if (! master.hasBeenCleared())
            master.clear();
        return;
    }

    const RenderGraph& graph = *current.graph;
    setRenderInputs (inputs, numInputs, offset);

    if (! wasPlaying && transportGain <= 0.0f && masterTail <= 0)
    {
        if (! master.hasBeenCleared())
            master.clear();

        // Stopped: only monitored live input passes the strips, without the master strip.
        if (renderState.inputs != nullptr && anyMonitoredTrack())
        {
            // Both monitorOnly and the inputs are put back after the call, so the next playing
            // sub-block finds the normal state.
            renderState.monitorOnly = true;
            renderState.pdcEnabled = listening.delayCompensation();
            renderState.cueTarget = nullptr;
            strips.render (renderState, graph, current.lanes.get(), position, master, 0, n);
            renderState.monitorOnly = false;
        }
        renderState.inputs = nullptr;
        // The limiter still holds audio from before the stop. It is reset at the next start, not
        // on each silent block.
        masterNeedsReset = true;
        return;
    }

    if (masterNeedsReset)
    {
        masterStrip.limiter.reset();
        masterStrip.lastGain = -1.0f;
        masterStrip.limiterReady = false;
        masterNeedsReset = false;
    }

    if (! wasPlaying && transportGain <= 0.0f)
    {
        // Faded out: the master strip still plays out what its look-ahead holds, so that
        // the fade is heard whole instead of being cut at its delayed middle.
        master.clear();
        renderState.inputs = nullptr;
        // Silence goes in to push the held samples out. With a tail of 300 and sub-blocks of 128
        // the count goes 172, 44, -84, so three sub-blocks are played before the stopped path
        // takes over.
        renderMasterStrip (masterStrip, graph.master(), master, n);
        masterTail -= n;
        return;
    }

    const float target = wasPlaying ? 1.0f : 0.0f;
    // A 64-sample sub-block moves the gain by 0.25, so four of them make a full fade. For 512
    // samples the step is 2 and the limit below cuts it at the target.
    const float step = (float) n / fadeSamples;
    const float newGain = target > transportGain ? juce::jmin (target, transportGain + step)
                                                 : juce::jmax (target, transportGain - step);

    // The input reaches the recording before any processing, while playing (not while
    // fading out).
    if (wasPlaying)
        recordSubBlock (position, n, inputs, numInputs, offset);

    const bool looping = transport.isLooping();
    const juce::int64 loopFrom = transport.loopStart();
    const juce::int64 loopTo = transport.loopEnd();

    const bool separateMix = cue.isSeparateMix();
    if (separateMix)
        cueSource.clear (0, n);

    juce::int64 h = position;
    int done = 0;
    // A sub-block that crosses the loop end is rendered in parts. With a loop from 1000 to 2000, h
    // at 1990 and n of 64, the first part has 10 samples, h returns to 1000 and the other 54 end
    // at 1054. A loop shorter than the sub-block simply goes round more than once.
    while (done < n)
    {
        renderState.pdcEnabled = listening.delayCompensation();
        renderState.auditionClipId = listening.auditionedClip();
        renderState.abReference = listening.referenceOnly();
        renderState.takesMuted = listening.takesAreMuted();
        renderState.cueTarget = separateMix ? &cueSource : nullptr;

        int m = n - done;
        if (looping && h < loopTo && loopTo - h < m)
            m = (int) (loopTo - h);

        strips.render (renderState, graph, current.lanes.get(), h, master, done, m);
        h += m;
        done += m;
        if (looping && h >= loopTo)
            h = loopFrom;
    }
    transport.moveTo (h);

    // The ramp comes before the master strip, so the limiter's look-ahead delays the fade too.
    // That is the reason for the tail set below.
    if (! master.hasBeenCleared() && ! (transportGain == 1.0f && newGain == 1.0f))
        applyTransportRamp (master, n, transportGain, newGain);
    transportGain = newGain;
    renderState.inputs = nullptr;
    if (wasPlaying)
        masterTail = 0;

    renderMasterStrip (masterStrip, graph.master(), master, n);

    const auto& masterLive = graph.master().strip();
    const int masterChainLatency = (masterLive.limiter.load() ? masterStrip.limiter.lookahead - 1 : 0)
                                   + graph.master().insertLatency (true);
    latency = masterChainLatency + renderState.lastLatency;
    // Reached on the sub-block in which the fade-out ends. The tail is as long as the master
    // strip's own delay, without the tracks' part, which lies before the fade.
    if (! wasPlaying && transportGain <= 0.0f)
        masterTail = masterChainLatency;

    loudness.process (master.getReadPointer (0), master.getReadPointer (1), n);

    {
        const float* l = master.getReadPointer (0);
        const float* r = master.getReadPointer (1);
        const int written = masterRingPos.load (std::memory_order_relaxed);
        // The mask wraps the index, which needs a power of two as ring size. The position moves
        // only after the samples are stored, so a reader that follows it does not get ahead of
        // them.
        for (int i = 0; i < n; ++i)
            masterRing[(written + i) & (masterRingSize - 1)].store ((l[i] + r[i]) * 0.5f, std::memory_order_relaxed);
        masterRingPos.fetch_add (n);
    }

    // The actor hears the master after its fader and limiter, before mono and dim.
    takeHeadphoneProgramme (n);

    // Mono and dim change only what the control-room outputs play.
    if (! master.hasBeenCleared())
    {
        if (masterLive.mono.load())
        {
            float* l = master.getWritePointer (0);
            float* r = master.getWritePointer (1);
            juce::FloatVectorOperations::add (l, r, n);
            juce::FloatVectorOperations::multiply (l, 0.5f, n);
            juce::FloatVectorOperations::copy (r, l, n);
        }
        // A gain of 0.1 is 20 dB down.
        if (masterLive.dim.load())
            master.applyGain (0, n, 0.1f);
    }

    // Comes after dim, so the beeps keep their level, and after the headphone copy, which would
    // otherwise overwrite them in the cue buffer.
    addBeeps (position, n);

    if (transport.countDown (n))
        transport.stopHere();

    // Playback runs on for one second past the end: a session ending at sample 480000 at 48000 Hz
    // stops once h is above 528000. Looping and recording are left to run.
    if (wasPlaying && ! looping && ! recording.isRecording() && sessionEnd() + (juce::int64) deviceRate.load() < h)
        transport.stopHere();
}

} // namespace vesk
