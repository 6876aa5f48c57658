#pragma once

#include "model/Snapshot.h"
#include "model/StripRanges.h"
#include "model/TrackLive.h"

#include <array>
#include <atomic>
#include <limits>
#include <vector>

namespace vesk
{

/** The settings of a mixer strip as tables that every list of them walks: the track object
    of the session file (writer and reader), track presets (both ways),
    copyStripSettings, mixer snapshots and role presets. A field joins a list by
    its row alone; a field of the snapshots also needs its member in StripValues.

    Rows are constant data; reading and writing them touches only the strips' atomics. */

/** Holds a type as it is, where a member is not an atomic (StripValues). */
template <typename T>
using Plain = T;

/** What a value member holds: a level (32-bit float), a whole number (int) or a switch. */
enum class ValueKind
{
    level,
    number,
    flag
};

/** One value member of a record: a level (32-bit float), a whole number (int) or a switch
    (bool), held as Holder<T>. A value passes as a double, which holds each of the three
    exactly; an atomic member is read and written with one load or one store. */
template <typename Record, template <typename> class Holder = std::atomic>
struct Member
{
    constexpr Member() noexcept = default;
    constexpr Member (Holder<float> Record::* m) noexcept : levelMember (m) {}
    constexpr Member (Holder<int> Record::* m) noexcept : numberMember (m) {}
    constexpr Member (Holder<bool> Record::* m) noexcept : flagMember (m) {}

    constexpr ValueKind kind() const noexcept
    {
        return levelMember != nullptr ? ValueKind::level : (numberMember != nullptr ? ValueKind::number : ValueKind::flag);
    }

    double get (const Record& r) const noexcept
    {
        if (levelMember != nullptr)
            return (double) static_cast<float> (r.*levelMember);
        if (numberMember != nullptr)
            return (double) static_cast<int> (r.*numberMember);
        return static_cast<bool> (r.*flagMember) ? 1.0 : 0.0;
    }

    void set (Record& r, double value) const noexcept
    {
        if (levelMember != nullptr)
            r.*levelMember = (float) value;
        else if (numberMember != nullptr)
            r.*numberMember = (int) value;
        else
            r.*flagMember = value != 0.0;
    }

    Holder<float> Record::* levelMember = nullptr;
    Holder<int> Record::* numberMember = nullptr;
    Holder<bool> Record::* flagMember = nullptr;
};

/** A value for each track role: none, dialogue, M&E, effects, guide. */
using RoleValues = std::array<float, 5>;

/** For each role, a value for each of the four EQ bands. */
using BandRoleValues = std::array<std::array<float, 4>, 5>;

/** A value field of a record embedded in the strip (the compressor, the EQ and its bands):
    its key in the record's object, its member, the value a missing key reads as, the
    limits of a value read, and its value in each role preset. */
template <typename Record, typename Roles = RoleValues>
struct RecordField
{
    const char* key;
    Member<Record> member;
    double fallback, lo, hi;
    Roles roles;
};

/** One row of the strip table. */
struct StripField
{
    /** A value of the strip or of its view, or one of the records the track object holds
        as a whole. */
    enum Kind
    {
        value,
        view,         // a value of the strip's view (viewMember)
        compressor,   // the object "comp", from compressorFields
        eq,           // the object "eq", from eqSwitch and eqBandFields
        inserts,      // the insert array
        automation    // the track's four automation lanes, written at this place of the track object
    };

    enum Saved
    {
        notSaved,
        saved,
        savedWhenSet   // written only when it differs from its fallback
    };

    const char* key = nullptr;               // key in the track object and in track presets
    Kind kind = value;
    Member<TrackLive> member;                // value rows
    Member<StripView> viewMember;            // view rows
    double fallback = 0.0, lo = 0.0, hi = 1.0;   // a missing key reads as fallback; values read are limited to lo..hi
    Saved file = notSaved;                   // in the track object of the session file
    int presetOrder = 0;                     // place among the keys of a track preset; 0: not in presets
    const char* snapshotKey = nullptr;       // key in a snapshot's strip values; null: not in snapshots
    Member<StripValues, Plain> snapshotMember;
    int snapshotOrder = 0;                   // place among the keys of the strip values
    bool copied = true;                      // copied by copyStripSettings
    const RoleValues* roles = nullptr;       // set by role presets; null: left alone

    constexpr StripField savedAlways() const noexcept { auto f = *this; f.file = saved; return f; }
    constexpr StripField savedWhenNotDefault() const noexcept { auto f = *this; f.file = savedWhenSet; return f; }
    constexpr StripField inPresets (int order) const noexcept { auto f = *this; f.presetOrder = order; return f; }
    constexpr StripField inSnapshots (int order, const char* snapKey, Member<StripValues, Plain> m) const noexcept
    {
        auto f = *this;
        f.snapshotOrder = order;
        f.snapshotKey = snapKey;
        f.snapshotMember = m;
        return f;
    }
    constexpr StripField inRolePresets (const RoleValues& values) const noexcept { auto f = *this; f.roles = &values; return f; }
};

/** A value row: key, member, fallback and limits (a switch takes 0..1). */
constexpr StripField stripValue (const char* key, Member<TrackLive> member, double fallback, double lo = 0.0, double hi = 1.0) noexcept
{
    StripField f;
    f.key = key;
    f.member = member;
    f.fallback = fallback;
    f.lo = lo;
    f.hi = hi;
    return f;
}

/** A row of the strip's view: key, member, fallback and limits. */
constexpr StripField stripViewValue (const char* key, Member<StripView> member, double fallback, double lo,
                                     double hi) noexcept
{
    StripField f;
    f.key = key;
    f.kind = StripField::view;
    f.viewMember = member;
    f.fallback = fallback;
    f.lo = lo;
    f.hi = hi;
    return f;
}

/** A row for a record the track object holds whole. The compressor and the EQ are copied
    with the strip; the inserts and the automation lanes are not settings of the strip. */
constexpr StripField stripRecord (const char* key, StripField::Kind kind) noexcept
{
    StripField f;
    f.key = key;
    f.kind = kind;
    f.copied = kind == StripField::compressor || kind == StripField::eq;
    return f;
}

namespace stripTable
{
using R = StripRanges;

constexpr double anyNumber = std::numeric_limits<int>::max();

// Role presets: none, dialogue, M&E, effects, guide.
inline constexpr RoleValues volumeByRole { 0.0f, 0.0f, -6.0f, -3.0f, -6.0f };
inline constexpr RoleValues trackTypeByRole { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f };
inline constexpr RoleValues limiterByRole { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
inline constexpr RoleValues ceilingByRole { -1.0f, -3.0f, -1.0f, -2.0f, -1.0f };

constexpr float lowShelf = TrackEq::lowShelf, peak = TrackEq::peak, highShelf = TrackEq::highShelf,
                highPass = TrackEq::highPass;
} // namespace stripTable

/** The strip's settings, in the order of the track object of the session file. */
inline constexpr StripField stripFields[] = {
    stripValue ("volumeDb", &TrackLive::volumeDb, 0.0, stripTable::R::faderMin, stripTable::R::faderMax)
        .savedAlways().inPresets (1).inSnapshots (1, "vol", &StripValues::vol).inRolePresets (stripTable::volumeByRole),
    stripValue ("pan", &TrackLive::pan, 0.0, stripTable::R::panMin, stripTable::R::panMax)
        .savedAlways().inPresets (2).inSnapshots (2, "pan", &StripValues::pan),
    stripValue ("mute", &TrackLive::mute, false).savedAlways().inSnapshots (7, "mute", &StripValues::mute),
    stripValue ("solo", &TrackLive::solo, false).savedAlways().inSnapshots (8, "solo", &StripValues::solo),
    stripValue ("inputMode", &TrackLive::inputMode, 0, -stripTable::anyNumber - 1, stripTable::anyNumber).savedAlways(),
    stripValue ("monitor", &TrackLive::monitor, false).savedWhenNotDefault(),
    stripViewValue ("height", &StripView::height, 96, stripTable::R::heightMin, stripTable::R::heightMax).savedAlways(),
    stripRecord ("inserts", StripField::inserts).savedAlways(),
    stripValue ("autoMode", &TrackLive::autoMode, 0, -stripTable::anyNumber - 1, stripTable::anyNumber).savedAlways(),
    stripValue ("invert", &TrackLive::invert, false).savedAlways().inPresets (5),
    stripValue ("outBus", &TrackLive::outBus, 0, stripTable::R::outBusMin, stripTable::R::outBusMax)
        .savedAlways().inPresets (6).inSnapshots (9, "out", &StripValues::out),
    stripValue ("trim", &TrackLive::trim, 0.0, stripTable::R::trimMin, stripTable::R::trimMax)
        .savedAlways().inPresets (3).inSnapshots (3, "trim", &StripValues::trim),
    stripValue ("delayMs", &TrackLive::delayMs, 0.0, stripTable::R::delayMin, stripTable::R::delayMax)
        .savedWhenNotDefault().inPresets (4).inSnapshots (6, "delay", &StripValues::delay),
    stripValue ("cueDb", &TrackLive::cueDb, 0.0, stripTable::R::cueMin, stripTable::R::cueMax).savedWhenNotDefault(),
    stripValue ("trackType", &TrackLive::trackType, 0, stripTable::R::roleMin, stripTable::R::roleMax)
        .savedAlways().inPresets (7).inRolePresets (stripTable::trackTypeByRole),
    stripRecord ("comp", StripField::compressor).savedAlways().inPresets (12),
    stripValue ("limiter", &TrackLive::limiter, false).savedAlways().inPresets (10).inRolePresets (stripTable::limiterByRole),
    stripValue ("ceiling", &TrackLive::ceiling, -1.0, stripTable::R::trackCeilingMin, stripTable::R::trackCeilingMax)
        .savedAlways().inPresets (11).inRolePresets (stripTable::ceilingByRole),
    stripRecord ("eq", StripField::eq).savedAlways().inPresets (13),
    stripRecord ("volAuto", StripField::automation).savedAlways(),
    stripViewValue ("autoParam", &StripView::autoParam, 0, 0, 3).savedAlways(),
    stripValue ("sendA", &TrackLive::sendA, -80.0, stripTable::R::sendMin, stripTable::R::sendMax)
        .savedAlways().inPresets (8).inSnapshots (4, "s0", &StripValues::s0),
    stripValue ("sendB", &TrackLive::sendB, -80.0, stripTable::R::sendMin, stripTable::R::sendMax)
        .savedAlways().inPresets (9).inSnapshots (5, "s1", &StripValues::s1),
    stripValue ("armed", &TrackLive::armed, false),
};

/** The compressor's settings, in the order of its object. */
inline constexpr RecordField<CompressorSettings> compressorFields[] = {
    { "on", &CompressorSettings::on, 0.0, 0.0, 1.0, { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f } },
    { "thr", &CompressorSettings::thr, -18.0, stripTable::R::thrMin, stripTable::R::thrMax, { -18.0f, -20.0f, -18.0f, -14.0f, -18.0f } },
    { "ratio", &CompressorSettings::ratio, 3.0, stripTable::R::ratioMin, stripTable::R::ratioMax, { 3.0f, 3.0f, 2.0f, 4.0f, 3.0f } },
    { "atk", &CompressorSettings::atk, 10.0, stripTable::R::atkMin, stripTable::R::atkMax, { 10.0f, 10.0f, 30.0f, 5.0f, 10.0f } },
    { "rel", &CompressorSettings::rel, 120.0, stripTable::R::relMin, stripTable::R::relMax, { 120.0f, 120.0f, 200.0f, 80.0f, 120.0f } },
    { "knee", &CompressorSettings::knee, 6.0, stripTable::R::kneeMin, stripTable::R::kneeMax, { 6.0f, 6.0f, 8.0f, 4.0f, 6.0f } },
    { "makeup", &CompressorSettings::makeup, 0.0, stripTable::R::makeupMin, stripTable::R::makeupMax, { 0.0f, 2.0f, 1.0f, 1.0f, 0.0f } },
};

/** The EQ's switch, the key "on" of its object (the bands follow under "bands"). */
inline constexpr RecordField<TrackEq> eqSwitch { "on", &TrackEq::enabled, 0.0, 0.0, 1.0, { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f } };

/** The settings of each EQ band, in the order of a band's object; a role preset gives each
    band its own value (role, then band). */
inline constexpr RecordField<TrackEq::Band, BandRoleValues> eqBandFields[] = {
    { "type", &TrackEq::Band::type, 0.0, stripTable::R::bandTypeMin, stripTable::R::bandTypeMax,
      { { { stripTable::lowShelf, stripTable::peak, stripTable::peak, stripTable::highShelf },
          { stripTable::highPass, stripTable::peak, stripTable::peak, stripTable::highShelf },
          { stripTable::highPass, stripTable::peak, stripTable::peak, stripTable::highShelf },
          { stripTable::highPass, stripTable::peak, stripTable::peak, stripTable::highShelf },
          { stripTable::lowShelf, stripTable::peak, stripTable::peak, stripTable::highShelf } } } },
    { "freq", &TrackEq::Band::freq, 1000.0, stripTable::R::freqMin, stripTable::R::freqMax,
      { { { 100.0f, 500.0f, 2500.0f, 8000.0f },
          { 80.0f, 250.0f, 3500.0f, 10000.0f },
          { 30.0f, 300.0f, 2800.0f, 9000.0f },
          { 40.0f, 350.0f, 5000.0f, 10000.0f },
          { 100.0f, 500.0f, 2500.0f, 8000.0f } } } },
    { "gain", &TrackEq::Band::gain, 0.0, stripTable::R::bandGainMin, stripTable::R::bandGainMax,
      { { { 0.0f, 0.0f, 0.0f, 0.0f },
          { 0.0f, -2.5f, 2.5f, 1.5f },
          { 0.0f, -1.5f, -2.0f, 1.0f },
          { 0.0f, -1.5f, 1.5f, 1.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f } } } },
    { "q", &TrackEq::Band::q, 1.0, stripTable::R::qMin, stripTable::R::qMax,
      { { { 0.7f, 1.0f, 1.0f, 0.7f },
          { 0.707f, 1.2f, 1.0f, 0.7f },
          { 0.707f, 0.8f, 0.9f, 0.7f },
          { 0.707f, 1.0f, 0.8f, 0.7f },
          { 0.7f, 1.0f, 1.0f, 0.7f } } } },
    { "on", &TrackEq::Band::on, 1.0, 0.0, 1.0,
      { { { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f },
          { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f } } } },
};

/** The rows of track presets and of snapshots, each in the order of its object's keys. */
const std::vector<const StripField*>& presetStripFields();
const std::vector<const StripField*>& snapshotStripFields();

/** Copies the settings and view the table marks as copied (not mono/dim, meters, chain or
    pending inserts) from one strip to another, each with one atomic store. */
void copyStripSettings (TrackLive& to, const TrackLive& from) noexcept;

/** Applies the preset of a role (clamped to 0..4: none, dialogue, M&E, effects, guide) to
    a strip: the settings the table gives role values (the EQ bands and switch, the
    compressor, the limiter switch and ceiling, the fader and trackType), each with one
    atomic store. Adds no undo step and marks nothing modified. Message thread. */
void applyRolePreset (TrackLive& strip, int role) noexcept;

/** A value as the session file and the presets write it: a level as a double, a number
    as an int, a switch as a bool. */
juce::var valueToVar (ValueKind kind, double value);

/** Reads key of object as a value of that kind: missing or unreadable gives fallback, a
    value read is limited to lo..hi. */
double readValue (ValueKind kind, const juce::var& object, const char* key, double fallback, double lo, double hi);

template <typename Record, template <typename> class Holder>
juce::var valueToVar (const Member<Record, Holder>& member, const Record& record)
{
    return valueToVar (member.kind(), member.get (record));
}

} // namespace vesk
