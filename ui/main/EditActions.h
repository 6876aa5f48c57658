#pragma once

#include "ui/dialogs/Dialogs.h"

#include <functional>
#include <vector>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;

namespace warp
{
struct Anchor;
}

/** The clip and time edits of the main window: the time and clip edit dialogs (insert
    and remove time, crossfade, silences, clip processing, time-stretch), joining clips
    and freezing tracks, the alignment
    of takes to the guide track, and the edits with logic of their own behind commands
    (nudges, sync points, track moves, the reference track and the A/B comparison, the
    automatic fades). Each dialog captures the selected ids, folder and rate when it
    opens. Message thread. */
class EditActions
{
public:
    EditActions (Project& project, AudioEngine& engine, MainUi& ui);
    ~EditActions();

    /** Inserts silence (false) or removes time (true) across the whole session. */
    void timeEditDialog (bool remove);
    void crossfadeDialog();
    void silenceDialog();
    /** 21 polarity, 22 reverse, 23 DC removal, 24 loudness (asks the target first). */
    void processSelected (int operation);
    /** Stretches by a percentage asked for, or each take to its cue's length. */
    void timeStretchSelected (bool fitToCue);
    /** Shifts the selected clips (or the current cue's active takes) onto the guide. */
    void alignSelectedToGuide();
    /** Warps the phrases of the same clips onto the guide's phrases. */
    void alignPhrasesSelected();
    /** Joins the selected clips of each track into one new file (refused while no track
        holds two joinable ones). */
    void joinSelected();
    /** Stops playback and freezes each live track of the list and unfreezes each frozen
        one; nothing while recording. */
    void freezeTracks (const std::vector<int>& trackIds);
    /** A stretch or warp drawn on the timeline, rendered into the "Elaborati" folder. */
    void stretchClip (juce::int64 clipId, double ratio, juce::int64 newStart);
    void warpClip (juce::int64 clipId, std::vector<warp::Anchor> anchors);
    /** The error callback of a render: shows a non-empty text while this exists. */
    std::function<void (juce::String)> renderCallback();

    //==============================================================================
    /** One frame of the session's time code and one second, in samples. */
    static juce::int64 oneFrame (const Project& project);
    static juce::int64 oneSecond (const Project& project);

    /** Moves the selected clips by frames and seconds. */
    void nudgeClips (int frames, int seconds);
    /** Moves the current track by step places. */
    void moveCurrentTrack (int step);
    void setSyncPoint();
    void removeSyncPoint();
    /** Moves the one selected clip so that its sync point meets its cue's start (or the
        play head). */
    void moveSyncPointToCue();
    void toggleAbCompare();
    /** The current track (or the selected tracks, when it is one of them) becomes a
        reference track, or stops being one. */
    void toggleReferenceTrack();
    /** Automatic fades 0, 5, 10, 25 ms and round again; kept in the settings. */
    void cycleAutoFades();
    void clearClipGainEnvelopes();

private:
    std::vector<juce::int64> clipsToAlign();
    void showForm (const dialogs::Form& request, std::function<void (EditActions&, const dialogs::FormValues&)> onConfirm);

    Project& project;
    AudioEngine& engine;
    MainUi& ui;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditActions)
    JUCE_DECLARE_NON_COPYABLE (EditActions)
};

} // namespace vesk
