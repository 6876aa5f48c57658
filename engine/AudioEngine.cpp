/*
 * Handles the message-thread side of the audio engine (opening and closing devices, publishing
 * sessions, switching inputs) and the hook that runs before a device starts. setSession prepares a
 * session's graph and memory, then leaves them in `pending` under a spin lock for the audio thread
 * to take; `newest` keeps a message-thread copy that later calls use without locking. A device
 * start resets the master state, stores the rate and channel counts in atomics and posts the rate
 * to the message thread. ensureInputOpen judges success by those counts, so initialise must have
 * registered the engine as a callback first.
 */
#include "engine/AudioEngine.h"

#include "dsp/MeterAtomic.h"

#include <cmath>

namespace vesk
{

AudioEngine::AudioEngine (int renderThreads)
    : strips (renderThreads),
      masterRing (new std::atomic<float>[masterRingSize])
{
    // Array new does not give atomics a value before C++20, so the ring is filled with silence
    // before copyLatestMaster can read it.
    for (int i = 0; i < masterRingSize; ++i)
        masterRing[i].store (0.0f, std::memory_order_relaxed);
    master.clear();
}

AudioEngine::~AudioEngine()
{
    // The device goes first: once the callback is removed, no further device start can post an
    // update after the cancel below.
    shutdown();
    cancelPendingUpdate();
}

bool AudioEngine::initialise (const juce::XmlElement* savedState)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.sampleRate = 48000.0;
    preferred.bufferSize = 512;

    // The main device always opens without input: the input opens only when needed.
    std::unique_ptr<juce::XmlElement> state;
    if (savedState != nullptr)
    {
        // Works on a copy because the input attributes are removed below and the caller's state is
        // const. A state without "preferredInput" falls back to the device manager's own input
        // attribute.
        state = std::make_unique<juce::XmlElement> (*savedState);
        preferredInput = state->hasAttribute ("preferredInput") ? state->getStringAttribute ("preferredInput")
                                                                : state->getStringAttribute ("audioInputDeviceName");
        state->removeAttribute ("audioInputDeviceName");
        state->removeAttribute ("audioDeviceInChans");
    }

    const auto error = deviceManager.initialise (0, 2, state.get(), true, {}, &preferred);
    // Registered even when opening failed, so that a device opened later still reaches the engine.
    deviceManager.addAudioCallback (this);
    isShutDown = false;
    return error.isEmpty();
}

void AudioEngine::shutdown()
{
    if (isShutDown)
        return;
    isShutDown = true;

    // Removing the callback first ends the audio thread's use of the engine before the writer
    // thread and the devices go.
    deviceManager.removeAudioCallback (this);
    writerThread.stopThread (-1);   // asks, then waits for the write in hand to end
    secondCard.close();
    deviceManager.closeAudioDevice();
}

void AudioEngine::setSession (std::shared_ptr<const Session> session)
{
    // The end of the clips and cues is found here, once per snapshot, so that the audio
    // thread's end-of-session rule does not scan every clip of every block; and the graph
    // is built here, with the render memory the audio thread cannot make.
    Snapshot snapshot;
    if (session != nullptr)
    {
        snapshot.clipEnd = contentEnd (*session);
        // Building from the newest graph, even one the audio thread has not taken yet, carries its
        // strips over.
        snapshot.graph = RenderGraph::live (*session, newest.graph.get());
        readAhead.setSession (*session);
        snapshot.session = std::move (session);
    }
    if (snapshot.session != nullptr && strips.threadCount() > 1)
    {
        const auto numTracks = snapshot.session->tracks.size();
        // Lanes are replaced only when too few: 12 lanes go on serving 10 tracks, while a 13th
        // track makes a new set.
        snapshot.lanes = newest.lanes != nullptr && newest.lanes->size() >= numTracks
                             ? newest.lanes
                             : LiveStripPool::makeLanes (numTracks);
    }
    // Copied before trackMemory is filled, so that this memory belongs only to the snapshot handed
    // to the audio thread.
    newest = snapshot;
    if (snapshot.session != nullptr && snapshot.session->tracks.size() > RenderState::reservedTracks)
        snapshot.trackMemory = RenderState::makeTrackMemory (snapshot.session->tracks.size());

    // Declared outside the locked scope so that the old session and graph are destroyed after the
    // unlock; the audio thread only tries the lock and would miss it during a long release.
    Snapshot released;
    {
        const juce::SpinLock::ScopedLockType lock (snapshotLock);
        released = std::move (pending);
        pending = std::move (snapshot);
        hasPending = true;
    }
    // `released` (never played, or swapped out by the audio thread) goes here.
}

juce::int64 AudioEngine::contentEnd (const Session& session) noexcept
{
    juce::int64 end = 0;
    for (auto& track : session.tracks)
        for (auto& clip : track.clips)
            end = std::max (end, clip.end());
    for (auto& cue : session.adrCues)
        end = std::max (end, cue.out);
    return end;
}

bool AudioEngine::ensureInputOpen()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Tracks armed or monitored since the last publish are about to hear the input.
    if (newest.graph != nullptr)
        newest.graph->prepareMemory();

    // inputCount is written by audioDeviceAboutToStart, so it reflects the running device rather
    // than the requested setup.
    if (inputCount.load() > 0)
        return true;

    auto setup = deviceManager.getAudioDeviceSetup();
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return false;

    if (setup.inputDeviceName.isEmpty())
    {
        type->scanForDevices();
        const auto names = type->getDeviceNames (true);

        // The saved choice wins unless closeInput closed it last; then comes an input named like
        // the output device, then the system default.
        if (preferredInput.isNotEmpty() && preferredInput != closedInput && names.contains (preferredInput))
            setup.inputDeviceName = preferredInput;
        else if (names.contains (setup.outputDeviceName))
            setup.inputDeviceName = setup.outputDeviceName;
        else if (const int index = type->getDefaultDeviceIndex (true); juce::isPositiveAndBelow (index, names.size()))
            setup.inputDeviceName = names[index];
        else
            return false;
    }

    // Default channels would mean the 0 inputs requested in initialise, so channels 0 to 63 are
    // asked for explicitly.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setRange (0, 64, true);

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    // An error-free setup is not enough: the restarted device must also have reported active input
    // channels.
    return error.isEmpty() && deviceManager.getCurrentAudioDevice() != nullptr && inputCount.load() > 0;
}

void AudioEngine::setArmed (TrackLive& strip, bool armed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (armed && newest.graph != nullptr)
        newest.graph->prepareMemoryFor (strip);
    strip.armed.store (armed);
}

void AudioEngine::setMonitored (TrackLive& strip, bool monitored)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (monitored && newest.graph != nullptr)
        newest.graph->prepareMemoryFor (strip);
    strip.monitor.store (monitored);
}

juce::String AudioEngine::closeInput()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.inputDeviceName.isEmpty())
        return {};

    const auto name = setup.inputDeviceName;
    // Remembered so that ensureInputOpen passes over it as the preferred input and
    // storePreferredInput does not save it.
    closedInput = name;
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    deviceManager.setAudioDeviceSetup (setup, true);
    return name;
}

void AudioEngine::storePreferredInput (juce::XmlElement& state) const
{
    // An open input takes precedence over the remembered one.
    auto name = deviceManager.getAudioDeviceSetup().inputDeviceName;
    if (name.isEmpty())
        name = preferredInput;
    if (name.isNotEmpty() && name != closedInput)
        state.setAttribute ("preferredInput", name);
}

int AudioEngine::copyLatestMaster (float* dest, int maxCount) const noexcept
{
    // The counter wraps after about 12 hours at 48 kHz; the ring is full long before.
    const int written = masterRingPos.load();
    // A negative counter has wrapped, which means a full ring. Before the first 16384 samples only
    // those written count: 100 written and 512 asked for gives 100.
    const int available = written < 0 ? masterRingSize : juce::jmin (written, masterRingSize);
    const int count = juce::jlimit (0, available, maxCount);
    for (int i = 0; i < count; ++i)
    {
        // The mask works as a modulo because the ring size is a power of two. With 20000 written
        // and 1000 wanted, reading runs from index 19000 & 16383 = 2616 to 3615.
        const int index = (written - count + i) & (masterRingSize - 1);
        dest[i] = masterRing[index].load (std::memory_order_relaxed);
    }
    return count;
}

//==============================================================================
void AudioEngine::TestSeam::setPlayPosition (AudioEngine& engine, juce::int64 position) noexcept
{
    engine.transport.moveTo (position);
}

void AudioEngine::TestSeam::clearLocate (AudioEngine& engine) noexcept
{
    engine.transport.takeLocate();
}

void AudioEngine::TestSeam::setRecording (AudioEngine& engine, bool on, juce::int64 firstSample) noexcept
{
    // Stored before the flag, so that the first sample is already in place when recording reads as
    // on.
    engine.recording.firstRecorded = firstSample;
    engine.recording.recording = on;
}

void AudioEngine::TestSeam::setActiveInputs (AudioEngine& engine, int count) noexcept
{
    engine.inputCount = count;
}

void AudioEngine::TestSeam::setOutputLatency (AudioEngine& engine, int samples) noexcept
{
    engine.latency = samples;
}

void AudioEngine::TestSeam::raiseInputPeaks (AudioEngine& engine, float left, float right) noexcept
{
    raiseMeterTo (engine.inputPeakL, left);
    raiseMeterTo (engine.inputPeakR, right);
}

void AudioEngine::TestSeam::raiseCuePeaks (AudioEngine& engine, float left, float right) noexcept
{
    raiseMeterTo (engine.cue.peakL, left);
    raiseMeterTo (engine.cue.peakR, right);
}

void AudioEngine::TestSeam::setSpreadThreshold (AudioEngine& engine, double share) noexcept
{
    engine.strips.setThreshold (share);
}

//==============================================================================
void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const double rate = device->getCurrentSampleRate();
    deviceRate = rate;

    masterStrip.limiter.prepare (rate);
    masterStrip.limiter.reset();
    masterStrip.lastGain = -1.0f;
    masterStrip.limiterReady = false;
    loudness.prepare (rate);
    masterNeedsReset = true;
    // Playback after a restart fades up from silence, with no tail left over from the previous
    // run.
    transportGain = 0.0f;
    masterTail = 0;

    inputCount = device->getActiveInputChannels().countNumberOfSetBits();
    outputCount = device->getActiveOutputChannels().countNumberOfSetBits();

    secondCard.setMainFormat (rate, device->getCurrentBufferSizeSamples());

    // This may run off the message thread, where onDeviceRate must be called. Starts that follow
    // each other before delivery merge into one call, which reads the latest rate.
    triggerAsyncUpdate();
}

void AudioEngine::handleAsyncUpdate()
{
    if (onDeviceRate)
        onDeviceRate (deviceRate.load());
}

} // namespace vesk
