// A session larger than memory would hold as floats: tracks that each play a file of its
// own from start to end, on a private JACK server with the dummy driver (48 kHz, 512-sample
// periods). The session folder (FLAC sources in "Media", the session file) is written
// first; then the session is read twice, once decoding every file into the "Cache" beside
// the media and once finding the cache files there; the second reading plays for a while
// in real time and is then mixed down whole. The process's resident memory is sampled
// every 50 ms throughout (VmRSS, and its anonymous, file-backed and shared parts; the
// shared part is JACK's, once the device is open).
//
// Reports: cacheGB (the cache files' total), openColdSeconds / openWarmSeconds, the
// resident peaks of the cold open, of playing and of the mix-down (MB), the xruns the
// device counted while playing (must be 0), the mix-down's seconds and its speed against
// real time. Resident memory must stay bounded whatever the amount of audio: run it at two
// sizes and compare.
//
// Sizes (environment): QUILLORY_BENCH_SCALE_TRACKS (64), QUILLORY_BENCH_SCALE_FILES
// (distinct files, 64; track t plays file t modulo the count), QUILLORY_BENCH_SCALE_MINUTES
// (each file's length, 4), QUILLORY_BENCH_SCALE_PLAY_SECONDS (60), QUILLORY_BENCH_SCALE_FOLDER
// (where the session folder goes, the temporary folder when not set);
// QUILLORY_BENCH_SCALE_IN_MEMORY=1 puts a file where the cache folder would go, so that the
// audio is held in memory as it was before cache files, for comparison. The cache takes
// tracks x minutes x 23 MB (5.9 GB at the defaults): mind the free space. Everything
// written is removed at the end.

#include "bench/PrivateJack.h"
#include "bench/ProcessMemory.h"
#include "export/Mixdown.h"
#include "model/Project.h"
#include "model/SessionReader.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>
#include "support/ProjectTestAccess.h"

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

int setting (const char* name, int fallback)
{
    return juce::jmax (1, juce::SystemStats::getEnvironmentVariable (name, juce::String (fallback)).getIntValue());
}

/** The largest resident sizes seen by a thread that reads /proc/self/status every 50 ms. */
struct ResidentPeaks
{
    ResidentPeaks()
    {
        sampler = std::thread ([this]
        {
            while (! stop)
            {
                sample();
                juce::Thread::sleep (50);
            }
        });
    }

    ~ResidentPeaks()
    {
        stop = true;
        sampler.join();
    }

    void sample()
    {
        rss = std::max (rss.load(), bench::processStatusKb ("VmRSS:"));
        anon = std::max (anon.load(), bench::processStatusKb ("RssAnon:"));
        file = std::max (file.load(), bench::processStatusKb ("RssFile:"));
        shared = std::max (shared.load(), bench::processStatusKb ("RssShmem:"));
    }

    /** The peaks since the last call, in MB; then starts again from the present. */
    void take (benchmark::State& state, const std::string& prefix)
    {
        sample();
        state.counters[prefix + "PeakMB"] = (double) rss.exchange (0) / 1024.0;
        state.counters[prefix + "AnonMB"] = (double) anon.exchange (0) / 1024.0;
        state.counters[prefix + "FileMB"] = (double) file.exchange (0) / 1024.0;
        state.counters[prefix + "ShmemMB"] = (double) shared.exchange (0) / 1024.0;
    }

    std::atomic<long> rss { 0 }, anon { 0 }, file { 0 }, shared { 0 };
    std::atomic<bool> stop { false };
    std::thread sampler;
};

/** Seconds of stereo 16-bit FLAC at 48 kHz: two slowly gliding tones of the file's own,
    so that no two files (and no two seconds of one) hold the same samples. */
bool writeSource (const juce::File& file, int index, int seconds)
{
    juce::FlacAudioFormat flac;
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream, rate, 2, 16, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return false;
    }

    juce::AudioBuffer<float> block (2, (int) rate);
    double phase[2] = {};
    for (int s = 0; s < seconds; ++s)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto frequency = 110.0 * (1 + index % 17) * (ch == 0 ? 1.0 : 1.5) * (1.0 + 0.001 * s);
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                phase[ch] += 2.0 * juce::MathConstants<double>::pi * frequency / rate;
                block.setSample (ch, i, 0.05f * (float) std::sin (phase[ch]));
            }
        }
        if (! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
            return false;
    }
    return true;
}

juce::int64 folderBytes (const juce::File& folder)
{
    juce::int64 total = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        total += entry.getFileSize();
    return total;
}

void largeSession (benchmark::State& state)
{
    const int tracks = setting ("QUILLORY_BENCH_SCALE_TRACKS", 64);
    const int files = juce::jmin (tracks, setting ("QUILLORY_BENCH_SCALE_FILES", 64));
    const int minutes = setting ("QUILLORY_BENCH_SCALE_MINUTES", 4);
    const int playSeconds = juce::jmin (minutes * 60, setting ("QUILLORY_BENCH_SCALE_PLAY_SECONDS", 60));
    const auto base = juce::SystemStats::getEnvironmentVariable ("QUILLORY_BENCH_SCALE_FOLDER", {});
    const auto parent = juce::File::isAbsolutePath (base) ? juce::File (base)
                                                          : juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (auto _ : state)
    {
        const auto root = parent.getNonexistentChildFile ("quillory-bench-scale", "", false);
        const auto sessionFile = root.getChildFile ("Film").getChildFile ("Film.qly");
        const auto media = ProjectFiles::mediaFolderFor (sessionFile);
        const auto length = (juce::int64) minutes * 60 * (juce::int64) rate;

        struct Cleanup
        {
            juce::File folder;
            ~Cleanup() { folder.deleteRecursively(); }
        } cleanup { root };

        if (! media.createDirectory())
        {
            state.SkipWithError ("the session folder cannot be made");
            return;
        }

        // The session: one clip a track over the whole of its file (placeholders suffice
        // to write it; the reads below decode the files).
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        {
            Project project (formats, rate);
            project.newSession (false);
            for (int f = 0; f < files; ++f)
            {
                if (! writeSource (media.getChildFile ("traccia" + juce::String (f + 1) + ".flac"), f, minutes * 60))
                {
                    state.SkipWithError ("a source could not be written");
                    return;
                }
            }
            for (int t = 0; t < tracks; ++t)
            {
                project.tracks().createTrack();
                auto asset = std::make_shared<Asset>();
                asset->file = media.getChildFile ("traccia" + juce::String (t % files + 1) + ".flac");
                asset->name = asset->file.getFileNameWithoutExtension();
                asset->missing = true;
                asset->length = length;
                Clip clip;
                clip.id = fieldsOf (project).nextClipId++;
                clip.asset = asset;
                clip.length = length;
                fieldsOf (project).session.tracks.back().clips.push_back (clip);
            }
            juce::String error;
            if (! project.files().save (sessionFile, error))
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
        }

        const auto cache = ProjectFiles::cacheFolderFor (sessionFile);
        if (juce::SystemStats::getEnvironmentVariable ("QUILLORY_BENCH_SCALE_IN_MEMORY", {}) == "1")
            cache.replaceWithText ("no cache folder");

        Project project (formats, rate);
        ResidentPeaks peaks;

        auto start = juce::Time::getMillisecondCounterHiRes();
        auto cold = readSessionFile (project, sessionFile, rate, formats, 0, {});
        state.counters["openColdSeconds"] = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (! cold.ok || cold.messages.isNotEmpty())
        {
            state.SkipWithError (("the session did not open: " + cold.messages).toRawUTF8());
            return;
        }
        cold = {};
        peaks.take (state, "open");

        start = juce::Time::getMillisecondCounterHiRes();
        auto warm = readSessionFile (project, sessionFile, rate, formats, 0, {});
        state.counters["openWarmSeconds"] = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        state.counters["cacheGB"] = (double) folderBytes (cache) / (1024.0 * 1024.0 * 1024.0);
        state.counters["tracks"] = tracks;
        state.counters["files"] = files;
        state.counters["minutes"] = minutes;

        test::PrivateJackServer server ("quillory-bench-scale", (int) rate, 512, 2, 2);
        AudioEngine engine;
        if (! bench::openOnPrivateJack (server, engine))
        {
            state.SkipWithError ("jackd or its device did not start");
            return;
        }
        auto* device = engine.deviceManager.getCurrentAudioDevice();

        std::shared_ptr<const Session> session = warm.session;
        engine.setSession (session);
        juce::Thread::sleep (500);
        peaks.take (state, "ready");

        const auto xrunsBefore = device->getXRunCount();
        engine.transport.play();
        while (engine.transport.playPosition() < (juce::int64) playSeconds * (juce::int64) rate)
            juce::Thread::sleep (50);
        engine.transport.stop();
        state.counters["xruns"] = device->getXRunCount() - xrunsBefore;
        peaks.take (state, "play");

        // The whole session mixed down while the engine keeps running.
        juce::String message;
        start = juce::Time::getMillisecondCounterHiRes();
        const auto mix = root.getChildFile ("mix.wav");
        if (! renderMixdown (*session, rate, mix, {}, message, 0, length))
        {
            state.SkipWithError (message.toRawUTF8());
            return;
        }
        const auto renderSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        state.counters["renderSeconds"] = renderSeconds;
        state.counters["renderXRealTime"] = (double) length / rate / renderSeconds;
        peaks.take (state, "render");

        engine.shutdown();
        session.reset();
        warm = {};
    }
}
} // namespace

BENCHMARK (largeSession)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
