/*
 * Checks that a session written to disk comes back unchanged and that damaged files are handled.
 * buildFullSession fills a project with nearly every kind of content, save writes it, and a second
 * project reads the file through readSessionFile. The result is compared field by field or, after
 * adopt has put it into the second project, as a whole tree or text. The helpers take the expected
 * and the read side separately and leave out ids, which the reader does not supply. The other
 * tests cover very large files, the exact spelling of the text and thousands of random mutations
 * of a real file.
 */
#include "base/BoundedJson.h"
#include "media/AssetLoader.h"
#include "model/SessionFile.h"
#include "model/SessionReader.h"
#include "support/GainTestProcessor.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/StripFieldValues.h"
#include "support/ProjectTestAccess.h"
#include "support/VarHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

using namespace vesk;
using test::StripList;

namespace
{
// Reports a fixed state so the test can look for it after the round trip. The length 8 is that of
// "gain=0.5" without its terminating zero.
struct StatefulProcessor : test::GainTestProcessor
{
    StatefulProcessor() : GainTestProcessor (0.5f) {}
    void getStateInformation (juce::MemoryBlock& block) override { block.append ("gain=0.5", 8); }
};

// Loads at the project's own sample rate, as the reader does later with its project's rate, so the
// sample buffers can be compared. A function that returns a value cannot use ASSERT, hence the
// EXPECT.
std::shared_ptr<Asset> load (Project& p, const juce::File& file)
{
    juce::String error;
    auto asset = loadAsset (p.getFormatManager(), file, p.getSampleRate(), error, {});
    EXPECT_NE (asset, nullptr) << error;
    return asset;
}

// Three tracks: a frozen one in a group with a picture, one with two versions and lanes,
// one with four automated lanes, an envelope, a sync point, rated and rejected takes and
// two inserts (one running, one still pending with its state); two cues, markers and a
// cycle, snapshots, view presets and visibility configurations. Media in `folder`.
void buildFullSession (Project& p, const juce::File& folder)
{
    // The lengths bound what the clips below may use: a clip's offset plus its length has to stay
    // within its source. The widest use of fx.wav is 3000 + 5000 = 8000 of 9000 samples, and of
    // voce.wav 7000 of 12000.
    test::writeAudioFile (folder.getChildFile ("voce.wav"), 48000.0, 2, 12000, test::sine (330.0, 48000.0));
    test::writeAudioFile (folder.getChildFile ("fx.wav"), 48000.0, 1, 9000, test::sine (880.0, 48000.0, 0.25f));
    test::writeAudioFile (folder.getChildFile ("freeze.wav"), 48000.0, 2, 6000, test::sine (110.0, 48000.0));
    const auto voce = load (p, folder.getChildFile ("voce.wav"));
    const auto fx = load (p, folder.getChildFile ("fx.wav"));

    p.newSession (false);
    auto& s = fieldsOf (p).session;
    s.trackGroups.push_back ({ 3, "Voci", true });

    // All tracks are created before a reference to one is taken, since adding a track could move
    // the others and leave the reference dangling.
    for (int i = 0; i < 3; ++i)
        p.tracks().createTrack();

    auto& frozen = s.tracks[0];
    frozen.name = juce::CharPointer_UTF8 ("Dialoghi \xf0\x9f\x8e\xac");   // a character beyond U+FFFF
    frozen.group = 3;
    frozen.locked = true;
    frozen.frozen = load (p, folder.getChildFile ("freeze.wav"));
    frozen.icon = 2;
    frozen.image = juce::Image (juce::Image::ARGB, 8, 8, true);
    // One opaque pixel on a cleared image, at unequal coordinates: the read picture must keep its
    // transparency and must not swap x and y.
    frozen.image.setPixelAt (3, 4, juce::Colours::orange);
    frozen.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, voce, 0, 6000, 1000));
    // Mixes a character that needs a surrogate pair in JSON, U+1D11E, with one that needs a single
    // escape, U+20AC.
    frozen.clips.back().name = juce::CharPointer_UTF8 ("\xf0\x9d\x84\x9e battuta \xe2\x82\xac");
    test::setStripFields (*frozen.live, StripList::all, 1);

    auto& versions = s.tracks[1];
    versions.name = "Ambiente";
    versions.lanes = true;
    versions.hidden = true;
    versions.reference = true;
    // The alpha is 0x80, so a writer or reader that dropped it would change the colour.
    versions.colour = juce::Colour (0x806f7be0);
    versions.icon = -1;
    versions.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, fx, 100, 4000));
    // Starts at 2000 while the clip before it runs from 100 to 4100, so the two overlap by 2100
    // samples; the shape set below belongs to this second clip.
    versions.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, fx, 2000, 5000, 3000));
    versions.clips[1].xShape = 2;
    versions.versions.push_back ({ 1, "Prima", { test::makeClip (fieldsOf (p).nextClipId++, voce, 500, 700, 20) } });
    versions.versions.push_back ({ 2, "Seconda", {} });
    // Version 2 is active and its own clip list is left empty; the comparison skips the active
    // version's list, so version 1 with its one clip is the one compared clip by clip.
    versions.activeVersion = 2;
    test::setStripFields (*versions.live, StripList::all, 3);
    // Has to follow setStripFields, which could otherwise overwrite it, so that a negative input
    // mode is part of the round trip.
    versions.live->inputMode = -1;

    auto& takes = s.tracks[2];
    takes.name = juce::String::fromUTF8 ("Caf\xc3\xa9 \"A\"");
    auto take1 = test::makeClip (fieldsOf (p).nextClipId++, voce, 48000, 3000, 200);
    take1.cueId = 9;
    take1.takeNo = 1;
    take1.rating = 4;
    take1.gainDb = -3.25f;
    take1.fadeIn = 64;
    take1.fadeOut = 128;
    take1.sync = 0;
    // Breakpoints are pairs of time and dB. The last one sits on -60, the lowest envelope value
    // the mutation test accepts from the reader.
    take1.env = { { 300, -6.0f }, { 1200, 3.5f }, { 3100, -60.0f } };
    take1.name = "Take 1";
    auto take2 = test::makeClip (fieldsOf (p).nextClipId++, voce, 60000, 2000, 5000);
    take2.cueId = 9;
    take2.takeNo = 2;
    take2.rejected = true;
    take2.muted = true;
    take2.invert = true;
    take2.sync = 5500;
    auto plain = test::makeClip (fieldsOf (p).nextClipId++, fx, 70000, 100);
    plain.rating = 3;   // not a take: the rating is not written
    takes.clips = { take1, take2, plain };
    // Each point is id, time and value. The ids are written by hand and not compared later;
    // several values sit on a limit, such as -1 for pan and -80 for the send, where a wrong clamp
    // would show.
    takes.volAuto = { { 1, 0, -6.0f }, { 2, 48000, 3.0f } };
    takes.panAuto = { { 3, 10, -1.0f }, { 4, 20, 0.5f } };
    takes.sendAAuto = { { 5, 0, -80.0f }, { 6, 96000, -20.0f } };
    takes.sendBAuto = { { 7, 5, -10.0f } };
    test::setStripFields (*takes.live, StripList::all, 5);

    auto running = std::make_shared<InsertSlot>();
    auto processor = std::make_unique<StatefulProcessor>();
    // The description is taken before the move below, after which the local pointer is null.
    processor->fillInPluginDescription (running->description);
    running->processor = std::move (processor);
    running->ready = true;
    running->bypass = true;
    auto chain = std::make_shared<InsertChain>();
    chain->slots = { running };
    takes.live->setChain (chain);
    // This insert has no processor: description and state are plain text that must come back
    // character for character, after the running insert of the chain.
    takes.live->pendingInserts.push_back ({ "<PLUGIN name=\"Riverbero\" format=\"VST3\"/>", "12.QWxhZGRpbjpvcGVu", false });

    s.master->volumeDb = -1.5f;
    s.master->pendingInserts.push_back ({ "<PLUGIN name=\"Limite\"/>", "", true });
    s.aux[0]->volumeDb = -4.0f;
    s.groups[2]->mute = true;

    AdrCue cue;
    cue.id = 9;
    cue.number = 101;
    cue.character = "Anna";
    cue.dialogue = "Dove sei?";
    cue.in = 47000;
    cue.out = 52000;
    cue.status = CueStatus::Recorded;
    cue.activeTake = 1;
    s.adrCues.push_back (cue);
    // push_back stored a copy, so the same variable is reused for the second cue. Fields not set
    // again carry over, which gives both cues the same dialogue.
    cue.id = 12;
    cue.number = 102;
    cue.character = "Bruno";
    cue.in = 90000;
    cue.out = 99000;
    cue.status = CueStatus::ToRecord;
    cue.activeTake = 0;
    s.adrCues.push_back (cue);

    p.markers().addMarker (1000, "Inizio");
    p.markers().addCycle (20000, 40000, "Scena 2");
    p.presets().storeSnapshot ("Mix A");
    // Changed between the two snapshots so that they differ: after loading, Mix B must hold -20
    // under key 2 and Mix A the earlier volume.
    s.tracks[1].live->volumeDb = -20.0f;
    p.presets().storeSnapshot ("Mix B");
    fieldsOf (p).viewPresets.push_back ({ "Vicino", 120.0, 64 });
    fieldsOf (p).viewPresets.push_back ({ "Lontano", 4096.0, 48 });
    // Comes after the hidden flags are set, since it records them: only the second track is
    // hidden, which gives false, true, false.
    p.presets().storeVisConfig ("Solo voci");
    test::setSetting (p, &SessionSettings::notes, "Revisione 2");
    test::setSetting (p, &SessionSettings::directorMix, true);
    test::setSetting (p, &SessionSettings::adrPreRoll, 2.5);
    // Each call moves one end of the range and passes the other back as it stands. The second call
    // must read exportIn after the first has set it.
    p.selector().setExportRange (0, p.settings().exportOut);
    p.selector().setExportRange (p.settings().exportIn, 96000);
}

// What the load completion does before it applies the settings: the read session with
// fresh ids, as the next part of a load gives them.
void adopt (Project& q, const ProjectFiles::LoadResult& r)
{
    fieldsOf (q).session = *r.session;
    int trackId = 1;
    juce::int64 clipId = 1;
    for (auto& t : fieldsOf (q).session.tracks)
    {
        // Track ids and clip ids each count from 1, the clip ids across the whole session so that
        // no two tracks share one. With the 1, 2 and 3 clips of the full fixture the tracks get 1,
        // then 2 and 3, then 4 to 6. Clips inside stored versions are not numbered here.
        t.id = trackId++;
        for (auto& c : t.clips)
            c.id = clipId++;
    }
    q.files().applyLoadedSettings (r);
}

// Reads on a second thread, as a load does, while the calling thread polls the job status. The
// loop does not sleep, to catch texts that stand only briefly, and the set keeps each distinct
// one. A status can still slip by between two polls, so a caller may check the form of those seen
// but not that a given one appears.
ProjectFiles::LoadResult readOnJobThread (Project& p, const juce::File& file, std::set<juce::String>* statuses = nullptr)
{
    ProjectFiles::LoadResult result;
    std::atomic<bool> done { false };
    std::thread job ([&]
    {
        // The result is complete before the flag goes up, and the caller's thread reads it only
        // after the join, so the two threads do not touch it at once.
        result = readSessionFile (p, file, p.getSampleRate(), p.getFormatManager(), 0, {});
        done = true;
    });

    while (! done)
        if (statuses != nullptr)
            statuses->insert (p.getJobStatus());
    // The thread works on locals by reference, so it has to end before this function returns.
    job.join();
    return result;
}

// Here a is the session that was saved and b the one read. Clip ids are not compared, and sources
// are matched by file and samples instead of by pointer, because each project loads its own
// assets.
void expectSameClips (const std::vector<Clip>& a, const std::vector<Clip>& b, const juce::String& what)
{
    SCOPED_TRACE (what.toStdString());
    // Ends this function on a mismatch, before the loop could index past the end of b; the calling
    // test goes on.
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = a[i];
        const auto& y = b[i];
        EXPECT_EQ (std::tie (x.start, x.offset, x.length, x.fadeIn, x.fadeOut, x.sync, x.cueId, x.takeNo, x.xShape),
                   std::tie (y.start, y.offset, y.length, y.fadeIn, y.fadeOut, y.sync, y.cueId, y.takeNo, y.xShape))
            << "clip " << i;
        EXPECT_EQ (std::tie (x.gainDb, x.muted, x.invert, x.rejected, x.name), std::tie (y.gainDb, y.muted, y.invert, y.rejected, y.name))
            << "clip " << i;
        // A rating is kept for takes alone, so a clip without a cue must come back with 0: the
        // plain clip goes in with 3 and is read as 0, while take 1 keeps its 4.
        EXPECT_EQ (y.rating, x.cueId != 0 ? x.rating : 0) << "clip " << i;
        ASSERT_EQ (x.env.size(), y.env.size()) << "clip " << i;
        for (size_t k = 0; k < x.env.size(); ++k)
            EXPECT_EQ (std::tie (x.env[k].time, x.env[k].value), std::tie (y.env[k].time, y.env[k].value)) << "clip " << i;
        EXPECT_EQ (x.asset->file, y.asset->file) << "clip " << i;
        EXPECT_FALSE (y.asset->missing) << "clip " << i;
        // Sample and channel counts must agree first, because the memcmp below reads x's count
        // from both buffers.
        ASSERT_EQ (x.asset->buffer.getNumSamples(), y.asset->buffer.getNumSamples()) << "clip " << i;
        ASSERT_EQ (x.asset->buffer.getNumChannels(), y.asset->buffer.getNumChannels()) << "clip " << i;
        // Both sides decode the same file, so the samples must match bit for bit and no tolerance
        // is given.
        for (int ch = 0; ch < x.asset->buffer.getNumChannels(); ++ch)
            EXPECT_EQ (0, std::memcmp (x.asset->buffer.getReadPointer (ch), y.asset->buffer.getReadPointer (ch),
                                       sizeof (float) * (size_t) x.asset->buffer.getNumSamples()))
                << "clip " << i << " channel " << ch;
    }
}

// Compares time and value only; the points' ids belong to the project that made them.
void expectSameLane (const std::vector<AutoPoint>& a, const std::vector<AutoPoint>& b, const char* lane)
{
    ASSERT_EQ (a.size(), b.size()) << lane;
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (std::tie (a[i].time, a[i].value), std::tie (b[i].time, b[i].value)) << lane << " " << i;
}

// Applied to both sides of a comparison, so that line endings do not decide it. The exact CR LF
// pairs are checked on the raw bytes in another test.
juce::String withLf (const juce::String& text)
{
    return text.replace ("\r\n", "\n");
}

// The text with every number outside strings replaced by '#'.
std::string withoutNumbers (const std::string& text)
{
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];
        if (inString)
        {
            out += c;
            // A backslash takes the next character with it, so the quote in \" does not end the
            // string. Without this, digits later in the same text would count as numbers.
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
        }
        else if (c == '-' || std::isdigit ((unsigned char) c))
        {
            // One mark stands for the whole number, sign, decimals and exponent included:
            // [-1.5e-05, 20] becomes [#, #]. Only a minus or a digit starts a number, so the e in
            // true or false is left alone.
            out += '#';
            while (i + 1 < text.size() && std::strchr ("0123456789.eE+-", text[i + 1]) != nullptr)
                ++i;
        }
        else
        {
            inString = c == '"';
            out += c;
        }
    }
    return out;
}

// a holds what b holds: the same keys in the same order, equal strings, flags and
// integers, and doubles that are doubles again, with the same bits (tolerance 0) or
// within tolerance times their size.
void expectSameTree (const juce::var& a, const juce::var& b, double tolerance, const juce::String& path = "/")
{
    // The expected side b chooses the branch, and doubles are tested first. A value such as 120.0
    // that came back as the integer 120 therefore fails on its type, although the two are equal as
    // numbers.
    if (b.isDouble())
    {
        ASSERT_TRUE (a.isDouble()) << path << ": " << a.toString();
        const auto x = (double) a, y = (double) b;
        // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
        if (tolerance == 0.0)
            EXPECT_EQ (std::memcmp (&x, &y, sizeof (double)), 0) << path << ": " << juce::String (x, 20) << " for " << juce::String (y, 20);
        else
            EXPECT_NEAR (x, y, tolerance * std::abs (y)) << path;
    }
    else if (b.isInt() || b.isInt64())
    {
        // The two integer widths count as one kind, since a parser may choose by size; the value
        // is compared as 64 bits.
        ASSERT_TRUE (a.isInt() || a.isInt64()) << path << ": " << a.toString();
        EXPECT_EQ ((juce::int64) a, (juce::int64) b) << path;
    }
    else if (b.isString() || b.isBool() || b.isVoid())
    {
        EXPECT_TRUE (a.hasSameTypeAs (b)) << path << ": " << a.toString();
        EXPECT_EQ (a.toString(), b.toString()) << path;
    }
    else if (b.isArray())
    {
        ASSERT_TRUE (a.isArray()) << path;
        ASSERT_EQ (a.size(), b.size()) << path;
        for (int i = 0; i < b.size(); ++i)
            expectSameTree (a[i], b[i], tolerance, path + juce::String (i) + "/");
    }
    else
    {
        // What is left has to be an object. keysOf settles names and order, after which each value
        // can be looked up by name and compared under a longer path, such as /tracks/0/name/.
        ASSERT_NE (b.getDynamicObject(), nullptr) << path;
        ASSERT_EQ (test::keysOf (a), test::keysOf (b)) << path;
        for (auto& property : b.getDynamicObject()->getProperties())
            expectSameTree (a[property.name], property.value, tolerance, path + property.name + "/");
    }
}
} // namespace


// Besides the content this follows the reader's progress text and ends with a second save from the
// loaded project. That last comparison also catches fields the single checks do not name.
TEST (SessionRoundTrip, SavedSessionReadsBackEqual)
{
    test::PublishingProject original;
    auto& p = *original.project;
    const auto folder = test::scratchFolder();
    buildFullSession (p, folder);

    const auto file = folder.getChildFile ("Film.qly");
    juce::String error;
    ASSERT_TRUE (p.files().save (file, error)) << error;

    // A separate project does the reading, so nothing left in the first one can stand in for data
    // missing from the file.
    test::PublishingProject reader;
    auto& q = *reader.project;
    std::set<juce::String> statuses;
    const auto r = readOnJobThread (q, file, &statuses);
    ASSERT_TRUE (r.ok) << r.messages;
    EXPECT_TRUE (r.messages.isEmpty()) << r.messages;
    // After the job the status must be empty again and the progress back at -1, or the window
    // would go on showing a load.
    EXPECT_EQ (q.getJobStatus(), "");
    EXPECT_EQ (q.getJobProgress(), -1.0f);
    // An empty status is allowed because polling may start before the reader sets its first text
    // or go on after it clears the last.
    for (auto& status : statuses)
        EXPECT_TRUE (status.isEmpty() || status.startsWith (TRANS ("Apro la sessione: "))) << status;

    // Each distinct source once: the frozen render is loaded apart from the clips.
    std::set<const Asset*> sources;
    // The set holds asset pointers, so a file loaded twice would count twice. The fixture places
    // seven clips, one of them in a stored version, on just voce.wav and fx.wav.
    for (auto& t : r.session->tracks)
    {
        for (auto& c : t.clips)
            sources.insert (c.asset.get());
        for (auto& v : t.versions)
            for (auto& c : v.clips)
                sources.insert (c.asset.get());
    }
    EXPECT_EQ (sources.size(), 2u);

    const auto& a = p.session();
    const auto& b = *r.session;
    ASSERT_EQ (b.tracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& x = a.tracks[i];
        const auto& y = b.tracks[i];
        const auto what = "track " + juce::String ((int) i);
        SCOPED_TRACE (what.toStdString());
        EXPECT_EQ (y.id, 0) << "the reader gives no ids";
        EXPECT_EQ (std::tie (x.name, x.group, x.locked, x.hidden, x.reference, x.lanes, x.icon, x.activeVersion),
                   std::tie (y.name, y.group, y.locked, y.hidden, y.reference, y.lanes, y.icon, y.activeVersion));
        EXPECT_EQ (x.colour, y.colour);
        // The fixture changed the fields of StripList::all, but only those of StripList::file are
        // compared. An empty text means that none differ.
        EXPECT_EQ (test::differingStripFields (*y.live, StripList::file, *x.live), "");
        expectSameClips (x.clips, y.clips, what);
        expectSameLane (x.volAuto, y.volAuto, "volume");
        expectSameLane (x.panAuto, y.panAuto, "pan");
        expectSameLane (x.sendAAuto, y.sendAAuto, "send A");
        expectSameLane (x.sendBAuto, y.sendBAuto, "send B");
        ASSERT_EQ (x.versions.size(), y.versions.size());
        for (size_t v = 0; v < x.versions.size(); ++v)
        {
            EXPECT_EQ (x.versions[v].id, y.versions[v].id);
            EXPECT_EQ (x.versions[v].name, y.versions[v].name);
            if (x.versions[v].id != x.activeVersion)
                expectSameClips (x.versions[v].clips, y.versions[v].clips, what + " version");
        }
    }

    // The frozen render and the picture.
    ASSERT_NE (b.tracks[0].frozen, nullptr);
    EXPECT_EQ (b.tracks[0].frozen->file, a.tracks[0].frozen->file);
    // All 6000 samples of freeze.wav must be there, and the track without a frozen render must not
    // gain one.
    EXPECT_EQ (b.tracks[0].frozen->buffer.getNumSamples(), 6000);
    EXPECT_EQ (b.tracks[1].frozen, nullptr);
    ASSERT_TRUE (b.tracks[0].image.isValid());
    EXPECT_EQ (b.tracks[0].image.getWidth(), 8);
    EXPECT_EQ (b.tracks[0].image.getPixelAt (3, 4), juce::Colours::orange);
    EXPECT_EQ (b.tracks[0].image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_FALSE (b.tracks[2].image.isValid());

    // Inserts come back as pending inserts in chain order: the running plug-in with the
    // state it had, then the one still waiting for the host.
    const auto& pending = b.tracks[2].live->pendingInserts;
    ASSERT_EQ (pending.size(), 2u);
    juce::PluginDescription desc;
    // The running plug-in's description comes back as XML text; parsing it shows that it can still
    // identify the plug-in, whatever the order of its attributes.
    const auto xml = juce::parseXML (pending[0].desc);
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (desc.loadFromXml (*xml));
    EXPECT_EQ (desc.name, "GainTest");
    EXPECT_TRUE (pending[0].bypass);
    juce::MemoryBlock state;
    // The state uses MemoryBlock's own Base64 form, so it is decoded by the same class before the
    // eight bytes are compared.
    ASSERT_TRUE (state.fromBase64Encoding (pending[0].state));
    EXPECT_EQ (state.toString(), "gain=0.5");
    EXPECT_EQ (pending[1].desc, "<PLUGIN name=\"Riverbero\" format=\"VST3\"/>");
    EXPECT_EQ (pending[1].state, "12.QWxhZGRpbjpvcGVu");
    EXPECT_FALSE (pending[1].bypass);
    ASSERT_EQ (b.master->pendingInserts.size(), 1u);
    EXPECT_TRUE (b.master->pendingInserts[0].bypass);
    for (auto& strip : { b.tracks[0].live, b.tracks[1].live })
        EXPECT_TRUE (strip->pendingInserts.empty());

    // Cues, markers, buses and the settings, applied as a load applies them; the whole
    // file written again from the loaded project is the file that was read.
    adopt (q, r);
    ASSERT_EQ (q.session().adrCues.size(), 2u);
    EXPECT_EQ (q.session().adrCues[1].id, 12);
    EXPECT_EQ (q.session().adrCues[0].character, "Anna");
    ASSERT_EQ (q.session().markers.size(), 2u);
    EXPECT_EQ (q.session().markers[1].end, 40000);
    EXPECT_EQ (q.session().master->volumeDb.load(), -1.5f);
    EXPECT_EQ (q.session().aux[0]->volumeDb.load(), -4.0f);
    EXPECT_TRUE (q.session().groups[2]->mute.load());
    EXPECT_EQ (q.settings().notes, "Revisione 2");
    EXPECT_EQ (q.settings().adrPreRoll, 2.5);
    ASSERT_EQ (q.presets().getSnapshots().size(), 2u);
    EXPECT_EQ (q.presets().getSnapshots()[0].strips.at (2).vol, p.presets().getSnapshots()[0].strips.at (2).vol);
    EXPECT_EQ (q.presets().getSnapshots()[1].strips.at (2).vol, -20.0f);
    ASSERT_EQ (q.presets().getViewPresets().size(), 2u);
    EXPECT_EQ (q.presets().getViewPresets()[1].spp, 4096.0);
    ASSERT_EQ (q.presets().getVisConfigs().size(), 1u);
    EXPECT_EQ (q.presets().getVisConfigs()[0].hidden, (std::vector<bool> { false, true, false }));

    EXPECT_EQ (withLf (sessionFileText (q.files().toVar())), withLf (file.loadFileAsString()));
}

// A long film mixed with written automation: 64 tracks with four lanes of 20,000 points
// each, which the writer makes into some 335 MB, beyond the 256 MB the reader once took.
// The file opens, and saved again from what was read it is the same file, byte for byte.
TEST (SessionRoundTrip, ASessionOfHundredsOfMegabytesReopensIdentical)
{
    const auto folder = test::scratchFolder();
    const auto file = folder.getChildFile ("Film.qly");
    {
        // The block frees the first project before the file is opened again, so the two large
        // sessions are not held in memory together.
        test::PublishingProject original;
        auto& p = *original.project;
        p.newSession (false);
        for (int t = 0; t < 64; ++t)
        {
            p.tracks().createTrack();
            // Looked up anew on each pass, since creating the next track may move the ones before
            // it.
            auto& track = fieldsOf (p).session.tracks.back();
            const auto fill = [&] (std::vector<AutoPoint>& lane, double centre, double swing)
            {
                lane.reserve (20000);
                for (int i = 0; i < 20000; ++i)
                {
                    // The phase depends on the track as well as the point, so neighbouring tracks
                    // hold different curves and a mix-up between them would show.
                    const auto value = centre + swing * std::sin ((i + t) * 0.013);
                    // Rounding to 1/64 gives values that float and a short decimal both hold
                    // exactly: -17.8 times 64 is -1139.2, which rounds to -1139 and gives
                    // -17.796875. The last time is 19999 * 17280 = 345,582,720 samples, close to
                    // two hours at 48 kHz.
                    lane.push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * 17280, (float) (std::round (value * 64.0) / 64.0) });
                }
            };
            fill (track.volAuto, -18.0, 12.0);
            fill (track.panAuto, 0.0, 0.75);
            fill (track.sendAAuto, -30.0, 20.0);
            fill (track.sendBAuto, -40.0, 10.0);
        }

        juce::String error;
        ASSERT_TRUE (p.files().save (file, error)) << error;
    }
    // Guards the fixture itself: 256 << 20 is 268,435,456 bytes, and with 64 * 4 * 20,000 =
    // 5,120,000 points the file needs about 53 bytes a point to pass it. A more compact format
    // would make the test pointless without this line.
    ASSERT_GT (file.getSize(), 256LL << 20);

    test::PublishingProject reader;
    auto& q = *reader.project;
    {
        const auto r = readSessionFile (q, file, q.getSampleRate(), q.getFormatManager(), 0, {});
        ASSERT_TRUE (r.ok) << r.messages;
        ASSERT_EQ (r.session->tracks.size(), 64u);
        // Looks at the last lane of the last track, which a read that stopped early would leave
        // short.
        EXPECT_EQ (r.session->tracks.back().sendBAuto.size(), 20000u);
        adopt (q, r);
    }

    const auto again = folder.getChildFile ("Film di nuovo.qly");
    juce::String error;
    ASSERT_TRUE (q.files().save (again, error)) << error;
    EXPECT_TRUE (again.hasIdenticalContentTo (file));
}

// A save's text is the text JUCE's writer gave before but for the spelling of numbers:
// the same keys in the same order, the same escapes, CR LF. Doubles read back with the
// same bits (JUCE's 15 decimals lost some), and a file written either way loads.
TEST (SessionRoundTrip, TheTextDiffersFromJucesOnlyInNumbersAndBothRead)
{
    // Builds the tree once, then compares three forms of it: the saved bytes, the text of JUCE's
    // writer and what the reader makes of either.
    test::PublishingProject original;
    auto& p = *original.project;
    const auto folder = test::scratchFolder();
    buildFullSession (p, folder);

    auto& s = fieldsOf (p).session;
    // Characters beyond the first plane are left out: they are written as surrogate pairs,
    // as JUCE wrote them, which JUCE's parser reads as two characters.
    const auto odd = juce::String::fromUTF8 ("\"Fil\\m\" \xc3\xa9 \xe2\x82\xac \xe3\x83\x95\xe3\x82\xa3\r\n\t\x01\x1f\x7f/'");
    // The same awkward text goes into every kind of name and note below, so that a field written
    // without escaping would be found.
    s.tracks[0].name = odd;
    s.tracks[2].clips[0].name = odd;
    s.adrCues[0].dialogue = odd;
    s.markers[0].name = odd;
    fieldsOf (p).viewPresets[0].name = odd;
    test::setSetting (p, &SessionSettings::notes, odd);
    // The sum is 0.30000000000000004, the double next above 0.3. A spelling cut to 0.3 reads back
    // as the neighbour, which the check on oldTree further down depends on.
    test::setSetting (p, &SessionSettings::adrPreRoll, 0.1 + 0.2);
    test::setSetting (p, &SessionSettings::adrPostRoll, 123.45678901234568);
    test::setSetting (p, &SessionSettings::tcStart, 1.0 / 3.0);
    fieldsOf (p).viewPresets[0].spp = 0.012345678901234567;
    fieldsOf (p).viewPresets[1].spp = 1.2345678901234567e15;
    fieldsOf (p).missingVideoPath = folder.getChildFile ("assente.mov").getFullPathName();
    fieldsOf (p).missingVideoOffset = -1234.5678901234567;
    s.tracks[2].clips[0].gainDb = -0.1f;
    // Beyond 4,294,967,295, so a position that passed through 32 bits on the way would come back
    // wrong.
    s.tracks[1].clips[0].start = 5000000000LL;
    s.markers[0].pos = 7000000000LL;
    s.tracks[2].volAuto[0].value = -79.99f;

    // Taken before the save and compared with it later, so the save must not change the session it
    // writes.
    const auto tree = p.files().toVar();
    const auto file = folder.getChildFile ("Film.qly");
    juce::String error;
    ASSERT_TRUE (p.files().save (file, error)) << error;

    // Reads raw bytes, because the check is about encoding and line ends exactly as they are
    // stored.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto newText = bytes.toString().toStdString();
    ASSERT_EQ (newText.size(), bytes.getSize()) << "ASCII only";
    const auto oldText = juce::JSON::toString (tree, false, 15).toStdString();   // how saves wrote it before

    // Both directions are needed: one finds a line feed without its carriage return, the other a
    // carriage return without its line feed.
    for (size_t i = 0; i < newText.size(); ++i)
    {
        ASSERT_LT ((unsigned char) newText[i], 128u) << i;
        if (newText[i] == '\n')
            ASSERT_TRUE (i > 0 && newText[i - 1] == '\r') << i;
        if (newText[i] == '\r')
            ASSERT_TRUE (i + 1 < newText.size() && newText[i + 1] == '\n') << i;
    }
    EXPECT_EQ (withoutNumbers (newText), withoutNumbers (oldText));
    EXPECT_EQ (juce::String (newText), sessionFileText (tree)) << "the save's text is its tree's";

    const auto newTree = parseBoundedJson (newText);
    const auto oldTree = parseBoundedJson (oldText);
    expectSameTree (newTree, tree, 0.0);
    // The tolerance is relative. For 0.1 + 0.2 it allows about 3e-16, while the neighbouring
    // double 0.3 is some 5.6e-17 away, so the loss of the last digit passes here and not in the
    // exact comparison above.
    expectSameTree (oldTree, tree, 1.0e-15);
    EXPECT_NE ((double) oldTree["adrPreRoll"], 0.1 + 0.2) << "the fixture needs a value that 15 decimals cut";

    // Both files load, and the loaded session writes the tree it was saved from.
    const auto oldFile = folder.getChildFile ("Vecchio.qly");
    ASSERT_TRUE (oldFile.replaceWithData (oldText.data(), oldText.size()));
    // The new file must give back the very same doubles, the older spelling only values within its
    // tolerance. Each file gets a fresh project, so the second load cannot lean on the first.
    for (auto [read, tolerance] : { std::pair { file, 0.0 }, std::pair { oldFile, 1.0e-15 } })
    {
        SCOPED_TRACE (read.getFileName().toStdString());
        test::PublishingProject reader;
        auto& q = *reader.project;
        const auto r = readOnJobThread (q, read);
        ASSERT_TRUE (r.ok) << r.messages;
        adopt (q, r);
        expectSameTree (q.files().toVar(), tree, tolerance);
    }
}

// Mutations of a real session file, to the bytes and to the values of its tree: every
// input reads as a session or fails with one of the two texts, and every clip read lies
// inside its source.
TEST (SessionRoundTrip, MutatedFilesNeverBreakTheReader)
{
    // Odd passes damage the tree and stay valid JSON, which takes them past the parser to the
    // checks on values; even passes damage the bytes and mostly try the parser.
    test::PublishingProject original;
    const auto folder = test::scratchFolder();
    buildFullSession (*original.project, folder);
    const auto seedFile = folder.getChildFile ("seme.qly");
    juce::String error;
    ASSERT_TRUE (original.project->files().save (seedFile, error)) << error;
    const auto seed = seedFile.loadFileAsString().toStdString();

    test::PublishingProject reader;
    auto& q = *reader.project;
    const auto target = folder.getChildFile ("mutato.qly");

    // A fixed seed repeats the same mutations in each run, so the iteration number in a failure
    // leads back to its input.
    juce::Random random (0x5e55105);
    const char* tokens[] = { "{", "}", "[", "]", ",", ":", "\"", "null", "true", "-1", "0", "1e308", "-1e308",
                             "9223372036854775807", "-9223372036854775808", "4.9e-324", "\"\\u0000\"", "[[1,2]]",
                             "{\"file\":\"voce.wav\",\"length\":9e18}", "NaN", "\\" };
    // Covers the kinds a reader may meet in the wrong place: nothing, a flag, numbers far out of
    // range, text, an empty list, an empty object and a path that leads out of the folder.
    const juce::var values[] = { juce::var(), juce::var (true), juce::var (-1), juce::var ((juce::int64) 1 << 62),
                                 juce::var (1.0e300), juce::var (-1.0e300), juce::var ("x"), juce::var (juce::Array<juce::var>()),
                                 juce::var (new juce::DynamicObject()), juce::var ("../../voce.wav") };

    const auto started = std::chrono::steady_clock::now();
    int iteration = 0;
    // Stops at 4000 passes or four seconds, whichever comes first, so a slow machine tries fewer
    // inputs instead of holding up the run.
    for (; iteration < 4000 && std::chrono::steady_clock::now() - started < std::chrono::seconds (4); ++iteration)
    {
        std::string text;
        if (iteration % 2 == 0)
        {
            // Bytes: flip, cut, repeat or insert, a few times over.
            text = seed;
            for (int m = 1 + random.nextInt (4); --m >= 0;)
            {
                const auto at = (size_t) random.nextInt ((int) text.size());
                // Between 1 and 24 bytes, cut to what is left: five bytes before the end, a drawn
                // 20 becomes 5.
                const auto span = (size_t) juce::jmin ((int) (text.size() - at), 1 + random.nextInt (24));
                switch (random.nextInt (4))
                {
                    // Gives 1 to 255, so no zero byte is written, but invalid UTF-8 can be.
                    case 0:  text[at] = (char) (1 + random.nextInt (255)); break;
                    case 1:  text.erase (at, span); break;
                    case 2:  text.insert (at, text.substr (at, span)); break;
                    default: text.insert (at, tokens[random.nextInt ((int) std::size (tokens))]); break;
                }
                // A cut can remove everything, and the next round needs at least one byte, as
                // nextInt must have a range above zero.
                if (text.empty())
                    text = "{";
            }
        }
        else
        {
            // Values: one node of the tree becomes a value of another kind.
            auto tree = juce::JSON::parse (juce::String (seed));
            std::vector<juce::var*> nodes;
            // Gathers pointers to every value below the root, parents before children; the root
            // itself is not replaced. The pointers stay good because nothing is added or removed
            // until one node is chosen and overwritten.
            std::function<void (juce::var&)> collect = [&] (juce::var& v)
            {
                std::vector<juce::var*> children;
                if (auto* o = v.getDynamicObject())
                    for (auto& property : o->getProperties())
                        children.push_back (o->getProperties().getVarPointer (property.name));
                else if (auto* list = v.getArray())
                    for (auto& element : *list)
                        children.push_back (&element);

                for (auto* child : children)
                {
                    nodes.push_back (child);
                    collect (*child);
                }
            };
            collect (tree);
            *nodes[(size_t) random.nextInt ((int) nodes.size())] = values[random.nextInt ((int) std::size (values))];
            text = juce::JSON::toString (tree).toStdString();
        }

        ASSERT_TRUE (target.replaceWithData (text.data(), text.size()));
        // The same project reads all inputs, so anything a failed read left behind would meet the
        // next one; the empty job status is checked once at the end.
        const auto r = readSessionFile (q, target, 48000.0, q.getFormatManager(), 0, {});

        SCOPED_TRACE ("iteration " + std::to_string (iteration));
        // Even a failed read must hand back a session object, so this comes before the look at ok.
        ASSERT_NE (r.session, nullptr);
        if (! r.ok)
        {
            EXPECT_TRUE (r.messages.startsWith ("File di sessione non valido.\n") || r.messages == "La sessione non contiene tracce.")
                << r.messages;
            // A refused file has no content to vouch for, so the range checks below apply to
            // accepted ones alone.
            continue;
        }

        for (auto& t : r.session->tracks)
        {
            // Clips of stored versions are held to the same limits as the track's own, as
            // switching versions would bring them into play.
            std::vector<const Clip*> clips;
            for (auto& c : t.clips)
                clips.push_back (&c);
            for (auto& v : t.versions)
                for (auto& c : v.clips)
                    clips.push_back (&c);

            for (auto* c : clips)
            {
                // A mutation can change a file's name to one that does not exist; the clip must
                // still have an asset, and the lines below use it.
                ASSERT_NE (c->asset, nullptr);
                EXPECT_GE (c->offset, 0);
                EXPECT_GT (c->length, 0);
                EXPECT_LE (c->offset + c->length, c->asset->getLength());
                EXPECT_TRUE (std::isfinite (c->gainDb));
                for (auto& e : c->env)
                    EXPECT_TRUE (e.value >= -60.0f && e.value <= 12.0f);
            }

            const auto& s = *t.live;
            // Written as two comparisons joined by &&, which NaN fails as well, so an infinite,
            // undefined or unclamped value is caught alike.
            EXPECT_TRUE (s.volumeDb.load() >= -80.0f && s.volumeDb.load() <= 12.0f);
            EXPECT_TRUE (s.pan.load() >= -1.0f && s.pan.load() <= 1.0f);
            EXPECT_TRUE (s.view.height.load() >= 48 && s.view.height.load() <= 400);
            // Automation values need only be finite here; no range is asked of them, unlike the
            // strip's own volume and pan.
            for (auto* lane : { &t.volAuto, &t.panAuto, &t.sendAAuto, &t.sendBAuto })
                for (auto& point : *lane)
                    EXPECT_TRUE (std::isfinite (point.value));
        }
    }

    EXPECT_EQ (q.getJobStatus(), "");
}
