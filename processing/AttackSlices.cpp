/*
 * Turns the attacks found in each clip's audio into cuts: detection gives positions inside the
 * clip, the loop moves them onto the timeline, and the slicer's count feeds the report.
 */
#include "processing/AttackSlices.h"

#include "dsp/AudioAnalysis.h"
#include "model/Project.h"

#include <algorithm>

namespace vesk
{

std::vector<juce::int64> clipAttacks (Project& project, juce::int64 clipId, double sensitivity,
                                      double minSpacingSeconds)
{
    const auto* clip = project.findClip (clipId);
    if (clip == nullptr || clip->asset == nullptr || clip->asset->missing)
        return {};

    return detectAttacks (clip->asset->buffer, clip->offset, clip->length, project.session().sampleRate, sensitivity,
                          minSpacingSeconds);
}

AttackSliceReport sliceAtAttacks (Project& project, std::vector<juce::int64> ids, double sensitivity,
                                  double minSpacingSeconds)
{
    // The ids are the caller's copy: every cut replaces the project's selection.
    std::sort (ids.begin(), ids.end());
    // std::unique drops only neighbouring repeats, so it needs the sort above; an id given twice
    // is then sliced once.
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());

    AttackSliceReport report;
    for (const auto id : ids)
    {
        auto positions = clipAttacks (project, id, sensitivity, minSpacingSeconds);
        if (positions.empty())
            continue;

        // Positions came back, so the clip exists. An attack at 4800 in a clip that starts at
        // 96000 becomes a cut at 100800.
        const auto start = project.findClip (id)->start;
        for (auto& p : positions)
            p += start;

        if (const auto cuts = project.clips().sliceClip (id, std::move (positions)); cuts > 0)
        {
            ++report.clipsSplit;
            report.cuts += cuts;
        }
    }
    return report;
}

} // namespace vesk
