// The recording controller without a window: cue recordings with their punch, beeps and
// stop point and free recordings on the JACK dummy server (the output wired back into the
// input), the refusals, and the hand-over of finished takes from files the test writes:
// converted to the recording rate off the message thread, placed on their cue, nothing
// placed in a session that replaced theirs, and a quit that waits for them.

#include "model/TakeFileName.h"
#include "support/JackLoopback.h"
#include "support/JackProbe.h"
#include "support/MainRooms.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream. Passing true has the format delete the stream if
    // it can't be read as WAV, and the caller then gets a null pointer to check for.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

/** The frequency of the file's first channel from its rising zero crossings, measured
    over the middle half (away from the converter's edges). */
double measuredFrequency (const juce::File& file)
{
    auto reader = readWav (file);
    if (reader == nullptr)
        return 0.0;
    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, length);
    reader->read (&audio, 0, length, 0, true, true);
    // A take of 3 s at 48 kHz has 144000 samples, so the crossings are counted from 36000 up to
    // 108000.
    const int from = length / 4, to = 3 * length / 4;
    int first = -1, last = -1, crossings = 0;
    for (int i = from + 1; i < to; ++i)
        if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    // n crossings enclose n - 1 whole periods. At 48 kHz a 1 kHz sine repeats each 48 samples, so
    // 1500 crossings span 1499 * 48 = 71952 samples and give 1499 * 48000 / 71952 = 1000 Hz. With
    // fewer than two crossings first and last don't span a period, so the result is 0 instead of a
    // division by zero.
    return crossings > 1 ? (crossings - 1) * reader->sampleRate / (last - first) : 0.0;
}

/** A finished recording as the engine leaves it: a stereo 1 kHz sine of seconds at
    44.1 kHz, 24 bits, first recorded at firstSample. */
RecordedTake writeTake (const juce::File& file, double seconds, int trackId, juce::int64 firstSample, juce::int64 latency)
{
    const auto samples = (juce::int64) (seconds * 44100.0);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be used
    // in a function that returns one.
    EXPECT_TRUE (writeAudioFile (file, 44100.0, 2, samples, sine (1000.0, 44100.0), 24));
    return { trackId, file, firstSample, latency, samples };
}

/** Fresh settings before anything else of a fixture is built. */
struct FreshSettings
{
    FreshSettings() { freshSettings(); }
};

/** Rooms on a JACK client of the test's own whose output is wired back into its input. */
struct LoopbackRooms
{
    LoopbackRooms()
    {
        // A constructor can't hold a fatal assertion, so a loop that failed to start is only noted
        // here. The tests repeat the check with ASSERT before they go on.
        EXPECT_TRUE (loop.isRunning());
        // The saved device state names the loop's client, so it has to be written before the rooms
        // are made.
        saveDeviceState (loop.getName());
        rooms = std::make_unique<MainRooms>();
        rooms->project->selector().setCurrentTrack (rooms->project->tracks().addTrack());
        EXPECT_TRUE (rooms->engine.ensureInputOpen());
    }

    // The order of these members matters. The settings are reset first, then the loop starts, and
    // the rooms stay empty until the constructor body, when the dialog seam is already in place.
    // Destruction runs backwards, so the rooms go before the loop they are wired to.
    FreshSettings fresh;
    JackLoopback loop { uniqueJackClientName ("qrec"), 600, 300 };
    std::unique_ptr<MainRooms> rooms;
    dialogs::TestSeam seam;
};

// Sums over all tracks, so a take placed on the wrong track is counted too.
int clipCount (const Project& p)
{
    int n = 0;
    for (const auto& track : p.session().tracks)
        n += (int) track.clips.size();
    return n;
}
} // namespace

//==============================================================================
TEST (RecordingController, CueRecordingPunchesAndEndsAtTheStopPoint)
{
    QUILLORY_REQUIRE_JACK()
    LoopbackRooms fx;
    ASSERT_TRUE (fx.loop.isRunning());
    auto& rooms = *fx.rooms;
    const auto& seam = fx.seam;
    auto& p = *rooms.project;
    auto& e = rooms.engine;
    auto& recording = *rooms.recording;
    ASSERT_EQ (p.getSampleRate(), 48000.0);
    // At 48 kHz the cue runs from 480000 to 576000. The positions expected below follow from that:
    // start and first beep 3 s before it, further beeps 2 s and 1 s before, punch-in half a second
    // before (456000), punch-out half a second after (600000) and the stop point one second after
    // that (648000).
    const int cueId = addSecondsCue (p, 4, 10.0, 12.0, "Sam", "12");
    // The latency is added to the punch-out and the stop point but not to the punch-in: sound from
    // the loop arrives that much late, so the recording must run on to catch the end of the cue.
    const auto latency = e.recordLatencySamples();
    // The tick is what stops the take at its stop point, so without it the wait for the end of the
    // recording would time out.
    rooms.startTicking();

    recording.recordCue (cueId);
    EXPECT_EQ (currentPosition (e), 336000) << "pre-roll start";
    ASSERT_EQ (e.cue.beepCountNow(), 3);
    EXPECT_EQ (e.cue.beepAt (0), 336000);
    EXPECT_EQ (e.cue.beepAt (1), 384000);
    EXPECT_EQ (e.cue.beepAt (2), 432000);
    EXPECT_EQ (e.recording.punchIn(), 456000);
    EXPECT_EQ (e.recording.punchOut(), 600000 + latency);
    EXPECT_EQ (recording.stopPosition(), 648000 + latency);
    EXPECT_EQ (recording.recordingCue(), cueId);
    EXPECT_TRUE (e.listening.takesAreMuted());
    EXPECT_TRUE (e.transport.isPlaying());
    EXPECT_TRUE (p.session().tracks[0].live->armed.load());

    // From 336000 to 648000 the transport plays for 6.5 s in real time, plus the latency. The 30 s
    // are a limit for slow machines, not the expected duration.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! e.recording.isRecording(); }, 30000)) << "the tick ends the take";
    EXPECT_GE (e.transport.playPosition(), 648000 + latency);
    EXPECT_LT (e.transport.playPosition(), 648000 + latency + 48000) << "within a few ticks of the stop point";
    EXPECT_FALSE (e.transport.isPlaying());
    EXPECT_FALSE (e.listening.takesAreMuted());
    EXPECT_EQ (e.recording.punchIn(), -1);
    EXPECT_EQ (recording.recordingCue(), 0);

    // The end of the recording isn't the end of the work: the finished take is handed over through
    // the message loop, so its clip and the cue's new state need a second wait.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.cues().findCue (cueId)->activeTake == 1; }, 30000)) << "the take joins its cue";
    EXPECT_EQ (p.cues().findCue (cueId)->status, (int) CueStatus::Recorded);
    ASSERT_EQ (p.session().tracks[0].clips.size(), 1u);
    const auto& clip = p.session().tracks[0].clips[0];
    EXPECT_EQ (clip.length, 600000 + latency - 456000) << "written inside the punch only";
    EXPECT_TRUE (clip.asset->file.getFileName().startsWith ("Sessione_ADR4_" + p.session().tracks[0].name + "_"))
        << clip.asset->file.getFileName();
    EXPECT_EQ (clip.asset->name, "Sam_12_4_T1") << "the session's take name pattern, the take filled in";
    EXPECT_TRUE (seam.boxes.empty());

    // A cue 0.3 s into the session: the punch opens at 0 and the take ends at the punch-out.
    const int early = addSecondsCue (p, 5, 0.3, 1.0);
    // The cue starts at sample 14400, and half a second before that would be -9600, so the
    // punch-in is held at 0. The punch-out is 1.0 s + 0.5 s = 72000, plus the latency.
    recording.recordCue (early);
    EXPECT_EQ (e.recording.punchIn(), 0);
    EXPECT_EQ (e.recording.punchOut(), 72000 + latency);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! e.recording.isRecording(); }, 30000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.cues().findCue (early)->activeTake == 1; }, 30000));
    const auto& clips = p.session().tracks[0].clips;
    // Looked up by cue id, since the clip of the first cue lies on the same track.
    const auto take = std::find_if (clips.begin(), clips.end(), [&] (const Clip& c) { return c.cueId == early; });
    ASSERT_NE (take, clips.end());
    EXPECT_EQ (take->start + take->length, 72000) << "the take ends at the punch-out (1.5 s), without the post-roll";
    EXPECT_TRUE (seam.boxes.empty());
}

TEST (RecordingController, FreeRecordingsInOneSecondKeepBothTakes)
{
    QUILLORY_REQUIRE_JACK()
    LoopbackRooms fx;
    ASSERT_TRUE (fx.loop.isRunning());
    auto& rooms = *fx.rooms;
    const auto& seam = fx.seam;
    auto& p = *rooms.project;
    test::setSetting (p, &SessionSettings::recPreRoll, false);

    // Both start within the same second of the clock, so both want the same file name.
    runMessageLoopUntil ([] { return juce::Time::getCurrentTime().getMilliseconds() < 100; }, 2000);
    // Starting within the first 100 ms of a second leaves about 900 ms, enough for a
    // quarter-second take and the start of the next one before the clock moves on.
    for (int i = 0; i < 2; ++i)
    {
        rooms.recording->startRecording();
        ASSERT_TRUE (rooms.engine.recording.isRecording()) << i;
        // A quarter of a second of take.
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            // A negative first sample means nothing has been recorded yet. Without that check, -1
            // + 12000 could be passed by the play position alone.
            const auto first = rooms.engine.recording.firstSample();
            return first >= 0 && rooms.engine.transport.playPosition() > first + 12000;
        }, 30000)) << i << ": the take never grew";
        // Stopping the transport ends the recording within the call, which is why the next line
        // checks it without turning the message loop.
        rooms.transport->stop();
        EXPECT_FALSE (rooms.engine.recording.isRecording());
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.session().tracks[0].clips.size() == 2; }, 30000)) << "two clips";
    const auto& clips = p.session().tracks[0].clips;
    const auto a = clips[0].asset->file, b = clips[1].asset->file;
    EXPECT_NE (a, b);
    EXPECT_TRUE (a.existsAsFile() && b.existsAsFile());
    EXPECT_TRUE (a.getFileName().startsWith ("Sessione_" + p.session().tracks[0].name + "_")) << a.getFileName();
    EXPECT_EQ (a.getParentDirectory().getFileName(), "Registrazioni");
    EXPECT_TRUE (seam.boxes.empty());
}

TEST (RecordingController, RefusalsChangeNothing)
{
    freshSettings();
    // The switch to a server name that doesn't run has to come before the rooms, so that their
    // engine finds no input to open.
    const JackServerSwitch noServer ("quillory-no-server");
    MainRooms rooms;
    dialogs::TestSeam seam;
    auto& p = *rooms.project;
    p.selector().setCurrentTrack (p.tracks().addTrack());
    const int cueId = addSecondsCue (p, 1, 10.0, 12.0);

    // Only one cue exists, so this id is unknown. The answer is about the cue and not the input,
    // which shows that the cue is checked before an input is opened.
    rooms.recording->recordCue (cueId + 100);
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "Seleziona un cue nell'elenco ZEV.");

    rooms.recording->recordCue (cueId);
    ASSERT_EQ (seam.boxes.size(), 2u);
    EXPECT_TRUE (seam.boxes[1].message.startsWith ("Non riesco ad aprire un ingresso audio.\n\n")) << seam.boxes[1].message;
    EXPECT_FALSE (rooms.engine.recording.isRecording());
    EXPECT_FALSE (rooms.engine.transport.isPlaying());
    EXPECT_FALSE (p.session().tracks[0].live->armed.load());
    // A cue at 10 s would have moved the position to its pre-roll start, so 0 shows that the
    // refusal came before the playhead was touched.
    EXPECT_EQ (currentPosition (rooms.engine), 0);

    // With neither a current track nor a target track the refusal names the track, although the
    // input is still missing: the track is checked first.
    p.selector().setCurrentTrack (-1);
    p.selector().setAdrTargetTrack (-1);
    rooms.recording->recordCue (cueId);
    ASSERT_EQ (seam.boxes.size(), 3u);
    EXPECT_EQ (seam.boxes[2].message, "Crea o seleziona la traccia su cui registrare l'ZEV.");
}

//==============================================================================
/** Rooms with no audio server for hand-overs of files the test writes, at a 48 kHz
    recording rate, with one track. */
class RecordingHandOver : public ::testing::Test
{
protected:
    RecordingHandOver()
    {
        // No device supplies a rate here, so it is set by hand. The test files are at 44.1 kHz, so
        // a hand-over of one has to convert it.
        rooms->engine.recording.setRate (48000);
        rooms->engine.recording.setBits (24);
    }

    // Settings and server switch must stay above the rooms, and the rooms above p and track,
    // because members are initialised in the order of declaration.
    FreshSettings fresh;
    JackServerSwitch noServer { "quillory-no-server" };
    std::unique_ptr<MainRooms> rooms = std::make_unique<MainRooms>();
    Project& p = *rooms->project;
    const int track = p.tracks().addTrack();
    dialogs::TestSeam seam;
};

TEST_F (RecordingHandOver, ConvertsOffTheMessageThreadThenPlacesTheTakeOnItsCue)
{
    ASSERT_EQ (p.getSampleRate(), 48000.0);
    const int cueId = addSecondsCue (p, 4, 2.0, 4.0, "Sam", "12");

    const auto file = scratchFolder().getChildFile ("take.wav");
    bool placed = false;
    rooms->recording->handOver ({ writeTake (file, 3.0, track, 96000, 480) }, cueId, 0, [&] { placed = true; });
    EXPECT_TRUE (rooms->recording->handingOver());
    EXPECT_EQ (clipCount (p), 0) << "nothing is placed before the message loop turns";

    ASSERT_TRUE (runMessageLoopUntil ([&] { return placed; }, 30000));
    EXPECT_FALSE (rooms->recording->handingOver());
    ASSERT_EQ (p.session().tracks[0].clips.size(), 1u);
    const auto& clip = p.session().tracks[0].clips[0];
    // The take was recorded 480 samples after it was heard, so the clip goes to 95520. Both
    // numbers are session positions and aren't scaled by the conversion of the audio.
    EXPECT_EQ (clip.start, 96000 - 480) << "where it was heard";
    EXPECT_EQ (clip.cueId, cueId);
    EXPECT_EQ (clip.takeNo, 1);
    EXPECT_EQ (clip.asset->name, "Sam_12_4_T1");
    EXPECT_EQ (p.cues().findCue (cueId)->activeTake, 1);
    EXPECT_EQ (p.cues().findCue (cueId)->status, (int) CueStatus::Recorded);

    // The file itself is at the recording rate, as long as before, the sine kept.
    auto reader = readWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // 3 s are 132300 samples at 44.1 kHz and 144000 at 48 kHz. A file merely relabelled to the new
    // rate would keep 132300 and sound at about 1088 Hz, which the next check would also catch.
    EXPECT_EQ (reader->lengthInSamples, 144000);
    EXPECT_NEAR (measuredFrequency (file), 1000.0, 1.0);
    EXPECT_TRUE (seam.boxes.empty());
}

TEST_F (RecordingHandOver, ASessionReplacedMeanwhileGetsNothingAndIsToldWhereTheFileIs)
{

    const auto file = scratchFolder().getChildFile ("late.wav");
    bool done = false;
    rooms->recording->handOver ({ writeTake (file, 2.0, track, 0, 0) }, 0, 0, [&] { done = true; });
    // The session is replaced before the message loop turns, while the hand-over is still pending.
    p.newSession (false);
    const int newTrack = p.tracks().addTrack();
    // The new track has the id the take was recorded for, so matching by track id alone would
    // place the take in the wrong session. If the ids differed, the test would not cover that
    // case.
    ASSERT_EQ (newTrack, track) << "ids restart with the session";

    ASSERT_TRUE (runMessageLoopUntil ([&] { return done; }, 30000));
    EXPECT_EQ (clipCount (p), 0);
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "La sessione e' cambiata durante il caricamento: il file resta in " + file.getFullPathName());
    auto reader = readWav (file);
    ASSERT_NE (reader, nullptr) << "the file is kept";
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST_F (RecordingHandOver, QuitWaitsForTheTakesAndCountsThemInTheQuestion)
{
    seam.answer = [] (const dialogs::Question&) { return 1; };   // "Non salvare"
    // Starting from an unmodified session means that a question about saving can only come from
    // the placed take.
    fieldsOf (p).modified = false;

    // -1 tells a quit that hasn't happened from one that happened with 0 clips.
    int clipsAtQuit = -1;
    rooms->session->quitApplication = [&] { clipsAtQuit = clipCount (p); };
    rooms->recording->handOver ({ writeTake (scratchFolder().getChildFile ("quit.wav"), 2.0, track, 0, 0) }, 0, 0);
    rooms->session->requestQuit();
    EXPECT_TRUE (seam.questions.empty()) << "not asked before the takes are in";
    EXPECT_EQ (clipsAtQuit, -1);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return clipsAtQuit >= 0; }, 30000));
    EXPECT_EQ (clipsAtQuit, 1) << "the take was placed before the program ended";
    ASSERT_EQ (seam.questions.size(), 1u) << "the placed take made the session one to save";
    EXPECT_EQ (seam.questions[0].title, "Modifiche non salvate");
}

TEST_F (RecordingHandOver, AnEmptyRecordingWaitsForTheHandOverBeforeIt)
{

    std::vector<int> clipsSeen;
    rooms->recording->handOver ({ writeTake (scratchFolder().getChildFile ("first.wav"), 2.0, track, 0, 0) }, 0, 0,
                               [&] { clipsSeen.push_back (clipCount (p)); });
    // An empty hand-over has nothing to convert, but its callback still has to queue behind the
    // earlier one. Called at once, it would have seen 0 clips.
    rooms->recording->handOver ({}, 0, 0, [&] { clipsSeen.push_back (clipCount (p)); });
    EXPECT_TRUE (clipsSeen.empty());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return clipsSeen.size() == 2; }, 30000));
    EXPECT_EQ (clipsSeen, (std::vector<int> { 1, 1 })) << "both after the first take is in";
    EXPECT_TRUE (seam.boxes.empty());
}
