// The video side of a session with the real video named on the command line (20 s, 25 fps,
// 640 x 360, with sound): attaching it, its thumbnails and extracted sound, saving and
// reloading, saving into a folder and opening a copy of it, the review export with the
// mix (whole and a range), the video offset, a track's height and its icon. It is the
// chain's last step. And the play probe of a video named in the environment.

#include "selftest/SelfTest.h"
#include "selftest/VideoPlayProbe.h"
#include "selftest/steps/StepHelpers.h"

#include "export/Mixdown.h"
#include "model/TrackPicture.h"
#include "ui/look/TrackIcons.h"
#include "video/VideoJobs.h"
#include "video/VideoTools.h"

using namespace vesk;
using namespace vesk::steps;

namespace
{
// The mixes are rendered at this fixed rate, so every sample count expected below can be read as
// seconds: 240000 samples are 5 s and 960000 are 20 s.
constexpr double testRate = 48000.0;
constexpr int thumbnailsExpected = 20;
constexpr int thumbnailHeight = 56;
// With a poll every 250 ms this allows 60 waits before the thumbnail check is made with whatever
// has arrived.
constexpr double thumbnailWaitMs = 15000.0;
constexpr int thumbnailPollMs = 250;
constexpr double videoOffset = 0.123;
constexpr int trackHeight = 150;

juce::File folderF()
{
    return tempFile ("selftest_cartella");
}

juce::File folderCopy()
{
    return tempFile ("selftest_cartella_copia");
}

// The session keeps this name inside the copied folder too, because the copy holds the files just
// as the first save wrote them. That is why the copy is opened with folderSession (folderCopy()).
juce::File folderSession (const juce::File& folder)
{
    return folder.getChildFile ("selftest_cartella.qly");
}

// Compares paths only, at any depth: a file in Media/ counts as inside, and a file that does not
// exist on disk can count too.
bool inside (const juce::File& file, const juce::File& folder)
{
    return file.isAChildOf (folder);
}

// Counts direct children only. Subfolders are left out, and so are hidden files, which a system
// may drop into a folder by itself and which would upset the before and after comparison.
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*");
}

// The two-character line end goes first. Replacing "\n" first would leave a lone "\r" in the text.
juce::String oneLine (const juce::String& text)
{
    return text.replace ("\r\n", " ").replace ("\n", " ");
}

/** The mix-down of a session, whole (rangeStart = rangeEnd = -1) or a range, at the test rate. */
bool mixdown (const Project& p, const juce::File& file, juce::int64 rangeStart, juce::int64 rangeEnd, juce::String& message)
{
    // The render works on a clone, with the project's sample rate set on it by hand, so the
    // project's own session is not handed to the renderer.
    Session copy;
    p.session().cloneForRender (copy);
    copy.sampleRate = p.getSampleRate();
    return renderMixdown (copy, testRate, file, [] (double) { return true; }, message, rangeStart, rangeEnd);
}
} // namespace

//==============================================================================
void SelfTest::stepVideoPlayProbe (std::function<void()> next)
{
    // An unset variable and an empty one are treated alike: the step is passed over and the chain
    // goes on at once.
    const auto path = juce::SystemStats::getEnvironmentVariable ("ADR_TEST_VIDEO_PLAY", {});
    if (path.isEmpty())
    {
        next();
        return;
    }

    // A relative path is resolved against the working directory. An absolute path is taken as it
    // is, since getChildFile returns it unchanged.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto probed = video::probe (file);
    if (! probed.valid)
    {
        info ("video: non leggibile " + probed.error);
        next();
        return;
    }

    // The callback keeps its own copy of the flag, so it can find out whether this object is still
    // there before it touches any member.
    auto flag = alive;
    playProbe = std::make_unique<VideoPlayProbe> (videoAssetFor (file, probed), [this, flag, next = std::move (next)]
    {
        if (! flag->load())
            return;
        playProbe.reset();
        next();
    });

    juce::Timer::callAfterDelay (2500, [this, flag]
    {
        // Within these 2.5 s the probe may have ended and been reset, so the pointer is tested as
        // well as the flag.
        if (flag->load() && playProbe != nullptr)
            playProbe->play();
    });
}

//==============================================================================
void SelfTest::stepVideo (std::function<void()> next)
{
    // Without a video the whole step is skipped with a note, not counted as a failure. The chain
    // still has to be continued through next.
    if (! videoFile.existsAsFile())
    {
        info ("(nessun video passato: salto i test video)");
        next();
        return;
    }

    // The timecode format is set to 1 before attaching, so that finding 2 afterwards proves that
    // the video's frame rate changed it. Were it 2 from the start, the check in videoAttached
    // would prove nothing.
    auto settings = project->settings();
    settings.tcFormat = 1;
    project->setSettings (settings);

    // Counted before the video is attached, because attaching is expected to add one track for the
    // extracted sound.
    const auto tracksBefore = project->session().tracks.size();
    auto flag = alive;
    project->files().setVideo (videoFile, [this, flag, tracksBefore, next = std::move (next)] (juce::String error)
    {
        if (flag->load())
            videoAttached (error, tracksBefore, next);
    });
}

// Runs when the attachment has ended. It checks the result, then starts two independent branches:
// the folder save, which is counted with hold() and release(), and a reload into stepProjectA,
// whose callback carries next onward. The later checks therefore have to cope with either order.
void SelfTest::videoAttached (const juce::String& error, size_t tracksBefore, std::function<void()> next)
{
    auto& p = *project;
    const auto video = p.session().video;
    expect (error.isEmpty() && video != nullptr, "video caricato " + error);
    expect (p.settings().tcFormat == 2, "fps del video riconosciuti: il timecode della sessione passa da 24 a 25 fps");
    // The checks after this point read the video, so a failed attachment ends the step here. No
    // hold has been taken yet, so there is none to give back.
    if (video == nullptr)
    {
        next();
        return;
    }

    const auto info = video::probe (videoFile);
    expect (info.valid && near (info.duration, 20.0, 0.1) && near (info.fps, 25.0, 0.01) && info.width == 640 && info.height == 360,
            "probe video: " + juce::String (info.duration, 2) + " s, " + juce::String (info.fps, 2) + " fps, "
                + juce::String (info.width) + "x" + juce::String (info.height));

    // std::all_of is true for an empty list, so the height test alone would pass with no
    // thumbnails at all. The count beside it rules that out.
    const auto& thumbnails = video->thumbnails;
    const bool allThumbnails = std::all_of (thumbnails.begin(), thumbnails.end(), [] (const juce::Image& image)
                                            { return image.isValid() && image.getHeight() == thumbnailHeight; });
    expect ((int) thumbnails.size() == thumbnailsExpected && allThumbnails, "miniature: " + juce::String ((int) thumbnails.size()));

    // The extracted sound is looked for at the front of the list, and the pointer stays null when
    // there are no tracks, which makes the checks fail instead of reading past the end.
    const auto& tracks = p.session().tracks;
    const auto* first = tracks.empty() ? nullptr : &tracks.front();
    expect (tracks.size() == tracksBefore + 1 && first != nullptr && first->name == "Audio video",
            "audio del video estratto in una nuova traccia, in cima (vicino alla corsia video)");
    expect (first != nullptr && first->live->trackType.load() == 4 && first->live->outBus.load() == 4,
            "audio del video: la traccia e' sempre la Guida");
    const auto extracted = first != nullptr && ! first->clips.empty() ? first->clips.front().length : 0;
    // 20 s at 48000 samples per second are 960000 samples. The tolerance of 4095 samples is about
    // 85 ms.
    expect (std::llabs (extracted - 960000) <= 4095, "durata audio estratto: " + juce::String (extracted));

    juce::String saveError;
    // The file has to outlive this function, since loadSession reports back later. It is therefore
    // listed for removal at the end and not deleted here.
    const auto saved = tempFile ("selftest_video.qly");
    removeAtFinish.add (saved);
    expect (p.files().save (saved, saveError), "salva sessione con video");

    // The folder save and the reload run at the same time; either may end first.
    folderF().deleteRecursively();
    // Both folders start out absent, so files left by an earlier run cannot enter the count of
    // media files or the copy.
    folderCopy().deleteRecursively();
    removeAtFinish.add (folderF());
    removeAtFinish.add (folderCopy());
    // Taken as a plain number, because the callbacks run later and the pointer to the first track
    // would not survive a change of the track list.
    const auto firstTrackClips = first != nullptr ? first->clips.size() : 0;

    auto flag = alive;
    // Given back at the end of videoFolderSaved. This branch does not call next, so the hold is
    // the only thing that stands for its pending work.
    hold();
    p.files().saveToFolder (folderF(), [this, flag, firstTrackClips] (juce::String folderError)
    {
        if (flag->load())
            videoFolderSaved (folderError, firstTrackClips);
    });

    // The project is a member because the load ends after this function has returned, and
    // videoThumbnailsReloaded goes on reading it later still.
    stepProjectA = makeStepProject();
    stepProjectA->files().loadSession (saved, [this, flag, next = std::move (next)] (juce::String loadError)
    {
        if (flag->load())
            videoReloaded (loadError, next);
    });
}

// Checks the first folder save, copies the folder, then starts a second save into the same folder
// and the opening of the copy. The copy is made before the second save begins, so it shows the
// state the first save left.
void SelfTest::videoFolderSaved (const juce::String& error, size_t firstTrackClips)
{
    const auto folder = folderF();
    // An unreadable file gives an empty text, which fails the search for the Media/ path. The
    // folder's full path must appear nowhere, or a moved session would still point at its old
    // place.
    const auto text = folderSession (folder).loadFileAsString();
    expect (error.isEmpty() && text.contains ("\"video\": \"Media/") && ! text.contains (folder.getFullPathName()),
            "salva in cartella: sessione con percorsi relativi " + error);
    expect (folder.copyDirectoryTo (folderCopy()), "salva in cartella: cartella copiata");

    // Counted before the second save starts, as the figure that save must not raise.
    const auto mediaFiles = filesIn (folder.getChildFile ("Media"));
    auto flag = alive;
    hold();
    project->files().saveToFolder (folder, [this, flag, mediaFiles] (juce::String againError)
    {
        if (flag->load())
            videoFolderSavedAgain (againError, mediaFiles);
    }, "selftest_cartella");

    // Each pending operation has its own hold: one for the second save, this one for opening the
    // copy.
    hold();
    stepProjectB = makeStepProject();
    stepProjectB->files().loadSession (folderSession (folderCopy()), [this, flag, firstTrackClips] (juce::String openError)
    {
        if (flag->load())
            videoFolderCopyOpened (openError, firstTrackClips);
    });

    // Gives back the hold taken in videoAttached. The two new holds come first, so at least one is
    // outstanding at every moment in between.
    release();
}

void SelfTest::videoFolderSavedAgain (const juce::String& error, int mediaFiles)
{
    const auto folder = folderF();
    const auto session = folderSession (folder);
    // The test for more than zero files matters: with an empty Media folder both counts would be 0
    // and the comparison would pass without showing anything.
    expect (error.isEmpty() && mediaFiles > 0 && filesIn (folder.getChildFile ("Media")) == mediaFiles
                && ! session.loadFileAsString().contains (folder.getFullPathName())
                && ProjectFiles::mediaFolderFor (session) == folder.getChildFile ("Media"),
            "ri-salvataggio nella cartella: niente duplicati " + error);
    release();
}

void SelfTest::videoFolderCopyOpened (const juce::String& error, size_t firstTrackClips)
{
    const auto copy = folderCopy();
    bool opened = false;
    if (stepProjectB != nullptr)
    {
        const auto& s = stepProjectB->session();
        const auto* clip = ! s.tracks.empty() && ! s.tracks.front().clips.empty() ? &s.tracks.front().clips.front() : nullptr;
        // The original folder still exists, so a session with absolute paths would open without
        // trouble. Only the test that the video and the first clip's file lie inside the copy
        // shows that the paths are relative. The order of the conditions keeps empty lists and
        // null pointers from being read.
        opened = s.video != nullptr && inside (s.video->file, copy) && ! s.tracks.empty()
                 && s.tracks.front().clips.size() == firstTrackClips && clip != nullptr && clip->asset != nullptr
                 && ! clip->asset->missing && inside (clip->asset->file, copy);
    }
    expect (error.isEmpty() && opened, "salva in cartella: la cartella copiata si riapre con video e audio " + error);
    release();
}

// The order matters here. The exports come before the offset is changed, and the offset, the
// height and the picture are all set before the save, since videoOffsetReloaded looks for the
// three of them in the reloaded session.
void SelfTest::videoReloaded (const juce::String& error, std::function<void()> next)
{
    expect (error.isEmpty() && stepProjectA != nullptr && stepProjectA->session().video != nullptr, "ricarica sessione con video " + error);

    // The reload makes its thumbnails in the background: the check waits for them.
    hold();
    // Starts at zero waited time. The hold just taken is given back by whichever call makes the
    // final check, which may be this first one.
    videoThumbnailsReloaded (0.0);

    videoExports();

    project->files().setVideoOffset (videoOffset);
    if (const auto& tracks = project->session().tracks; ! tracks.empty())
        tracks.front().live->view.height.store (trackHeight);

    videoIcons();

    juce::String ignored;
    const auto offsetSession = tempFile ("selftest_offset.qly");
    removeAtFinish.add (offsetSession);
    project->files().save (offsetSession, ignored);

    // The chain continues from this last reload. The folder branch and the thumbnail wait may
    // still be running then, each under its own hold.
    auto flag = alive;
    stepProjectC = makeStepProject();
    stepProjectC->files().loadSession (offsetSession, [this, flag, next = std::move (next)] (juce::String loadError)
    {
        if (! flag->load())
            return;
        videoOffsetReloaded (loadError);
        next();
    });
}

// Polls by calling itself through a timer until thumbnails appear or the time is used up, then
// checks and releases once. waitedMs adds up the intervals asked for, not clock time, so a long
// block between two polls, such as the exports, costs only 250 ms of the allowance.
void SelfTest::videoThumbnailsReloaded (double waitedMs)
{
    const auto video = stepProjectA != nullptr ? stepProjectA->session().video : nullptr;
    const auto count = video != nullptr ? (int) video->thumbnails.size() : 0;

    // The thumbnails arrive together, when their job has ended.
    if (count == 0 && waitedMs < thumbnailWaitMs)
    {
        juce::Timer::callAfterDelay (thumbnailPollMs, [this, flag = alive, waitedMs]
        {
            if (flag->load())
                videoThumbnailsReloaded (waitedMs + thumbnailPollMs);
        });
        return;
    }

    expect (count == thumbnailsExpected, "ricarica sessione con video: miniature caricate in background");
    release();
}

void SelfTest::videoExports()
{
    const auto progress = [] (double) { return true; };

    const auto mixWav = tempFile ("selftest_vmix.wav");
    const auto mixMov = tempFile ("selftest_vmix.mov");
    juce::String message, muxError;
    bool muxed = mixdown (*project, mixWav, -1, -1, message);
    // The mix is laid under the picture with an offset of 0.2 s, passed directly and independent
    // of the session's own offset. With 0.0 and -1.0 the whole video is exported: 20 s plus 0.2 s
    // give the 20.2 s expected below.
    if (muxed)
        muxed = video::exportWithMix (videoFile, mixWav, mixMov, 0.2, progress, muxError, 0.0, -1.0);
    else
        muxError = message;
    const auto whole = video::probe (mixMov);
    expect (muxed, "mux video + mix: " + oneLine (muxError));
    expect (whole.valid && whole.hasAudio && near (whole.duration, 20.2, 0.1) && whole.width == 640,
            "il .mov esportato (offset video +200 ms) ha video e audio, " + juce::String (whole.duration, 2) + " s (attesi ~20.2)");
    mixWav.deleteFile();
    mixMov.deleteFile();

    const auto rangeWav = tempFile ("selftest_vrange.wav");
    const auto rangeMov = tempFile ("selftest_vrange.mov");
    juce::String rangeMessage, rangeError;
    // Samples 240000 to 432000 are 5 s to 9 s at the test rate, so the file must hold 192000
    // samples. The export below is given the same range in seconds.
    const bool rendered = mixdown (*project, rangeWav, 240000, 432000, rangeMessage);
    juce::int64 rangeLength = 0;
    // The reader lives only within this if, so the file is closed again before it is deleted. If
    // no reader can be made, the length stays 0 and the audio check fails.
    if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (rangeWav)); reader != nullptr)
        rangeLength = reader->lengthInSamples;
    bool rangeMuxed = false;
    if (rendered)
        rangeMuxed = video::exportWithMix (videoFile, rangeWav, rangeMov, 0.2, progress, rangeError, 5.0, 9.0);
    else
        rangeError = rangeMessage;
    const auto range = video::probe (rangeMov);
    rangeWav.deleteFile();
    rangeMov.deleteFile();

    const bool audioOk = rangeLength == 192000;
    // The offset is 0.2 s here too, but a range must keep its own length. A result of 4.2 s would
    // miss the tolerance of 0.15 s.
    expect (rangeMuxed && audioOk && range.valid && range.hasAudio && near (range.duration, 4.0, 0.15),
            "esportazione video dell'intervallo 5-9 s: " + juce::String (range.duration, 2) + " s (attesi 4), audio "
                + (audioOk ? "ok" : "lunghezza errata") + " " + oneLine (rangeError));
}

void SelfTest::videoIcons()
{
    auto& p = *project;
    if (p.session().tracks.empty())
        return;

    // The id is kept because undo replaces the tracks, and a reference to the first one would not
    // outlast it.
    const auto id = p.session().tracks.front().id;
    juce::Image picture (juce::Image::ARGB, trackPictureSide, trackPictureSide, true);
    picture.clear (picture.getBounds(), juce::Colour (0xff3366cc));

    // Icon 3 and then the picture are two separate changes. One undo must take back the picture
    // alone and leave icon 3 visible.
    p.tracks().setTracksIcon ({ id }, 3, {});
    p.tracks().setTracksIcon ({ id }, 0, picture);
    expect (p.session().tracks.front().image.isValid(), "icone: l'immagine e' assegnata alla traccia");

    // Undo replaces the tracks: read the first one again.
    p.undo();
    const auto& undone = p.session().tracks.front();
    expect (! undone.image.isValid() && undone.icon == 3, "icone: un solo undo torna all'icona precedente");

    // A picture that could not be decoded is a null image with width 0, so the width is enough to
    // notice a failed round trip.
    expect (imageFromBase64 (imageToBase64Png (picture)).getWidth() == trackPictureSide, "icone: l'immagine fa il giro in base64");
    // The first argument is the track's choice and the second its type: 0 falls back to the icon
    // of the type, -1 shows none, and any other choice, here 3, wins over the type.
    expect (effectiveTrackIcon (0, 1) == 1 && effectiveTrackIcon (-1, 1) == 0 && effectiveTrackIcon (3, 0) == 3,
            "icone: predefinita dal tipo, nessuna, scelta");
    for (int icon = 1; icon <= 4; ++icon)
        expect (trackIconName (icon).isNotEmpty(), "icone: ogni icona ha un nome");

    // The undo above removed the picture. It is set again so that the session saved next contains
    // it for videoOffsetReloaded to find.
    p.tracks().setTracksIcon ({ id }, 0, picture);
}

void SelfTest::videoOffsetReloaded (const juce::String& error)
{
    const auto* reloaded = stepProjectC != nullptr ? &stepProjectC->session() : nullptr;
    const auto* first = reloaded != nullptr && ! reloaded->tracks.empty() ? &reloaded->tracks.front() : nullptr;
    // The narrow tolerance demands that the offset of 0.123 comes back from the file almost
    // exactly, not rounded to milliseconds or frames by chance of display.
    expect (error.isEmpty() && reloaded != nullptr && reloaded->video != nullptr && near (reloaded->video->offset.load(), videoOffset, 1.0e-9)
                && first != nullptr && first->live->view.height.load() == trackHeight,
            "offset video e altezza traccia persistono nella sessione");
    expect (first != nullptr && first->image.isValid() && first->image.getWidth() == trackPictureSide,
            "icone: l'immagine della traccia persiste nella sessione");
}
