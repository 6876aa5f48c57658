#include "model/SessionFile.h"

#include "base/JsonWriter.h"
#include "base/RegularFile.h"
#include "model/StripRanges.h"
#include "model/StripVar.h"
#include "model/TrackVar.h"
#include "model/VarFields.h"

#include <algorithm>
#include <cmath>
#include <string>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cstdio>
#endif

namespace vesk
{

juce::File sessionAsideFile (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".old");
}

juce::File sessionFileToRead (const juce::File& file)
{
    const auto aside = sessionAsideFile (file);
    return ! isRegularFile (file) && isRegularFile (aside) ? aside : file;
}

namespace
{
using R = StripRanges;

constexpr const char* defaultMarkerColour = "ffffc94d";

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o);
}

// One rename(2), never a copy.
bool renameFile (const juce::File& from, const juce::File& to)
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
   #else
    return from.moveFileTo (to);
   #endif
}

// Gives the temporary file the target's name. JUCE's move would fall back to deleting the
// target and copying, and that copy ignores a full disk: the old session would be gone.
// Where a rename onto an existing file is refused (some FUSE and network mounts), the old
// file first moves aside under a hidden name and goes only once the new one is in place:
// at any moment one whole version is there, the aside one while the target is missing.
bool renameOver (const juce::File& temporary, const juce::File& target)
{
    const auto aside = sessionAsideFile (target);
    if (renameFile (temporary, target))
    {
        aside.deleteFile();   // left by a save killed after its new file was in place
        return true;
    }

    if (! target.existsAsFile())
        return false;

    // The target is whole, so an older version aside is not needed.
    if ((aside.exists() && ! aside.deleteFile()) || ! renameFile (target, aside))
        return false;

    if (! renameFile (temporary, target))
    {
        renameFile (aside, target);
        return false;
    }

    aside.deleteFile();
    return true;
}

// The hidden temporary files that earlier saves of target left when they were killed:
// "." + name + "_temp" + up to eight hex digits + extension (TemporaryFile's names).
void removeLeftoverTemporaries (const juce::File& target)
{
    const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();

    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.startsWith (prefix) || ! name.endsWith (extension))
            continue;

        const auto digits = name.substring (prefix.length(), name.length() - extension.length());
        if (digits.length() >= 1 && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef"))
            entry.getFile().deleteFile();
    }
}

juce::var busToVar (TrackLive& bus)
{
    return object ({ { "volumeDb", (double) bus.volumeDb.load() },
                     { "mute", bus.mute.load() },
                     { "inserts", insertsToVar (bus) } });
}

juce::var cueToVar (const AdrCue& c)
{
    return object ({ { "id", c.id },
                     { "number", c.number },
                     { "character", c.character },
                     { "scene", c.scene },
                     { "reel", c.reel },
                     { "dialogue", c.dialogue },
                     { "notes", c.notes },
                     { "in", c.in },
                     { "out", c.out },
                     { "status", c.status },
                     { "activeTake", c.activeTake } });
}

juce::var markerToVar (const Marker& m)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("pos", m.pos);
    if (m.end > m.pos)
        o->setProperty ("end", m.end);
    o->setProperty ("name", m.name);
    o->setProperty ("colour", m.colour.toString());
    return juce::var (o);
}

juce::var snapshotToVar (const Snapshot& snapshot, const Session& session)
{
    // Track ids are not stored: values bind to tracks by position.
    juce::Array<juce::var> tracks;
    for (auto& track : session.tracks)
    {
        auto it = snapshot.strips.find (track.id);
        tracks.add (it != snapshot.strips.end() ? stripValuesToVar (it->second) : juce::var());
    }

    juce::Array<juce::var> aux, groups;
    for (auto& v : snapshot.aux)
        aux.add (stripValuesToVar (v));
    for (auto& v : snapshot.groups)
        groups.add (stripValuesToVar (v));

    return object ({ { "name", snapshot.name },
                     { "tracks", tracks },
                     { "master", stripValuesToVar (snapshot.master) },
                     { "aux", aux },
                     { "groups", groups } });
}

juce::var visConfigToVar (const VisConfig& config)
{
    // Built at its full length at once: a juce::String grown a character at a time copies
    // itself over and over (millions of flags would take minutes).
    std::string flags (config.hidden.size(), '0');
    for (size_t i = 0; i < flags.size(); ++i)
        if (config.hidden[i])
            flags[i] = '1';
    return object ({ { "name", config.name }, { "hidden", juce::String (flags) } });
}

void readBus (const juce::var& element, TrackLive& bus)
{
    bus.volumeDb.store (levelField (element, "volumeDb", 0.0f, R::faderMin, R::faderMax));
    bus.mute.store (boolField (element, "mute", false));
    readInserts (fieldValue (element, "inserts"), bus);
}

// The session's text is sent to the disk in parts of about this size.
constexpr size_t savePartBytes = 1 << 20;

// The text of appendSessionFile; afterTrack is called with the writer after each track.
template <typename AfterTrack>
void formatSessionFile (std::string& text, const SessionCopy& copy, AfterTrack afterTrack)
{
    // The tree of sessionCopyToVar, written as it is built: each track's part exists only
    // while it is written, and without the points of its lanes.
    static const juce::Identifier tracksKey ("tracks");
    const auto top = sessionToVar (copy, juce::Array<juce::var>());

    JsonWriter json (text, "\r\n");
    json.beginObject();
    for (auto& property : top.getDynamicObject()->getProperties())
    {
        json.key (property.name);
        if (property.name != tracksKey)
        {
            json.value (property.value);
            continue;
        }

        json.beginArray();
        for (auto& track : copy.session.tracks)
        {
            // The lanes' points, the bulk of a large session, go straight from the track.
            const auto tree = trackToVar (track, &copy.mediaPaths, false);
            json.beginObject();
            for (auto& member : tree.getDynamicObject()->getProperties())
            {
                json.key (member.name);
                if (auto* lane = laneUnder (track, member.name))
                    writeLane (json, *lane);
                else
                    json.value (member.value);
            }
            json.end();
            afterTrack (json);
        }
        json.end();
    }
    json.end();
}

} // namespace

//==============================================================================
juce::String sessionFileText (const juce::var& tree)
{
    std::string text;
    appendJson (text, tree, "\r\n");
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

SessionFileWrite::SessionFileWrite (const juce::File& file, juce::int64 largest)
    : target (file), maxBytes (largest), temporary (file, juce::TemporaryFile::useHiddenFile)
{
}

bool SessionFileWrite::write (const juce::String& text)
{
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.writeText (text, false, false, "\r\n"))
            return false;

        out.flush();
        if (out.getStatus().failed() || out.getPosition() > maxBytes)
            return false;
    }
    return syncToDisk (temporary.getFile());
}

bool SessionFileWrite::write (const juce::var& tree)
{
    auto text = roomForText();
    appendJson (text, tree, "\r\n");
    return writeBytes (text);
}

bool SessionFileWrite::write (const SessionCopy& copy)
{
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return false;

        // Sent on in parts as the tracks are formatted: the text of a large session is never
        // held whole.
        std::string text;
        text.reserve (savePartBytes + 65536);
        juce::int64 size = 0;
        bool ok = true;
        const auto send = [&] (const char* data, size_t bytes)
        {
            size += (juce::int64) bytes;
            ok = ok && size <= maxBytes && out.write (data, bytes);
        };
        formatSessionFile (text, copy, [&] (JsonWriter& json)
        {
            if (json.size() >= savePartBytes)
                json.drain (send);
        });
        send (text.data(), text.size());

        out.flush();
        if (! ok || out.getStatus().failed())
            return false;

        // A write the disk cuts short sets no error by itself: the file must hold every byte.
        if (temporary.getFile().getSize() != size)
            return false;
    }
    return syncToDisk (temporary.getFile());
}

// Room for the text of the file it replaces and some growth, so that the text is formatted
// without moving; a first save grows the buffer as it goes.
std::string SessionFileWrite::roomForText() const
{
    const auto previous = (size_t) juce::jmax ((juce::int64) 0, target.getSize());
    std::string text;
    text.reserve (previous + previous / 8 + 65536);
    return text;
}

bool SessionFileWrite::writeBytes (const std::string& text)
{
    if ((juce::int64) text.size() > maxBytes)
        return false;

    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.write (text.data(), text.size()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;

        // A write the disk cuts short sets no error by itself: the file must hold every byte.
        if (temporary.getFile().getSize() != (juce::int64) text.size())
            return false;
    }
    return syncToDisk (temporary.getFile());
}

bool SessionFileWrite::moveIntoPlace()
{
    return renameOver (temporary.getFile(), target);
}

void SessionFileWrite::settle()
{
    syncToDisk (target.getParentDirectory());   // the new name; the text is safe either way
    removeLeftoverTemporaries (target);
}

namespace
{
template <typename Source>
bool writeWhole (const juce::File& file, const Source& source)
{
    // The text goes to a hidden file beside the target and takes the target's name only
    // once all of it is on the disk, so a failed or interrupted save leaves the old file
    // whole. (File::replaceWithText would rename a half-written file over it.)
    SessionFileWrite write (file);
    if (! write.write (source) || ! write.moveIntoPlace())
        return false;

    write.settle();
    return true;
}
} // namespace

bool writeSessionFile (const juce::File& file, const juce::var& tree)
{
    return writeWhole (file, tree);
}

bool writeSessionFile (const juce::File& file, const SessionCopy& copy)
{
    return writeWhole (file, copy);
}

juce::var sessionToVar (const SessionCopy& p, const juce::var& tracks)
{
    const auto& s = p.session;
    auto* o = new juce::DynamicObject();

    o->setProperty ("version", 1);
    o->setProperty ("sampleRate", p.sampleRate);
    o->setProperty ("masterDb", (double) s.master->volumeDb.load());
    writeSettingFields (*o, p.settings, SessionSettingField::beforeMixer);
    o->setProperty ("limiterOn", s.master->limiter.load());
    o->setProperty ("ceilingDb", (double) s.master->ceiling.load());
    o->setProperty ("masterInserts", insertsToVar (*s.master));

    juce::Array<juce::var> aux, groups, cues, markers;
    for (auto& bus : s.aux)
        aux.add (busToVar (*bus));
    for (auto& bus : s.groups)
        groups.add (busToVar (*bus));
    for (auto& cue : s.adrCues)
        cues.add (cueToVar (cue));
    for (auto& marker : s.markers)
        markers.add (markerToVar (marker));

    o->setProperty ("aux", aux);
    o->setProperty ("groups", groups);
    o->setProperty ("adrCues", cues);
    o->setProperty ("markers", markers);

    writeSettingFields (*o, p.settings, SessionSettingField::afterMarkers);

    if (! p.viewPresets.empty())
    {
        juce::Array<juce::var> list;
        for (auto& preset : p.viewPresets)
            list.add (object ({ { "name", preset.name }, { "spp", preset.spp }, { "h", preset.h } }));
        o->setProperty ("viewPresets", list);
    }

    if (! p.visConfigs.empty())
    {
        juce::Array<juce::var> list;
        for (auto& config : p.visConfigs)
            list.add (visConfigToVar (config));
        o->setProperty ("visConfigs", list);
    }

    if (! p.snapshots.empty())
    {
        juce::Array<juce::var> list;
        for (auto& snapshot : p.snapshots)
            list.add (snapshotToVar (snapshot, s));
        o->setProperty ("snapshots", list);
    }

    if (p.videoPath.isNotEmpty())
    {
        o->setProperty ("video", p.videoPath);
        o->setProperty ("videoOffset", p.videoOffset);
    }

    o->setProperty ("tracks", tracks);

    juce::Array<juce::var> trackGroups;
    for (auto& g : s.trackGroups)
        trackGroups.add (object ({ { "id", g.id }, { "name", g.name }, { "collapsed", g.collapsed } }));
    o->setProperty ("trackGroups", trackGroups);

    return juce::var (o);
}

juce::var sessionCopyToVar (const SessionCopy& copy)
{
    juce::Array<juce::var> tracks;
    tracks.ensureStorageAllocated ((int) copy.session.tracks.size());
    for (auto& track : copy.session.tracks)
        tracks.add (trackToVar (track, &copy.mediaPaths));

    return sessionToVar (copy, tracks);
}

void appendSessionFile (std::string& text, const SessionCopy& copy)
{
    formatSessionFile (text, copy, [] (JsonWriter&) {});
}

void collectMediaPaths (const SessionCopy& copy, std::set<juce::String>& paths)
{
    const auto add = [&paths] (const juce::String& path)
    {
        if (path.isNotEmpty())
            paths.insert (path);
    };

    add (copy.videoPath);
    for (auto& track : copy.session.tracks)
        forEachMediaPath (track, &copy.mediaPaths, add);
}

void rewriteMediaPaths (SessionCopy& copy, const std::map<juce::String, juce::String>& newPaths)
{
    // Each asset's path is written wherever the asset is used: replacing it there replaces
    // every occurrence in the file.
    for (auto& [asset, path] : copy.mediaPaths)
        if (const auto it = newPaths.find (path); it != newPaths.end())
            path = it->second;

    if (const auto it = newPaths.find (copy.videoPath); copy.videoPath.isNotEmpty() && it != newPaths.end())
        copy.videoPath = it->second;
}

//==============================================================================
//==============================================================================
double loadRescaleFactor (const juce::var& tree, double sessionRate)
{
    const auto fileRate = doubleField (tree, "sampleRate", 0.0);
    if (! (fileRate > 0.0) || ! (sessionRate > 0.0))
        return 1.0;

    const auto factor = sessionRate / fileRate;
    return std::isfinite (factor) ? factor : 1.0;
}

void readSessionSettings (const juce::var& tree, PositionReader& positions, ProjectFiles::LoadResult& r)
{
    readSettingFields (tree, positions, r);
    r.viewPresets = fieldValue (tree, "viewPresets");
    r.visConfigs = fieldValue (tree, "visConfigs");
    r.snapshots = fieldValue (tree, "snapshots");
}

void readSessionTopLevel (const juce::var& tree, PositionReader& positions, Session& session)
{
    auto& master = *session.master;
    master.volumeDb.store (levelField (tree, "masterDb", 0.0f, R::faderMin, R::faderMax));
    master.limiter.store (boolField (tree, "limiterOn", true));
    master.ceiling.store (levelField (tree, "ceilingDb", -1.0f, R::masterCeilingMin, R::masterCeilingMax));
    readInserts (fieldValue (tree, "masterInserts"), master);

    // Further elements are ignored; a bus without an element keeps a new session's values.
    const auto aux = fieldValue (tree, "aux");
    if (aux.isArray())
        for (int i = 0; i < juce::jmin ((int) session.aux.size(), aux.size()); ++i)
            readBus (aux[i], *session.aux[(size_t) i]);

    const auto groups = fieldValue (tree, "groups");
    if (groups.isArray())
        for (int i = 0; i < juce::jmin ((int) session.groups.size(), groups.size()); ++i)
            readBus (groups[i], *session.groups[(size_t) i]);

    // Every element is a cue, whatever it holds.
    const auto cues = fieldValue (tree, "adrCues");
    if (cues.isArray())
        for (auto& e : *cues.getArray())
        {
            AdrCue c;
            c.id = intField (e, "id", 0);
            c.number = intField (e, "number", 0);
            c.character = stringField (e, "character", {});
            c.scene = stringField (e, "scene", {});
            c.reel = stringField (e, "reel", {});
            c.dialogue = stringField (e, "dialogue", {});
            c.notes = stringField (e, "notes", {});
            c.in = positions.field (e, "in", 0);
            c.out = positions.field (e, "out", 0);
            c.status = intField (e, "status", CueStatus::ToRecord);
            c.activeTake = intField (e, "activeTake", 0);
            session.adrCues.push_back (std::move (c));
        }

    const auto markers = fieldValue (tree, "markers");
    if (markers.isArray())
        for (auto& e : *markers.getArray())
        {
            Marker m;
            m.pos = positions.field (e, "pos", 0);
            m.end = positions.field (e, "end", -1);
            if (m.end <= m.pos)
                m.end = -1;
            m.name = stringField (e, "name", "Marker");
            m.colour = juce::Colour::fromString (stringField (e, "colour", defaultMarkerColour));
            session.markers.push_back (std::move (m));
        }

    const auto trackGroups = fieldValue (tree, "trackGroups");
    if (trackGroups.isArray())
        for (auto& e : *trackGroups.getArray())
        {
            TrackGroup g;
            g.id = intField (e, "id", 0);
            if (g.id <= 0)
                continue;
            g.name = stringField (e, "name", "Gruppo");
            g.collapsed = boolField (e, "collapsed", false);
            session.trackGroups.push_back (std::move (g));
        }
}

void clearUnknownTrackGroups (Session& session)
{
    for (auto& track : session.tracks)
    {
        const auto known = std::any_of (session.trackGroups.begin(), session.trackGroups.end(),
                                        [&track] (const TrackGroup& g) { return g.id == track.group; });
        if (! known)
            track.group = 0;
    }
}

//==============================================================================
std::vector<ViewPreset> readViewPresets (const juce::var& array)
{
    std::vector<ViewPreset> presets;
    if (array.isArray())
        for (auto& e : *array.getArray())
        {
            ViewPreset p;
            p.name = stringField (e, "name", {});
            p.spp = doubleField (e, "spp", 480.0);
            p.h = intField (e, "h", 96);
            presets.push_back (std::move (p));
        }
    return presets;
}

std::vector<VisConfig> readVisConfigs (const juce::var& array)
{
    std::vector<VisConfig> configs;
    if (array.isArray())
        for (auto& e : *array.getArray())
        {
            VisConfig c;
            c.name = stringField (e, "name", {});
            for (auto ch : stringField (e, "hidden", {}))
                c.hidden.push_back (ch == '1');
            configs.push_back (std::move (c));
        }
    return configs;
}

std::vector<Snapshot> readSnapshots (const juce::var& array, const Session& session)
{
    std::vector<Snapshot> snapshots;
    if (! array.isArray())
        return snapshots;

    for (auto& e : *array.getArray())
    {
        Snapshot s;
        s.id = (int) snapshots.size() + 1;
        s.name = stringField (e, "name", {});

        // Entries beyond the track list are ignored; one that is not an object leaves its
        // track out of the snapshot.
        const auto tracks = fieldValue (e, "tracks");
        if (tracks.isArray())
            for (int i = 0; i < juce::jmin (tracks.size(), (int) session.tracks.size()); ++i)
                if (isObjectValue (tracks[i]))
                    s.strips[session.tracks[(size_t) i].id] = stripValuesFromVar (tracks[i]);

        s.master = stripValuesFromVar (fieldValue (e, "master"));

        const auto aux = fieldValue (e, "aux");
        if (aux.isArray())
            for (int i = 0; i < juce::jmin ((int) s.aux.size(), aux.size()); ++i)
                s.aux[(size_t) i] = stripValuesFromVar (aux[i]);

        const auto groups = fieldValue (e, "groups");
        if (groups.isArray())
            for (int i = 0; i < juce::jmin ((int) s.groups.size(), groups.size()); ++i)
                s.groups[(size_t) i] = stripValuesFromVar (groups[i]);

        snapshots.push_back (std::move (s));
    }
    return snapshots;
}

} // namespace vesk
