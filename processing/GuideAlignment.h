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
    int matched = 0;              // of those, the ones placed on the guide
    juce::int64 newStart = -1;    // the clip's start after its shift; -1: leave it
    std::vector<warp::Anchor> anchors;   // a warp map, from the clip's present and new start
    double offsetMs = 0.0;        // the shift to newStart, or the whole take's lag when refused
    double similarity = 0.0;      // the phrases' similarities by their length, 0 for those not placed;
                                  // the whole take's when none was placed
    juce::String note;
};

/** Shifts each listed clip by the lag, within +-maxShiftSeconds, that lines its speech up
    with the guide's (the clips of the guide-role tracks, muted or not), judged by how its
    loudness evolves. A clip matched with at least minSimilarity is moved, one with less
    than 1.2 s of speech only when its finer shape agrees too (the shorter, the closer: a
    lone word's loudness fits many words); with fitLength
    a clip whose speech is a little longer or shorter than the guide line it matches keeps
    its place and its result asks the caller to stretch it and to put it at newStart. The
    moves are one undo step, automation under a moved clip moving with it; a call that
    changes no start leaves none. Refusals are notes of the results ("clip non valido" also
    for a clip whose file is missing; a clip on a locked or frozen track stays where it
    is). No guide clip at all leaves results empty. Message thread. */
void alignClipsToGuide (std::vector<AlignResult>& results, Project& project, const std::vector<juce::int64>& clipIds,
                        double maxShiftSeconds, double minSimilarity, bool fitLength);

/** Places each listed clip's phrases one by one on the guide (the clips of the guide-role
    tracks, muted or not), as warp anchors for the caller's warp render, so that a take
    whose pauses or pace differ from the guide's lands sentence by sentence. The take's
    phrases are found above its own background; each is matched by its own sound within
    maxShiftSeconds, the first where it fits best, each later one near where the one before
    put it, and counts only with minSimilarity and when its first 0.3 s fit where it is to
    start. A take is aligned when half of its speech or more was placed (a take without
    phrases, such as a lone syllable, when it matches as a whole): newStart shifts the clip
    by the first placed phrase's move, the anchors move the others. The refusals are
    those of alignClipsToGuide, the similarity being the phrases' (the whole take's when
    none was placed). Changes nothing. Message thread. */
void alignPhrasesToGuide (std::vector<PhraseAlignResult>& results, Project& project,
                          const std::vector<juce::int64>& clipIds, double maxShiftSeconds, double minSimilarity);

/** The note of a take whose phrases were placed: "2 frasi su 3 agganciate alla guida",
    each count with its own form. Any thread. */
juce::String phraseAlignNote (int matched, int phrases);

} // namespace vesk
