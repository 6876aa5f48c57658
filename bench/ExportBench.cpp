// Export engine speed and memory, reported with the machine's core count ("cores").
//   exportMix20Tracks10Min: the mix of 20 tracks x 10 min (dialogue strips: EQ,
//       compressor, limiter; volume and pan automation; master limiter), normalised to
//       -23 LUFS, as "xRealTime".
//   exportDelivery20Tracks10Min: the delivery package of the same session, tracks spread
//       over the three role buses: MIX and three stems, as "xRealTime".
//   exportMix20Tracks10MinTo96k, ...To44k1: the mix written at 96 kHz and at 44.1 kHz
//       (goals: 30 and 60 times real time).
//   deliveryOnePassPrototype: a prototype of the package that renders the session once
//       and takes the stems from the role buses; "xRealTime" and "identical" (1 when its
//       four files equal the engine's sample for sample).
//   exportMix2HoursTo96k: a 2-hour mix of 4 tracks at 48 kHz exported at 96 kHz;
//       "xRealTime" and "peakMB", the growth of the process's peak resident memory
//       (goal: under 300 MB). Skipped with less than 8 GB free in the temporary folder.

#include "BenchMaterial.h"
#include "ProcessMemory.h"
#include "dsp/LoudnessMeter.h"
#include "engine/MasterStrip.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "export/ConvertToTarget.h"
#include "export/ExportEngine.h"
#include "export/ExportWriter.h"
#include "export/Normalisation.h"
#include "model/Session.h"
#include "model/StripFields.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

/** tracks tracks of minutes minutes, one-minute clips back to back, track t on role bus
    1 + t % 3 (all on the master with roles false). */
void buildSession (Session& s, int tracks, int minutes, bool roles)
{
    s.sampleRate = rate;
    const auto minute = (juce::int64) rate * 60;
    for (int t = 0; t < tracks; ++t)
    {
        Track track;
        track.id = t + 1;
        applyRolePreset (*track.live, 1);
        track.live->limiter = true;
        track.live->autoMode = 1;
        track.live->outBus = roles ? 1 + t % 3 : 0;

        for (int m = 0; m < minutes; ++m)
        {
            Clip clip;
            clip.id = t * 1000 + m + 1;
            clip.asset = bench::swellingNoise();
            clip.start = m * minute;
            clip.offset = (t * 4801 + m * 977) % 48000;
            clip.length = minute;
            track.clips.push_back (clip);
        }

        for (int k = 0; k <= minutes * 6; ++k)
        {
            const auto at = (juce::int64) (k * rate * 10);
            track.volAuto.push_back ({ 2 * k, at, (k + t) % 2 == 0 ? -6.0f : 0.0f });
            track.panAuto.push_back ({ 2 * k + 1, at, (float) std::sin (k + t) * 0.5f });
        }
        s.tracks.push_back (std::move (track));
    }
    s.master->limiter = true;
}

juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
}

/** exportAudio on a thread of its own, as a job runs it; the copies it posts back are
    dropped here. Returns the seconds it took, or a negative value with the message. */
double timedExport (const Session& s, const ExportOptions& options, const juce::File& target, juce::String& message)
{
    ExportResult result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::thread job ([&] { result = exportAudio (s, rate, options, target, "bench", {}); });
    job.join();
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    message = result.message;
    return result.ok ? seconds : -1.0;
}

void setCounters (benchmark::State& state, double audioSeconds, double elapsed)
{
    if (elapsed > 0.0)
        state.counters["xRealTime"] = audioSeconds * (double) state.iterations() / elapsed;
    state.counters["cores"] = (double) std::thread::hardware_concurrency();
}

ExportOptions atMinus23 (bool delivery)
{
    ExportOptions options;
    options.norm = 2;
    options.value = -23.0;
    options.delivery = delivery;
    return options;
}

void exportTenMinutes (benchmark::State& state, bool delivery, double outputRate = 0.0)
{
    Session s;
    buildSession (s, 20, 10, delivery);
    auto options = atMinus23 (delivery);
    options.rate = outputRate;
    const auto folder = benchFolder ("quillory-bench-export");

    double elapsed = 0.0;
    for (auto _ : state)
    {
        juce::String message;
        const double seconds = timedExport (s, options, delivery ? folder : folder.getChildFile ("mix.wav"), message);
        if (seconds < 0.0)
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
        elapsed += seconds;
    }
    folder.deleteRecursively();
    setCounters (state, 600.0, elapsed);
}

void exportMix20Tracks10Min (benchmark::State& state) { exportTenMinutes (state, false); }
void exportDelivery20Tracks10Min (benchmark::State& state) { exportTenMinutes (state, true); }
void exportMix20Tracks10MinTo96k (benchmark::State& state) { exportTenMinutes (state, false, 96000.0); }
void exportMix20Tracks10MinTo44k1 (benchmark::State& state) { exportTenMinutes (state, false, 44100.0); }

/** The prototype: one render pass writes the MIX (through the master strip, measured)
    and the three role buses (before the master) into four float files, which are then
    converted as the engine converts them. Valid for sessions without sends and without
    tracks straight on the master, where a role stem is exactly its bus. */
bool onePassPackage (const Session& session, const ExportOptions& options, const juce::File& folder,
                     juce::String& error)
{
    const juce::int64 length = (juce::int64) rate * 600 + (juce::int64) (0.5 * rate);
    Session copy;
    session.cloneForRender (copy);

    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::array<juce::File, 4> rendered;
    std::array<std::unique_ptr<ExportWriter>, 4> writers;
    for (size_t f = 0; f < 4; ++f)
    {
        rendered[f] = temp.getNonexistentChildFile ("velmora_onepass", ".wav", true);
        rendered[f].create();
        writers[f] = createExportWriter ("wav", rendered[f], rate, 32, error, 2);
        if (writers[f] == nullptr)
            return false;
    }

    const auto graph = RenderGraph::offline (copy, rate, error);
    if (graph == nullptr)
        return false;

    RenderState state;
    auto master = std::make_unique<MasterStripState>();
    master->limiter.prepare (rate);
    auto meter = std::make_unique<Loudness::Meter>();
    meter->prepare (rate);
    MixInfo mix;

    // The stems come before the master strip, whose latency only the MIX has.
    juce::AudioBuffer<float> block (2, RenderState::maxPiece);
    const juce::int64 stemLatency = graph->latencySamples();
    const juce::int64 latency = stemLatency + graph->masterLatency (rate, false);
    const juce::int64 total = length + latency;
    for (juce::int64 o = 0; o < total; o += RenderState::maxPiece)
    {
        const int n = (int) std::min<juce::int64> (RenderState::maxPiece, total - o);
        state.render (*graph, o, block, 0, n);
        const int stemSkip = (int) std::clamp<juce::int64> (stemLatency - o, 0, n);
        const int stemCount = (int) std::clamp<juce::int64> (stemLatency + length - o, 0, n) - stemSkip;
        for (size_t r = 0; r < 3; ++r)
            if (stemCount > 0)
                writers[r + 1]->write (state.groupBuffers[r], stemSkip, stemCount);

        const int skip = (int) std::clamp<juce::int64> (latency - o, 0, n);

        renderMasterStrip (*master, graph->master(), block, n);
        if (skip < n)
        {
            for (int ch = 0; ch < 2; ++ch)
                mix.samplePeak = std::max (mix.samplePeak, block.getMagnitude (ch, skip, n - skip));
            meter->process (block.getReadPointer (0, skip), block.getReadPointer (1, skip), n - skip);
            writers[0]->write (block, skip, n - skip);
        }
    }
    for (auto& w : writers)
        if (! w->finish (error))
            return false;
    mix.truePeak = meter->truePeak.load();
    mix.loudnessLufs = meter->integrated.load();
    mix.lraLu = meter->loudnessRange.load();

    const auto decided = decideNormalisation (mix, options);
    const char* names[] { "bench_MIX.wav", "bench_DIA.wav", "bench_ME.wav", "bench_FX.wav" };
    bool ok = true;
    for (size_t f = 0; f < 4 && ok; ++f)
        ok = convertToTarget (rendered[f], rate, options, f == 0 ? decided.gain : exportGain (mix.gainDb),
                              f == 0 && decided.limiter, decided.ceiling, folder.getChildFile (names[f]), 0.0, 1.0, {},
                              error, nullptr);
    for (auto& f : rendered)
        f.deleteFile();
    return ok;
}

bool sameSamples (const juce::File& a, const juce::File& b)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> ra (formats.createReaderFor (a)), rb (formats.createReaderFor (b));
    if (ra == nullptr || rb == nullptr || ra->lengthInSamples != rb->lengthInSamples)
        return false;
    juce::AudioBuffer<float> ba (2, 65536), bb (2, 65536);
    for (juce::int64 p = 0; p < ra->lengthInSamples; p += 65536)
    {
        const int n = (int) std::min<juce::int64> (65536, ra->lengthInSamples - p);
        ra->read (&ba, 0, n, p, true, true);
        rb->read (&bb, 0, n, p, true, true);
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (ba.getReadPointer (ch), bb.getReadPointer (ch), sizeof (float) * (size_t) n) != 0)
                return false;
    }
    return true;
}

void deliveryOnePassPrototype (benchmark::State& state)
{
    Session s;
    buildSession (s, 20, 10, true);
    const auto options = atMinus23 (true);
    const auto engineFolder = benchFolder ("quillory-bench-engine");
    const auto prototypeFolder = benchFolder ("quillory-bench-onepass");
    prototypeFolder.createDirectory();

    juce::String message;
    if (timedExport (s, options, engineFolder, message) < 0.0)
    {
        state.SkipWithError (message.toRawUTF8());
        return;
    }

    double elapsed = 0.0;
    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        bool ok = false;
        std::thread job ([&] { ok = onePassPackage (s, options, prototypeFolder, message); });
        job.join();
        elapsed += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        if (! ok)
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }

    bool identical = true;
    for (auto* name : { "bench_MIX.wav", "bench_DIA.wav", "bench_ME.wav", "bench_FX.wav" })
        identical = identical && sameSamples (engineFolder.getChildFile (name), prototypeFolder.getChildFile (name));
    state.counters["identical"] = identical ? 1.0 : 0.0;
    setCounters (state, 600.0, elapsed);
    engineFolder.deleteRecursively();
    prototypeFolder.deleteRecursively();
}

void exportMix2HoursTo96k (benchmark::State& state)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (temp.getBytesFreeOnVolume() < (juce::int64) 8 * 1024 * 1024 * 1024)
    {
        state.SkipWithError ("less than 8 GB free in the temporary folder");
        return;
    }

    Session s;
    buildSession (s, 4, 120, false);
    ExportOptions options;
    options.rate = 96000.0;
    options.norm = 2;
    options.value = -23.0;
    const auto folder = benchFolder ("quillory-bench-2h");

    const long before = bench::processStatusKb ("VmHWM:");
    double elapsed = 0.0;
    for (auto _ : state)
    {
        juce::String message;
        const double seconds = timedExport (s, options, folder.getChildFile ("mix.wav"), message);
        if (seconds < 0.0)
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
        elapsed += seconds;
    }
    state.counters["peakMB"] = (double) (bench::processStatusKb ("VmHWM:") - before) / 1024.0;
    folder.deleteRecursively();
    setCounters (state, 7200.0, elapsed);
}
} // namespace

BENCHMARK (exportMix20Tracks10Min)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (exportDelivery20Tracks10Min)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (exportMix20Tracks10MinTo96k)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (exportMix20Tracks10MinTo44k1)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (deliveryOnePassPrototype)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (exportMix2HoursTo96k)->Unit (benchmark::kSecond)->Iterations (1);
