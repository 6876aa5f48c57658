#pragma once

#include <vector>

namespace vesk
{

/** One delivery target of the loudness panel. */
struct LoudnessTarget
{
    const char* name;          // text of the row in the target selector
    double target;             // integrated loudness, LUFS
    double maxTruePeak;        // highest allowed true peak, dBTP
    double tolerance;          // allowed deviation from target, LU
    const char* description;   // one line shown under the readings
};

/** The fixed, ordered table of loudness targets; the session's `loudnessStandard` is an
    index into it (below 1 = no target). Built once, on first use; any thread. */
const std::vector<LoudnessTarget>& loudnessTargets();

} // namespace vesk
