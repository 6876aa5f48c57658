#pragma once

#include "model/ProjectContext.h"

#include <functional>
#include <set>
#include <vector>

namespace vesk
{

struct ClipSource;

namespace warp
{
struct Anchor;
}

/** Renders of new files from a project's clips and tracks, reached as project.renders():
    stretch, range operations and warps of one clip, freeze, clip processing and join.
    Each checks at once and renders on a job thread; done (may be empty) is called once,
    with a refusal at once or from the completion with an empty text or an error.
    Completions find their tracks and clips again by id, place nothing in another session
    (or at another sample rate), and make all their changes one undo step of the project.
    Message thread. */
class ProjectClipRenders
{
public:
    // Stretch, range operation and warp of one clip. Each checks the clip
    // at once, renders a new 32-bit float WAV into folder on a job thread (no job status),
    // and back on the message thread gives the clip the new file in one undo step. done
    // (may be empty) is called once: with a refusal at once, else from the completion
    // with an empty text on success or an error. newStart >= 0 also moves the clip there.

    /** What processRange does to the range; value is a gain in dB for Gain and the target
        peak in dBFS for Normalize, unused otherwise. */
    enum class RangeOp : int { Gain, Normalize, FadeIn, FadeOut, Silence, Reverse, Invert, RemoveDc };

    /** ratio = new length / old length, limited to 0.25..4; keepPitch false changes pitch
        with speed like tape. */
    void stretchClip (juce::int64 clipId, double ratio, bool keepPitch, const juce::File& folder,
                      std::function<void (juce::String)> done, juce::int64 newStart = -1);
    /** from and to are positions inside the clip (0 = its first sample). */
    void processRange (juce::int64 clipId, juce::int64 from, juce::int64 to, RangeOp op, double value,
                       const juce::File& folder, std::function<void (juce::String)> done);
    void warpClip (juce::int64 clipId, std::vector<warp::Anchor> anchors, const juce::File& folder,
                   std::function<void (juce::String)> done, juce::int64 newStart = -1);

    // Freeze, clip processing and join: renders of new files on job threads. Each checks
    // at once; done (may be empty) is called once, with a refusal at once or from the
    // completion with an empty text or an error. Completions find their tracks and clips
    // again by id, place nothing in another session (or at another sample rate), and make
    // all their changes one undo step.

    /** The kinds of processClips. */
    enum ClipProcess : int
    {
        processReverse = 0,       // new file, the clip's audio reversed
        processRemoveDc = 1,      // new file, each channel less its mean (also any unknown kind)
        processPolarity = 2,      // invert toggled at once, no file
        processLoudness = 3,      // gain set so that the clip's integrated loudness is value LUFS
        processSpeechLoudness = 4 // the same, measured on speech only
    };

    /** Renders the track alone with its strip and inserts (the renderer given at
        construction; without one it fails) until two seconds
        past its last clip (muted takes left out) into folder as "<name>_freeze.wav",
        with the job status "Freeze della traccia"; the file then plays in place of the
        track's clips and inserts. Locked tracks may be frozen. */
    void freezeTrack (int trackId, const juce::File& folder, std::function<void (juce::String)> done);
    /** Live playback again, in one undo step; the file stays. Nothing when not frozen. */
    void unfreezeTrack (int trackId);
    /** Processes the listed clips on editable tracks whose files are present (a
        ClipProcess; value is the target LUFS of the loudness kinds), with the job status
        "Elaboro i clip". When some clips change and others fail, done gets the last error. */
    void processClips (const std::vector<juce::int64>& clipIds, int kind, double value, const juce::File& folder,
                       std::function<void (juce::String)> done);
    /** Mixes the listed clips of each editable track, as they sound, into one file
        ("<first asset>_join.wav") and puts one new clip without fades in their place,
        selected alone. Muted clips are left out and stay. */
    void joinClips (const std::vector<juce::int64>& clipIds, const juce::File& folder,
                    std::function<void (juce::String)> done);
    /** The number of tracks on which joinClips would join clips of the set. */
    int countJoinableTracks (const std::set<juce::int64>& clipIds) const;

private:
    friend class Project;
    explicit ProjectClipRenders (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    /** The refusal text for rendering the clip (not found, no audio, on a locked or
        frozen track, missing file), or empty when it may be rendered. */
    juce::String clipRenderRefusal (juce::int64 clipId);

    /** The frame of the clip renders. A refusal (not empty) reaches done at once.
        Otherwise render (job thread) makes the audio from the clip's source as it is now,
        or sets an error; the audio is written into folder under the asset's name + suffix
        and loaded back; the completion finds the clip by id in the session of the launch
        and calls apply (the clip, the new asset, the source rendered) between pushUndo and
        commit; the clip then plays the new file from its first sample, moved to newStart
        when that is >= 0. A failure, a vanished clip or another session change nothing
        and reach done as text. */
    void runClipRender (juce::int64 clipId, const juce::String& refusal, const juce::String& suffix,
                        const juce::File& folder, juce::int64 newStart,
                        std::function<juce::AudioBuffer<float> (const ClipSource&, juce::String& error)> render,
                        std::function<void (Clip&, const Asset&, const ClipSource&)> apply,
                        std::function<void (juce::String)> done);

    /** The text for a render launched at launchRate whose result cannot be placed since
        the session rate has changed; empty while the rate is the same. */
    juce::String rateChangedSince (double launchRate) const;

    /** Copies of the clips of the set that a join takes from the track: not muted, with
        audio whose file is present and a positive length. */
    static std::vector<Clip> joinableClips (const Track& track, const std::set<juce::int64>& clipIds);

    JUCE_DECLARE_NON_COPYABLE (ProjectClipRenders)
};

} // namespace vesk
