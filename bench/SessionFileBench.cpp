// Writing and reading a large session file: 100 tracks, 5,000 clips on 20 source files,
// 500 cues and four automation lanes of 250 points on every track (8.2 MB). The write is
// ProjectFiles::save (copy, text with one track's tree at a time, temporary file, rename);
// the read is readSessionFile with its parse, every track and clip, and the decoding of the
// 20 short sources (once each). Beside the save, in the same run: the whole tree written by
// JUCE's JSON writer straight into the temporary file, as saves did before; the floor, the
// save's bytes written at once to a temporary file with the same fsyncs and rename (goal:
// the save within 3 times the floor); and the tree and the formatting of it alone.
// The autosave's copy: the old path, ProjectFiles::saveCopy of the same session on the message
// thread (copy, text, file, rename), with and without the automation lanes, stands as the
// anchor of the autosave's message-thread time now, AutosaveWriter::write taking the copy
// and launching the job (goal: under 10 ms); the job's own time is reported beside it.

#include "base/JsonWriter.h"
#include "base/RegularFile.h"
#include "media/AssetLoader.h"
#include "model/Project.h"
#include "model/SessionReader.h"
#include "ui/main/AutosaveWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include "support/ProjectTestAccess.h"

using namespace vesk;

namespace
{
constexpr int numTracks = 100, clipsPerTrack = 50, numSources = 20, numCues = 500, pointsPerLane = 250;
constexpr double rate = 48000.0;
constexpr int sourceSamples = 2 * 48000;

struct LargeSession
{
    /** withAutomation false: the session of the autosave's goal, without the lanes. */
    explicit LargeSession (bool withAutomation = true)
    {
        formats.registerBasicFormats();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory-bench-session", "", false);
        folder.createDirectory();
        file = folder.getChildFile ("Film.qly");

        std::vector<std::shared_ptr<Asset>> sources;
        for (int i = 0; i < numSources; ++i)
        {
            const auto wav = folder.getChildFile ("take_" + juce::String (i) + ".wav");
            writeSource (wav, 100.0 + 20.0 * i);
            juce::String error;
            sources.push_back (loadAsset (formats, wav, rate, error, {}));
        }

        project = std::make_unique<Project> (formats, rate);
        auto& p = *project;
        p.newSession (false);

        for (int t = 0; t < numTracks; ++t)
        {
            p.tracks().createTrack();
            auto& track = fieldsOf (p).session.tracks.back();
            for (int c = 0; c < clipsPerTrack; ++c)
            {
                Clip clip;
                clip.id = fieldsOf (p).nextClipId++;
                clip.asset = sources[(size_t) ((t + c) % numSources)];
                clip.start = (juce::int64) c * 60000;
                clip.offset = (c * 997) % (sourceSamples - 4800);
                clip.length = 4800;
                clip.fadeIn = clip.fadeOut = 240;
                clip.gainDb = -1.5f;
                clip.name = "Take " + juce::String (c);
                clip.env = { { clip.offset + 100, -3.0f }, { clip.offset + 2000, 1.5f } };
                clip.sync = clip.offset + 50;
                clip.cueId = c % 3 == 0 ? 1 + c : 0;
                clip.takeNo = clip.cueId != 0 ? 1 : 0;
                track.clips.push_back (clip);
            }

            for (int lane = 0; lane < (withAutomation ? 4 : 0); ++lane)
            {
                auto& points = lane == 0 ? track.volAuto : lane == 1 ? track.panAuto : lane == 2 ? track.sendAAuto : track.sendBAuto;
                for (int k = 0; k < pointsPerLane; ++k)
                    points.push_back ({ fieldsOf (p).nextPointId++, (juce::int64) k * 12000, lane == 1 ? 0.5f : -6.0f });
            }
        }

        for (int i = 0; i < numCues; ++i)
        {
            AdrCue cue;
            cue.id = i + 1;
            cue.number = i + 1;
            cue.character = "Personaggio " + juce::String (i % 12);
            cue.dialogue = "Battuta numero " + juce::String (i) + ", detta con calma.";
            cue.in = (juce::int64) i * 48000;
            cue.out = cue.in + 96000;
            fieldsOf (p).session.adrCues.push_back (cue);
        }
    }

    ~LargeSession()
    {
        project.reset();
        folder.deleteRecursively();
    }

    static void writeSource (const juce::File& wav, double frequency)
    {
        juce::AudioBuffer<float> buffer (1, sourceSamples);
        for (int i = 0; i < sourceSamples; ++i)
            buffer.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

        juce::WavAudioFormat format;
        auto* stream = new juce::FileOutputStream (wav);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, 1, 24, {}, 0));
        if (writer == nullptr)
            delete stream;
        else
            writer->writeFromAudioSampleBuffer (buffer, 0, sourceSamples);
    }

    juce::AudioFormatManager formats;
    juce::File folder, file;
    std::unique_ptr<Project> project;
};

void sessionFileWrite (benchmark::State& state)
{
    LargeSession s;
    for (auto _ : state)
    {
        juce::String error;
        if (! s.project->files().save (s.file, error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.counters["file_MB"] = (double) s.file.getSize() / (1024.0 * 1024.0);
}

// What a save does after its text: the file's data on the disk (syncToDisk), the rename,
// the folder's entry on the disk.
bool moveIntoPlace (const juce::File& temporary, const juce::File& target)
{
    return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0
        && syncToDisk (target.getParentDirectory());
}

void sessionFileWriteJuce (benchmark::State& state)
{
    LargeSession s;
    for (auto _ : state)
    {
        const auto tree = s.project->files().toVar();
        juce::TemporaryFile temporary (s.file, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile());
            out.setNewLineString ("\r\n");
            juce::JSON::writeToStream (out, tree, false, 15);
            out.flush();
            if (out.getStatus().failed())
                state.SkipWithError ("write failed");
        }
        if (! syncToDisk (temporary.getFile()) || ! moveIntoPlace (temporary.getFile(), s.file))
            state.SkipWithError ("write failed");
    }
    state.counters["file_MB"] = (double) s.file.getSize() / (1024.0 * 1024.0);
}

void sessionFileTree (benchmark::State& state)
{
    LargeSession s;
    for (auto _ : state)
        benchmark::DoNotOptimize (s.project->files().toVar());
}

void sessionFileFormat (benchmark::State& state)
{
    LargeSession s;
    const auto tree = s.project->files().toVar();
    size_t size = 0;
    for (auto _ : state)
    {
        std::string text;
        text.reserve (size + size / 8 + 65536);
        appendJson (text, tree, "\r\n");
        size = text.size();
    }
    state.counters["file_MB"] = (double) size / (1024.0 * 1024.0);
}

void sessionFileWriteFloor (benchmark::State& state)
{
    LargeSession s;
    juce::String error;
    juce::MemoryBlock bytes;
    if (! s.project->files().save (s.file, error) || ! s.file.loadFileAsData (bytes))
        state.SkipWithError ("no file to copy");

    for (auto _ : state)
    {
        juce::TemporaryFile temporary (s.file, juce::TemporaryFile::useHiddenFile);
        const auto fd = ::open (temporary.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const auto written = fd >= 0 ? ::write (fd, bytes.getData(), bytes.getSize()) : -1;
        if (fd >= 0)
            ::close (fd);
        if (written != (ssize_t) bytes.getSize() || ! syncToDisk (temporary.getFile()) || ! moveIntoPlace (temporary.getFile(), s.file))
            state.SkipWithError ("write failed");
    }
    state.counters["file_MB"] = (double) s.file.getSize() / (1024.0 * 1024.0);
}

void sessionFileRead (benchmark::State& state)
{
    LargeSession s;
    juce::String error;
    s.project->files().save (s.file, error);

    size_t clips = 0;
    for (auto _ : state)
    {
        auto result = readSessionFile (*s.project, s.file, rate, s.formats, 0, {});
        if (! result.ok)
            state.SkipWithError (result.messages.toRawUTF8());
        clips = 0;
        for (auto& t : result.session->tracks)
            clips += t.clips.size();
    }
    state.counters["clips"] = (double) clips;
}

void sessionAutosaveCopy (benchmark::State& state)
{
    LargeSession s (state.range (0) != 0);
    const auto copy = s.folder.getChildFile ("recovery").getChildFile ("autosave.qlyx");
    for (auto _ : state)
    {
        juce::String error;
        if (! s.project->files().saveCopy (copy, error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.counters["file_MB"] = (double) copy.getSize() / (1024.0 * 1024.0);
}

void sessionAutosaveMessageThread (benchmark::State& state)
{
    LargeSession s (state.range (0) != 0);
    const auto copy = s.folder.getChildFile ("recovery").getChildFile ("autosave.qlyx");
    const auto note = s.folder.getChildFile ("recovery").getChildFile ("autosave.info");
    AutosaveWriter writer (*s.project);

    double jobSeconds = 0.0;
    for (auto _ : state)
    {
        writer.write (copy, note);

        state.PauseTiming();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (writer.running() > 0)
            juce::Thread::sleep (1);
        jobSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        state.ResumeTiming();
    }
    if (! copy.existsAsFile())
        state.SkipWithError ("no copy written");
    state.counters["job_ms_after_call"] = jobSeconds * 1000.0 / (double) state.iterations();
    state.counters["file_MB"] = (double) copy.getSize() / (1024.0 * 1024.0);
}

void sessionFileWriteAndRead (benchmark::State& state)
{
    LargeSession s;
    for (auto _ : state)
    {
        juce::String error;
        if (! s.project->files().save (s.file, error))
            state.SkipWithError (error.toRawUTF8());
        auto result = readSessionFile (*s.project, s.file, rate, s.formats, 0, {});
        benchmark::DoNotOptimize (result.session.get());
    }
}
} // namespace

BENCHMARK (sessionFileWriteJuce)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionFileWrite)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionFileWriteFloor)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionFileFormat)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionFileTree)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionFileRead)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionAutosaveCopy)->Arg (0)->Arg (1)->ArgName ("automation")->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionAutosaveMessageThread)->Arg (0)->Arg (1)->ArgName ("automation")->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sessionFileWriteAndRead)->Unit (benchmark::kMillisecond)->Iterations (10);
