#pragma once

#include "export/ExportOptions.h"
#include "export/Measure.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** The text with "&", "<" and ">" written as entities (in that order, so the entities
    are not escaped again); quotes stay. */
juce::String htmlEscape (const juce::String& text);

/** The one-line HTML5 page of a delivery package: the base name, the date, the format,
    depth and rate of options, the duration, the preset; one table row per report row
    (file name, peak, true peak, loudness or "n/d", range or "-"); how the MIX was
    normalised (loudness only); a warning when tracks with clips reach only the MIX, and
    one for each file whose signal passed 0 dBFS. */
juce::String buildDeliveryReport (const ExportOptions& options, const std::vector<ExportReportRow>& rows,
                                  const MixInfo& mix, int tracksNotOnRoleBus, double durationSeconds,
                                  const juce::String& baseName);

} // namespace vesk
