#pragma once

#include "dsp/Warp.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class Project;

/** What aligning one clip to the guide found, in the order of the ids asked for. */
struct AlignResult
{
    juce::int64 clipId = 0;
    double offsetMs = 0.0;        // the lag found; positive: the take moves later
    double similarity = 0.0;      // 0..1
    bool moved = false;
    double stretch = 1.0;         // not 1: the ratio the caller stretches the clip by
    juce::int64 newStart = -1;    // with a stretch: where the stretched clip goes
    juce::String note;
};

/** What aligning one clip's phrases to the guide found, in the order of the ids asked for.
    The caller applies it: with anchors, Project::warpClip with them and newStart; without
    anchors and with newStart >= 0 other than the clip's start, the clip is moved to that
    start in one undo step of its own (the alignment dialog leaves the automation where it
    is). */
struct PhraseAlignResult
{
    juce::int64 clipId = 0;
    int phrases = 0;              // take phrases kept for matching
    int matched = 0;              // of those, the ones snapped to a guide phrase
    juce::int64 newStart = -1;    // the clip's start after the whole-clip shift; -1: leave it
    std::vector<warp::Anchor> anchors;   // a warp map, from the clip's present and new start
    double offsetMs = 0.0;
    double similarity = 0.0;
    juce::String note;
};

/** Shifts each listed clip by the lag, within +-maxShiftSeconds, that lines its speech up
    with the guide's (the clips of the guide-role tracks, muted or not), judged by how its
    loudness evolves. A clip matched with at least minSimilarity is moved; with fitLength
    a clip whose speech is a little longer or shorter than the guide line it matches keeps
    its place and its result asks the caller to stretch it and to put it at newStart. The
    moves are one undo step, automation under a moved clip moving with it; a call that
    changes no start leaves none. Refusals are notes of the results ("clip non valido" also
    for a clip whose file is missing). No guide clip at all leaves results empty. Message
    thread. */
void alignClipsToGuide (std::vector<AlignResult>& results, Project& project, const std::vector<juce::int64>& clipIds,
                        double maxShiftSeconds, double minSimilarity, bool fitLength);

/** Shifts each listed clip as alignClipsToGuide does and then snaps its phrases one by one
    to the guide's phrases, as warp anchors for the caller's warp render. Speech is found
    above each signal's own background, so music under the guide is no phrase, and a
    phrase counts as matched only when its own sound fits the guide where it is to start.
    Changes nothing. Message thread. */
void alignPhrasesToGuide (std::vector<PhraseAlignResult>& results, Project& project,
                          const std::vector<juce::int64>& clipIds, double maxShiftSeconds, double minSimilarity);

} // namespace vesk
