// Rows, take lanes, the mapping between time and x and between automation values and y,
// the rectangles of header and clip controls, and the ruler helpers of the timeline.

#include "ui/timeline/TimelineContext.h"

#include "model/Automation.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Converts between the session's contents and the screen: tracks, take lanes, clips, buttons and
// automation points become rectangles, and mouse positions become tracks, samples and values
// again. Rows stack downwards, so trackTop() adds up the heights above a row, takes off scrollY,
// and gives the header, clip and automation functions their starting y. Horizontally, viewStart,
// samplesPerPixel and headerWidth set the scale. Nothing here edits the session, but laneLayout()
// and contentEnd() keep results in laneLayouts and trackEnds and refill them when their checks see
// a change.
constexpr int minTrackHeight = 48;
constexpr int maxTrackHeight = 400;
constexpr int maxLaneHeight = 140;
constexpr float automationInset = 8.0f;
constexpr float volumeCurve = 0.74f;
constexpr float silentBand = 0.985f;   // the part of a volume or send band above -80 dB

// Pulls a stored height into 48 to 400, so the layout code can count on at least 48 px for a
// visible row.
int liveHeight (const Track& track)
{
    return juce::jlimit (minTrackHeight, maxTrackHeight, track.live->view.height.load());
}
} // namespace

//==============================================================================
int TimelineContext::videoLaneHeight() const
{
    return project.session().video != nullptr ? videoLaneSize : 0;
}

int TimelineContext::trackAreaTop() const
{
    return rulerBottom + videoLaneHeight();
}

int TimelineContext::trackAreaHeight() const
{
    return std::max (0, viewHeight() - scrollBarSize - trackAreaTop());
}

int TimelineContext::laneWidth() const
{
    return std::max (0, viewWidth() - headerWidth - scrollBarSize);
}

int TimelineContext::laneRight() const
{
    return std::max (headerWidth, viewWidth() - scrollBarSize);
}

juce::Rectangle<int> TimelineContext::laneArea() const
{
    return { headerWidth, trackAreaTop(), laneWidth(), trackAreaHeight() };
}

float TimelineContext::sampleToX (double sample) const
{
    // Computed in double and narrowed last: sample positions hours into a session have more digits
    // than a float holds.
    return (float) ((sample - viewStart) / samplesPerPixel + headerWidth);
}

juce::int64 TimelineContext::sampleAtX (double x) const
{
    // Inverse of sampleToX(), not clamped. With headerWidth 250, 100 samples per pixel and
    // viewStart 48000, x = 260 gives 10 * 100 + 48000 = 49000.
    return (juce::int64) std::llround ((x - headerWidth) * samplesPerPixel + viewStart);
}

juce::int64 TimelineContext::playhead() const
{
    // A negative pending locate means there is none. While one waits, its target stands in for the
    // play position.
    const auto locate = engine.transport.pendingLocate();
    return locate >= 0 ? locate : engine.transport.playPosition();
}

//==============================================================================
bool TimelineContext::isGroupCollapsed (int groupId) const
{
    for (auto& group : project.session().trackGroups)
        if (group.id == groupId)
            return group.collapsed;
    return false;
}

// Height of the row without its group header; 0 when the track is hidden or its group is
// collapsed. Open take lanes make the row grow: height 100 with three lanes gives 300 px, and the
// result may pass maxTrackHeight. Group 0 means no group.
int TimelineContext::trackHeight (int i) const
{
    const auto& tracks = project.session().tracks;
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()))
        return defaultTrackHeight;

    const auto& track = tracks[(size_t) i];
    if (track.hidden || (track.group != 0 && isGroupCollapsed (track.group)))
        return 0;

    const auto h = liveHeight (track);
    return track.lanes ? std::max (h, laneHeight (i) * laneLayout (i).laneCount) : h;
}

// Must not call trackHeight(), which calls this function to size its lanes.
int TimelineContext::laneHeight (int i) const
{
    const auto& tracks = project.session().tracks;
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()))
        return defaultTrackHeight;

    return std::min (liveHeight (tracks[(size_t) i]), maxLaneHeight);
}

// A group header belongs to the first visible track in a run of the same group. Hidden tracks are
// skipped when looking back, so hiding the first member moves the header to the next. Members of a
// collapsed group are not skipped.
int TimelineContext::groupHeaderHeight (int i) const
{
    const auto& tracks = project.session().tracks;
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()))
        return 0;

    const auto& track = tracks[(size_t) i];
    if (track.group == 0 || track.hidden)
        return 0;

    for (int j = i - 1; j >= 0; --j)
        if (! tracks[(size_t) j].hidden)
            return tracks[(size_t) j].group != track.group ? groupHeaderSize : 0;

    return groupHeaderSize;
}

// Includes the group header of the track at index count, so the sum ends where that track's own
// row begins. With count equal to the number of tracks, that last term is 0.
int TimelineContext::tracksHeight (int count) const
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += groupHeaderHeight (i) + trackHeight (i);
    return sum + groupHeaderHeight (count);
}

int TimelineContext::contentHeight() const
{
    return tracksHeight ((int) project.session().tracks.size()) + 40;
}

int TimelineContext::trackTop (int i) const
{
    return trackAreaTop() + tracksHeight (i) - scrollY;
}

// Returns -1 above the first row and the track count below the last, so callers must check the
// index. A group header counts as part of the track below it. A row with no height and no header
// adds nothing and cannot be hit.
int TimelineContext::trackIndexAt (int y) const
{
    const auto c = y + scrollY - trackAreaTop();
    if (c < 0)
        return -1;

    const auto count = (int) project.session().tracks.size();
    int sum = 0;
    for (int i = 0; i < count; ++i)
    {
        sum += groupHeaderHeight (i) + trackHeight (i);
        if (sum > c)
            return i;
    }
    return count;
}

//==============================================================================
const TimelineContext::LaneLayout& TimelineContext::laneLayout (int i) const
{
    static const LaneLayout single;

    const auto& tracks = project.session().tracks;
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()) || ! tracks[(size_t) i].lanes)
        return single;

    const auto& track = tracks[(size_t) i];
    // Fingerprint of the clips' number, order, lengths, starts and ids; the unsigned arithmetic
    // may wrap. The lanes are assigned again only when it differs from the stored one. The value
    // 0, which a track with no clips gives, does not count as a match.
    auto signature = (juce::uint64) track.clips.size();
    for (auto& clip : track.clips)
        signature = signature * 1000003u + (juce::uint64) clip.length * 31u + (juce::uint64) clip.start
                    + (juce::uint64) clip.id;

    auto& layout = laneLayouts[track.id];
    if ((juce::int64) signature == layout.signature && signature != 0)
        return layout;

    std::vector<int> lanes;
    // The lane numbers come back in the order of track.clips, so index k joins the two lists
    // below.
    layout.laneCount = std::max (1, assignClipLanes (track.clips, lanes));
    layout.lanes.clear();
    for (size_t k = 0; k < lanes.size(); ++k)
        layout.lanes[track.clips[k].id] = lanes[k];
    layout.signature = (juce::int64) signature;
    return layout;
}

int TimelineContext::clipLane (int i, juce::int64 clipId) const
{
    const auto& lanes = laneLayout (i).lanes;
    const auto found = lanes.find (clipId);
    return found != lanes.end() ? found->second : 0;
}

juce::Rectangle<float> TimelineContext::clipBounds (int i, const Clip& clip) const
{
    const auto x = sampleToX ((double) clip.start);
    const auto w = (float) (clip.length / samplesPerPixel);
    const auto top = (float) trackTop (i);
    const auto& tracks = project.session().tracks;

    if (juce::isPositiveAndBelow (i, (int) tracks.size()) && tracks[(size_t) i].lanes)
    {
        // Lanes stack from the row's top with 4 px free on both sides: at lane height 100, lane 2
        // starts at top + 204 and is 92 px high.
        const auto lh = (float) laneHeight (i);
        return { x, top + (float) clipLane (i, clip.id) * lh + 4.0f, w, lh - 8.0f };
    }

    return { x, top + 4.0f, w, (float) trackHeight (i) - 8.0f };
}

double TimelineContext::timelineLength() const
{
    // Whatever the ruler marks counts as much as the clips: cues imported hours after the
    // last clip must stay within reach.
    const auto& session = project.session();
    auto end = contentEnd();
    for (const auto& cue : session.adrCues)
        end = std::max ({ end, cue.in, cue.out });
    for (const auto& marker : session.markers)
        end = std::max ({ end, marker.pos, marker.end });
    end = std::max ({ end, project.settings().exportOut, engine.transport.loopEnd() });

    const auto rate = session.sampleRate;
    // Leaves 60 s after the last item and at least 300 s in all: an end at 100 s gives 300 s, one
    // at 400 s gives 460 s.
    return std::max ((double) end + 60.0 * rate, 300.0 * rate);
}

juce::int64 TimelineContext::contentEnd() const
{
    const auto& tracks = project.session().tracks;
    const auto& revisions = project.revisions();
    // More entries than tracks means some tracks are gone. The loop below rebuilds whatever is
    // still needed.
    if (trackEnds.size() > tracks.size())
        trackEnds.clear();

    // A track is read again when its revision moved, and when its clips were added to or
    // taken away from (or replaced) without an edit's end.
    juce::int64 end = 0;
    for (const auto& track : tracks)
    {
        const auto revision = revisions.track (track.id);
        auto& seen = trackEnds[track.id];
        // Revision 0 does not count as up to date, so such a track is read each time. The stored
        // clip pointer is only compared, not followed.
        if (seen.revision != revision || revision == 0 || seen.clips != track.clips.data() || seen.count != track.clips.size())
        {
            seen.revision = revision;
            seen.clips = track.clips.data();
            seen.count = track.clips.size();
            seen.end = 0;
            for (const auto& clip : track.clips)
                seen.end = std::max (seen.end, clip.start + clip.length);
        }
        end = std::max (end, seen.end);
    }
    return end;
}

//==============================================================================
double TimelineContext::rulerStep() const
{
    static constexpr double steps[] = { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10,
                                        15, 30, 60, 120, 300, 600, 1800, 3600 };

    // Takes the smallest step that puts marks at least 90 px apart. At 48000 Hz and 480 samples
    // per pixel, 0.5 s is 50 px and fails, while 1 s is 100 px and is chosen.
    for (auto s : steps)
        if (s * project.session().sampleRate / samplesPerPixel >= 90.0)
            return s;
    return 3600.0;
}

// The step decides the number of decimals, and hours appear only from one hour on. At step 1, 3725
// s reads 1:02:05; at step 0.5, 5 s reads 0:05.0.
juce::String TimelineContext::formatRulerTime (double seconds, double step)
{
    // Whole milliseconds first, so that a tick summed up to 59.9999999 s reads 1:00.
    const auto t = std::round (std::abs (seconds) * 1000.0) / 1000.0;
    const auto hours = (int) (t / 3600.0);
    const auto minutes = (int) ((t - hours * 3600.0) / 60.0);
    const auto secs = t - hours * 3600.0 - minutes * 60.0;

    juce::String secondsText;
    if (step >= 1.0)
        secondsText = juce::String ((int) secs).paddedLeft ('0', 2);
    else
    {
        const auto decimals = step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
        secondsText = juce::String (secs, decimals).paddedLeft ('0', 3 + decimals);
    }

    juce::String text = seconds < 0.0 && t > 0.0 ? "-" : "";
    if (hours > 0)
        text << hours << ":" << juce::String (minutes).paddedLeft ('0', 2) << ":" << secondsText;
    else
        text << minutes << ":" << secondsText;
    return text;
}

//==============================================================================
int TimelineContext::headerButtonRow (int i) const
{
    // From 88 px up the buttons sit below the name, otherwise beside it. paintTrackHeader() uses
    // the same 88 for its compact layout, so change both together.
    return trackTop (i) + (trackHeight (i) >= 88 ? 23 : 9);
}

int TimelineContext::smallButtonRow (int i) const
{
    return trackTop (i) + (trackHeight (i) >= 88 ? 50 : 36);
}

juce::Rectangle<int> TimelineContext::lockButtonBounds (int i) const
{
    return { headerWidth - 176, headerButtonRow (i), 26, 20 };
}

juce::Rectangle<int> TimelineContext::armButtonBounds (int i) const
{
    return { headerWidth - 148, headerButtonRow (i), 26, 20 };
}

juce::Rectangle<int> TimelineContext::muteButtonBounds (int i) const
{
    return { headerWidth - 120, headerButtonRow (i), 26, 20 };
}

juce::Rectangle<int> TimelineContext::soloButtonBounds (int i) const
{
    return { headerWidth - 92, headerButtonRow (i), 26, 20 };
}

juce::Rectangle<int> TimelineContext::trimKnobBounds (int i) const
{
    return { headerWidth - 46, trackTop (i) + 4, 40, 64 };
}

juce::Rectangle<int> TimelineContext::autoModeButtonBounds (int i) const
{
    // The lower row runs from the left in two fixed sets. Below 250 px the buttons start at 42,
    // 80, 120 and 143 with 3 px gaps; otherwise at 42, 86, 134 and 160 with 4 px gaps. Widening
    // one means moving those after it.
    return { 42, smallButtonRow (i), headerWidth < 250 ? 35 : 40, 18 };
}

juce::Rectangle<int> TimelineContext::autoLaneButtonBounds (int i) const
{
    const auto narrow = headerWidth < 250;
    return { narrow ? 80 : 86, smallButtonRow (i), narrow ? 37 : 44, 18 };
}

juce::Rectangle<int> TimelineContext::monitorButtonBounds (int i) const
{
    const auto narrow = headerWidth < 250;
    return { narrow ? 120 : 134, smallButtonRow (i), narrow ? 20 : 22, 18 };
}

juce::Rectangle<int> TimelineContext::inputButtonBounds (int i) const
{
    const auto narrow = headerWidth < 250;
    return { narrow ? 143 : 160, smallButtonRow (i), narrow ? 38 : 46, 18 };
}

juce::Rectangle<int> TimelineContext::meterBounds (int i) const
{
    const auto top = trackTop (i);
    const auto h = trackHeight (i);
    const auto width = headerWidth - 100;

    if (h >= 96)
        return { 42, top + 70, width, 20 };
    if (h >= 76)
        return { 42, top + (h < 88 ? 60 : 74), width, 8 };
    // Below 66 px the lower button row is not painted, and the meter moves up into its place.
    return { 42, h < 66 ? top + 36 : top + h - 16, width, 8 };
}

juce::Rectangle<float> TimelineContext::envelopeButtonBounds (int i, const Clip& clip) const
{
    return envelopeButtonIn (clip, clipBounds (i, clip), (float) headerWidth);
}

juce::Rectangle<float> TimelineContext::envelopeButtonIn (const Clip& clip, juce::Rectangle<float> r, float laneLeft) const
{
    if (tool != Tool::select && tool != Tool::clipEnvelope)
        return {};
    if (clip.asset == nullptr || clip.asset->missing)
        return {};
    if (r.getWidth() < 70.0f || r.getHeight() < 46.0f)
        return {};

    // Keeps the button in view when the clip begins left of the lane: with laneLeft 250 and a clip
    // at x = 100, it stands at 257.
    return { std::max (laneLeft, r.getX()) + 7.0f, r.getBottom() - 22.0f, 20.0f, 15.0f };
}

juce::Rectangle<float> TimelineContext::gainHandleBounds (int i, const Clip& clip) const
{
    return gainHandleBeside (envelopeButtonBounds (i, clip));
}

juce::Rectangle<float> TimelineContext::gainHandleBeside (juce::Rectangle<float> button)
{
    if (button.isEmpty())
        return {};

    return { button.getRight() + 5.0f, button.getY() - 0.5f, 16.0f, 16.0f };
}

//==============================================================================
float TimelineContext::automationValueToY (int i, int lane, float value) const
{
    const auto top = (float) trackTop (i);
    const auto h = (float) trackHeight (i);
    float t;

    // t runs from 0 at the top inset to 1 at the bottom one. Pan 1 is at the top and -1 at the
    // bottom. Volume spans 12 to -60 dB: 0 dB gives 12 / 72 = 0.167, raised to 0.74 about 0.27.
    // The clamp comes before the power, since a negative base would give NaN. Sends reach -60 dB
    // at 0.985, and -79.5 dB or less sits at the bottom.
    if (lane == lanePan)
        t = (1.0f - juce::jlimit (-1.0f, 1.0f, value)) / 2.0f;
    else if (lane == laneVolume)
        t = std::pow (juce::jlimit (0.0f, 1.0f, (12.0f - value) / 72.0f), volumeCurve);
    else
        t = value <= -79.5f ? 1.0f : juce::jlimit (0.0f, 1.0f, -value / 60.0f) * silentBand;

    return top + automationInset + t * (h - 2.0f * automationInset);
}

float TimelineContext::automationYToValue (int i, int lane, float y) const
{
    const auto top = (float) trackTop (i);
    const auto h = (float) trackHeight (i);
    // The divisor is at least 1, because a collapsed row has height 0 and the insets would make it
    // negative.
    const auto t = juce::jlimit (0.0f, 1.0f, (y - top - automationInset) / std::max (h - 2.0f * automationInset, 1.0f));

    if (lane == lanePan)
    {
        const auto pan = 1.0f - 2.0f * t;
        return std::abs (pan) < 0.03f ? 0.0f : pan;
    }

    if (t > silentBand)
        return -80.0f;

    if (lane == laneVolume)
        return 12.0f - 72.0f * std::pow (t, 1.0f / volumeCurve);

    return t * -60.0f / silentBand;
}

// Sets i even on failure, to -1 or the track count, but sets lane only on success. The result
// points at the track's list and is not a copy.
const std::vector<AutoPoint>* TimelineContext::shownAutomationAt (int y, int& i, int& lane) const
{
    i = trackIndexAt (y);
    const auto& tracks = project.session().tracks;
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()))
        return nullptr;

    const auto& track = tracks[(size_t) i];
    lane = track.live->view.autoParam.load();
    return &automationLane (track, lane);
}

bool TimelineContext::automationPointAt (juce::Point<int> p, int& trackIndex, int& pointId) const
{
    int i = -1, lane = 0;
    const auto* points = shownAutomationAt (p.y, i, lane);
    if (points == nullptr)
        return false;

    for (auto& point : *points)
    {
        const auto x = sampleToX ((double) point.time);
        const auto y = automationValueToY (i, lane, point.value);
        if (std::abs (x - (float) p.x) <= 8.0f && std::abs (y - (float) p.y) <= 8.0f)
        {
            trackIndex = i;
            pointId = point.id;
            return true;
        }
    }
    return false;
}

bool TimelineContext::automationSegmentAt (juce::Point<int> p, int& trackIndex, int& pointA, int& pointB) const
{
    int i = -1, lane = 0;
    const auto* shown = shownAutomationAt (p.y, i, lane);
    if (shown == nullptr)
        return false;

    const auto& points = *shown;
    const auto px = (float) p.x;

    for (size_t k = 0; k + 1 < points.size(); ++k)
    {
        const auto x1 = sampleToX ((double) points[k].time);
        const auto x2 = sampleToX ((double) points[k + 1].time);
        // Skipping segments under 1 px wide also keeps the division below away from zero.
        if (px < x1 || px > x2 || x2 - x1 < 1.0f)
            continue;

        const auto y1 = automationValueToY (i, lane, points[k].value);
        const auto y2 = automationValueToY (i, lane, points[k + 1].value);
        // Height of the straight line at px: from (100, 40) to (200, 80), px = 150 gives 60, so a
        // y from 54 to 66 hits.
        const auto y = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
        if (std::abs (y - (float) p.y) <= 6.0f)
        {
            trackIndex = i;
            pointA = points[k].id;
            pointB = points[k + 1].id;
            return true;
        }
    }
    return false;
}

} // namespace vesk
