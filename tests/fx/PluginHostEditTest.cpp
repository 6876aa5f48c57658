// Editing insert chains through the host: built-in effects added, removed, moved and
// bypassed; a built-in the program does not know; the delay heard through the renderer;
// the VST3 bundles found in the plug-in folders.

#include "fx/PluginHost.h"
#include "model/Retire.h"
#include "model/StripVar.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
std::vector<std::shared_ptr<InsertSlot>> slotsOf (TrackLive& strip)
{
    return strip.chain != nullptr ? strip.chain->slots : std::vector<std::shared_ptr<InsertSlot>> {};
}

int kindOf (const std::shared_ptr<InsertSlot>& slot)
{
    auto* fx = dynamic_cast<BuiltinFx*> (slot->processor.get());
    return fx != nullptr ? fx->kind : -1;
}

// A host at 48 kHz that counts its onChange calls and keeps its messages.
struct CountingHost
{
    CountingHost()
    {
        host.onChange = [this] { ++changes; };
        host.onError = [this] (const juce::String& e) { errors.add (e); };
    }

    PluginHost host { [] { return 48000.0; } };
    int changes = 0;
    juce::StringArray errors;
};
} // namespace

TEST (PluginHostEdit, AddsBuiltinsAndEditsTheirChain)
{
    Session s;
    auto& track = addTrack (s, levelAsset (10, 0.5f));
    auto& strip = *track.live;
    CountingHost h;

    // A built-in plays as soon as the add returns.
    juce::StringArray results;
    h.host.addBuiltin (track.live, BuiltinFx::Kind::delay, [&] (const juce::String& e) { results.add (e); });
    EXPECT_EQ (results, juce::StringArray (""));
    EXPECT_EQ (h.changes, 2) << "installed, then appended";
    ASSERT_EQ (slotsOf (strip).size(), 1u);
    const auto delay = slotsOf (strip)[0];
    EXPECT_TRUE (delay->ready.load());
    EXPECT_TRUE (delay->error.isEmpty());
    EXPECT_EQ (delay->name, BuiltinFx::describe (BuiltinFx::Kind::delay).name);
    EXPECT_EQ (kindOf (delay), (int) BuiltinFx::Kind::delay);
    EXPECT_EQ (delay->processor->getSampleRate(), 48000.0);
    EXPECT_EQ (delay->processor->getBlockSize(), PluginHost::blockSize);
    EXPECT_EQ (delay->processor->getTotalNumInputChannels(), 2);

    h.host.addBuiltin (track.live, BuiltinFx::Kind::filter);
    h.host.addBuiltin (track.live, BuiltinFx::Kind::chorus);
    ASSERT_EQ (slotsOf (strip).size(), 3u);
    EXPECT_TRUE (h.errors.isEmpty()) << h.errors.joinIntoString ("\n");

    // Outside the chain: nothing published, no onChange.
    struct Edit { const char* what; std::function<void()> run; };
    const Edit ignored[] = {
        { "remove 5", [&] { h.host.removeInsert (strip, 5); } },
        { "remove -1", [&] { h.host.removeInsert (strip, -1); } },
        { "move first up", [&] { h.host.moveInsert (strip, 0, -1); } },
        { "move last down", [&] { h.host.moveInsert (strip, 2, 1); } },
        { "bypass 3", [&] { h.host.setBypass (strip, 3, true); } },
        { "bypass -1", [&] { h.host.setBypass (strip, -1, true); } },
    };
    for (auto& edit : ignored)
    {
        const auto before = strip.chain;
        const int changes = h.changes;
        edit.run();
        EXPECT_EQ (strip.chain, before) << edit.what;
        EXPECT_EQ (h.changes, changes) << edit.what;
    }
    for (auto& slot : slotsOf (strip))
        EXPECT_FALSE (slot->bypass.load());

    // Moving by two swaps the ends and keeps the middle.
    const auto first = slotsOf (strip)[0], last = slotsOf (strip)[2];
    auto middle = slotsOf (strip)[1];
    auto before = strip.chain;
    h.changes = 0;
    h.host.moveInsert (strip, 0, 2);
    EXPECT_NE (strip.chain, before) << "a new chain";
    EXPECT_EQ (slotsOf (strip), (std::vector { last, middle, first }));
    EXPECT_EQ (before->slots, (std::vector { first, middle, last })) << "the published chain is never edited";
    EXPECT_EQ (h.changes, 1);

    // Bypass is set in place.
    before = strip.chain;
    h.host.setBypass (strip, 1, true);
    EXPECT_EQ (strip.chain, before);
    EXPECT_TRUE (middle->bypass.load());
    EXPECT_EQ (h.changes, 2);

    // A removed slot leaves the chain at once and dies on the message thread after the delay.
    std::weak_ptr<InsertSlot> removed = middle;
    middle.reset();
    before.reset();
    h.host.removeInsert (strip, 1);
    const auto removedAt = juce::Time::getMillisecondCounter();
    EXPECT_EQ (slotsOf (strip), (std::vector { last, first }));
    EXPECT_EQ (h.changes, 3);

    runMessageLoopFor (retireDelayMs - 500);   // within the delay the audio thread may still hold it
    EXPECT_FALSE (removed.expired()) << "kept alive for the audio thread";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return removed.expired(); }, 30000)) << "never freed";
    const auto freedAfter = (int) (juce::Time::getMillisecondCounter() - removedAt);
    EXPECT_GE (freedAfter, retireDelayMs);
    EXPECT_LT (freedAfter, retireDelayMs + 1000);
}

TEST (PluginHostEdit, AnUnknownStoredBuiltinStaysInItsChainFailedAndIsSavedAsRead)
{
    juce::PluginDescription unknown;
    unknown.name = "Eco";
    unknown.pluginFormatName = BuiltinFx::formatName;
    unknown.fileOrIdentifier = "builtin:nothing";

    // Restored: kept, failed, saved as it was read; its bypass is saved too.
    Session s;
    auto& track = addTrack (s, levelAsset (10, 0.5f));
    auto& strip = *track.live;
    const auto desc = unknown.createXml()->toString();
    strip.pendingInserts.push_back ({ desc, "c3RhdGU=", false });

    CountingHost h;
    h.host.restoreAll (s);
    EXPECT_EQ (h.errors, juce::StringArray ("Plug-in Eco non caricato: Effetto integrato sconosciuto."))
        << "before restoreAll returns";
    ASSERT_EQ (slotsOf (strip).size(), 1u);
    const auto slot = slotsOf (strip)[0];
    EXPECT_EQ (slot->name, "Eco");
    EXPECT_EQ (slot->error, "Effetto integrato sconosciuto.");
    EXPECT_FALSE (slot->ready.load());
    EXPECT_EQ (slot->processor, nullptr);

    const int changes = h.changes;
    h.host.setBypass (strip, 0, true);
    EXPECT_EQ (h.changes, changes + 1);

    const auto saved = juce::JSON::parse (juce::JSON::toString (insertsToVar (strip)));
    ASSERT_EQ (saved.size(), 1);
    EXPECT_EQ (saved[0]["desc"].toString(), desc);
    EXPECT_EQ (saved[0]["state"].toString(), "c3RhdGU=");
    EXPECT_TRUE ((bool) saved[0]["bypass"]);

    // It passes audio untouched, bypassed or not.
    for (bool bypass : { true, false })
    {
        h.host.setBypass (strip, 0, bypass);
        juce::AudioBuffer<float> block (2, 256);
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, 0.01f * (float) (i - 100 * ch));
        const juce::AudioBuffer<float> dry (block);
        runLiveInserts (strip, block, 256);
        EXPECT_EQ (firstDifference (block, 0, dry, 0, 256), -1) << "bypass " << bypass;
    }
}

TEST (PluginHostEdit, AnAddedDelayRepeatsAQuarterSecondLaterThroughTheRenderer)
{
    Session s;
    auto& track = addTrack (s, impulseAsset (48000, 1000, 1.0f));
    CountingHost h;
    h.host.addBuiltin (track.live, BuiltinFx::Kind::delay);
    ASSERT_EQ (slotsOf (*track.live).size(), 1u);

    // The defaults are the ones asked for: 250 ms, feedback 35 %, mix 30 %.
    auto& fx = static_cast<BuiltinFx&> (*slotsOf (*track.live)[0]->processor);
    const struct { const char* id; float plain; } settings[] = { { "time", 250.0f }, { "fb", 35.0f }, { "mix", 30.0f } };
    for (auto& p : settings)
        EXPECT_NEAR (fx.findParameter (p.id)->convertFrom0to1 (fx.findParameter (p.id)->getValue()), p.plain, 1e-3f)
            << p.id;

    Renderer renderer;
    const auto out = renderSession (renderer, s, 0, 30000);
    const auto heard = nonZero (out, 0);
    ASSERT_FALSE (heard.empty());
    EXPECT_EQ (heard.begin()->first, 1000) << "the dry impulse " << describe (heard);

    // The loudest sound after the impulse is its first repeat, 12000 samples later.
    int loudest = -1;
    float peak = 0.0f;
    for (int i = 1001; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (0, i)) > peak)
        {
            peak = std::abs (out.getSample (0, i));
            loudest = i;
        }
    EXPECT_EQ (loudest, 1000 + 12000);
    EXPECT_FALSE (soundsIn (out, 1001, 11999)) << "nothing between the impulse and its repeat";
}

TEST (PluginHostEdit, FindsBundlesUpToTwoFolderLevelsDown)
{
    const auto base = scratchFolder();
    const auto root = base.getChildFile ("vst3");
    const auto other = base.getChildFile ("altri");
    const char* const bundles[] = {
        "Beta.vst3/Contents/x86_64-linux",       // depth 0 (a bundle is not entered)
        "Marca/alpha.vst3",                      // depth 1
        "Marca/Serie/Gamma.vst3",                // depth 2
        "Marca/Serie/Troppo/Profondo.vst3",      // depth 3: not listed
        ".nascosta/Nascosto.vst3",               // hidden folder: never entered
        "Marca/.Nascosto.vst3",                  // hidden bundle
        "Marca/leggimi.txt",
    };
    for (auto* path : bundles)
        ASSERT_TRUE (root.getChildFile (path).createDirectory()) << path;
    ASSERT_TRUE (other.getChildFile ("delta.VST3").create());   // a single file, any case

    const auto found = PluginHost::findInstalledVST3 ({ root, base.getChildFile ("manca"), other });
    juce::StringArray names;
    for (auto& f : found)
        names.add (f.getRelativePathFrom (base));
    EXPECT_EQ (names, juce::StringArray ("vst3/Marca/alpha.vst3", "vst3/Beta.vst3", "altri/delta.VST3",
                                         "vst3/Marca/Serie/Gamma.vst3"))
        << names.joinIntoString (", ");

    EXPECT_TRUE (PluginHost::findInstalledVST3 ({ base.getChildFile ("manca") }).isEmpty());

    // The standard roots are the VST3 folders: the test's installed plug-in is there.
    const auto bundle = testHome().getChildFile (".vst3/Prova.vst3");
    ASSERT_TRUE (bundle.createDirectory());
    EXPECT_TRUE (PluginHost::findInstalledVST3().contains (bundle));
}
