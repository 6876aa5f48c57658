// The export of the selected clips, of their original files and of the review video from a
// real main component (no JACK server): choosers and boxes answered through the dialogs'
// seam, real exports read back with JUCE's readers, a video made by the real ffmpeg, and
// the video export's slot that holds every other export back while it runs.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainComponent.h"
#include "ui/timeline/menus/TimelineMenus.h"
#include "video/VideoTools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct ClipExports : ::testing::Test
{
    ClipExports()
    {
        getSettings()->clear();
        acceptTerms();
        desktop().createDirectory();   // choosers start there when it exists
        main = std::make_unique<MainComponent>();
    }

    Project& project() const { return main->getProject(); }
    ExportActions& exports() const { return main->getExports(); }
    bool invoke (int id) { return main->getCommandManager().invokeDirectly (id, false); }

    void answer (const juce::File& file)
    {
        seam.choose = [file] (const dialogs::FileRequest&) { return juce::Array<juce::File> { file }; };
    }

    /** A clip of half a second of a sine at level, from a mono WAV written at file (unless it
        is there), on the track at start. */
    juce::int64 place (int trackId, const juce::File& file, juce::int64 start, float level = 0.5f)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        if (! file.existsAsFile())
            EXPECT_TRUE (writeAudioFile (file, 48000.0, 1, 24000, sine (440.0, 48000.0, level)));
        auto& p = project();
        const auto id = fieldsOf (p).nextClipId++;
        writableTrack (p, trackId)->clips.push_back (makeClip (id, loadTestAsset (main->getFormatManager(), file), start, 24000));
        return id;
    }

    Clip& clip (juce::int64 id)
    {
        for (auto& track : fieldsOf (project()).session.tracks)
            for (auto& c : track.clips)
                if (c.id == id)
                    return c;
        ADD_FAILURE() << "no clip " << id;
        return fieldsOf (project()).session.tracks[0].clips[0];
    }

    /** Runs until n boxes or questions were shown and no export is held. */
    bool settled (size_t n)
    {
        return runMessageLoopUntil ([&] { return seam.boxes.size() + seam.questions.size() >= n && ! exports().busy(); }, 120000);
    }

    static juce::File desktop() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }

    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    std::unique_ptr<MainComponent> main;
    juce::File folder = scratchFolder();
};

juce::AudioBuffer<float> readAudio (const juce::File& file, juce::String& formatName)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    formatName = reader->getFormatName();
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

float rmsOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    return audio.getRMSLevel (0, start, length);
}
} // namespace

// Clips on a muted track and on a track beside a soloed one: both at their session levels,
// nothing of the rest, over [earliest start, latest end), in the format the name asks for.
TEST_F (ClipExports, SelectedClipsSoundAsInTheSessionWhateverMuteAndSolo)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();

    main->getExports().exportSelectedClips();
    ASSERT_TRUE (settled (1));
    EXPECT_EQ (seam.boxes[0].message, "Seleziona almeno un clip.");

    const int muted = p.tracks().addTrack(), plain = p.tracks().addTrack(), soloed = p.tracks().addTrack();
    const auto a = place (muted, folder.getChildFile ("a.wav"), 48000, 0.5f);
    const auto b = place (plain, folder.getChildFile ("b.wav"), 96000, 0.25f);
    place (soloed, folder.getChildFile ("c.wav"), 72000, 0.8f);
    p.findTrack (muted)->live->mute = true;
    p.findTrack (soloed)->live->solo = true;
    clip (a).cueId = addSecondsCue (p, 7, 1.0, 2.0, "NARRATORE");
    clip (a).takeNo = 3;

    // Only missing media selected.
    clip (b).asset->missing = true;
    p.selector().setSelectedClips ({ b });
    main->getExports().exportSelectedClips();
    ASSERT_TRUE (settled (2));
    EXPECT_EQ (seam.boxes[1].message, "I clip selezionati non hanno audio da esportare.");
    clip (b).asset->missing = false;

    // From the clip menu, chosen as mix.FLAC.
    p.selector().setSelectedClips ({ a, b });
    answer (folder.getChildFile ("mix.FLAC"));
    seam.answer = [] (const dialogs::Question&) { return 1; };
    const auto menu = main->getTimeline().menus().clipMenu (a);
    TimelineMenus::apply (&main->getTimeline(), menu.kind, menu.context, 50);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000));
    ASSERT_TRUE (settled (3));
    EXPECT_EQ (seam.requests[0].title, "Esporta audio");
    EXPECT_EQ (seam.requests[0].initial, desktop().getChildFile ("07_NARRATORE_T3.wav"));
    EXPECT_EQ (seam.requests[0].patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3");
    ASSERT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (seam.questions[0].title, "Esportazione completata");
    EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Mostra nella cartella", "Chiudi" }));

    juce::String formatName;
    const auto audio = readAudio (folder.getChildFile ("mix.flac"), formatName);
    EXPECT_EQ (formatName, "FLAC file");
    ASSERT_EQ (audio.getNumSamples(), 96000 + 24000 - 48000) << "from the first clip's start to the last clip's end";
    const float first = rmsOf (audio, 1000, 20000), gap = rmsOf (audio, 25000, 20000), second = rmsOf (audio, 49000, 20000);
    EXPECT_GT (first, 0.1f) << "the muted track's clip sounds";
    EXPECT_LT (gap, 1.0e-4f) << "nothing of the soloed track's unselected clip";
    EXPECT_NEAR (first / second, 2.0f, 0.05f) << "each at its level";

    // The other names: an Ogg name gives a WAV, an AIF name an AIFF, no extension a WAV.
    const std::pair<const char*, const char*> names[] = { { "mix.ogg", "mix.wav" }, { "scena.aif", "scena.aiff" }, { "senza", "senza.wav" } };
    for (const auto& [chosen, written] : names)
    {
        const auto shown = seam.questions.size();
        answer (folder.getChildFile (chosen));
        main->getExports().exportSelectedClips();
        ASSERT_TRUE (settled (seam.boxes.size() + shown + 1)) << chosen;
        EXPECT_TRUE (folder.getChildFile (written).existsAsFile()) << chosen;
    }
    EXPECT_FALSE (folder.getChildFile ("mix.ogg").exists());

    // The window goes while its export runs: nothing is shown afterwards.
    const auto before = seam.boxes.size() + seam.questions.size();
    answer (folder.getChildFile ("ultimo.wav"));
    main->getExports().exportSelectedClips();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exports().runningExport() != nullptr; }, 30000));
    main.reset();
    ASSERT_TRUE (runPostedMessages()) << "what the stopped export posted was never handled";
    EXPECT_EQ (seam.boxes.size() + seam.questions.size(), before);
}

TEST_F (ClipExports, OriginalFilesAreCopiedUnderTheirCueNames)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    const int t1 = p.tracks().addTrack(), t2 = p.tracks().addTrack();
    const auto take = folder.getChildFile ("sorgenti/presa.wav");
    const auto first = place (t1, take, 0);
    const auto again = place (t2, take, 48000);
    clip (first).cueId = addSecondsCue (p, 7, 0.0, 1.0, "NARRATORE");
    clip (first).takeNo = 3;

    // Two clips of one file: one source, one file chosen without an extension.
    p.selector().setSelectedClips ({ first, again });
    seam.answer = [] (const dialogs::Question&) { return 1; };
    answer (folder.getChildFile ("copia"));
    const auto menu = main->getTimeline().menus().clipMenu (first);
    TimelineMenus::apply (&main->getTimeline(), menu.kind, menu.context, 51);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.questions.empty(); }, 30000));
    ASSERT_EQ (seam.requests.size(), 1u);
    EXPECT_EQ (seam.requests[0].title, "Esporta file originale");
    EXPECT_EQ (seam.requests[0].initial, desktop().getChildFile ("07_NARRATORE_T3.wav"));
    EXPECT_EQ (seam.requests[0].patterns, "*.wav");
    EXPECT_TRUE (folder.getChildFile ("copia.wav").hasIdenticalContentTo (take));
    EXPECT_EQ (seam.questions[0].message, "1 file originale copiato.");

    // Three sources into a folder that holds a 07_NARRATORE_T3.wav: numbered names.
    const auto scene1 = place (t2, folder.getChildFile ("uno/scena.wav"), 96000, 0.1f);
    const auto scene2 = place (t2, folder.getChildFile ("due/scena.wav"), 144000, 0.2f);
    const auto target = folder.getChildFile ("copie");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("07_NARRATORE_T3.wav").replaceWithText ("earlier"));
    p.selector().setSelectedClips ({ first, scene1, scene2 });
    answer (target);
    main->getExports().exportOriginalFiles();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.questions.size() == 2; }, 30000));
    EXPECT_EQ (seam.requests[1].title, "Cartella per i file originali");
    EXPECT_EQ (seam.questions[1].message, "3 file originali copiati.");
    EXPECT_EQ (namesIn (target), juce::StringArray ({ "07_NARRATORE_T3.wav", "07_NARRATORE_T3_2.wav", "scena.wav", "scena2.wav" }));
    EXPECT_EQ (target.getChildFile ("07_NARRATORE_T3.wav").loadFileAsString(), "earlier");
    EXPECT_TRUE (target.getChildFile ("07_NARRATORE_T3_2.wav").hasIdenticalContentTo (take));
    EXPECT_TRUE (target.getChildFile ("scena.wav").hasIdenticalContentTo (folder.getChildFile ("uno/scena.wav")));
    EXPECT_TRUE (target.getChildFile ("scena2.wav").hasIdenticalContentTo (folder.getChildFile ("due/scena.wav")));
    EXPECT_TRUE (seam.boxes.empty());

    p.selector().setSelectedClips ({});
    main->getExports().exportOriginalFiles();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000)) << "the refusal never came";
    ASSERT_TRUE (runPostedMessages()) << "what the refusal posted was never handled";
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "I clip selezionati non hanno un file originale da esportare.");
}

// The range question, the names beside the film, the range handed over, the refusals, the
// slot that holds every other export back while the video export runs, and its end.
TEST_F (ClipExports, ReviewVideoAsksForTheRangeAndHoldsOtherExportsBack)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    EXPECT_FALSE (isActive (*main, CommandIds::exportVideoWithMix));
    main->getExports().exportVideoDialog();
    ASSERT_TRUE (settled (1));
    EXPECT_EQ (seam.boxes[0].message, "Importa prima un video.");

    const int track = p.tracks().addTrack();
    place (track, folder.getChildFile ("voce.wav"), 96000);   // the mix of the whole session lasts 3 s
    const auto film = folder.getChildFile ("scena.mp4");
    ASSERT_TRUE (makeTestVideo (film, 3.0, 0));
    auto video = std::make_shared<VideoAsset>();
    video->file = film;
    fieldsOf (p).session.video = video;
    EXPECT_TRUE (isActive (*main, CommandIds::exportVideoWithMix));

    // A range of one second: asked, proposed as _intervallo, one second long.
    p.selector().setExportRange (0, 48000);
    seam.answer = [] (const dialogs::Question& q) { return q.title == "Esporta video con mix" ? 0 : 1; };
    answer (folder.getChildFile ("corto.mov"));
    ASSERT_TRUE (invoke (CommandIds::exportVideoWithMix));
    ASSERT_TRUE (settled (3));
    ASSERT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (seam.questions[0].message, "E' stato scelto un intervallo sul righello (00:00:00:00 - 00:00:01:00).\n\nVuoi esportare solo quello?");
    EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Solo l'intervallo", "Tutto il video", "Annulla" }));
    EXPECT_EQ (seam.requests[0].initial, folder.getChildFile ("scena_intervallo.mov"));
    EXPECT_EQ (seam.requests[0].patterns, "*.mov");
    ASSERT_EQ (seam.boxes.size(), 2u);
    EXPECT_EQ (seam.boxes[1].title, "Esportazione video");
    EXPECT_EQ (seam.boxes[1].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (seam.boxes[1].message, "Video esportato in " + folder.getChildFile ("corto.mov").getFullPathName());
    EXPECT_NEAR (video::probe (folder.getChildFile ("corto.mov")).duration, 1.0, 0.15);

    // No range: no question, _mix, the whole film.
    p.selector().setExportRange (-1, -1);
    answer (folder.getChildFile ("intero"));
    main->getExports().exportVideoDialog();
    ASSERT_TRUE (settled (4));
    EXPECT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (seam.requests[1].initial, folder.getChildFile ("scena_mix.mov"));
    EXPECT_EQ (seam.boxes[2].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_NEAR (video::probe (folder.getChildFile ("intero.mov")).duration, 3.0, 0.15);

    // The film's own name: refused, no job.
    video->file = folder.getChildFile ("altro.mov");
    answer (folder.getChildFile ("altro"));
    main->getExports().exportVideoDialog();
    ASSERT_TRUE (settled (5));
    EXPECT_EQ (seam.boxes[3].message, "Scegli un nome diverso da quello del video originale.");

    // A film that nothing writes yet keeps the job waiting: nothing else starts meanwhile.
    const auto stalled = folder.getChildFile ("lento.mp4");
    ASSERT_EQ (::mkfifo (stalled.getFullPathName().toRawUTF8(), 0600), 0);
    video->file = stalled;
    answer (folder.getChildFile ("lento_mix.mov"));
    main->getExports().exportVideoDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exports().runningVideoExport() != nullptr; }, 30000));
    p.selector().setSelectedClips ({ p.findTrack (track)->clips[0].id });
    const auto requests = seam.requests.size(), shown = seam.boxes.size() + seam.questions.size();
    for (const int id : { CommandIds::exportAudio, CommandIds::batchExport, CommandIds::exportVideoWithMix, CommandIds::detectVideoCuts })
        ASSERT_TRUE (invoke (id)) << id;
    main->getExports().exportSelectedClips();
    ASSERT_TRUE (runPostedMessages()) << "what the held commands posted was never handled";
    EXPECT_EQ (seam.requests.size(), requests);
    EXPECT_EQ (seam.boxes.size() + seam.questions.size(), shown);
    EXPECT_TRUE (seam.forms.empty()) << "no cut detection";
    EXPECT_EQ (dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()), nullptr);

    // The film ends empty: the failure in its box, and the next export may start.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        if (const int fd = ::open (stalled.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close (fd);
        return seam.boxes.size() + seam.questions.size() > shown && ! exports().busy();
    }, 60000));
    EXPECT_EQ (seam.boxes.back().title, "Esportazione video");
    EXPECT_EQ (seam.boxes.back().icon, juce::MessageBoxIconType::WarningIcon);
    video->file = film;
    answer (folder.getChildFile ("dopo.mov"));
    main->getExports().exportVideoDialog();
    ASSERT_TRUE (settled (shown + 2));
    EXPECT_TRUE (folder.getChildFile ("dopo.mov").existsAsFile());
}
