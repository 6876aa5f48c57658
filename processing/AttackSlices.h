#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class Project;

/** The attack points of a clip's audio (`detectAttacks` on the asset's samples from the
    clip's offset for its length, at the session's rate), as positions relative to the
    clip's start, ascending. Empty when the clip is gone or its audio is missing. Message
    thread. */
std::vector<juce::int64> clipAttacks (Project& project, juce::int64 clipId, double sensitivity,
                                      double minSpacingSeconds);

/** What splitting clips at their attack points did. */
struct AttackSliceReport
{
    int clipsSplit = 0;   // clips with at least one cut
    int cuts = 0;         // cuts over all of them
};

/** Cuts each clip of ids (in ascending id order) at its attack points with
    ProjectClips::sliceClip, one undo step a clip that was cut. Clips that are gone, whose audio
    is missing, that lie on locked or frozen tracks or whose only attacks fall within 16
    samples of an edge stay whole. Each cut selects the pieces of its clip, so the pieces
    of the last clip cut stay selected. Message thread. */
AttackSliceReport sliceAtAttacks (Project& project, std::vector<juce::int64> ids, double sensitivity,
                                  double minSpacingSeconds);

} // namespace vesk
