/*
 * Builds the juce::var tree that holds a track for the session's JSON, and walks the media paths
 * that tree contains. trackToVar assembles it from the smaller builders, and both it and
 * forEachMediaPath resolve files through pathOf, so a change to which clips one of them covers has
 * to be made in the other. The lane keys tie trackToVar to laneUnder: a writer can ask for empty
 * lanes, fetch each lane by its key and stream the points with writeLane, whose output must keep
 * the shape laneToVar gives.
 */
#include "model/TrackVar.h"

#include "model/StripVar.h"
#include "model/TrackPicture.h"

namespace vesk
{

namespace
{
// An entry in paths wins over the asset's own file. A null asset gives an empty string, which
// clipToVar still writes under "file".
juce::String pathOf (const std::shared_ptr<Asset>& asset, const MediaPaths* paths)
{
    if (asset == nullptr)
        return {};
    if (paths != nullptr)
        if (const auto it = paths->find (asset.get()); it != paths->end())
            return it->second;
    return asset->file.getFullPathName();
}

// writeLane repeats this order and the widening to double, so the two must change together.
juce::var pointToVar (juce::int64 time, float value)
{
    return juce::Array<juce::var> { juce::var (time), juce::var ((double) value) };
}

// trackToVar dereferences what laneUnder returns for each of these, so a key added to its loop
// needs a case in laneUnder too, or a null pointer is read.
const juce::Identifier volAutoKey ("volAuto"), panAutoKey ("panAuto"), sendAAutoKey ("sendAAuto"), sendBAutoKey ("sendBAuto");

juce::var laneToVar (const std::vector<AutoPoint>& lane)
{
    juce::Array<juce::var> points;
    points.ensureStorageAllocated ((int) lane.size());
    for (auto& p : lane)
        points.add (pointToVar (p.time, p.value));
    return points;
}

juce::var clipToVar (const Clip& c, const MediaPaths* paths)
{
    // Reference counted: the var made at the return takes ownership, so a return before it would
    // leak the object.
    auto* o = new juce::DynamicObject();
    o->setProperty ("file", pathOf (c.asset, paths));
    o->setProperty ("start", c.start);
    o->setProperty ("offset", c.offset);
    o->setProperty ("length", c.length);
    o->setProperty ("gainDb", (double) c.gainDb);
    o->setProperty ("fadeIn", c.fadeIn);
    o->setProperty ("fadeOut", c.fadeOut);

    if (c.name.isNotEmpty())
        o->setProperty ("name", c.name);
    if (c.muted)
        o->setProperty ("muted", true);
    if (c.invert)
        o->setProperty ("invert", true);
    // Zero is a real sync value and is written; only negative ones are left out.
    if (c.sync >= 0)
        o->setProperty ("sync", c.sync);

    if (! c.env.empty())
    {
        juce::Array<juce::var> env;
        for (auto& p : c.env)
            env.add (pointToVar (p.time, p.value));
        o->setProperty ("env", env);
    }

    if (c.xShape != 0)
        o->setProperty ("xShape", c.xShape);

    // Take fields belong to takes only.
    if (c.cueId != 0)
    {
        o->setProperty ("cueId", c.cueId);
        o->setProperty ("takeNo", c.takeNo);
        if (c.rating > 0)
            o->setProperty ("rating", c.rating);
        if (c.rejected)
            o->setProperty ("rejected", true);
    }

    return juce::var (o);
}
} // namespace

juce::var clipsToVar (const std::vector<Clip>& clips, const MediaPaths* paths)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) clips.size());
    for (auto& c : clips)
        list.add (clipToVar (c, paths));
    return list;
}

juce::var trackToVar (const Track& t, const MediaPaths* paths, bool lanePoints)
{
    auto& s = *t.live;
    auto* o = new juce::DynamicObject();

    o->setProperty ("name", t.name);
    o->setProperty ("group", t.group);
    if (t.locked)
        o->setProperty ("locked", true);
    if (t.frozen != nullptr)
        o->setProperty ("frozenFile", pathOf (t.frozen, paths));
    if (t.hidden)
        o->setProperty ("hidden", true);
    if (t.reference)
        o->setProperty ("reference", true);
    if (t.lanes)
        o->setProperty ("lanes", true);
    o->setProperty ("colour", t.colour.toString());
    if (t.icon != 0)
        o->setProperty ("icon", t.icon);

    const auto picture = imageToBase64Png (t.image);
    if (picture.isNotEmpty())
        o->setProperty ("image", picture);

    // The lanes are written from the callback, so writeStripKeys decides where they fall among the
    // strip's keys.
    writeStripKeys (*o, s, [&]
    {
        for (auto* key : { &volAutoKey, &panAutoKey, &sendAAutoKey, &sendBAutoKey })
            o->setProperty (*key, lanePoints ? laneToVar (*laneUnder (t, *key)) : juce::var (juce::Array<juce::var>()));
    });
    o->setProperty ("clips", clipsToVar (t.clips, paths));

    if (! t.versions.empty())
    {
        // The active version's clips are the track's own `clips`.
        juce::Array<juce::var> versions;
        for (auto& v : t.versions)
        {
            auto* version = new juce::DynamicObject();
            version->setProperty ("id", v.id);
            version->setProperty ("name", v.name);
            // With versions 1 and 2 and version 2 active, version 1 carries its clips while
            // version 2 has only its id and name.
            if (v.id != t.activeVersion)
                version->setProperty ("clips", clipsToVar (v.clips, paths));
            versions.add (juce::var (version));
        }
        o->setProperty ("versions", versions);
        o->setProperty ("activeVersion", t.activeVersion);
    }

    return juce::var (o);
}

// A path is visited once per use, not once per file: three clips of one asset give three calls.
void forEachMediaPath (const Track& t, const MediaPaths* paths, const std::function<void (const juce::String&)>& visit)
{
    if (t.frozen != nullptr)
        visit (pathOf (t.frozen, paths));
    for (auto& c : t.clips)
        visit (pathOf (c.asset, paths));
    for (auto& v : t.versions)
        if (v.id != t.activeVersion)
            for (auto& c : v.clips)
                visit (pathOf (c.asset, paths));
}

// The pointer leads into the track itself, so it lasts no longer than the track.
const std::vector<AutoPoint>* laneUnder (const Track& t, const juce::Identifier& key)
{
    if (key == volAutoKey)   return &t.volAuto;
    if (key == panAutoKey)   return &t.panAuto;
    if (key == sendAAutoKey) return &t.sendAAuto;
    if (key == sendBAutoKey) return &t.sendBAuto;
    return nullptr;
}

// Two points come out as [[t1, v1], [t2, v2]]; an empty lane still writes its empty array, so the
// key before it is never left without a value.
void writeLane (JsonWriter& json, const std::vector<AutoPoint>& lane)
{
    json.beginArray();
    for (auto& p : lane)
    {
        json.beginArray();
        json.value (juce::var (p.time));
        json.value (juce::var ((double) p.value));
        json.end();
    }
    json.end();
}

} // namespace vesk
