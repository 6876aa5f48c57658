// How a session travels as files: the session package opened elsewhere after its source
// audio is gone, a track archive merged into another session, and the media pool's view of
// the session's files.

#include "selftest/SelfTest.h"

#include "media/AssetCache.h"
#include "media/AssetLoader.h"
#include "selftest/steps/StepTools.h"
#include "ui/media/PoolComponent.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
juce::File tempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// Writes a mono 16-bit WAV of 24000 samples holding a quiet sine, creating the parent folder
// first. Returns false when the file can't be opened or the WAV format refuses a writer.
bool writeVoice (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio (1, 24000);
    for (int j = 0; j < audio.getNumSamples(); ++j)
        audio.setSample (0, j, 0.3f * std::sin (0.05f * (float) j));
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // A successfully created writer owns the stream, so the unique_ptr has to let go of it here or
    // it would be deleted twice. When no writer was made, the early return above leaves ownership
    // with the unique_ptr, which frees the stream.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// True for a track with exactly one clip whose asset is present and not marked missing. The size
// test comes first, so front() is not called on an empty list.
bool clipOnline (const Track& track)
{
    return track.clips.size() == 1 && track.clips.front().asset != nullptr && ! track.clips.front().asset->missing;
}
} // namespace

//==============================================================================
void SelfTest::stepPackage (std::function<void()> next)
{
    const auto folder = tempFolder().getChildFile ("selftest_pacchetto");
    // Clears what an interrupted run may have left: the early returns below skip the final
    // cleanup.
    folder.deleteRecursively();
    folder.createDirectory();
    // The source audio gets a subfolder of its own, so it can be deleted later without touching
    // the package and the extracted copy beside it.
    const auto voice = folder.getChildFile ("sorgente").getChildFile ("voce.wav");
    writeVoice (voice);
    juce::String loadError;
    auto asset = loadAsset (formatManager, voice, rate, loadError, [] (float) {});
    // A failed load yields an asset of zero samples in place of null, so the session below can
    // still be built and the step goes on to its expectations.
    if (asset == nullptr)
        asset = makeAsset ("voce", 1, 0, [] (int, int) { return 0.0f; });

    // The three projects of this step are members and not locals, because the completions below
    // may run after this function has returned.
    packageSource = makeStepProject();
    auto& source = *packageSource;
    // The clip starts at 4800 on the timeline and plays samples 0 to 24000 of the file. The length
    // of 24000 is checked again after the package has been opened.
    source.clips().replaceTrackClips (0, { makeClip (1, asset, 4800, 0, 24000) });
    source.tracks().renameTrack (source.session().tracks.front().id, "Dialoghi uno");
    auto settings = source.settings();
    settings.notes = "Nota per il regista: rifare le scene 3 e 4.";
    source.setSettings (settings);

    // The completions hold their own copy of the flag, so they can test it even when this object
    // is gone. Each one must do so before it touches a member.
    auto flag = alive;
    const auto package = folder.getChildFile ("pacchetto.zip");
    // The empty track list asks for the session as a whole; the archive further down passes one
    // track id instead.
    source.files().exportPackage (package, {}, [this, flag, next, folder, package] (juce::String error)
    {
        if (! flag->load())
            return;

        expect (error.isEmpty() && package.existsAsFile() && package.getSize() > 1000, "Pacchetto: file .zip creato " + error);
        bool session = false, media = false;
        {
            juce::ZipFile zip (package);
            // The two flags accumulate over the entries, so the order of files inside the zip
            // doesn't matter.
            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                const auto name = zip.getEntry (i)->filename;
                session = session || name == "session.qly";
                media = media || name.startsWith ("Media/");
            }
            // From here on the step works with the extracted files, as a user would on another
            // machine.
            zip.uncompressTo (folder.getChildFile ("estratto"), true);
        }
        expect (session && media, "Pacchetto: dentro ci sono la sessione e la cartella Media");
        // The package's copy is now the only copy of the audio.
        folder.getChildFile ("sorgente").deleteRecursively();

        packageOpened = makeStepProject();
        packageOpened->files().loadSession (folder.getChildFile ("estratto").getChildFile ("session.qly"),
                                    [this, flag, next, folder] (juce::String loadError)
        {
            if (! flag->load())
                return;

            auto& opened = *packageOpened;
            const auto& tracks = opened.session().tracks;
            // The size tests come before each front(), so an empty session or track makes this
            // false instead of reading past the end. The clip must also have kept its 24000
            // samples, which a file replaced by a placeholder alone would not prove.
            const bool online = ! tracks.empty() && ! tracks.front().clips.empty() && tracks.front().clips.front().asset != nullptr
                                && ! tracks.front().clips.front().asset->missing && tracks.front().clips.front().length == 24000;
            expect (loadError.isEmpty() && online && opened.settings().notes.contains ("regista"),
                    "Pacchetto: la sessione estratta si apre con i suoi media e le note (" + loadError + ")");

            const auto archive = folder.getChildFile ("tracce.zip");
            // With no track loaded the id falls back to -1, so the chain continues with an id that
            // isn't read from an empty list.
            const std::vector<int> firstTrack { tracks.empty() ? -1 : tracks.front().id };
            opened.files().exportPackage (archive, firstTrack, [this, flag, next, folder, archive] (juce::String archiveError)
            {
                if (! flag->load())
                    return;

                expect (archiveError.isEmpty() && archive.existsAsFile(), "Archivio tracce: creato");

                packageTarget = makeStepProject();
                // The track count is taken before the import, so the check asks for one track more
                // whatever number a new step project starts with.
                const auto before = packageTarget->session().tracks.size();
                packageTarget->files().importTrackArchive (archive, folder.getChildFile ("arrivo"),
                                                   [this, flag, next, folder, before] (juce::String importError)
                {
                    if (! flag->load())
                        return;

                    const auto& tracks = packageTarget->session().tracks;
                    // The name given to the first project has by now passed through the package,
                    // the extracted session and the archive. The size comparison comes before
                    // back(), which therefore has at least one track to return.
                    expect (importError.isEmpty() && tracks.size() == before + 1 && tracks.back().name == "Dialoghi uno"
                                && clipOnline (tracks.back()),
                            "Archivio tracce: la traccia arriva nella sessione con i suoi clip e media (" + importError + ")");
                    // The folder goes last because the opened and imported sessions take their
                    // media from below it. The next step starts only here, at the innermost
                    // completion.
                    folder.deleteRecursively();
                    next();
                });
            });
        });
    });
}

//==============================================================================
void SelfTest::stepPool()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    const auto a = makeAsset ("a", 1, 4800, [] (int, int) { return 0.0f; });
    const auto b = makeAsset ("b", 1, 4800, [] (int, int) { return 0.0f; });
    // Asset a is used by clips 1 and 2 and asset b by clip 3, so the scan has to fold three clips
    // into two entries: a with a count of 2, then b with a count of 1.
    p->clips().replaceTrackClips (0, { makeClip (1, a, 0, 0, 4800), makeClip (2, a, 5000, 0, 4800), makeClip (3, b, 10000, 0, 4800) });

    const auto entries = PoolComponent::scanSession (session);
    expect (entries.size() == 2 && entries[0].asset == a && entries[0].clipCount == 2 && entries[0].clipIds.size() == 2
                && entries[1].clipCount == 1,
            "pool: file unici con il numero di clip che li usano");

    const auto folder = tempFolder().getChildFile ("velmora-pool-test");
    folder.deleteRecursively();
    folder.createDirectory();
    juce::String error;
    // The conversion runs while a still has no file of its own, so it has to work from the samples
    // in the buffer.
    const auto converted = PoolComponent::convertTo24Bit (formatManager, *a, rate, folder, error, userAssetCacheFolder());

    // Giving the asset this path is what makes usato.wav a file in use: the session's clips 1 and
    // 2 point to a. It must happen before the search below.
    a->file = folder.getChildFile ("usato.wav");
    // The files hold a single letter and not audio, so the search has to find orfano.wav without
    // being able to decode it.
    for (auto name : { "orfano.wav", "usato.wav", "note.txt" })
        folder.getChildFile (name).replaceWithText ("x", false, false, "\r\n");
    const auto unused = PoolComponent::findUnusedFiles (session, folder);
    bool orphan = false, used = false;
    for (auto& f : unused)
    {
        orphan = orphan || f.getFileName() == "orfano.wav";
        used = used || f.getFileName() == "usato.wav";
    }

    // Checked before the folder is deleted, since existsAsFile looks at the disk at this moment.
    expect (converted != nullptr && converted->buffer.getNumSamples() == 4800 && converted->file.existsAsFile() && error.isEmpty(),
            "pool: conversione in WAV 24 bit " + error);
    expect (orphan && ! used, "pool: i file non usati si trovano, quelli usati e gli altri formati no");
    folder.deleteRecursively();
}
