// Undo steps that share with the step before them what an edit left unchanged: each kind of
// change undone and redone exactly, the sharing itself, and steps untouched by later edits.

#include "support/ProjectTestAccess.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <type_traits>

using namespace vesk;

namespace
{
// Every field of a session written out, so that two sessions compare field by field: numbers
// (floats by their bits), texts, and the parts copies share (strips, assets, pictures, video)
// by identity. The bindings name every field of each record: a new field stops this file's
// build until it is written here too.
void put (std::ostream&, const EnvPoint&);
// The records' overloads are declared ahead of the templates because put (out, item) inside
// putList is looked up where putList is written. The lookup by argument type would search the
// namespaces of the record and of std::ostream, not this unnamed one, so an overload first seen
// further down would not be found.
void put (std::ostream&, const Clip&);
void put (std::ostream&, const AutoPoint&);
void put (std::ostream&, const TrackVersion&);
void put (std::ostream&, const Track&);
void put (std::ostream&, const TrackGroup&);
void put (std::ostream&, const Marker&);
void put (std::ostream&, const AdrCue&);
template <typename T>
void put (std::ostream&, const std::vector<T>&);
// Lists nest (a track holds versions, a version holds clips), so putList reaches itself again
// through these two container overloads, and both have to be known before it is defined.
template <typename T, size_t N>
void put (std::ostream&, const std::array<T, N>&);

// Takes bool, int and juce::int64 alike; the constraint keeps this template out of the running for
// texts, records and pointers.
template <typename T>
std::enable_if_t<std::is_integral_v<T>> put (std::ostream& out, T value)
{
    // Widened to one type first, so that a bool prints as 0 or 1 and a char-sized number as digits
    // instead of a character.
    out << (long long) value << ' ';
}

void put (std::ostream& out, float value)
{
    // Default stream formatting keeps six significant digits, so two close gains could print
    // alike. The bits tell them apart: 1.0f gives f1065353216, and -0.0f gives f2147483648 where
    // 0.0f gives f0.
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    out << "f" << bits << ' ';
}

void put (std::ostream& out, double value)
{
    juce::uint64 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    out << "d" << bits << ' ';
}

// The quotes make an empty text show as "", so a blank field still takes its place in the row.
void put (std::ostream& out, const juce::String& text) { out << '"' << text.toStdString() << "\" "; }
void put (std::ostream& out, const juce::Colour& colour) { out << "c" << colour.getARGB() << ' '; }
// Copies of a juce::Image share one pixel object and print the same address. A second picture with
// equal pixels prints another, which is what makes the "track picture" edit count as a change.
void put (std::ostream& out, const juce::Image& image) { out << "img@" << (const void*) image.getPixelData() << ' '; }

template <typename T>
void put (std::ostream& out, const std::shared_ptr<T>& shared)
{
    // The address stands for the object: a change inside it, such as a strip's fader, does not
    // show in the description.
    out << "@" << (const void*) shared.get() << ' ';
}

// Stands before putList for the same lookup reason as the declarations above: a list of pairs has
// to find this overload.
template <typename A, typename B>
void put (std::ostream& out, const std::pair<A, B>& pair)
{
    put (out, pair.first);
    put (out, pair.second);
}

template <typename List>
void putList (std::ostream& out, const List& list)
{
    // The brackets mark where a list ends, so a clip that passes from a track's own list to a
    // version's cannot give the same text. An empty list is written "[ ] ".
    out << "[ ";
    for (const auto& item : list)
        put (out, item);
    out << "] ";
}

template <typename T>
void put (std::ostream& out, const std::vector<T>& list)
{
    putList (out, list);
}

template <typename T, size_t N>
void put (std::ostream& out, const std::array<T, N>& list)
{
    putList (out, list);
}

template <typename... Field>
void putAll (std::ostream& out, const char* record, const Field&... fields)
{
    // The fold over the comma operator writes the fields left to right, in the order of the
    // arguments. The record's name and the braces mark its bounds, so the numbers of neighbouring
    // records do not run together.
    out << "{" << record << ' ';
    (put (out, fields), ...);
    out << "} ";
}

void put (std::ostream& out, const EnvPoint& p)
{
    const auto& [time, value] = p;
    putAll (out, "env", time, value);
}

void put (std::ostream& out, const Clip& c)
{
    // The names bind by position, in the order Clip declares its members, and the compiler checks
    // their count alone. A new field goes at its own place here and also into the putAll call:
    // bound but not passed on, it would still compile and no test would compare it.
    const auto& [id, asset, start, offset, length, gainDb, fadeIn, fadeOut, cueId, takeNo, muted, invert, xShape,
                 lane, name, env, sync, rating, rejected, xfadeIn, xfadeOut, xfadeLinear] = c;
    putAll (out, "clip", id, asset, start, offset, length, gainDb, fadeIn, fadeOut, cueId, takeNo, muted, invert,
            xShape, lane, name, env, sync, rating, rejected, xfadeIn, xfadeOut, xfadeLinear);
}

void put (std::ostream& out, const AutoPoint& p)
{
    const auto& [id, time, value] = p;
    putAll (out, "point", id, time, value);
}

void put (std::ostream& out, const TrackVersion& v)
{
    // A version has a clip list of its own, written in full through the Clip overload, so an edit
    // to a clip of an inactive version shows as well.
    const auto& [id, name, clips] = v;
    putAll (out, "version", id, name, clips);
}

void put (std::ostream& out, const Track& t)
{
    // The track's current clips and those inside its versions are separate lists, and both are
    // written. frozen, image and live go in by address: the text says which strip a track has, not
    // how that strip is set.
    const auto& [id, group, versions, activeVersion, soloLane, frozen, locked, lanes, reference, hidden, name, colour,
                 icon, image, live, clips, volAuto, panAuto, sendAAuto, sendBAuto] = t;
    putAll (out, "track", id, group, versions, activeVersion, soloLane, frozen, locked, lanes, reference, hidden, name,
            colour, icon, image, live, clips, volAuto, panAuto, sendAAuto, sendBAuto);
}

void put (std::ostream& out, const TrackGroup& g)
{
    const auto& [id, name, collapsed] = g;
    putAll (out, "group", id, name, collapsed);
}

void put (std::ostream& out, const Marker& m)
{
    const auto& [id, pos, end, name, colour] = m;
    putAll (out, "marker", id, pos, end, name, colour);
}

void put (std::ostream& out, const AdrCue& c)
{
    // out_ has its underscore because the stream parameter is already called out; a binding of
    // that name would redeclare it.
    const auto& [id, number, character, scene, reel, dialogue, notes, in, out_, status, activeTake] = c;
    putAll (out, "cue", id, number, character, scene, reel, dialogue, notes, in, out_, status, activeTake);
}

// Turns a session into one string, so that a single comparison covers its fields and a failure
// prints both sides. The addresses in it make it comparable only within one run and while the
// shared objects live, since freed memory can be handed out again at the same address.
std::string describe (const Session& s)
{
    const auto& [sampleRate, tracks, trackGroups, markers, adrCues, video, master, aux, groups, autoModes] = s;
    std::ostringstream out;
    putAll (out, "session", sampleRate, tracks, trackGroups, markers, adrCues, video, master, aux, groups, autoModes);
    return out.str();
}

AutoPoint point (int id, juce::int64 time, float value)
{
    AutoPoint p;
    p.id = id;
    p.time = time;
    p.value = value;
    return p;
}

// Three tracks (the first with an envelope and automation on every lane, the second in a
// group with a picture, the third with two versions), a group, markers, cues and a video.
void fill (Project& p, const std::shared_ptr<Asset>& asset)
{
    // Neither these calls nor the direct writes below leave an undo step:
    // StepsShareWhatTheEditLeftUnchanged pushes twice after fill() and expects exactly two steps.
    p.newSession (false);
    for (int i = 0; i < 3; ++i)
        p.tracks().createTrack();

    auto& s = fieldsOf (p).session;
    auto clip = [&] (juce::int64 start, const char* name)
    {
        // Ids come from the project's own counter, so a clip made later does not repeat one.
        // Braced lists are evaluated left to right: "uno" takes the first id and "due" the next.
        auto c = test::makeClip (fieldsOf (p).nextClipId++, asset, start, 24000, 100);
        c.name = name;
        return c;
    };
    s.tracks[0].clips = { clip (0, "uno"), clip (30000, "due") };
    // Two points, because the envelope edits change the one at index 1 and add a third after it.
    s.tracks[0].clips[0].env = { { 100, 0.0f }, { 20000, -6.0f } };
    // The four lanes are filled because the edits index into them (volAuto[1], panAuto[0],
    // sendAAuto[0]). The hand-given ids run from 1 to 5 across the lanes without repeating.
    s.tracks[0].volAuto = { point (1, 0, 0.0f), point (2, 48000, -6.0f) };
    s.tracks[0].panAuto = { point (3, 0, 0.5f) };
    s.tracks[0].sendAAuto = { point (4, 0, -10.0f) };
    s.tracks[0].sendBAuto = { point (5, 0, -20.0f) };
    s.tracks[1].clips = { clip (1000, "tre") };
    s.tracks[1].group = 1;
    s.tracks[1].image = juce::Image (juce::Image::ARGB, 2, 2, true);
    // The version with a clip is not the active one. The version edits need versions[0].clips[0]
    // to exist, and setting activeVersion to 1 has to be a real change.
    s.tracks[2].versions = { { 1, "Take A", { clip (0, "a") } }, { 2, "Take B", {} } };
    s.tracks[2].activeVersion = 2;
    // Points 1 to 5 were numbered by hand above, so the counter has to move past them, or the next
    // point made from it would repeat an id.
    fieldsOf (p).nextPointId = 6;

    // Id 1 is the group that tracks[1] names in its group field.
    s.trackGroups = { { 1, "Dialoghi", false } };

    AdrCue cue;
    cue.id = fieldsOf (p).nextCueId++;
    cue.number = 1;
    cue.character = "Sam";
    cue.in = 1000;
    cue.out = 5000;
    s.adrCues = { cue };

    Marker m;
    m.id = fieldsOf (p).nextMarkerId++;
    m.pos = 100;
    m.name = "inizio";
    s.markers = { m };
    s.video = std::make_shared<VideoAsset>();
}

struct Edit
{
    // Names the case in the failure messages, since one loop runs them all.
    const char* what;
    // Gets the live session by reference and changes it in place, between pushUndo and commit.
    std::function<void (Session&)> change;
    bool viewState = false;   // lock, hide and collapse: undo keeps their present values
};
} // namespace

// Each kind of change, one field at a time: the step pushed after it holds it, so that undo
// and redo give back the session before and after the change in every field. The change is
// followed by a second edit that empties the session, so the first undo finds nothing in
// place and takes every part from its step.
TEST (UndoStep, EveryKindOfChangeIsUndoneAndRedoneExactly)
{
    // Both assets live as long as the test, so their addresses stay distinct in the descriptions
    // and the edits that swap one for the other are seen.
    const auto asset = test::makeAsset ("a", 96000);
    const auto other = test::makeAsset ("b", 96000);
    // Finds the clip at the time of the call, because each case works on a project of its own.
    auto clip0 = [] (Session& s) -> Clip& { return s.tracks[0].clips[0]; };

    // A row has to set a value other than the one fill() left, or the loop's assertion stops the
    // test. The rows for strips, buses and the picture put in a fresh object; it counts as a
    // change because describe() writes addresses. A field added to a record needs a row here as
    // well.
    const Edit edits[] = {
        { "clip id", [&] (Session& s) { clip0 (s).id = 900; } },
        { "clip asset", [&] (Session& s) { clip0 (s).asset = other; } },
        { "clip start", [&] (Session& s) { clip0 (s).start = 480; } },
        { "clip offset", [&] (Session& s) { clip0 (s).offset = 0; } },
        { "clip length", [&] (Session& s) { clip0 (s).length = 12000; } },
        { "clip gain", [&] (Session& s) { clip0 (s).gainDb = -3.0f; } },
        { "clip fade in", [&] (Session& s) { clip0 (s).fadeIn = 480; } },
        { "clip fade out", [&] (Session& s) { clip0 (s).fadeOut = 480; } },
        { "clip cue", [&] (Session& s) { clip0 (s).cueId = 1; } },
        { "clip take", [&] (Session& s) { clip0 (s).takeNo = 2; } },
        { "clip muted", [&] (Session& s) { clip0 (s).muted = true; } },
        { "clip polarity", [&] (Session& s) { clip0 (s).invert = true; } },
        { "clip crossfade shape", [&] (Session& s) { clip0 (s).xShape = 2; } },
        { "clip lane", [&] (Session& s) { clip0 (s).lane = 1; } },
        { "clip name", [&] (Session& s) { clip0 (s).name = "uno bis"; } },
        { "clip sync point", [&] (Session& s) { clip0 (s).sync = 2000; } },
        { "clip rating", [&] (Session& s) { clip0 (s).rating = 4; } },
        { "clip rejected", [&] (Session& s) { clip0 (s).rejected = true; } },
        { "clip crossfade in", [&] (Session& s) { clip0 (s).xfadeIn = 10; } },
        { "clip crossfade out", [&] (Session& s) { clip0 (s).xfadeOut = 10; } },
        { "clip crossfade linear", [&] (Session& s) { clip0 (s).xfadeLinear = true; } },
        { "envelope point value", [&] (Session& s) { clip0 (s).env[1].value = -7.0f; } },
        { "envelope point time", [&] (Session& s) { clip0 (s).env[1].time = 21000; } },
        { "envelope point added", [&] (Session& s) { clip0 (s).env.push_back ({ 23000, -1.0f }); } },
        { "clip added", [&] (Session& s) { s.tracks[1].clips.push_back (test::makeClip (901, asset, 50000, 100)); } },
        { "clip removed", [] (Session& s) { s.tracks[0].clips.pop_back(); } },
        { "clips reordered", [] (Session& s) { std::swap (s.tracks[0].clips[0], s.tracks[0].clips[1]); } },
        { "volume point", [] (Session& s) { s.tracks[0].volAuto[1].value = -9.0f; } },
        { "pan point", [] (Session& s) { s.tracks[0].panAuto[0].time = 10; } },
        { "send A point", [] (Session& s) { s.tracks[0].sendAAuto[0].id = 40; } },
        { "send B point added", [] (Session& s) { s.tracks[0].sendBAuto.push_back (point (6, 100, 0.0f)); } },
        { "version name", [] (Session& s) { s.tracks[2].versions[0].name = "Take C"; } },
        { "version id", [] (Session& s) { s.tracks[2].versions[1].id = 3; } },
        { "version clip", [] (Session& s) { s.tracks[2].versions[0].clips[0].start = 5; } },
        { "version added", [] (Session& s) { s.tracks[2].versions.push_back ({ 3, "Take C", {} }); } },
        { "active version", [] (Session& s) { s.tracks[2].activeVersion = 1; } },
        { "track id", [] (Session& s) { s.tracks[2].id = 40; } },
        { "track group", [] (Session& s) { s.tracks[0].group = 1; } },
        { "track solo lane", [] (Session& s) { s.tracks[0].soloLane = 1; } },
        { "track frozen", [&] (Session& s) { s.tracks[0].frozen = other; } },
        { "track lanes shown", [] (Session& s) { s.tracks[0].lanes = true; } },
        { "track reference", [] (Session& s) { s.tracks[0].reference = true; } },
        { "track name", [] (Session& s) { s.tracks[1].name = "Voce"; } },
        { "track colour", [] (Session& s) { s.tracks[1].colour = juce::Colours::red; } },
        { "track icon", [] (Session& s) { s.tracks[1].icon = 3; } },
        { "track picture", [] (Session& s) { s.tracks[1].image = juce::Image (juce::Image::ARGB, 2, 2, true); } },
        { "track strip", [] (Session& s) { s.tracks[1].live = std::make_shared<TrackLive>(); } },
        { "track locked", [] (Session& s) { s.tracks[1].locked = true; }, true },
        { "track hidden", [] (Session& s) { s.tracks[1].hidden = true; }, true },
        { "track added", [] (Session& s) { s.tracks.emplace_back().id = 50; } },
        { "track removed", [] (Session& s) { s.tracks.erase (s.tracks.begin() + 1); } },
        { "tracks reordered", [] (Session& s) { std::swap (s.tracks[0], s.tracks[2]); } },
        { "group name", [] (Session& s) { s.trackGroups[0].name = "Effetti"; } },
        { "group collapsed", [] (Session& s) { s.trackGroups[0].collapsed = true; }, true },
        { "group added", [] (Session& s) { s.trackGroups.push_back ({ 2, "Musica", false }); } },
        { "marker position", [] (Session& s) { s.markers[0].pos = 200; } },
        { "marker end", [] (Session& s) { s.markers[0].end = 9000; } },
        { "marker name", [] (Session& s) { s.markers[0].name = "fine"; } },
        { "marker colour", [] (Session& s) { s.markers[0].colour = juce::Colours::blue; } },
        { "marker removed", [] (Session& s) { s.markers.clear(); } },
        { "cue number", [] (Session& s) { s.adrCues[0].number = 7; } },
        { "cue character", [] (Session& s) { s.adrCues[0].character = "Ann"; } },
        { "cue scene", [] (Session& s) { s.adrCues[0].scene = "12"; } },
        { "cue reel", [] (Session& s) { s.adrCues[0].reel = "R2"; } },
        { "cue line", [] (Session& s) { s.adrCues[0].dialogue = "Ciao"; } },
        { "cue notes", [] (Session& s) { s.adrCues[0].notes = "piano"; } },
        { "cue in", [] (Session& s) { s.adrCues[0].in = 2000; } },
        { "cue out", [] (Session& s) { s.adrCues[0].out = 6000; } },
        { "cue status", [] (Session& s) { s.adrCues[0].status = CueStatus::Approved; } },
        { "cue take", [] (Session& s) { s.adrCues[0].activeTake = 2; } },
        { "cue added", [] (Session& s) { s.adrCues.emplace_back().id = 9; } },
        { "session rate", [] (Session& s) { s.sampleRate = 44100.0; } },
        { "video", [] (Session& s) { s.video = nullptr; } },
        { "master strip", [] (Session& s) { s.master = std::make_shared<TrackLive>(); } },
        { "aux bus", [] (Session& s) { s.aux[1] = std::make_shared<TrackLive>(); } },
        { "group bus", [] (Session& s) { s.groups[3] = std::make_shared<TrackLive>(); } },
    };

    for (const auto& edit : edits)
    {
        // Project and format manager are new for each row, so no step or id carries over. formats
        // is declared first and is therefore destroyed after the project that was given it.
        juce::AudioFormatManager formats;
        Project p (formats, 48000.0);
        fill (p, asset);
        auto& live = fieldsOf (p).session;

        // A step before, so that the step of the edit is made against one.
        p.pushUndo();
        // Touches a marker alone, so the next push meets tracks, cues and groups equal to the
        // first step's.
        live.markers[0].name = "primo";
        p.commit();

        const auto before = describe (p.session());
        // The step holds the session as it is at the push, so the push comes before the change;
        // the other way round, undo would give back the edited session.
        p.pushUndo();
        edit.change (live);
        p.commit();
        const auto after = describe (p.session());
        // Guards against a row that proves nothing: if the edit left the session as it was, the
        // checks below would pass whatever the steps held.
        ASSERT_NE (after, before) << edit.what << ": the edit changes the session";

        // This push stores the edited session, which is the state the first undo has to give back.
        p.pushUndo();
        live = Session();
        p.commit();
        // Taken from the project after the commit and not assumed, because the second redo is
        // compared with it.
        const auto empty = describe (p.session());

        // Here even a lock comes back from the step: the empty session has no track whose present
        // value could be kept, so the result is the same for view-state rows as for the others.
        p.undo();
        EXPECT_EQ (describe (p.session()), after) << edit.what << ": undone from the empty session";
        // Take "track locked": the step holds 0 and the session 1. Undo keeps the 1, and as the
        // row edited nothing else, the session still reads like after.
        p.undo();
        // Lock, hide and collapse keep the values they had when undo was asked.
        EXPECT_EQ (describe (p.session()), edit.viewState ? after : before) << edit.what << ": undone";
        p.redo();
        EXPECT_EQ (describe (p.session()), after) << edit.what << ": redone";
        p.redo();
        EXPECT_EQ (describe (p.session()), empty) << edit.what << ": redone to the empty session";
        // This undo works from the step that redo itself made, not from one made by pushUndo.
        p.undo();
        EXPECT_EQ (describe (p.session()), after) << edit.what << ": undone again";
    }
}

// A step shares the tracks and lists that equal the newest step's, found by id wherever the
// track now stands; undo leaves the session's unchanged tracks where they are.
TEST (UndoStep, StepsShareWhatTheEditLeftUnchanged)
{
    const auto asset = test::makeAsset ("a", 96000);
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fill (p, asset);
    auto& live = fieldsOf (p).session;
    // A reference to the project's own list, which changes with the pushes and undos below; its
    // size is asserted before a new index is used.
    const auto& steps = p.undoSteps();

    p.pushUndo();
    live.tracks[0].clips[0].gainDb = -6.0f;
    p.commit();
    // Nothing has changed since the commit. This push stores the edited session as a second step,
    // to be compared with the first.
    p.pushUndo();

    ASSERT_EQ (steps.size(), 2u);
    // Steps hold their tracks by shared pointer, so these checks compare addresses: equal means
    // the same object, not merely equal content.
    EXPECT_NE (steps[1].tracks()[0], steps[0].tracks()[0]) << "the edited track is a copy of its own";
    EXPECT_EQ (steps[1].tracks()[1], steps[0].tracks()[1]);
    EXPECT_EQ (steps[1].tracks()[2], steps[0].tracks()[2]);
    // The two owners are the two steps. The session holds its tracks by value and is not counted.
    EXPECT_EQ (steps[0].tracks()[1].use_count(), 2);
    // The lists come back by reference, so equal addresses mean one list that belongs to both
    // steps.
    EXPECT_EQ (&steps[1].markers(), &steps[0].markers());
    EXPECT_EQ (&steps[1].adrCues(), &steps[0].adrCues());
    EXPECT_EQ (&steps[1].trackGroups(), &steps[0].trackGroups());

    // A marker edit shares every track; tracks moved are still found by id.
    live.markers[0].pos = 700;
    // With first and last exchanged, index 0 of the new step has to be index 2 of the step before
    // it, and index 2 its index 0. Matching by position would have copied both.
    std::swap (live.tracks[0], live.tracks[2]);
    p.pushUndo();
    ASSERT_EQ (steps.size(), 3u);
    EXPECT_NE (&steps[2].markers(), &steps[1].markers());
    EXPECT_EQ (&steps[2].adrCues(), &steps[1].adrCues());
    EXPECT_EQ (steps[2].tracks()[0], steps[1].tracks()[2]);
    EXPECT_EQ (steps[2].tracks()[1], steps[1].tracks()[1]);
    EXPECT_EQ (steps[2].tracks()[2], steps[1].tracks()[0]);
    // A pointer of the test's own, because the undo below uses up this step. It also keeps the
    // track alive, so its address cannot pass to another object.
    const auto unchangedTrack = steps[2].tracks()[2];

    // Undo keeps in place the tracks the step holds as they are: their clip lists are the same memory.
    live.tracks[1].clips[0].muted = true;
    p.commit();
    // Since the swap, index 2 is the track with "uno" and "due", and index 1 the one just muted.
    const auto* keptClips = p.session().tracks[2].clips.data();
    const auto* editedClips = p.session().tracks[1].clips.data();
    // An empty vector may give a null data pointer both before and after, and the comparison below
    // would then show nothing.
    ASSERT_NE (keptClips, nullptr);
    p.undo();
    EXPECT_EQ (p.session().tracks[2].clips.data(), keptClips);
    // The muted track differs from the step's, so undo replaces it, and its clips stand in other
    // memory.
    EXPECT_NE (p.session().tracks[1].clips.data(), editedClips);
    EXPECT_FALSE (p.session().tracks[1].clips[0].muted);
    EXPECT_EQ (p.redoSteps().back().tracks()[2], unchangedTrack) << "the redo step shares the unchanged tracks";
}

// What a step holds is its own: edits of the session after a push, after an undo and after a
// redo, in place and without a step of their own, leave every stored step as it was.
TEST (UndoStep, StepsStayAsPushedWhateverTheSessionDoesAfter)
{
    const auto asset = test::makeAsset ("a", 96000);
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fill (p, asset);
    auto& live = fieldsOf (p).session;

    // Expands the stored steps to full sessions, undo steps first and redo steps after them. The
    // result is compared as a whole list, so the number and order of the steps count too.
    auto stored = [&p]
    {
        std::vector<std::string> all;
        for (const auto& step : p.undoSteps())
            all.push_back (describe (step.toSession()));
        for (const auto& step : p.redoSteps())
            all.push_back (describe (step.toSession()));
        return all;
    };
    // Touches every track and list of the session in place.
    auto scribble = [&live] (float gain)
    {
        // The gain is written into the clips' own memory, push_back may reallocate the lane, and
        // << appends to the string itself. A step that still shared one of these with the session
        // would change along with it.
        for (auto& track : live.tracks)
        {
            for (auto& clip : track.clips)
                clip.gainDb = gain;
            track.volAuto.push_back (point (99, 1, gain));
            track.name << "!";
        }
        // fill() gives a version with a clip to the third track alone, and nothing in this test
        // reorders the tracks.
        live.tracks[2].versions[0].clips[0].gainDb = gain;
        live.markers[0].name << "!";
        live.adrCues[0].notes << "!";
        live.trackGroups[0].name << "!";
    };

    // A step holds the names from before its own rename: the first has none of the new ones, the
    // second has "passo 0", the third "passo 0" and "passo 1".
    for (int i = 0; i < 3; ++i)
    {
        p.pushUndo();
        live.tracks[(size_t) i].name = "passo " + juce::String (i);
        p.commit();
    }

    const auto pushed = stored();
    scribble (-1.0f);
    EXPECT_EQ (stored(), pushed) << "after a push";

    p.undo();
    p.undo();
    // Two steps have moved from the undo list to the redo list, and they were made from a session
    // already scribbled on, so the expected texts are taken anew.
    const auto undone = stored();
    scribble (-2.0f);
    EXPECT_EQ (stored(), undone) << "after undo";

    // Described after the scribbling with -2 and before the redo: this is the state that redo has
    // to store.
    const auto session = describe (p.session());
    p.redo();
    const auto redone = stored();
    scribble (-3.0f);
    EXPECT_EQ (stored(), redone) << "after redo";

    // The gains of -3 written after the redo have to be gone, with those of -2 back in their
    // place.
    p.undo();
    EXPECT_EQ (describe (p.session()), session) << "the step redo pushed holds the session it found";
}
