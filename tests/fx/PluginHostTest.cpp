/*
 * Checks how the host turns stored inserts into chains, prepares their processors and decides
 * which plug-in paths count as installed. Stored inserts wait in a strip's pendingInserts until
 * restoreAll replaces them with slots; an unreadable description or a path outside the VST3
 * folders fails its slot without starting a creation, while other VST3 plug-ins are created later,
 * through the message loop. Tests of such creations therefore look at the chain first, run the
 * loop, then look at the same slots again. A failed slot keeps its stored state, which lets a save
 * write it back. Preparation is tested apart from loading, with gain processors placed directly in
 * slots.
 */
#include "fx/PluginHost.h"
#include "support/MessageLoop.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Where a plug-in installed for this user would be.
juce::String userPluginPath (const juce::String& name)
{
    // Only builds the path; nothing is created on disk.
    return testHome().getChildFile (".vst3/" + name + ".vst3").getFullPathName();
}

// A stored insert of a VST3 plug-in whose bundle does not exist on this computer, in the
// user's VST3 folder where it would be installed.
PendingInsert missingPlugin (const juce::String& name, const juce::String& state, bool bypass)
{
    // The path has to lie inside a VST3 folder: outside one, the host refuses the insert at once
    // and no creation is started, which is a different case tested further down.
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = userPluginPath (name);
    d.uniqueId = 1234;
    return { d.createXml()->toString(), state, bypass };
}

// The processor is there even when ready is false, so a test can show that the flag, not the
// missing processor, keeps the host from preparing it.
std::shared_ptr<InsertSlot> readySlot (float gain, bool bypass = false, bool ready = true)
{
    auto slot = std::make_shared<InsertSlot>();
    slot->processor = std::make_unique<GainTestProcessor> (gain);
    slot->bypass = bypass;
    slot->ready = ready;
    return slot;
}

// Valid only for slots whose processor is a GainTestProcessor, as readySlot makes them: the cast
// is unchecked and an empty slot would be dereferenced.
GainTestProcessor& processorOf (const std::shared_ptr<InsertSlot>& slot)
{
    return static_cast<GainTestProcessor&> (*slot->processor);
}
} // namespace

TEST (PluginHost, RestoreAllRebuildsStoredChainsAndReportsFailures)
{
    Session s;
    addTrack (s, levelAsset (10, 0.5f));
    auto& track = *s.tracks[0].live;
    // Two kinds of failure on one strip: this text cannot be parsed, so its slot fails during
    // restoreAll, while the next insert is readable and fails only when its creation ends.
    track.pendingInserts.push_back ({ "<not a description", "c3RhdGU=", true });
    track.pendingInserts.push_back (missingPlugin ("Missing", "c3RhdGU=", false));
    s.master->pendingInserts.push_back (missingPlugin ("Gone", "", true));
    // Put straight into the chain with nothing pending, to show that restoreAll leaves such a
    // strip alone.
    addInsert (*s.groups[1], 0.5f);
    const auto groupChain = s.groups[1]->chain;

    PluginHost host ([] { return 48000.0; });
    int changes = 0;
    juce::StringArray errors;
    host.onChange = [&] { ++changes; };
    host.onError = [&] (const juce::String& e) { errors.add (e); };

    host.restoreAll (s);

    // Checked before the message loop runs, so the stored inserts must be used up and the chains
    // in place when restoreAll returns.
    EXPECT_TRUE (track.pendingInserts.empty());
    EXPECT_TRUE (s.master->pendingInserts.empty());
    EXPECT_EQ (s.groups[1]->chain, groupChain) << "a strip without stored inserts keeps its chain";
    // The track counts once although it had two inserts, and the master once: 1 + 1 = 2.
    EXPECT_EQ (changes, 2) << "once per restored strip";

    ASSERT_NE (track.chain, nullptr);
    ASSERT_EQ (track.chain->slots.size(), 2u);
    const auto& unreadable = *track.chain->slots[0];
    EXPECT_EQ (unreadable.name, "?");
    EXPECT_EQ (unreadable.error, "Descrizione del plug-in non valida.");
    EXPECT_TRUE (unreadable.bypass.load());
    EXPECT_EQ (unreadable.pendingState, "c3RhdGU=");

    // Held by reference and read again after the loop has run: the outcome of the creation must be
    // written into this same slot.
    const auto& missing = *track.chain->slots[1];
    EXPECT_EQ (missing.name, "Missing");
    EXPECT_EQ (missing.description.fileOrIdentifier, userPluginPath ("Missing"));
    EXPECT_FALSE (missing.bypass.load());
    EXPECT_FALSE (missing.ready.load()) << "loading: in the chain, not yet playing";

    // Two messages for three stored inserts, since only Missing and Gone get as far as a creation.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return errors.size() == 2; }, 30000));
    runMessageLoopFor (100);   // time for a third message that must not come

    EXPECT_EQ (errors.size(), 2) << "no message for the unreadable description";
    EXPECT_TRUE (errors[0].startsWith ("Plug-in Missing non caricato: ")) << errors[0];
    EXPECT_TRUE (errors[1].startsWith ("Plug-in Gone non caricato: ")) << errors[1];
    // Longer than the fixed prefix means that a reason follows; its wording belongs to the loader
    // and is not compared.
    EXPECT_GT (errors[0].length(), juce::String ("Plug-in Missing non caricato: ").length()) << "with the loader's reason";
    EXPECT_FALSE (missing.error.isEmpty());
    EXPECT_FALSE (missing.ready.load());
    EXPECT_EQ (missing.processor, nullptr);
    EXPECT_EQ (missing.pendingState, "c3RhdGU=") << "kept for saving while there is no processor";
    EXPECT_TRUE (s.master->chain->slots[0]->bypass.load());
    // The 2 from the restored strips plus one for each of the two failed creations.
    EXPECT_EQ (changes, 4) << "and once per finished creation";
}

// A stored insert whose description cannot be read stays in its chain, failed, and the next
// save writes its element as the session file held it.
TEST (PluginHost, AnUnreadableDescriptionIsSavedAsItWasRead)
{
    // Properties are set in the order desc, bypass, state because the comparison below is between
    // JSON texts, where the order counts.
    const auto element = [] (const juce::String& desc, bool bypass, const juce::String& state)
    {
        // The var returned below takes a counted reference to the object, which frees it with the
        // last var.
        auto* o = new juce::DynamicObject();
        o->setProperty ("desc", desc);
        o->setProperty ("bypass", bypass);
        o->setProperty ("state", state);
        return juce::var (o);
    };
    // Three descriptions that fail in different ways (broken XML, sound XML with another root
    // element, an empty text), then a readable built-in to show that they do not stop the ones
    // after them.
    const juce::Array<juce::var> stored {
        element ("<PLUGIN name=\"Eco\" format=\"VST3\" file=", true, "c3RhdGU="),   // cut short
        element ("<NOTAPLUGIN name=\"Eco\"/>", false, ""),
        element ("", false, "YWJj"),
        element (BuiltinFx::describe (BuiltinFx::Kind::gate).createXml()->toString(), false, ""),
    };
    auto* track = new juce::DynamicObject();
    track->setProperty ("inserts", stored);
    auto* tree = new juce::DynamicObject();
    tree->setProperty ("tracks", juce::Array<juce::var> { juce::var (track) });
    const auto sessionFile = scratchFolder().getChildFile ("danni.qly");
    ASSERT_TRUE (sessionFile.replaceWithText (juce::JSON::toString (juce::var (tree))));

    PublishingProject fixture;
    auto& p = *fixture.project;
    PluginHost host ([] { return 48000.0; });
    // Set before loadSession, so that the restore runs as part of the load and the chain can be
    // examined once the load has reported back.
    fixture.listener.onLoaded = [&] (const Session& loaded) { host.restoreAll (loaded); };
    bool loaded = false;
    // The load finishes through the message loop; the flag says only that it has ended, and the
    // asserts below check what it brought.
    p.files().loadSession (sessionFile, [&] (juce::String) { loaded = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loaded; }, 30000));
    ASSERT_EQ (p.session().tracks.size(), 1u);
    const auto chain = p.session().tracks[0].live->currentChain();
    ASSERT_NE (chain, nullptr);
    ASSERT_EQ (chain->slots.size(), 4u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (chain->slots[(size_t) i]->name, "?") << i;
        EXPECT_EQ (chain->slots[(size_t) i]->error, "Descrizione del plug-in non valida.") << i;
    }
    // A built-in needs no later creation, so it is ready without running the loop again.
    EXPECT_TRUE (chain->slots[3]->ready.load()) << "the readable insert after them loads";

    juce::String error;
    // Overwrites the file that was loaded, so what is parsed next can only come from this save;
    // the originals remain in stored.
    ASSERT_TRUE (p.files().save (sessionFile, error)) << error;
    const auto saved = juce::JSON::parse (sessionFile)["tracks"][0]["inserts"];
    ASSERT_EQ (saved.size(), 4);
    // Whole elements are compared, so a changed bypass or state would show as well as a changed
    // description.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (juce::JSON::toString (saved[i]), juce::JSON::toString (stored[i])) << i;
    EXPECT_TRUE (saved[3]["desc"].toString().contains ("builtin:gate"));
}

TEST (PluginHost, CreationsArrivingAfterTheHostIsGoneDoNothing)
{
    Session s;
    // The session lives outside the inner scope, so the slot outlives the host and can be
    // inspected afterwards.
    s.master->pendingInserts.push_back (missingPlugin ("Late", "", false));
    int errors = 0;
    {
        // The scope ends before the message loop runs, so the creation started by restoreAll is
        // still unanswered when the host is destroyed.
        PluginHost host ([] { return 48000.0; });
        host.onError = [&] (const juce::String&) { ++errors; };
        host.restoreAll (s);
    }
    runMessageLoopFor (300);   // time for an error that must not come from the gone host
    EXPECT_EQ (errors, 0);
    // The late answer must leave the slot alone too: it stays without an error, as restoreAll left
    // it.
    EXPECT_TRUE (s.master->chain->slots[0]->error.isEmpty());
}

TEST (PluginHost, PrepareAllPreparesEveryReadyProcessorAtTheDeviceRate)
{
    Session s;
    addTrack (s, levelAsset (10, 0.5f));
    auto chain = std::make_shared<InsertChain>();
    // In order: ready, ready but bypassed, and not ready. Bypass does not excuse a slot from
    // preparation, since it can be switched off in place at any moment; a slot that is not ready
    // is skipped.
    chain->slots = { readySlot (1.0f), readySlot (1.0f, true), readySlot (1.0f, false, false) };
    s.tracks[0].live->setChain (chain);
    auto busChain = std::make_shared<InsertChain>();
    busChain->slots = { readySlot (1.0f) };
    // An aux bus, so the walk over the session has to reach beyond the tracks.
    s.aux[1]->setChain (busChain);

    double rate = 44100.0;
    // The host is given a function rather than a number and asks it for the rate when it needs
    // one.
    PluginHost host ([&] { return rate; });
    host.prepareAll (s);

    const struct { std::shared_ptr<InsertSlot> slot; int prepares; } expected[] = {
        { chain->slots[0], 1 }, { chain->slots[1], 1 }, { chain->slots[2], 0 }, { busChain->slots[0], 1 },
    };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        auto& p = processorOf (expected[i].slot);
        EXPECT_EQ (p.prepares.load(), expected[i].prepares) << "slot " << i;
        if (expected[i].prepares > 0)
        {
            // Both what prepareToPlay received and what the processor reports about itself have to
            // match the device.
            EXPECT_EQ (p.preparedRate.load(), 44100.0) << "slot " << i;
            EXPECT_EQ (p.preparedBlockSize.load(), 2048) << "slot " << i;
            EXPECT_EQ (p.getSampleRate(), 44100.0) << "slot " << i;
            EXPECT_EQ (p.getBlockSize(), 2048) << "slot " << i;
        }
        // A default thread id means that no thread holds the slot. A slot left claimed after
        // preparation would not be free for the next user.
        EXPECT_FALSE (expected[i].slot->user.load() != std::thread::id()) << "slot " << i << " given back";
    }
}

TEST (PluginHost, PrepareStereoForcesTwoChannelsOrExplains)
{
    PluginHost host ([] { return 96000.0; });

    // The simple case: no error text, and the host's own rate and block size of 2048 handed on.
    GainTestProcessor stereo (1.0f);
    EXPECT_EQ (host.prepareStereo (stereo), "");
    EXPECT_EQ (stereo.preparedRate.load(), 96000.0);
    EXPECT_EQ (stereo.preparedBlockSize.load(), 2048);

    // A side-chain input and a second output are switched off; the main buses go stereo.
    GainTestProcessor extraBuses (1.0f, 0,
                                  GainTestProcessor::Buses()
                                      .withInput ("In", juce::AudioChannelSet::mono())
                                      .withInput ("Side", juce::AudioChannelSet::stereo())
                                      .withOutput ("Out", juce::AudioChannelSet::mono())
                                      .withOutput ("Aux", juce::AudioChannelSet::stereo()));
    EXPECT_EQ (host.prepareStereo (extraBuses), "");
    // It starts with 1 main channel and 2 side-chain channels, 3 inputs in all; with the main bus
    // widened to 2 and the side chain off, 2 remain.
    EXPECT_EQ (extraBuses.getTotalNumInputChannels(), 2);
    EXPECT_EQ (extraBuses.getChannelCountOfBus (true, 0), 2);
    EXPECT_EQ (extraBuses.getChannelCountOfBus (true, 1), 0);

    GainTestProcessor monoOnly (1.0f, 0,
                                GainTestProcessor::Buses()
                                    .withInput ("In", juce::AudioChannelSet::mono())
                                    .withOutput ("Out", juce::AudioChannelSet::mono()),
                                true);
    EXPECT_EQ (host.prepareStereo (monoOnly),
               "Il plug-in non supporta il layout stereo (e' uno strumento o un effetto mono?).");
    // The layout is settled before prepareToPlay, so a refused processor is never prepared.
    EXPECT_EQ (monoOnly.prepares.load(), 0);
}

// A session names its plug-ins; only those installed in the VST3 folders are loaded.
TEST (PluginHost, OnlyPlugInsInTheVst3FoldersCountAsInstalled)
{
    const auto home = testHome();
    const auto outside = home.getChildFile ("Sessioni/Film/Evil.vst3");
    ASSERT_TRUE (outside.createDirectory());
    const auto linkedOut = home.getChildFile ("link.vst3");   // a link elsewhere to an installed one
    const auto installed = home.getChildFile (".vst3/Buono.vst3");
    ASSERT_TRUE (installed.createDirectory());
    // The link sits at linkedOut, outside the VST3 folders, and points to the installed bundle;
    // its case below counts as installed because of where it leads.
    ASSERT_TRUE (installed.createSymbolicLink (linkedOut, true));

    // Paths are judged by where they end up, not by how they begin: ".vst3/Marca/../../Sessioni"
    // climbs two levels to the home folder and so lies outside, while ".vst3/./Buono.vst3" stays
    // inside. A relative path, the folder itself and a folder whose name merely starts the same,
    // such as vst3x, do not count. Several accepted bundles are never created here, so acceptance
    // does not show that a file exists.
    struct Case { juce::String path; bool installed; };
    const Case cases[] = {
        { installed.getFullPathName(), true },
        { home.getFullPathName() + "/.vst3/Marca/Sotto/Qualsiasi.vst3", true },
        { "/usr/lib/vst3/Sistema.vst3", true },
        { "/usr/local/lib/vst3/Sistema.vst3", true },
        { linkedOut.getFullPathName(), true },
        { outside.getFullPathName(), false },
        { home.getFullPathName() + "/.vst3/../Sessioni/Film/Evil.vst3", false },
        { home.getFullPathName() + "/.vst3/./Buono.vst3", true },
        { home.getFullPathName() + "/.vst3/Marca/../../Sessioni/Film/Evil.vst3", false },
        { ".vst3/Buono.vst3", false },
        { "/usr/lib/vst3", false },
        { "/usr/lib/vst3x/Evil.vst3", false },
        { "", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (PluginHost::isInstalledPlugin (c.path), c.installed) << c.path;

    // The host names its folders: the user's and the system's.
    const auto folders = PluginHost::vst3Folders();
    // Contains rather than an exact list, so further folders may be named without failing the
    // test.
    EXPECT_TRUE (folders.contains (home.getChildFile (".vst3")));
    EXPECT_TRUE (folders.contains (juce::File ("/usr/lib/vst3")));
}

TEST (PluginHost, AStoredPlugInOutsideTheVst3FoldersFailsItsSlot)
{
    // Not created here: the refusal is about the path, which the message repeats in full.
    const auto evil = testHome().getChildFile ("Sessioni/Evil.vst3").getFullPathName();
    juce::PluginDescription d;
    d.name = "Evil";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = evil;

    Session s;
    addTrack (s, levelAsset (10, 0.5f));
    auto& strip = *s.tracks[0].live;
    strip.pendingInserts.push_back ({ d.createXml()->toString(), "c3RhdGU=", true });

    PluginHost host ([] { return 48000.0; });
    int changes = 0;
    juce::StringArray errors;
    host.onChange = [&] { ++changes; };
    host.onError = [&] (const juce::String& e) { errors.add (e); };
    host.restoreAll (s);
    // The result is not checked at this point because the assert on the number of errors below
    // covers a timeout too.
    runMessageLoopUntil ([&] { return ! errors.isEmpty(); }, 10000);
    runMessageLoopFor (200);   // time for a second error that must not come

    ASSERT_EQ (errors.size(), 1);
    EXPECT_EQ (errors[0], "Plug-in Evil non caricato: File fuori dalle cartelle VST3 dell'utente e del sistema: " + evil);
    ASSERT_NE (strip.chain, nullptr);
    ASSERT_EQ (strip.chain->slots.size(), 1u);
    const auto& slot = *strip.chain->slots[0];
    EXPECT_EQ (slot.name, "Evil");
    EXPECT_FALSE (slot.ready.load());
    EXPECT_EQ (slot.processor, nullptr);
    EXPECT_EQ (slot.pendingState, "c3RhdGU=") << "kept, so that a save writes it back";
    EXPECT_TRUE (slot.bypass.load());
    // The one change is the restored strip; a creation that had started and failed would have
    // added a second, as in the test of the missing plug-ins.
    EXPECT_EQ (changes, 1) << "no creation was started";
}
