/*
 * Stores the punch range in two separate atomics, so readers may see them between writes.
 */
#include "engine/RecordingControl.h"

namespace vesk
{

void RecordingControl::setPunch (juce::int64 punchInAt, juce::int64 punchOutAt) noexcept
{
    out = punchOutAt;
    in = punchInAt;
}

void RecordingControl::clearPunch() noexcept
{
    in = -1;
    out = -1;
}

} // namespace vesk
