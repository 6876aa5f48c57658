#pragma once

#include "model/StripFields.h"

#include <limits>
#include <utility>
#include <vector>

namespace vesk
{

class Project;

/** The one way the windows and the control surface change the values of a strip. A
    strip is named by its id (a track's id; -1 the master; -2, -3 the FX returns; -10..-13
    the group buses) and, where the caller holds it, by the strip itself; a field by its
    row of the strip table (stripRow).

    Each set stores the value with one atomic store, raises the strip's revision
    (Project::revisions().strip) and marks the session modified (no undo step, nothing
    published). Between begin and end of a gesture on a lane field (volume, pan, send A,
    send B) of a track whose automation is in write mode, a value set while the transport
    plays is also written into the lane at the play position; end closes that write as
    one undo step. The transport comes from the project's links.

    Message thread only: the audio thread reads the strips, never calls this. */
class StripControl
{
public:
    explicit StripControl (Project& project);

    /** Whether a set marks the session modified; a caller that marks it once at the end
        of its own gesture (a row height drag) leaves it unmarked meanwhile. */
    enum class Marking
    {
        markModified,
        leaveUnmarked
    };

    /** A gesture on a field of a strip begins (a press on its control). */
    void begin (TrackLive& strip, int stripId, const StripField& field);
    void set (TrackLive& strip, int stripId, const StripField& field, double value,
              Marking marking = Marking::markModified);
    /** The gesture ends: a touch write of its lane ends with it. */
    void end (TrackLive& strip, int stripId, const StripField& field);

    /** The same, for the strip with this id in the project's session; nothing when there is none. */
    void begin (int stripId, const StripField& field);
    void set (int stripId, const StripField& field, double value, Marking marking = Marking::markModified);
    void end (int stripId, const StripField& field);

    /** A compressor setting, the EQ switch and a setting of EQ band (0..3). */
    void setCompressor (TrackLive& strip, int stripId, const RecordField<CompressorSettings>& field, double value);
    void setEqOn (TrackLive& strip, int stripId, bool on);
    void setBand (TrackLive& strip, int stripId, int band, const RecordField<TrackEq::Band, BandRoleValues>& field,
                  double value);
    /** Applies the preset of a role (TrackLive::applyRolePreset). */
    void applyRolePreset (TrackLive& strip, int stripId, int role);

    /** The listening switches: never part of the session, so nothing is marked. */
    enum class Listening
    {
        mono,
        dim
    };
    void setListening (TrackLive& strip, int stripId, Listening which, bool on);

    /** The strip with this id in the project's session, or null. */
    TrackLive* findStrip (int stripId) const;
    /** The id of a strip of the project's session, or noStrip for one it does not hold. */
    int idOf (const TrackLive& strip) const;
    static constexpr int noStrip = std::numeric_limits<int>::min();

    /** The automation lane a field writes (0 volume, 1 pan, 2 send A, 3 send B), or -1. */
    static int laneOf (const StripField& field) noexcept;

private:
    void changed (int stripId, Marking marking);

    Project& project;
    std::vector<std::pair<int, const StripField*>> gestures;   // begun and not yet ended
};

/** The row of the strip table with this key (model/StripFields.h); a key the table lacks
    is a programming error (asserted) and gives a row no set writes. */
const StripField& stripRow (const char* key) noexcept;

} // namespace vesk
