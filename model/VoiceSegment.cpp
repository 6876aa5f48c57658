/*
 * Tells whether a list of voice segments holds both female and male ones; an empty list gives
 * false, as neither search matches.
 */
#include "model/VoiceSegment.h"

#include <algorithm>

namespace vesk::voices
{

bool hasBothGenders (const std::vector<Segment>& segments)
{
    const bool anyFemale = std::any_of (segments.begin(), segments.end(), [] (const Segment& s) { return s.female; });
    const bool anyMale = std::any_of (segments.begin(), segments.end(), [] (const Segment& s) { return ! s.female; });
    return anyFemale && anyMale;
}

} // namespace vesk::voices
