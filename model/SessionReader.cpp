/*
 * Turns a session file's text into a new session value, decoding the media it names on the way.
 * readSessionFile drives the work: it parses the top level without the track objects, reads
 * settings and buses from that, has a SessionReader build the tracks one by one, and takes the
 * video last. One PositionReader serves all these steps, so its count of clipped positions covers
 * the whole read. The SessionReader's source map and messages live as long as the track reading,
 * which lets clips of different tracks share one decoded asset. Media that fail to load become
 * messages and do not stop the read.
 */
#include "model/SessionReader.h"

#include "base/BoundedJson.h"
#include "base/RegularFile.h"
#include "media/AssetLoader.h"
#include "media/MediaPaths.h"
#include "model/Automation.h"
#include "model/JobStatus.h"
#include "model/SessionFile.h"
#include "model/StripVar.h"
#include "model/TrackPicture.h"
#include "model/VarFields.h"
#include "video/VideoTools.h"

#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
// Eight hex digits with alpha first, as juce::Colour::fromString takes them, so ff makes the
// colour opaque.
constexpr const char* defaultTrackColour = "ffe5584c";
constexpr float envelopeMin = -60.0f, envelopeMax = 12.0f;

// Clip gain has no control of its own, but it must keep the mix finite (+800 dB is an
// infinite gain in single precision) and hold what normalising gives: -100..+99 dB.
constexpr float clipGainMin = -100.0f, clipGainMax = 100.0f;

/** The file's text, walked and bounded, its tracks left to parse one at a time; null, with
    a line in problem, when it is no regular file, too large, or does not open with '{' (such
    a file is refused at its first characters, unread). */
std::unique_ptr<BoundedJsonParts> readSessionText (const juce::File& file, juce::String& problem)
{
    // This may be the aside copy of a save that was stopped halfway, so the problem lines below
    // name source, the file really opened, and not the one asked for.
    const auto source = sessionFileToRead (file);
    juce::MemoryBlock text;
    switch (readRegularUtf8 (source, maxSessionFileBytes, '{', text))
    {
        case FileRead::ok:
            // Moved rather than copied, so that a large session's text is not held twice.
            return std::make_unique<BoundedJsonParts> (std::move (text), "tracks");
        case FileRead::wrongStart:
            problem = TRANS ("Questo file non contiene una sessione: non l'ho letto.");
            break;
        case FileRead::notRegular:
            problem = TRANS ("Non e' un file normale: ") + source.getFullPathName();
            break;
        case FileRead::tooLarge:
            problem = TRANS ("Questo file e' troppo grande per essere una sessione (oltre 2 GB): non l'ho letto.");
            break;
        case FileRead::failed:
            problem = TRANS ("Impossibile leggere ") + source.getFullPathName();
            break;
        // Leaves problem empty: readSessionFile then shows its general line alone.
        case FileRead::missing:
            break;
    }
    return {};
}

// Elements that are not arrays of exactly two values are skipped.
template <typename Add>
void readPointPairs (const juce::var& array, Add add)
{
    if (! array.isArray())
        return;

    // For [[0, 1], [5], [9, 2]] add runs twice, for 0 and 9; the one-value element in the middle
    // is dropped without a message.
    for (auto& e : *array.getArray())
        if (e.isArray() && e.size() == 2)
            add (e[0], e[1]);
}

void readLane (const juce::var& array, int lane, PositionReader& positions, std::vector<AutoPoint>& out)
{
    readPointPairs (array, [&] (const juce::var& time, const juce::var& value)
    {
        AutoPoint p;
        p.time = positions.value (time, 0);
        // Limited in two steps: levelValue makes a float of the JSON value, with 0 as its fallback
        // and the whole float range allowed, and limitAutomationValue then applies the range of
        // this lane.
        p.value = limitAutomationValue (lane, levelValue (value, 0.0f, std::numeric_limits<float>::lowest(),
                                                          std::numeric_limits<float>::max()));
        out.push_back (p);
    });

    // Values are found by bisection: a hand-edited file with points out of order must
    // still give a sorted lane.
    sortLane (out);
}

// Stands in for a source that could not be loaded. Its length starts at 0 because nothing is known
// of the media; the missing flag lets readClip stretch it, so that clips on it are not cut to
// nothing and dropped.
std::shared_ptr<Asset> makePlaceholder (const juce::File& file)
{
    auto asset = std::make_shared<Asset>();
    asset->file = file;
    asset->name = file.getFileNameWithoutExtension();
    asset->missing = true;
    asset->length = 0;
    asset->channels = 2;
    return asset;
}
} // namespace

//==============================================================================
juce::File resolveSessionPath (const juce::File& sessionFile, const juce::String& stored)
{
    if (juce::File::isAbsolutePath (stored))
        return juce::File (stored);

   #if ! JUCE_WINDOWS
    // Paths written on Windows separate folders with "\"; here that is an ordinary character.
    return sessionFile.getParentDirectory().getChildFile (stored.replaceCharacter ('\\', '/'));
   #else
    return sessionFile.getParentDirectory().getChildFile (stored);
   #endif
}

//==============================================================================
SessionReader::SessionReader (Project& p, const juce::File& file, double rate, juce::AudioFormatManager& fm, PositionReader& pr)
    : project (p), sessionFile (file), cacheFolder (ProjectFiles::cacheFolderFor (file)), sampleRate (rate), formats (fm), positions (pr)
{
}

std::shared_ptr<Asset> SessionReader::sourceFor (const juce::String& stored)
{
    // The key is the text as stored, not the resolved file, so two spellings of one path are
    // loaded separately.
    if (auto it = sources.find (stored); it != sources.end())
        return it->second;

    // An empty text names no file: its placeholder keeps an empty path, so that a later
    // save writes it back as it was.
    const auto file = stored.isNotEmpty() ? resolveSessionPath (sessionFile, stored) : juce::File();

    std::shared_ptr<Asset> asset;
    if (isRegularFile (file))
    {
        const auto status = TRANS ("Apro la sessione: ") + file.getFileName();
        setJobStatus (project, status, 0.02f);

        juce::String ignored;
        // Each source runs the progress from 0.02 up to 0.97: at x = 0.5 it shows 0.02 + 0.475 =
        // 0.495. The loader's own error text is dropped, as a failure gets the line below instead.
        asset = loadAsset (formats, file, sampleRate, ignored,
                           [this, &status] (float x) { setJobStatus (project, status, 0.02f + 0.95f * x); }, cacheFolder);
    }

    if (asset == nullptr)
    {
        asset = makePlaceholder (file);
        messages.add (TRANS ("File non trovato: ") + stored);
    }

    // Placeholders are remembered too, so a missing file used by many clips is tried once and
    // reported once.
    sources.emplace (stored, asset);
    return asset;
}

// Unlike sourceFor, this keeps no cache and makes no placeholder: a null result leaves the track
// without a frozen render, so it plays from its clips again. The job status is left alone as well.
std::shared_ptr<Asset> SessionReader::loadFrozen (const juce::String& stored)
{
    const auto file = resolveSessionPath (sessionFile, stored);

    std::shared_ptr<Asset> asset;
    if (isRegularFile (file))
    {
        juce::String ignored;
        asset = loadAsset (formats, file, sampleRate, ignored, {}, cacheFolder);
    }

    if (asset == nullptr)
        messages.add (TRANS ("File del Freeze non trovato (la traccia torna in tempo reale): ") + stored);

    return asset;
}

// Fills c and tells whether to keep it. The source is fetched before the length is known, so even
// a clip that ends up dropped can load a file or add a message.
bool SessionReader::readClip (const juce::var& e, Clip& c)
{
    c.asset = sourceFor (stringField (e, "file", {}));
    c.start = positions.field (e, "start", 0);
    c.offset = positions.field (e, "offset", 0);
    c.length = positions.field (e, "length", 0);
    c.gainDb = levelField (e, "gainDb", 0.0f, clipGainMin, clipGainMax);
    c.fadeIn = positions.field (e, "fadeIn", 0);
    c.fadeOut = positions.field (e, "fadeOut", 0);
    c.name = stringField (e, "name", {});
    c.muted = boolField (e, "muted", false);
    c.invert = boolField (e, "invert", false);
    c.sync = positions.field (e, "sync", -1);

    readPointPairs (fieldValue (e, "env"), [&] (const juce::var& time, const juce::var& value)
    {
        c.env.push_back ({ positions.value (time, 0), levelValue (value, 0.0f, envelopeMin, envelopeMax) });
    });
    // Points need to be in time order, and the stable sort keeps file order among equal times, so
    // a jump written as two points at one time keeps its direction.
    std::stable_sort (c.env.begin(), c.env.end(), [] (const EnvPoint& a, const EnvPoint& b) { return a.time < b.time; });

    c.xShape = intField (e, "xShape", 0, 0, 2);
    c.cueId = intField (e, "cueId", 0);
    c.takeNo = intField (e, "takeNo", 0);
    c.rating = intField (e, "rating", 0, 0, 5);
    c.rejected = boolField (e, "rejected", false);

    if (c.length < 0)
        return false;

    // A placeholder grows to cover every clip that uses it.
    auto& asset = *c.asset;
    // With one clip at offset 100 and length 50, then another at offset 300 and length 200, the
    // placeholder grows to 150 and then to 500. This must come before the limits below, which
    // would otherwise cut the clip against the old length.
    if (asset.missing && c.length > 0)
        asset.length = juce::jmax (asset.length, c.offset + c.length);

    const auto bound = asset.getLength();
    // The offset is limited first because the room left for the length depends on it. In a source
    // of 1000 samples, offset 900 with length 300 keeps 100 samples; offset 1200 becomes 1000,
    // leaves no room, and the clip is dropped. A negative offset becomes 0 while start stays as
    // read.
    c.offset = juce::jlimit ((juce::int64) 0, bound, c.offset);
    c.length = juce::jmin (c.length, bound - c.offset);
    return c.length > 0;
}

void SessionReader::readClips (const juce::var& array, std::vector<Clip>& out)
{
    if (! array.isArray())
        return;

    // Counts what out already holds, since clips are appended to it.
    out.reserve (out.size() + (size_t) array.size());
    for (auto& e : *array.getArray())
    {
        Clip clip;
        if (readClip (e, clip))
            out.push_back (std::move (clip));
    }
}

Track SessionReader::readTrack (const juce::var& e)
{
    Track t;
    t.name = stringField (e, "name", "Audio");
    t.group = intField (e, "group", 0);
    t.locked = boolField (e, "locked", false);

    const auto frozenPath = stringField (e, "frozenFile", {});
    if (frozenPath.isNotEmpty())
        t.frozen = loadFrozen (frozenPath);

    t.hidden = boolField (e, "hidden", false);
    t.reference = boolField (e, "reference", false);
    t.lanes = boolField (e, "lanes", false);
    t.colour = juce::Colour::fromString (stringField (e, "colour", defaultTrackColour));
    t.icon = intField (e, "icon", 0, -1, 4);
    t.image = imageFromBase64 (stringField (e, "image", {}), maxTrackPictureSide);

    readStripKeys (e, *t.live);
    readLane (fieldValue (e, "volAuto"), laneVolume, positions, t.volAuto);
    readLane (fieldValue (e, "panAuto"), lanePan, positions, t.panAuto);
    readLane (fieldValue (e, "sendAAuto"), laneSendA, positions, t.sendAAuto);
    readLane (fieldValue (e, "sendBAuto"), laneSendB, positions, t.sendBAuto);

    readClips (fieldValue (e, "clips"), t.clips);

    const auto versions = fieldValue (e, "versions");
    if (versions.isArray())
    {
        for (auto& v : *versions.getArray())
        {
            TrackVersion version;
            version.id = intField (v, "id", 0);
            // 0 serves below as the active version of a track without versions, so an id has to be
            // above it. Skipping here, before readClips, also keeps the sources of a refused
            // version from being loaded on its account.
            if (version.id <= 0)
                continue;
            version.name = stringField (v, "name", {});
            readClips (fieldValue (v, "clips"), version.clips);
            t.versions.push_back (std::move (version));
        }

        // Without the key the first version kept is the active one, or 0 when none was kept. This
        // runs after the loop because the default needs the finished list.
        t.activeVersion = intField (e, "activeVersion", t.versions.empty() ? 0 : t.versions.front().id);
    }

    return t;
}

//==============================================================================
ProjectFiles::LoadResult readSessionFile (Project& project, const juce::File& file, double sampleRate,
                                          juce::AudioFormatManager& formats, int attempt,
                                          std::function<void (juce::String)> onDone)
{
    ProjectFiles::LoadResult r;
    r.project = &project;
    r.rateAtStart = sampleRate;
    r.file = file;
    r.attempt = attempt;
    r.onDone = std::move (onDone);
    r.session = std::make_shared<Session>();
    r.session->sampleRate = sampleRate;

    juce::String problem;
    auto text = readSessionText (file, problem);
    // When there is no text the tree is a void value, which the calls below accept: the settings
    // take their defaults and the object check then reports the failure.
    const auto tree = text != nullptr ? text->parseTop() : juce::var();
    // Made from the top level before any position is read, as all of them need its factor. A 44100
    // Hz file in a 48000 Hz session gives about 1.088, so position 44100 becomes 48000, still one
    // second in.
    PositionReader positions (loadRescaleFactor (tree, sampleRate), sampleRate);
    readSessionSettings (tree, positions, r);

    juce::StringArray messages;

    if (! isObjectValue (tree))
    {
        // The text opens as an object: what the walk did not refuse, the parser did.
        if (text != nullptr)
        {
            const auto why = describeJsonRefusal (text->isValid() ? JsonRefusal::malformed : text->getRefusal());
            problem = why.substring (0, 1).toUpperCase() + why.substring (1);
        }
        messages.add (TRANS ("File di sessione non valido."));
        if (problem.isNotEmpty())
            messages.add (problem);
    }
    else
    {
        auto& session = *r.session;
        readSessionTopLevel (tree, positions, session);

        SessionReader reader (project, file, sampleRate, formats, positions);
        // Tells only whether the file had such an array; the elements themselves come from text.
        const auto tracks = fieldValue (tree, "tracks");
        if (tracks.isArray())
        {
            // One track's tree at a time: the text of a large session is many times smaller
            // than the tree of all of it.
            const auto count = text->getNumElements();
            session.tracks.reserve ((size_t) count);
            for (int i = 0; i < count; ++i)
                session.tracks.push_back (reader.readTrack (text->parseElement (i)));
        }
        // The last element is parsed, so the text can go before the video is probed. The tree
        // stays, since the video keys are still to be read from it.
        text.reset();
        messages = reader.getMessages();

        // An empty `tracks` array is a session without tracks; no array at all is no session.
        if (session.tracks.empty() && ! tracks.isArray())
        {
            messages = { TRANS ("La sessione non contiene tracce.") };
        }
        else
        {
            r.ok = true;
            clearUnknownTrackGroups (session);

            const auto videoText = stringField (tree, "video", {});
            if (videoText.isNotEmpty())
            {
                const auto videoFile = resolveSessionPath (file, videoText);
                // Read before the probe, so that the rescaled and bounded offset is at hand
                // whether or not the video is found.
                const auto offset = positions.seconds (tree, "videoOffset", 0.0);

                // ffprobe would wait on a FIFO or a device up to its time limit.
                video::VideoInfo info;
                if (isRegularFile (videoFile))
                    info = video::probe (videoFile);

                if (info.valid)
                {
                    auto v = std::make_shared<VideoAsset>();
                    v->file = videoFile;
                    v->duration = info.duration;
                    v->fps = info.fps;
                    v->width = info.width;
                    v->height = info.height;
                    // Spreads at most 240 intervals over the video, in whole seconds and never
                    // under one: 7200 s gives 30, 600 s gives 2.5 rounded up to 3, and 90 s gives
                    // 1.
                    v->thumbnailInterval = juce::jmax (1.0, std::ceil (info.duration / 240.0));
                    v->offset = offset;
                    session.video = std::move (v);
                }
                else
                {
                    // Kept so that a save writes them again and the video can be relinked.
                    messages.add (TRANS ("Video non trovato: ") + videoFile.getFullPathName());
                    r.missingVideoPath = videoText;
                    r.missingVideoOffset = offset;
                }
            }

            // Stands after the last read through positions, the video offset, so that the count is
            // complete.
            if (positions.clipped() > 0)
                messages.add (TRANS ("Posizioni o durate oltre le 48 ore della sessione, riportate a 48 ore: ")
                              + juce::String (positions.clipped()));
        }
    }

    // Reached by refused files as well as loaded ones, so the job status returns to idle either
    // way.
    setJobStatus (project, {}, -1.0f);
    r.messages = messages.joinIntoString ("\n");
    return r;
}

} // namespace vesk
