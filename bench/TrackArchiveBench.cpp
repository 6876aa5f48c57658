// Merging a track archive of 65,535 entries, the most an archive may hold (a session of one
// track and tiny files beside it), from its opening to the merged track, on the disk of the
// temporary folder: packed by `zip` and by the program's own writer. Goal: within 10 s on a
// quiet machine (an archive of more entries is refused at once).

#include "model/Project.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
constexpr int entries = 65535;

const juce::String session = R"({"version": 1, "tracks": [{"name": "Molti file"}]})";

juce::String mediaName (int i)
{
    return "Media/f" + juce::String (i).paddedLeft ('0', 6) + ".txt";
}

/** The two archives, made once: the session, the folder "Media/" and the files. */
struct Archives
{
    Archives()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory-bench-archive", "", false);
        const auto source = folder.getChildFile ("source");
        source.getChildFile ("Media").createDirectory();
        source.getChildFile ("session.qly").replaceWithText (session);
        for (int i = 0; i < entries - 2; ++i)
            source.getChildFile (mediaName (i)).replaceWithText (juce::String (i));

        byZip = folder.getChildFile ("zip.zip");
        juce::ChildProcess zip;
        if (zip.start (juce::StringArray { "sh", "-c", "cd \"$0\" && zip -q -r -0 \"$1\" session.qly Media",
                                           source.getFullPathName(), byZip.getFullPathName() }))
            zip.waitForProcessToFinish (-1);
        source.deleteRecursively();

        byBuilder = folder.getChildFile ("builder.zip");
        juce::ZipFile::Builder builder;
        const auto add = [&builder] (const juce::String& text, const juce::String& name)
        {
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, name, {});
        };
        add (session, "session.qly");
        add ({}, "Media/");
        for (int i = 0; i < entries - 2; ++i)
            add (juce::String (i), mediaName (i));
        juce::FileOutputStream out (byBuilder);
        builder.writeToStream (out, nullptr);
    }

    ~Archives() { folder.deleteRecursively(); }

    juce::File folder, byZip, byBuilder;
};

Archives& archives()
{
    static Archives made;
    return made;
}

void mergeArchive (benchmark::State& state, const juce::File& zip)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Project project (formats, 48000.0);
    const auto read = juce::ZipFile (zip).getNumEntries();

    int round = 0;
    for (auto _ : state)
    {
        const auto target = archives().folder.getChildFile ("Archivi").getChildFile ("merge" + juce::String (round++));
        const auto tracks = project.session().tracks.size();
        bool done = false;
        juce::String said;
        project.files().importTrackArchive (zip, target, [&] (juce::String text) { done = true; said = text; });
        while (! done || project.getPendingJobs() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        state.PauseTiming();
        if (said.isNotEmpty() || project.session().tracks.size() != tracks + 1)
            state.SkipWithError (("not merged: " + said).toRawUTF8());
        target.deleteRecursively();
        state.ResumeTiming();
    }
    state.counters["entries_read"] = read;
}

void trackArchiveByZip (benchmark::State& state) { mergeArchive (state, archives().byZip); }
void trackArchiveByBuilder (benchmark::State& state) { mergeArchive (state, archives().byBuilder); }
} // namespace

BENCHMARK (trackArchiveByZip)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (trackArchiveByBuilder)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
