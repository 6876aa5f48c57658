// The plug-in host with a real VST3: the plug-in the project builds for its tests.

#include "fx/PluginHost.h"
#include "model/SessionFile.h"
#include "model/StripVar.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugin.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Runs one block of a constant level through the strip's chain and returns it.
juce::AudioBuffer<float> throughChain (TrackLive& strip, float level, int length = 512)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, length);
    runLiveInserts (strip, buffer, length);
    return buffer;
}

// Both channels: silent before `from`, then `level`.
void expectStep (const juce::AudioBuffer<float>& b, int from, float level, const std::string& what)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (b.getMagnitude (ch, 0, from), 0.0f) << what << ", channel " << ch;
        for (int i : { from, from + 1, b.getNumSamples() - 1 })
            EXPECT_NEAR (b.getSample (ch, i), level, 1e-6f) << what << ", channel " << ch << ", sample " << i;
    }
}

std::vector<std::shared_ptr<InsertSlot>> slotsOf (TrackLive& strip)
{
    return strip.chain != nullptr ? strip.chain->slots : std::vector<std::shared_ptr<InsertSlot>> {};
}
} // namespace

// Two inserts stored as a session file stores them (description from the bundle, the
// running plug-in's state, the bypass flag) come back playing with that state.
TEST (PluginHostVst3, RestoresStoredInsertsWithTheirStateAndBypass)
{
    struct Stored { float gain; bool bypass; };
    const Stored stored[] = { { 0.25f, false }, { 0.8f, true } };

    juce::var file;
    {
        PluginHost host ([] { return 48000.0; });
        auto chain = std::make_shared<InsertChain>();
        for (auto& s : stored)
        {
            auto slot = testPluginSlot (host);
            ASSERT_NE (slot, nullptr);
            ASSERT_TRUE (setTestPluginGain (*slot->processor, s.gain));
            slot->bypass = s.bypass;

            // The knob reaches the plug-in with the next block, as it does while playing.
            juce::AudioBuffer<float> block (2, 64);
            block.clear();
            juce::MidiBuffer midi;
            slot->processor->processBlock (block, midi);
            chain->slots.push_back (slot);
        }
        TrackLive source;
        source.setChain (chain);   // replaces no chain: nothing is retired
        file = juce::JSON::parse (juce::JSON::toString (insertsToVar (source), false, 15));
    }
    ASSERT_EQ (file.size(), 2);

    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    auto& strip = *session.tracks[0].live;
    readInserts (file, strip);

    PluginHost host ([] { return 44100.0; });
    juce::StringArray errors;
    int changes = 0;
    host.onError = [&] (const juce::String& e) { errors.add (e); };
    host.onChange = [&] { ++changes; };
    host.restoreAll (session);

    const auto slots = slotsOf (strip);
    ASSERT_EQ (slots.size(), 2u);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slots[0]->ready.load() && slots[1]->ready.load(); }, 30000))
        << slots[0]->error << " / " << slots[1]->error;
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (changes, 3) << "once for the strip, once per installed plug-in";

    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = *slots[i];
        auto& p = *slot.processor;
        const auto what = "insert " + std::to_string (i);
        EXPECT_EQ (slot.name, "QuilloryTestGain") << what;
        EXPECT_EQ (slot.bypass.load(), stored[i].bypass) << what;
        EXPECT_TRUE (slot.pendingState.isEmpty()) << what << ": applied, then dropped";
        EXPECT_TRUE (slot.error.isEmpty()) << what;
        EXPECT_EQ (p.getTotalNumInputChannels(), 2) << what;
        EXPECT_EQ (p.getTotalNumOutputChannels(), 2) << what;
        EXPECT_EQ (p.getSampleRate(), 44100.0) << what;
        EXPECT_EQ (p.getBlockSize(), PluginHost::blockSize) << what;
        EXPECT_EQ (p.getLatencySamples(), testPluginLatency) << what;

        const auto report = readTestPluginState (p);
        ASSERT_TRUE (report.read) << what;
        EXPECT_NEAR (report.gain, stored[i].gain, 1e-6f) << what;
        EXPECT_EQ (report.preparedRate, 44100.0) << what << ": the plug-in itself runs at the device rate";
    }

    // Only the first insert sounds: its gain, its latency.
    EXPECT_EQ (liveInsertLatency (strip), testPluginLatency);
    expectStep (throughChain (strip, 1.0f), testPluginLatency, 0.25f, "second insert bypassed");

    // Once the second one plays too, its stored gain and latency follow the first's.
    slots[1]->bypass = false;
    EXPECT_EQ (liveInsertLatency (strip), 2 * testPluginLatency);
    expectStep (throughChain (strip, 1.0f), testPluginLatency, 0.25f * 0.8f, "both inserts");
}

TEST (PluginHostVst3, PrepareAllTellsThePlugInTheNewRate)
{
    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    auto& strip = *session.tracks[0].live;

    double rate = 48000.0;
    PluginHost host ([&] { return rate; });
    auto* instance = addTestPluginInsert (strip, host);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (readTestPluginState (*instance).preparedRate, 48000.0);
    expectStep (throughChain (strip, 1.0f), testPluginLatency, testPluginDefaultGain, "at 48000 Hz");

    for (double newRate : { 44100.0, 96000.0 })
    {
        rate = newRate;
        host.prepareAll (session);

        const auto what = "at " + std::to_string ((int) newRate) + " Hz";
        EXPECT_EQ (instance->getSampleRate(), newRate) << what;
        EXPECT_EQ (instance->getBlockSize(), PluginHost::blockSize) << what;
        EXPECT_EQ (readTestPluginState (*instance).preparedRate, newRate) << what << ", as the plug-in sees it";
        EXPECT_EQ (instance->getLatencySamples(), testPluginLatency) << what;
        EXPECT_TRUE (slotsOf (strip)[0]->user.load() == std::thread::id()) << what << ": given back";

        // Prepared afresh: the delay line starts empty again, and the plug-in still plays.
        expectStep (throughChain (strip, 1.0f), testPluginLatency, testPluginDefaultGain, what);
    }
}

// A session names its plug-ins but does not ship them. Opened through the project, with the
// host restoring its inserts as the main window does, the installed plug-in plays; a copy
// of the same bundle beside the session is never loaded into the process, and its slot
// says why, keeping what the session stored.
TEST (PluginHostVst3, ASessionLoadsOnlyInstalledPlugIns)
{
    const auto folder = test::scratchFolder();
    const auto beside = folder.getChildFile (testPluginBundle().getFileName());
    ASSERT_TRUE (testPluginBundle().copyDirectoryTo (beside));

    const auto installed = testPluginDescription();
    ASSERT_TRUE (installed.fileOrIdentifier.startsWith (testHome().getChildFile (".vst3").getFullPathName()));
    auto outside = installed;
    outside.fileOrIdentifier = beside.getFullPathName();

    const auto insert = [] (const juce::PluginDescription& d, bool bypass)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("desc", d.createXml()->toString());
        o->setProperty ("bypass", bypass);
        o->setProperty ("state", "");
        return juce::var (o);
    };
    auto* track = new juce::DynamicObject();
    track->setProperty ("inserts", juce::Array<juce::var> { insert (installed, false), insert (outside, true) });
    auto* tree = new juce::DynamicObject();
    tree->setProperty ("tracks", juce::Array<juce::var> { juce::var (track) });
    const auto sessionFile = folder.getChildFile ("film.qly");
    ASSERT_TRUE (sessionFile.replaceWithText (juce::JSON::toString (juce::var (tree))));

    test::PublishingProject fixture;
    auto& p = *fixture.project;
    PluginHost host ([] { return 48000.0; });
    juce::StringArray errors;
    host.onError = [&] (const juce::String& e) { errors.add (e); };
    fixture.listener.onLoaded = [&] (const Session& loaded) { host.restoreAll (loaded); };

    bool loaded = false;
    p.files().loadSession (sessionFile, [&] (juce::String) { loaded = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loaded; }, 30000));
    ASSERT_EQ (p.session().tracks.size(), 1u);

    const auto slots = slotsOf (*p.session().tracks[0].live);
    ASSERT_EQ (slots.size(), 2u);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slots[0]->ready.load(); }, 30000)) << slots[0]->error;
    runMessageLoopUntil ([&] { return ! errors.isEmpty(); }, 10000);
    ASSERT_TRUE (runPostedMessageChain());   // a second message would come after the first

    EXPECT_EQ (errors, juce::StringArray ("Plug-in QuilloryTestGain non caricato: "
                                          "File fuori dalle cartelle VST3 dell'utente e del sistema: "
                                          + beside.getFullPathName()));
    EXPECT_FALSE (slots[1]->ready.load());
    EXPECT_EQ (slots[1]->processor, nullptr);
    EXPECT_TRUE (slots[1]->bypass.load());

    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
    EXPECT_TRUE (maps.contains (installedTestPlugin().getFullPathName())) << "the installed copy runs";
    EXPECT_FALSE (maps.contains (beside.getFullPathName())) << "the copy beside the session is never loaded";

    // Saved again, the refused insert is written back as the session stored it.
    juce::String error;
    ASSERT_TRUE (p.files().save (sessionFile, error)) << error;
    const auto saved = juce::JSON::parse (sessionFile)["tracks"][0]["inserts"];
    ASSERT_EQ (saved.size(), 2);
    EXPECT_EQ (saved[1]["desc"].toString(), outside.createXml()->toString());
    EXPECT_TRUE ((bool) saved[1]["bypass"]);
}

// Adding from a file: the plug-in enters the chain once it runs, its latency counts until
// it is bypassed; a mono-only effect and a bundle with no plug-in leave the chain alone.
TEST (PluginHostVst3, AddsFromAFileOrSaysWhyNot)
{
    Session session;
    auto& track = addTrack (session, levelAsset (10, 0.5f));
    auto& strip = *track.live;
    PluginHost host ([] { return 48000.0; });
    int changes = 0;
    juce::StringArray errors;
    host.onChange = [&] { ++changes; };
    host.onError = [&] (const juce::String& e) { errors.add (e); };

    const auto empty = scratchFolder().getChildFile ("Nulla.vst3");
    ASSERT_TRUE (empty.createDirectory());

    struct Case
    {
        const char* what;
        juce::File file;
        juce::String message;
        int changes;
    };
    const Case failures[] = {
        { "mono only", testMonoPluginBundle(),
          "Errore su QuilloryTestMono: Il plug-in non supporta il layout stereo (e' uno strumento o un effetto mono?).", 1 },
        { "no plug-in", empty, "Impossibile usare Nulla: plug-in non valido, non compatibile o strumento.", 0 },
    };
    for (auto& c : failures)
    {
        changes = 0;
        errors.clear();
        juce::StringArray results;
        host.addFromFile (track.live, c.file, [&] (const juce::String& e) { results.add (e); });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! results.isEmpty(); }, 30000)) << c.what;
        ASSERT_TRUE (runPostedMessageChain());
        EXPECT_EQ (errors, juce::StringArray (c.message)) << c.what;
        EXPECT_EQ (results.size(), 1) << c.what;
        EXPECT_TRUE (c.message.endsWith (results[0])) << c.what << ": " << results[0];
        EXPECT_EQ (changes, c.changes) << c.what;
        EXPECT_EQ (strip.chain, nullptr) << c.what << ": nothing added";
    }

    changes = 0;
    errors.clear();
    juce::String result = "none";
    host.addFromFile (track.live, testPluginBundle(), [&] (const juce::String& e) { result = e; });
    EXPECT_EQ (strip.chain, nullptr) << "created in a later turn of the message loop";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return result != "none"; }, 30000));
    EXPECT_EQ (result, "");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (changes, 2);

    const auto slots = slotsOf (strip);
    ASSERT_EQ (slots.size(), 1u);
    EXPECT_EQ (slots[0]->name, "QuilloryTestGain");
    EXPECT_TRUE (slots[0]->ready.load());
    EXPECT_EQ (liveInsertLatency (strip), testPluginLatency);
    expectStep (throughChain (strip, 1.0f), testPluginLatency, testPluginDefaultGain, "added from its bundle");

    host.setBypass (strip, 0, true);
    EXPECT_EQ (liveInsertLatency (strip), 0);
    expectStep (throughChain (strip, 1.0f), 0, 1.0f, "bypassed");
}
