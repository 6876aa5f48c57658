// Saving and opening sessions of hundreds of megabytes, each made by the program's own
// writer (ProjectFiles::save) and read back with readSessionFile:
// - film: 300 tracks, 49,800 clips, 5,000 cues, 3,000 markers and 600,000 automation points
//   (88 MB; goal: open in about 3 s, save in about 2 s);
// - automation: 64 tracks with four lanes of 20,000 points each (335 MB; goal: opens, in
//   about the memory of its text and its session);
// - plug-in states: 300 tracks with eight inserts of 140,000 bytes of state each (449 MB).
// Reports the file's size (file_MB, in millions of bytes) and, for the save, the open,
// the whole tree with its text (as saving into a folder and packing built it before they
// wrote from the copy; the anchor of their peak), the save into a folder and the package
// (folder_, package_; *_call_s: their time on the message thread; goal: the folder save in
// about the save's memory), the rise of the resident peak over what the process held before
// (rise_MB: the session built here stays resident throughout), the process's peak
// (peak_MB), the processor time and the time. Beside them a hostile file of 200 MB whose
// tree would take some 7 GB: refused (goal: in about the memory of its text), and sparse
// files of zero bytes of 1 and 2 GB: refused unread.

#include "model/Project.h"
#include "model/SessionFile.h"
#include "model/SessionReader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

#include "bench/ProcessMemory.h"
#include "support/PeakMemory.h"
#include "support/ProjectTestAccess.h"

using namespace vesk;

namespace
{
enum class Kind { film, automation, pluginStates };

// Points every 0.36 s of a two-hour film, their values in 1/64 dB steps as written
// automation gives them.
void fillLanes (Project& p, Track& track, int pointsPerLane, int seed)
{
    for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
    {
        lane->reserve ((size_t) pointsPerLane);
        for (int i = 0; i < pointsPerLane; ++i)
        {
            const auto level = -18.0 + 12.0 * std::sin ((i + seed) * 0.013);
            lane->push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * 17280, (float) (std::round (level * 64.0) / 64.0) });
        }
        ++seed;
    }
}

void buildSession (Project& p, Kind kind)
{
    p.newSession (false);
    auto& s = fieldsOf (p).session;

    if (kind == Kind::film)
    {
        std::vector<std::shared_ptr<Asset>> sources;
        for (int i = 0; i < 400; ++i)
        {
            auto asset = std::make_shared<Asset>();
            asset->missing = true;
            asset->length = 48000LL * 3600;
            asset->file = juce::File ("/home/montaggio/Progetti/Il lungo inverno/Doppiaggio/Media/Bobina_" + juce::String (i / 100 + 1) + "_Take_" + juce::String (i).paddedLeft ('0', 4) + ".wav");
            sources.push_back (asset);
        }

        for (int t = 0; t < 300; ++t)
        {
            p.tracks().createTrack();
            auto& track = s.tracks.back();
            track.name = "Dialoghi " + juce::String (t + 1);
            for (int c = 0; c < 166; ++c)
            {
                Clip clip;
                clip.id = fieldsOf (p).nextClipId++;
                clip.asset = sources[(size_t) ((t * 7 + c) % 400)];
                clip.start = (juce::int64) c * 1036800 + t * 480;
                clip.offset = (juce::int64) ((c * 7919) % 3000) * 48000;
                clip.length = 96000 + c * 37;
                clip.gainDb = (float) (c % 13) * -0.37f;
                clip.fadeIn = clip.fadeOut = 480;
                clip.name = "Battuta " + juce::String (c + 1) + " - ripresa " + juce::String (c % 4 + 1);
                clip.sync = clip.offset + 4800;
                clip.env = { { clip.offset + 1000, -3.25f }, { clip.offset + 24000, -1.5f }, { clip.offset + 48000, -2.75f },
                             { clip.offset + 60000, -1.25f }, { clip.offset + 72000, -0.5f }, { clip.offset + 90000, 0.0f } };
                clip.cueId = c + 1;
                clip.takeNo = c % 4 + 1;
                clip.rating = c % 6;
                track.clips.push_back (clip);
            }
            fillLanes (p, track, 500, t);
        }

        for (int i = 0; i < 5000; ++i)
        {
            AdrCue cue;
            cue.id = cue.number = i + 1;
            cue.character = "Personaggio " + juce::String (i % 40);
            cue.scene = "Scena " + juce::String (i / 50);
            cue.dialogue = "Battuta numero " + juce::String (i) + ", detta con calma e senza fretta.";
            cue.in = (juce::int64) i * 96000;
            cue.out = cue.in + 72000;
            s.adrCues.push_back (cue);
        }
        for (int i = 0; i < 3000; ++i)
        {
            Marker m;
            m.id = i + 1;
            m.pos = (juce::int64) i * 160000;
            m.name = "Marker " + juce::String (i);
            s.markers.push_back (m);
        }
        return;
    }

    if (kind == Kind::automation)
    {
        for (int t = 0; t < 64; ++t)
        {
            p.tracks().createTrack();
            fillLanes (p, s.tracks.back(), 20000, t);
        }
        return;
    }

    juce::Random random (164);
    juce::MemoryBlock bytes (140000);
    for (int t = 0; t < 300; ++t)
    {
        p.tracks().createTrack();
        for (int i = 0; i < 8; ++i)
        {
            random.fillBitsRandomly (bytes.getData(), bytes.getSize());
            s.tracks.back().live->pendingInserts.push_back ({ "<PLUGIN name=\"Riverbero\" format=\"VST3\"/>", bytes.toBase64Encoding(), false });
        }
    }
}

/** From its making to report(): the rise of the resident peak over what the process
    held before (what it freed given back first), the peak itself, the processor time and
    the time. */
struct Measure
{
    Measure() : before ((malloc_trim (0), bench::processStatusKb ("VmRSS:"))) { test::resetPeakMemory(); }

    void report (benchmark::State& state, const std::string& prefix) const
    {
        const auto peak = bench::processStatusKb ("VmHWM:");
        state.counters[prefix + "rise_MB"] = (double) (peak - before) / 1024.0;
        state.counters[prefix + "peak_MB"] = (double) peak / 1024.0;
        state.counters[prefix + "cpu_s"] = (double) (std::clock() - cpu) / CLOCKS_PER_SEC;
        state.counters[prefix + "s"] = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    long before;
    std::clock_t cpu = std::clock();
    double start = juce::Time::getMillisecondCounterHiRes();
};

void bigSession (benchmark::State& state)
{
    const auto kind = (Kind) state.range (0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quillory-bench-big", "", false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("Film.qly");

    Project project (formats, 48000.0);
    buildSession (project, kind);
    {
        Measure save;
        juce::String error;
        if (! project.files().save (file, error))
            state.SkipWithError (error.toRawUTF8());
        save.report (state, "save_");
    }

    Project reader (formats, 48000.0);
    for (auto _ : state)
    {
        Measure open;
        const auto result = readSessionFile (reader, file, 48000.0, formats, 0, {});
        if (! result.ok)
            state.SkipWithError (result.messages.toRawUTF8());
        open.report (state, "open_");
    }

    // The whole tree and its text at once, as saving into a folder and packing wrote them.
    {
        Measure tree;
        benchmark::DoNotOptimize (sessionFileText (project.files().toVar()).length());
        tree.report (state, "tree_text_");
    }

    // The window's save, into the session's folder: from the call to its completion, and
    // the call alone (the message thread's share, while the window waits).
    {
        Measure folderSave;
        bool done = false;
        const auto call = juce::Time::getMillisecondCounterHiRes();
        project.files().saveToFolder (folder.getChildFile ("Cartella"), [&] (juce::String) { done = true; }, "Film");
        state.counters["folder_call_s"] = (juce::Time::getMillisecondCounterHiRes() - call) / 1000.0;
        while (! done || project.getPendingJobs() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        folderSave.report (state, "folder_");
        if (folder.getChildFile ("Cartella/Film.qly").getSize() != file.getSize())
            state.SkipWithError ("the folder's file differs in size");
    }

    // The session package of the whole session, the same way.
    {
        Measure package;
        bool done = false;
        const auto call = juce::Time::getMillisecondCounterHiRes();
        project.files().exportPackage (folder.getChildFile ("Film.zip"), {}, [&] (juce::String) { done = true; });
        state.counters["package_call_s"] = (juce::Time::getMillisecondCounterHiRes() - call) / 1000.0;
        while (! done || project.getPendingJobs() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        package.report (state, "package_");
    }

    state.counters["file_MB"] = (double) file.getSize() / 1.0e6;
    folder.deleteRecursively();
}
// Opens the file, which the reader must refuse, reporting the open's time and memory, and
// deletes it.
void openRefused (benchmark::State& state, const juce::File& file)
{
    juce::AudioFormatManager formats;
    Project reader (formats, 48000.0);
    for (auto _ : state)
    {
        Measure open;
        const auto result = readSessionFile (reader, file, 48000.0, formats, 0, {});
        if (result.ok)
            state.SkipWithError ("read");
        open.report (state, "open_");
    }
    state.counters["file_MB"] = (double) file.getSize() / 1.0e6;
    file.deleteFile();
}

// 200 MB of "[0,0]," in one track, a tree of some 7 GB once parsed: refused after the walk,
// in the memory of the text.
void bigHostileSession (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("quillory-bench-hostile", ".qly", false);
    {
        juce::FileOutputStream out (file);
        out << "{\"tracks\": [{\"volAuto\": [";
        const auto points = juce::String::repeatedString ("[0,0],", 100000);
        for (int i = 0; i < 333; ++i)
            out << points;
        out << "[0,0]]}]}";
    }
    openRefused (state, file);
}

// A sparse file of zero bytes (state.range (0) MB), as a disk that lost a session may leave
// one: refused at its first byte, unread (goal: within 1 s, in under 64 MB).
void zeroBytesSession (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("quillory-bench-zeros", ".qly", false);
    if (! file.create() || ::truncate (file.getFullPathName().toRawUTF8(), (off_t) state.range (0) << 20) != 0)
        state.SkipWithError ("the sparse file");
    openRefused (state, file);
}
} // namespace

BENCHMARK (zeroBytesSession)->ArgName ("MB")->Arg (1024)->Arg (2040)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (bigHostileSession)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (bigSession)->ArgName ("film0_automation1_states2")->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (1);
