#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vesk
{

class AudioEngine;

/** The engine's recording switches and readings: the punch range, the file format of
    takes, and what the running recording reports (whether one runs, where its first
    sample lies, blocks it lost). The targets and the takes pass through
    AudioEngine::startRecording and AudioEngine::stopRecording, which set and clear the
    running flag; the audio thread writes the readings (its side is private to the engine).

    Write order kept here: a punch range is set end first, then start (a start of 0 or
    more switches the punch on), and cleared start first. */
class RecordingControl
{
public:
    //==============================================================================
    // Message thread

    /** Records only inside [in, out) of the timeline. */
    void setPunch (juce::int64 in, juce::int64 out) noexcept;

    /** Records everything played. */
    void clearPunch() noexcept;

    /** Bit depth of recorded files (16 to 32), from the next recording on. */
    void setBits (int bits) noexcept { recordBits = bits; }

    /** The rate finished recordings are converted to. */
    void setRate (int rate) noexcept { recordRate = rate; }

    //==============================================================================
    // Any thread

    bool isRecording() const noexcept { return recording.load(); }
    juce::int64 punchIn() const noexcept { return in.load(); }       // -1: no punch
    juce::int64 punchOut() const noexcept { return out.load(); }
    int bits() const noexcept { return recordBits.load(); }
    int rate() const noexcept { return recordRate.load(); }

    /** Timeline position of the first sample of the running recording; -1 before it. */
    juce::int64 firstSample() const noexcept { return firstRecorded.load(); }

    /** Blocks the writers refused or the audio thread could not hand over since the
        recording started. */
    int droppedWrites() const noexcept { return dropped.load(); }

    /** Sub-blocks that found the streams' lock busy since the last start. */
    int lockedOutBlocks() const noexcept { return lockedOut.load(); }

    /** The most samples that waited in any writer's queue since the last start. */
    int writerHighWater() const noexcept { return highWater.load(); }

private:
    friend class AudioEngine;

    std::atomic<bool> recording { false };
    std::atomic<juce::int64> in { -1 }, out { -1 };
    std::atomic<int> recordBits { 24 };
    std::atomic<int> recordRate { 48000 };
    std::atomic<juce::int64> firstRecorded { -1 };
    std::atomic<int> dropped { 0 };
    std::atomic<int> lockedOut { 0 };
    std::atomic<int> highWater { 0 };
};

} // namespace vesk
