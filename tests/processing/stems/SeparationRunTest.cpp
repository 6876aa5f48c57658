// A whole separation run on the real ONNX Runtime with a model written by the test (stems
// at 0.5, 0.3 and 0.2 of the mixture): file names, three and two stems, the assets loaded
// from the written files, the clean-up after a failed or cancelled clip, the voice split on
// espeak-ng speech, and the engine fetched from a server of the test on first use.

#include "StemFixtures.h"

#include "processing/stems/SeparationRun.h"
#include "support/MediaFiles.h"
#include "support/Speech.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::stems;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

// With the masks sharpened at 3, stems at 0.5, 0.3 and 0.2 of the mixture come out at
// 0.125, 0.027 and 0.008 over their sum.
constexpr double dialogueShare = 0.125 / 0.16, musicShare = 0.027 / 0.16, effectsShare = 0.008 / 0.16;

/** A stereo asset of two tones at -8 dBFS (loud enough that no stem meets the expander). */
std::shared_ptr<Asset> toneAsset (const juce::String& name, double seconds)
{
    auto asset = std::make_shared<Asset>();
    asset->name = name;
    asset->buffer.setSize (2, (int) (seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < asset->buffer.getNumSamples(); ++i)
            asset->buffer.setSample (ch, i, 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * (ch == 0 ? 440.0 : 660.0) * i / rate));
    return asset;
}

double rms (const juce::AudioBuffer<float>& audio, int ch, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return std::sqrt (sum / count);
}

/** What a run reported through its callbacks. */
struct Recorder
{
    std::vector<double> fractions;
    juce::StringArray statuses;
    std::vector<size_t> fractionsBefore;   // how many fractions came before each status
    std::function<bool()> cancel = [] { return false; };

    Outcome operator() (const Request& request, const EngineSetup& engine)
    {
        return process (
            request,
            [this] (double f) {
                fractions.push_back (f);
                return true;
            },
            [this] (const juce::String& s) {
                statuses.add (s);
                fractionsBefore.push_back (fractions.size());
            },
            [this] { return cancel(); }, engine);
    }
};

Request requestInto (const juce::File& folder, juce::AudioFormatManager& formats)
{
    Request request;
    request.sampleRate = rate;
    request.outputFolder = folder;
    request.formatManager = &formats;
    return request;
}
} // namespace

// A clip named Guida, where Guida_dialoghi.wav exists already, becomes Guida_2_...: three
// stems, or dialogue and M&E (music and effects added up) with no third stem. The assets are
// the written files: each its share of the clip's own stretch of the asset.
TEST (SeparationRun, WritesNamesAndLoadsTheStems)
{
    ModelFolder engine (scaledStemsModel());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto source = toneAsset ("guida.wav", 6.0);

    for (const bool twoStems : { false, true })
    {
        SCOPED_TRACE (twoStems ? "two stems" : "three stems");
        const auto folder = scratchFolder();
        ASSERT_TRUE (folder.getChildFile ("Guida_dialoghi.wav").replaceWithText ("taken"));
        auto request = requestInto (folder, formats);
        request.twoStems = twoStems;
        request.clips.push_back ({ 7, "Guida", source, 48000, 4 * 48000 });

        Recorder run;
        const auto outcome = run (request, engine.setup);
        ASSERT_TRUE (outcome.ok) << outcome.message;
        EXPECT_FALSE (outcome.cancelled);
        EXPECT_EQ (outcome.message, "File creati in " + folder.getFullPathName());
        EXPECT_EQ (run.statuses, juce::StringArray ({ "Carico il modello...", "Clip 1/1: Guida" }));
        EXPECT_TRUE (std::is_sorted (run.fractions.begin(), run.fractions.end()));
        EXPECT_DOUBLE_EQ (run.fractions.back(), 1.0);

        const juce::StringArray expectedNames = twoStems
            ? juce::StringArray { "Guida_2_ME.wav", "Guida_2_dialoghi.wav", "Guida_dialoghi.wav" }
            : juce::StringArray { "Guida_2_dialoghi.wav", "Guida_2_effetti.wav", "Guida_2_musica.wav", "Guida_dialoghi.wav" };
        EXPECT_EQ (namesIn (folder), expectedNames);

        ASSERT_EQ (outcome.entries.size(), 1u);
        const auto& entry = outcome.entries[0];
        EXPECT_EQ (entry.clipId, 7);
        EXPECT_TRUE (entry.voices.empty());
        const double shares[] = { dialogueShare, twoStems ? musicShare + effectsShare : musicShare, effectsShare };
        for (size_t s = 0; s < 3; ++s)
        {
            if (twoStems && s == 2)
            {
                EXPECT_EQ (entry.stems[s], nullptr);
                continue;
            }
            ASSERT_NE (entry.stems[s], nullptr) << "stem " << s;
            const auto& audio = entry.stems[s]->buffer;
            ASSERT_EQ (audio.getNumSamples(), 4 * 48000);
            ASSERT_EQ (audio.getNumChannels(), 2);
            // Sample for sample, a second into the clip (the asset's second 2).
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 48000; i < 48000 + 4800; ++i)
                    ASSERT_NEAR (audio.getSample (ch, i), shares[s] * source->buffer.getSample (ch, i + 48000), 0.002)
                        << "stem " << s << ", channel " << ch << ", sample " << i;
        }
    }
}

// A failure or a cancel in the second clip removes what the first clip wrote as well.
TEST (SeparationRun, AFailedClipRemovesTheRunsFiles)
{
    ModelFolder engine (scaledStemsModel());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case { const char* name; bool cancel; const char* message; };
    const Case cases[] = {
        { "an asset without channels", false, "Servono uno o due canali." },
        { "cancelled in the second clip", true, "Annullato." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = scratchFolder();
        auto request = requestInto (folder, formats);
        request.clips.push_back ({ 1, "Primo", toneAsset ("a", 3.0), 0, 3 * 48000 });
        request.clips.push_back ({ 2, "Secondo", c.cancel ? toneAsset ("b", 3.0) : std::make_shared<Asset>(), 0, 3 * 48000 });

        Recorder run;
        run.cancel = [&] { return c.cancel && run.statuses.contains ("Clip 2/2: Secondo"); };
        const auto outcome = run (request, engine.setup);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.cancelled, c.cancel);
        EXPECT_EQ (outcome.message, c.message);
        EXPECT_EQ (outcome.entries.size(), 1u);
        EXPECT_TRUE (namesIn (folder).isEmpty()) << namesIn (folder).joinIntoString (" ");
    }
}

TEST (SeparationRun, NothingToSeparate)
{
    juce::AudioFormatManager formats;
    auto request = requestInto (scratchFolder(), formats);
    Recorder run;
    EXPECT_EQ (run (request, {}).message, "Nessun audio da separare.");
    request.clips.push_back ({ 1, "Vuoto", toneAsset ("a", 1.0), 0, 0 });
    const auto outcome = run (request, {});
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message, "Nessun audio da separare.");
    EXPECT_TRUE (run.statuses.isEmpty());
}

// A man and a woman of espeak-ng in turn: the dialogue stem splits into alternating voices.
TEST (SeparationRun, SplitsTheDialogueIntoVoices)
{
    const char* const lines[][2] = { { "it+m3", "Buongiorno, come stai oggi?" },
                                     { "it+f3", "Molto bene, grazie mille per avermelo chiesto." },
                                     { "it+m3", "Ho lasciato le chiavi sul tavolo della cucina." },
                                     { "it+f3", "Allora torniamo subito a prenderle insieme." } };
    std::vector<float> speech ((size_t) (rate / 2));
    for (const auto& line : lines)
    {
        juce::String error;
        const auto spoken = speak (line[1], error, line[0]);
        ASSERT_TRUE (error.isEmpty()) << error;
        const auto at48k = resample (spoken, speechRate, rate);
        for (float x : at48k)
            speech.push_back (0.5f * x);
        speech.resize (speech.size() + (size_t) (rate / 2));
    }
    auto asset = std::make_shared<Asset>();
    asset->name = "voci";
    asset->buffer.setSize (1, (int) speech.size());
    std::copy (speech.begin(), speech.end(), asset->buffer.getWritePointer (0));

    ModelFolder engine (scaledStemsModel());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = scratchFolder();
    auto request = requestInto (folder, formats);
    request.splitVoices = true;
    request.clips.push_back ({ 3, {}, asset, 0, (juce::int64) speech.size() });
    Recorder run;
    const auto outcome = run (request, engine.setup);
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_TRUE (run.statuses.contains ("Riconoscimento delle voci..."));
    EXPECT_TRUE (folder.getChildFile ("voci_dialoghi.wav").existsAsFile()) << namesIn (folder).joinIntoString (" ");

    const auto& segments = outcome.entries.at (0).voices;
    ASSERT_EQ (segments.size(), 4u);
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ (segments[i].female, i % 2 == 1) << "segment " << i;
}

// First use: the engine comes from the server (a fifth of the progress), then the clip is
// separated; a build with no server, and a cancel, end the run with the download's text.
TEST (SeparationRun, FetchesTheEngineFirst)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.listening());
    const std::pair<juce::String, juce::MemoryBlock> files[] = { { "model.onnx", scaledStemsModel() },
                                                                 { "MODEL-LICENSE.txt", bytesOf (991, 1) } };
    EngineSetup setup;
    setup.files.clear();
    for (const auto& [name, content] : files)
    {
        setup.files.push_back (rowFor (name, content));
        server.serve (enginePath (name), content);
    }
    // The core opens the model by its own name.
    setup.files[0].localName = modelFileName;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    struct Case { const char* name; bool server; bool cancel; bool ok; bool cancelled; const char* message; };
    const Case cases[] = {
        { "downloaded", true, false, true, false, "File creati in " },
        { "no server in this build", false, false, false, false,
          "Il motore di separazione non e' installato e questa versione non puo' scaricarlo. Copia questi file nella cartella " },
        { "cancelled", true, true, false, true, "Annullato." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setup.folder = testHome().getNonexistentChildFile ("engine", {});
        setup.baseUrl = c.server ? server.baseUrl() : juce::String();
        auto request = requestInto (scratchFolder(), formats);
        request.clips.push_back ({ 1, "Guida", toneAsset ("a", 2.0), 0, 2 * 48000 });

        Recorder run;
        run.cancel = [&] { return c.cancel; };
        const auto outcome = run (request, setup);
        EXPECT_EQ (outcome.ok, c.ok) << outcome.message;
        EXPECT_EQ (outcome.cancelled, c.cancelled);
        EXPECT_TRUE (outcome.message.startsWith (c.message)) << outcome.message;
        if (c.server)
            EXPECT_EQ (run.statuses[0], "Scarico il motore di separazione (solo la prima volta)...");
        else
            EXPECT_TRUE (run.statuses.isEmpty()) << "no download is announced: " << run.statuses.joinIntoString ("|");
        EXPECT_EQ (engineInstalled (setup), c.ok);
        if (c.ok)
        {
            ASSERT_EQ (run.statuses, juce::StringArray ({ "Scarico il motore di separazione (solo la prima volta)...",
                                                          "Carico il modello...", "Clip 1/1: Guida" }));
            // The download's fractions, up to the model's loading, end at 0.2; the clip's
            // go on from there to 1.
            const auto downloaded = run.fractionsBefore[1];
            ASSERT_GT (downloaded, 0u);
            EXPECT_NEAR (run.fractions[downloaded - 1], 0.2, 1e-9);
            EXPECT_TRUE (std::is_sorted (run.fractions.begin(), run.fractions.end()));
            EXPECT_DOUBLE_EQ (run.fractions.back(), 1.0);
        }
    }
}
