#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vesk
{

/** What the live engine lets sound, switched by the message thread and copied into the
    renderer at every piece by the audio thread: the audition of one clip, the A/B
    comparison with the reference tracks, the silence of the takes while a cue records,
    and plug-in delay compensation. Any thread reads. */
class Listening
{
public:
    //==============================================================================
    // Message thread

    /** Only this clip sounds (muted or not); 0 ends the audition. */
    void audition (juce::int64 clipId) noexcept { auditionId = clipId; }

    /** Only the tracks flagged as reference sound. */
    void setReference (bool on) noexcept { abReference = on; }

    /** Clips that carry a ZEV cue are silent (while a cue records). */
    void muteTakes (bool on) noexcept { takesMuted = on; }

    void setDelayCompensation (bool on) noexcept { compensation = on; }

    //==============================================================================
    // Any thread

    juce::int64 auditionedClip() const noexcept { return auditionId.load(); }
    bool isAuditioning() const noexcept { return auditionId.load() != 0; }
    bool referenceOnly() const noexcept { return abReference.load(); }
    bool takesAreMuted() const noexcept { return takesMuted.load(); }
    bool delayCompensation() const noexcept { return compensation.load(); }

private:
    std::atomic<juce::int64> auditionId { 0 };
    std::atomic<bool> abReference { false };
    std::atomic<bool> takesMuted { false };
    std::atomic<bool> compensation { true };
};

} // namespace vesk
