/*
 * Converts strip settings to juce::var objects and back, for session tracks, track presets and
 * mixer snapshots. Field tables supply the keys, fallbacks and ranges, and a writer and its reader
 * walk the same rows, so the two directions stay in step. Session tracks and presets go through
 * recordToVar and readRecord, which choose by the row's kind; snapshots work on StripValues alone.
 * Inserts that are read wait in pendingInserts, and saving joins them to the installed chain's
 * slots.
 */
#include "model/StripVar.h"

#include "model/StripFields.h"
#include "model/VarFields.h"

namespace vesk
{

namespace
{
juce::var insertObject (const juce::String& desc, bool bypass, const juce::String& state)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("desc", desc);
    o->setProperty ("bypass", bypass);
    o->setProperty ("state", state);
    return juce::var (o);
}

template <typename Record, typename Roles>
void writeFields (juce::DynamicObject& o, const RecordField<Record, Roles>* fields, size_t count, const Record& record)
{
    for (size_t i = 0; i < count; ++i)
        o.setProperty (fields[i].key, valueToVar (fields[i].member, record));
}

// Sets every field of the table, so a key missing from the object overwrites the record's setting
// with the fallback instead of leaving it.
template <typename Record, typename Roles>
void readFields (const juce::var& object, const RecordField<Record, Roles>* fields, size_t count, Record& record)
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto& f = fields[i];
        f.member.set (record, readValue (f.member.kind(), object, f.key, f.fallback, f.lo, f.hi));
    }
}

juce::var recordToVar (const StripField& f, const TrackLive& strip)
{
    switch (f.kind)
    {
        case StripField::value:      return valueToVar (f.member, strip);
        case StripField::view:       return valueToVar (f.viewMember, strip.view);
        case StripField::compressor: return compressorToVar (strip.comp);
        case StripField::eq:         return eqToVar (strip.eq);
        case StripField::inserts:
        case StripField::automation: break;
    }
    // Reached for inserts and automation, which writeStripKeys writes itself: insertsToVar needs a
    // strip that is not const, and the lanes are not part of TrackLive.
    return {};
}

// A value is read whatever it holds; the compressor and the EQ only from an object.
void readRecord (const StripField& f, const juce::var& object, TrackLive& strip)
{
    switch (f.kind)
    {
        case StripField::value:
            f.member.set (strip, readValue (f.member.kind(), object, f.key, f.fallback, f.lo, f.hi));
            break;

        case StripField::view:
            f.viewMember.set (strip.view, readValue (f.viewMember.kind(), object, f.key, f.fallback, f.lo, f.hi));
            break;

        case StripField::compressor:
            // Without the object test, a missing compressor would reach readFields and reset every
            // setting to its fallback.
            if (const auto comp = fieldValue (object, f.key); isObjectValue (comp))
                readCompressor (comp, strip.comp);
            break;

        case StripField::eq:
            if (const auto eq = fieldValue (object, f.key); isObjectValue (eq))
                readEq (eq, strip.eq);
            break;

        case StripField::inserts:
            // This appends, so reading two track objects into one strip leaves the inserts of both
            // pending.
            readInserts (fieldValue (object, f.key), strip);
            break;

        case StripField::automation:
            break;
    }
}
} // namespace

juce::var compressorToVar (const CompressorSettings& c)
{
    auto* o = new juce::DynamicObject();
    writeFields (*o, compressorFields, std::size (compressorFields), c);
    return juce::var (o);
}

juce::var eqToVar (const TrackEq& eq)
{
    juce::Array<juce::var> bands;
    for (auto& b : eq.bands)
    {
        auto* band = new juce::DynamicObject();
        writeFields (*band, eqBandFields, std::size (eqBandFields), b);
        bands.add (juce::var (band));
    }

    auto* o = new juce::DynamicObject();
    o->setProperty (eqSwitch.key, valueToVar (eqSwitch.member, eq));
    o->setProperty ("bands", bands);
    return juce::var (o);
}

void readCompressor (const juce::var& c, CompressorSettings& comp)
{
    readFields (c, compressorFields, std::size (compressorFields), comp);
}

void readEq (const juce::var& e, TrackEq& eq)
{
    readFields (e, &eqSwitch, 1, eq);

    const auto bands = fieldValue (e, "bands");
    if (! bands.isArray())
        return;

    // With two elements only bands 0 and 1 are read; with six the last two are ignored. An element
    // that lacks a key still resets that setting of its band to the fallback.
    const auto count = juce::jmin ((int) eq.bands.size(), bands.size());
    for (int i = 0; i < count; ++i)
        readFields (bands[i], eqBandFields, std::size (eqBandFields), eq.bands[(size_t) i]);
}

void writeStripKeys (juce::DynamicObject& track, TrackLive& strip, const std::function<void()>& writeLanes)
{
    for (auto& f : stripFields)
    {
        if (f.file == StripField::notSaved)
            continue;

        // A savedWhenSet value equal to its fallback is left out, as readStripKeys puts the
        // fallback back for a missing key. The kind is tested before f.member is read, since other
        // kinds hold their data elsewhere.
        if (f.kind == StripField::automation)
            writeLanes();
        else if (f.kind == StripField::inserts)
            track.setProperty (f.key, insertsToVar (strip));
        else if (! (f.file == StripField::savedWhenSet && f.kind == StripField::value && f.member.get (strip) == f.fallback))
            track.setProperty (f.key, recordToVar (f, strip));
    }
}

void readStripKeys (const juce::var& track, TrackLive& strip)
{
    // Rows marked notSaved are skipped, so reading a track leaves their current values alone
    // instead of setting fallbacks.
    for (auto& f : stripFields)
        if (f.file != StripField::notSaved)
            readRecord (f, track, strip);
}

juce::var stripPresetToVar (const juce::String& name, const TrackLive& strip)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("name", name);
    for (auto* f : presetStripFields())
        o->setProperty (f->key, recordToVar (*f, strip));
    return juce::var (o);
}

void applyStripPreset (const juce::var& preset, TrackLive& strip)
{
    for (auto* f : presetStripFields())
        readRecord (*f, preset, strip);
}

juce::var insertsToVar (TrackLive& strip)
{
    const auto chain = strip.currentChain();

    juce::Array<juce::var> list;

    if (chain != nullptr)
        for (auto& slot : chain->slots)
        {
            // Empty slots are not written, so an element's index can be lower than its slot's:
            // slots A, null, B give elements 0 and 1.
            if (slot == nullptr)
                continue;

            // An unreadDescription is written back word for word; only without one is XML made
            // from the description, and desc stays empty when there is no XML.
            auto desc = slot->unreadDescription.value_or (juce::String());
            if (! slot->unreadDescription.has_value())
                if (auto xml = slot->description.createXml())
                    desc = xml->toString();

            list.add (insertObject (desc, slot->bypass.load(), slot->currentState()));
        }

    for (auto& pending : strip.pendingInserts)
        list.add (insertObject (pending.desc, pending.bypass, pending.state));

    return list;
}

void readInserts (const juce::var& array, TrackLive& strip)
{
    if (! array.isArray())
        return;

    for (auto& element : *array.getArray())
    {
        PendingInsert insert;
        insert.desc = stringField (element, "desc", {});
        insert.state = stringField (element, "state", {});
        insert.bypass = boolField (element, "bypass", false);
        strip.pendingInserts.push_back (std::move (insert));
    }
}

juce::var stripValuesToVar (const StripValues& v)
{
    auto* o = new juce::DynamicObject();
    for (auto* f : snapshotStripFields())
        o->setProperty (f->snapshotKey, valueToVar (f->snapshotMember, v));
    return juce::var (o);
}

StripValues stripValuesFromVar (const juce::var& value)
{
    StripValues v;
    // The fallback is the value StripValues starts with, not the row's own, so a key missing from
    // the snapshot keeps the struct's default.
    for (auto* f : snapshotStripFields())
    {
        const auto& m = f->snapshotMember;
        m.set (v, readValue (m.kind(), value, f->snapshotKey, m.get (v), f->lo, f->hi));
    }
    return v;
}

} // namespace vesk
