// The ducking, levelling, voice split and stem separation commands on a project and the
// dialogs' seam, with their real jobs behind their progress windows on the test display:
// WAV clips written by the test (tone bursts, pitched voices), the stem engine's small
// test model installed in the test's HOME.

#include "model/TrackRole.h"
#include "processing/stems/EngineFiles.h"
#include "support/FormAnswers.h"
#include "support/MessageLoop.h"
#include "support/OnnxModels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/main/MainUi.h"
#include "ui/main/ProcessingActions.h"
#include "ui/processing/SeparationOptionsPanel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Drives the processing commands through a Room: a test builds tracks and clips in it, scripts the
// form answers, calls a command, then pumps the message loop until a running job or a recorded
// message box shows how far the command has got. Two tests skip the dialogs and check how form
// texts turn into parameters. Boxes, forms and undo steps pile up in a Room, so the counts checked
// depend on the calls made before them. Texts shown to the user are compared literally, in whole
// or by their start.
constexpr double rate = 48000.0;
// One second in samples at the rate above. Clip starts, clip lengths and automation times are
// counted in samples, so 5 * sec is 240000.
constexpr juce::int64 sec = 48000;

// End of the ducking report, the same for one track and for several. The whole message is
// compared, so a change of wording or line breaks in the command has to be made here too.
const juce::String duckedTail = ".\nLe tracce sono in modalita' lettura: la curva si vede e si modifica nella corsia VOL.\n\n"
                                "Per togliere tutto: Modifica > Annulla.";

// Bursts of a 440 Hz tone at -20 dBFS, silence elsewhere.
Signal bursts (std::vector<std::pair<double, double>> spans)
{
    // The spans are captured by value because the signal is called after this function has
    // returned. The channel argument is ignored, so channels get the same samples.
    return [spans] (int, juce::int64 i) {
        const double t = (double) i / rate;
        // Spans are half open: { 2.0, 3.0 } sounds from sample 96000 up to and including 143999.
        // The phase runs from the start of the file, not of the burst.
        for (auto& [from, to] : spans)
            if (from <= t && t < to)
                return 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t);
        return 0.0f;
    };
}

// A voice of a fixed pitch (harmonics up to 3 kHz in syllables of 200 ms) over each span.
Signal voicedSpans (std::vector<std::tuple<double, double, double>> spans)
{
    // Spans are tested in order and the first that holds t decides the sample, so overlapping
    // voices are not mixed.
    return [spans] (int, juce::int64 i) {
        const double t = (double) i / rate;
        for (auto& [from, to, pitch] : spans)
            if (from <= t && t < to)
            {
                // Syllables repeat every 0.24 s from the start of the span: 0.2 s of voice, then
                // 0.04 s of silence.
                const double inSyllable = std::fmod (t - from, 0.24);
                if (inSyllable >= 0.2)
                    return 0.0f;
                // Truncation keeps the top harmonic at or below 3 kHz: 120 Hz gives 25 harmonics,
                // 220 Hz gives 13, the last at 2860 Hz.
                const int harmonics = (int) (3000.0 / pitch);
                double sum = 0.0;
                for (int h = 1; h <= harmonics; ++h)
                    sum += std::cos (juce::MathConstants<double>::twoPi * h * pitch * t);
                // The half sine rises from zero and returns to it within the syllable, so there
                // are no clicks at its edges. Dividing by the number of harmonics keeps the sum
                // within 1 and the peak within 0.2 whatever the pitch.
                return 0.2f * (float) std::sin (juce::MathConstants<double>::pi * inSyllable / 0.2) * (float) (sum / harmonics);
            }
        return 0.0f;
    };
}

// A session with the commands under test and the seam that records their forms and boxes. The
// member order matters: project is built from formats, and actions from project, ui and formats,
// so actions goes first on destruction.
struct Room
{
    // The basic formats are registered before a test can add a clip, since writing its WAV file
    // goes through this manager.
    Room() { formats.registerBasicFormats(); project.newSession (false); }

    // Sets up a track by writing its fields directly. Tests count undo steps from zero, so this
    // set-up must not leave one.
    int addTrack (const juce::String& name, int role)
    {
        const auto id = project.tracks().createTrack();
        writableTrack (project, id)->name = name;
        project.findTrack (id)->live->trackType = role;
        return id;
    }

    /** A clip of a WAV file written with the signal, placed at start on the track. */
    Clip& addClip (int trackId, const juce::String& fileName, const Signal& signal, juce::int64 length,
                   juce::int64 start = 0)
    {
        // The same length sizes the file and the clip, so a clip plays exactly its audio until a
        // test changes its length.
        auto asset = writtenAsset (formats, folder.getChildFile (fileName), signal, length);
        auto& clips = writableTrack (project, trackId)->clips;
        // Taking the id from the project's own counter keeps it distinct from those of clips the
        // commands create later.
        clips.push_back (makeClip (fieldsOf (project).nextClipId++, asset, start, length));
        // The reference points into the track's vector and the next clip added there may move it.
        // Callers therefore copy the id at once and reach the clip again through writableClip.
        return clips.back();
    }

    void select (std::set<juce::int64> ids) { project.selector().setSelectedClips (std::move (ids)); }

    juce::File folder = scratchFolder();
    juce::AudioFormatManager formats;
    Project project { formats, rate };
    // Declared before actions, so it is in place before a command can ask something and outlives
    // the object that asks.
    dialogs::TestSeam seam;
    MainUi ui;
    ProcessingActions actions { project, ui, formats };
};

// Form values as a dialog would return them. A key left out is absent from the map, which is not
// the same as an empty text.
dialogs::FormValues typed (std::map<juce::String, juce::String> texts, std::map<juce::String, int> indexes = {})
{
    dialogs::FormValues values;
    values.texts = std::move (texts);
    values.indexes = std::move (indexes);
    return values;
}

// Joins the names in session order, so one comparison checks the number of tracks, their names and
// where new ones were inserted.
juce::String namesOf (const Project& p)
{
    juce::StringArray names;
    for (auto& t : p.session().tracks)
        names.add (t.name);
    return names.joinIntoString ("|");
}
} // namespace

//==============================================================================
TEST (ProcessingActions, DuckingFieldsAreReadWithinTheirLimits)
{
    // The pointer to member lets one table check different parameters. The rows show the rules:
    // depth loses its sign and stays within 1 to 40, the threshold within -80 to -10, a comma
    // counts as a decimal point, and times typed in milliseconds become seconds, with 10 raised to
    // 0.02 and 8000 cut to 5.0.
    struct Case { const char* field; const char* text; double DuckingParams::* member; double expected; };
    const Case cases[] = {
        { "depth", "-20", &DuckingParams::depth, 20.0 },   { "depth", "0", &DuckingParams::depth, 1.0 },
        { "depth", "55", &DuckingParams::depth, 40.0 },    { "thr", "-5", &DuckingParams::threshold, -10.0 },
        { "thr", "-100", &DuckingParams::threshold, -80.0 }, { "thr", "-40,5", &DuckingParams::threshold, -40.5 },
        { "atk", "10", &DuckingParams::attack, 0.02 },     { "atk", "", &DuckingParams::attack, 0.02 },
        { "atk", "150", &DuckingParams::attack, 0.15 },    { "rel", "8000", &DuckingParams::release, 5.0 },
    };
    for (auto& c : cases)
    {
        // Starts from four valid texts and replaces one, so a wrong result points to the field
        // named in the row.
        auto values = typed ({ { "depth", "12" }, { "thr", "-45" }, { "atk", "150" }, { "rel", "500" } });
        values.texts[c.field] = c.text;
        const auto params = ProcessingActions::duckingParams (values);
        EXPECT_DOUBLE_EQ (params.*c.member, c.expected) << c.field << " = \"" << c.text << "\"";
        // Lead and gap have no field in the form and must keep their values whatever was typed.
        EXPECT_DOUBLE_EQ (params.lead, 0.1);
        EXPECT_DOUBLE_EQ (params.gap, 0.3);
    }
}

// The refusal for a missing dialogue clip comes before the form; the refusal for silence can come
// only after the audio has been measured against the typed threshold.
TEST (ProcessingActions, DuckingWritesReportsAndRefuses)
{
    // The only Dialoghi track empty: the precondition, even with clips elsewhere.
    {
        Room room;
        room.addTrack ("Dialoghi", roleDialogue);
        const auto other = room.addTrack ("Musica", roleMusicEffects);
        room.addClip (other, "musica.wav", bursts ({ { 0.0, 1.0 } }), sec);
        room.actions.autoDuckDialog();
        // The message reaches the seam through the message loop, so the test waits for it rather
        // than looking right after the call.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << "the message never came";
        ASSERT_EQ (room.seam.boxes.size(), 1u);
        EXPECT_EQ (room.seam.boxes[0].title, "Quillory");
        EXPECT_EQ (room.seam.boxes[0].message, "Serve almeno una traccia Dialoghi con dei clip.\n\nImposta il tipo delle "
                                               "tracce con i dialoghi su Dialoghi (clic destro sulla traccia, Tipo di traccia).");
        // No form was opened: the tracks are checked before the user is asked for settings.
        EXPECT_TRUE (room.seam.forms.empty());
    }

    // A null report marks the row in which nothing is to be written.
    struct Case { int backgrounds; const char* threshold; const char* report; bool info; };
    const Case cases[] = {
        { 1, "-45", "Automazione del volume scritta su 1 traccia", true },
        { 2, "-45", "Automazione del volume scritta su 2 tracce", true },
        { 1, "-10", nullptr, false },
    };
    for (auto& c : cases)
    {
        // A new Room per row, so that boxes, forms and undo steps start from zero.
        Room room;
        const auto dialogue = room.addTrack ("Dialoghi", roleDialogue);
        // The tone peaks at -20 dBFS: above the -45 threshold of the first two rows, below the -10
        // of the last, where the same file must count as silence.
        room.addClip (dialogue, "dialoghi.wav", bursts ({ { 2.0, 3.0 } }), 5 * sec);
        std::vector<int> backgrounds;
        // The second background has another role, so the report of two tracks proves that both
        // roles are ducked.
        for (int i = 0; i < c.backgrounds; ++i)
            backgrounds.push_back (room.addTrack ("Fondo", i == 0 ? roleMusicEffects : roleEffects));
        room.project.publish();

        // The answers are set before the command runs, because the seam answers the form as it
        // opens.
        answerForms (room.seam, { { "depth", "-20" }, { "thr", c.threshold }, { "atk", "10" } });
        room.actions.autoDuckDialog();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << c.threshold;
        ASSERT_EQ (room.seam.forms.size(), 1u);
        const auto& form = room.seam.forms[0];
        EXPECT_EQ (form.title, "Ducking automatico");
        ASSERT_EQ (form.fields.size(), 4u);
        EXPECT_EQ (form.fields[1].label, "Soglia del dialogo (dBFS: sotto e' silenzio)");
        EXPECT_EQ (form.confirm, "Applica");

        const auto& box = room.seam.boxes[0];
        EXPECT_EQ (box.title, "Ducking automatico");
        if (c.report == nullptr)
        {
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (box.message, "Non ho trovato parlato sopra la soglia, oppure non ci sono tracce M&E / Effetti (o "
                                    "una traccia selezionata) su cui scrivere.");
            // A refusal must not leave an empty step that the user would have to undo.
            EXPECT_TRUE (room.project.undoSteps().empty());
            continue;
        }
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (box.message, c.report + duckedTail);
        // One step even when two tracks were written, so a single undo takes back the whole
        // command.
        EXPECT_EQ (room.project.undoSteps().size(), 1u);
        // Depth -20 ducks by 20 dB; an attack of 10 ms falls in 0.02 s.
        const auto& lane = room.project.findTrack (backgrounds[0])->volAuto;
        // One burst gives four points. The first lies the lead and the attack before the speech:
        // 96000 - 4800 (0.1 s) - 960 (0.02 s) = 90240 samples, or 1.88 s. The second has reached
        // the full depth.
        ASSERT_EQ (lane.size(), 4u);
        EXPECT_EQ (lane[0].time, 2 * sec - 4800 - 960);
        EXPECT_EQ (lane[1].value, -20.0f);
    }
}

//==============================================================================
TEST (ProcessingActions, LevellingFieldsAreReadWithinTheirLimits)
{
    // A valid form with automatic target, middle reaction and first pause choice. Rows change a
    // copy, so they don't affect one another.
    const auto base = typed ({ { "boost", "9" }, { "cut", "9" } }, { { "target", 0 }, { "react", 1 }, { "pause", 1 } });
    struct Case
    {
        // A row edits the form values, then tests the parameters made from them. Functions are
        // used instead of a member pointer because the rows check numbers, flags and combinations
        // of both.
        const char* name;
        std::function<void (dialogs::FormValues&)> change;
        std::function<bool (const level::Params&)> holds;
    };
    // Boost and cut lose their sign and stop at 24, so -30 gives 24. Box indexes select fixed
    // values: target 3 is -23 LUFS and 5 is -27, pause 1 is -12 dB and 2 is -20, while pause 3
    // turns the lowering off. A missing reaction index falls back to 1.
    const Case cases[] = {
        { "boost -12", [] (auto& v) { v.texts["boost"] = "-12"; }, [] (auto& p) { return p.maxBoostDb == 12.0; } },
        { "boost 30", [] (auto& v) { v.texts["boost"] = "30"; }, [] (auto& p) { return p.maxBoostDb == 24.0; } },
        { "boost 6,5", [] (auto& v) { v.texts["boost"] = "6,5"; }, [] (auto& p) { return p.maxBoostDb == 6.5; } },
        { "cut -30", [] (auto& v) { v.texts["cut"] = "-30"; }, [] (auto& p) { return p.maxCutDb == 24.0; } },
        { "automatic", [] (auto&) {}, [] (auto& p) { return p.automaticTarget && p.lowerPauses && p.pauseGainDb == -12.0; } },
        { "-23 LUFS (EBU R128)", [] (auto& v) { v.indexes["target"] = 3; },
          [] (auto& p) { return ! p.automaticTarget && p.targetLufs == -23.0; } },
        { "-27 LUFS", [] (auto& v) { v.indexes["target"] = 5; }, [] (auto& p) { return p.targetLufs == -27.0; } },
        { "fast", [] (auto& v) { v.indexes["react"] = 2; }, [] (auto& p) { return p.reaction == 2; } },
        { "no reaction box", [] (auto& v) { v.indexes.erase ("react"); }, [] (auto& p) { return p.reaction == 1; } },
        { "pauses -20", [] (auto& v) { v.indexes["pause"] = 2; },
          [] (auto& p) { return p.lowerPauses && p.pauseGainDb == -20.0; } },
        { "Lascia il livello della frase", [] (auto& v) { v.indexes["pause"] = 3; },
          [] (auto& p) { return ! p.lowerPauses; } },
    };
    for (auto& c : cases)
    {
        auto values = base;
        c.change (values);
        const auto params = ProcessingActions::levellingParams (values);
        EXPECT_TRUE (c.holds (params)) << c.name;
        // The gate floor and the shortest pause are not in the form; reading it must leave them at
        // their tuned values.
        EXPECT_EQ (params.gateFloorLufs, -50.0) << c.name << ": the tuning stays";
        EXPECT_EQ (params.minPauseS, 0.6) << c.name;
    }
}

// Three stages share one Room: a refusal, a full run and a cancelled run. The box count goes 1, 2,
// 2 and the undo count ends at 1, so a stage added or moved changes the later expectations.
TEST (ProcessingActions, LevellingRunsOneJobAndWritesOrShowsNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto temp = usePrivateTempFolder();
    Room room;
    const auto empty = room.addTrack ("Vuota", roleNone);
    room.project.selector().setCurrentTrack (empty);
    room.actions.levelTrackDialog ({ empty });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << "the message never came";
    ASSERT_EQ (room.seam.boxes.size(), 1u);
    EXPECT_EQ (room.seam.boxes[0].message, "Seleziona una o piu' tracce con dei clip da livellare.");
    EXPECT_TRUE (room.seam.forms.empty());

    // A voice whose syllables are loud and quiet in turn, on a track of its own.
    const auto voice = room.addTrack ("Voce", roleDialogue);
    room.addClip (voice, "voce.wav", voicedSpans ({ { 0.5, 4.5, 150.0 }, { 5.0, 9.0, 150.0 } }), 10 * sec);
    writableTrack (room.project, voice)->clips[0].gainDb = 0.0f;
    // The range from 1 s to 8 s lies inside the voice, which sounds from 0.5 s to 9 s. The lane's
    // ends checked below can therefore come only from the range, not from where the voice starts
    // or stops.
    room.project.selector().setExportRange (sec, 8 * sec);
    room.project.publish();
    // The empty track was current until now. The call below passes no ids, so this choice decides
    // which track is levelled.
    room.project.selector().setCurrentTrack (voice);

    // "#3" picks a box entry by index: the pause choice that switches the lowering off, as the
    // request below confirms.
    answerForms (room.seam, { { "pause", "#3" } });
    room.actions.levelTrackDialog ({});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningLevelJob() != nullptr; }, 30000));
    // This refers into the running job, so it has to be read before the loop is left to run until
    // the job ends.
    const auto& request = room.actions.runningLevelJob()->request;
    EXPECT_EQ (request.trackIds, std::vector<int> { voice }) << "the current track";
    // Half a second more than the session: 480000 + 24000 = 504000 samples.
    EXPECT_EQ (request.length, 10 * sec + sec / 2);
    EXPECT_EQ (request.rangeStart, sec);
    EXPECT_EQ (request.rangeEnd, 8 * sec);
    EXPECT_FALSE (request.params.lowerPauses);
    ASSERT_EQ (room.seam.forms.size(), 1u);
    EXPECT_EQ (room.seam.forms[0].title, "Livella il volume della traccia");

    room.actions.levelTrackDialog ({});   // while the job runs: nothing
    // Handles what the second call may have posted; without this, a form about to open would
    // escape the count below.
    ASSERT_TRUE (runPostedMessages()) << "what the second call posted was never handled";
    EXPECT_EQ (room.seam.forms.size(), 1u);

    // The end of the job and its report are awaited separately, so a failure tells which of the
    // two did not come.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningLevelJob() == nullptr; }, 60000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.seam.boxes.size() == 2; }, 30000));
    const auto& box = room.seam.boxes[1];
    EXPECT_EQ (box.title, "Livello del volume");
    // The measured levels follow in the message, so just its fixed beginning is compared.
    EXPECT_TRUE (box.message.startsWith ("Voce: livello mediano ")) << box.message;
    EXPECT_EQ (room.project.undoSteps().size(), 1u);
    const auto& lane = room.project.findTrack (voice)->volAuto;
    ASSERT_GE (lane.size(), 2u);
    EXPECT_EQ (lane.front().time, sec) << "limited to the export range";
    EXPECT_EQ (lane.back().time, 8 * sec);

    // Without an export range the whole session; a cancel changes and shows nothing.
    room.project.selector().setExportRange (-1, -1);
    // Half an hour of timeline over a 10 s file keeps the job busy long enough to be cancelled
    // midway, without writing a large WAV.
    writableTrack (room.project, voice)->clips[0].length = 1800 * sec;   // played far past its audio
    room.project.publish();
    room.actions.levelTrackDialog ({ voice });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningLevelJob() != nullptr; }, 30000));
    // -1 at both ends means that no range is set.
    EXPECT_EQ (room.actions.runningLevelJob()->request.rangeStart, -1);
    EXPECT_EQ (room.actions.runningLevelJob()->request.rangeEnd, -1);
    // The temporary file shows that the job has begun its work, so the cancel interrupts a running
    // job and not one merely created.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        return ! temp.findChildFiles (juce::File::findFiles, false, "adr_livella_*").isEmpty();
    }, 30000));
    room.actions.runningLevelJob()->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningLevelJob() == nullptr; }, 30000));
    // A report posted late by the cancelled job would arrive here, before the counts are checked.
    ASSERT_TRUE (runPostedMessages()) << "what the cancelled job posted was never handled";
    EXPECT_EQ (room.seam.boxes.size(), 2u);
    EXPECT_EQ (room.project.undoSteps().size(), 1u);
}

//==============================================================================
TEST (ProcessingActions, VoicesOfSeparatedDialogueOnly)
{
    QUILLORY_REQUIRE_DISPLAY()
    Room room;
    const auto track = room.addTrack ("Guida", roleDialogue);
    // Two 1.5 s voices, 120 Hz and 220 Hz, with 0.6 s of silence between them: one part for each
    // of the two new tracks.
    const auto twoVoices = voicedSpans ({ { 0.2, 1.7, 120.0 }, { 2.3, 3.8, 220.0 } });
    // The name of the file decides: "presa.wav" lacks the "_dialoghi" ending of separated
    // dialogue, so this clip is left out although its audio is the same.
    const auto ordinary = room.addClip (track, "presa.wav", twoVoices, 4 * sec).id;
    const auto mutedId = room.addClip (track, "a_dialoghi.wav", twoVoices, 4 * sec, 5 * sec).id;
    writableClip (room.project, mutedId)->muted = true;
    const auto rejectedId = room.addClip (track, "b_dialoghi.wav", twoVoices, 4 * sec, 10 * sec).id;
    writableClip (room.project, rejectedId)->rejected = true;
    // The capitals show that the ending is matched without regard to case.
    const auto plainId = room.addClip (track, "c_DIALOGHI.wav", twoVoices, 4 * sec, 15 * sec).id;
    // The clip lasts 6 s over 4 s of audio. The request must stop at 4 s, where the file ends.
    writableClip (room.project, plainId)->length = 6 * sec;   // longer than its audio
    room.project.publish();

    // Nothing qualifying.
    room.select ({ ordinary, mutedId, rejectedId });
    room.actions.splitVoicesDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << "the message never came";
    ASSERT_EQ (room.seam.boxes.size(), 1u);
    EXPECT_EQ (room.seam.boxes[0].message, "Le voci si dividono solo sui Dialoghi gia' separati: prima usa Modifica > "
                                           "Separa dialoghi / musica / effetti, poi seleziona i clip della traccia Dialoghi.");

    // The three clips refused before stay selected, so the single item in the request proves they
    // are filtered out one by one rather than blocking the command.
    room.select ({ ordinary, mutedId, rejectedId, plainId });
    // No field is changed, yet the form is confirmed. This answer also serves the second split
    // further down.
    answerForms (room.seam, {});
    // The two voices become two tracks.
    room.actions.splitVoicesDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningVoiceJob() != nullptr; }, 30000));
    const auto& items = room.actions.runningVoiceJob()->request.items;
    ASSERT_EQ (items.size(), 1u) << "only the plain separated clip";
    EXPECT_EQ (items[0].clipId, plainId);
    EXPECT_EQ (items[0].length, 4 * sec) << "read to the end of its audio";
    room.actions.splitVoicesDialog();   // while the job runs: nothing
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.seam.boxes.size() == 2; }, 30000));
    ASSERT_EQ (room.seam.forms.size(), 1u) << "no second dialog while the job ran";
    EXPECT_EQ (room.seam.forms[0].title, "Dividi le voci in maschile e femminile");
    const auto& box = room.seam.boxes[1];
    EXPECT_EQ (box.title, "Voci");
    EXPECT_TRUE (box.message.startsWith ("2 tracce create (voce maschile e femminile).\n2 parti, di cui ")) << box.message;
    // The new tracks follow their source, the male voice first.
    EXPECT_EQ (namesOf (room.project), "Guida|Guida - voce maschile|Guida - voce femminile");
    // The source clip stays on its track, muted, and is not deleted.
    EXPECT_TRUE (room.project.findClip (plainId)->muted);

    // One voice only.
    const auto one = room.addClip (track, "d_dialoghi.wav", voicedSpans ({ { 0.2, 3.0, 120.0 } }), 4 * sec, 25 * sec).id;
    room.project.publish();
    room.select ({ one });
    room.actions.splitVoicesDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.seam.boxes.size() == 3; }, 30000));
    EXPECT_EQ (room.seam.boxes[2].message, "Non ho trovato voci di genere diverso: i clip hanno una voce sola (o il tono "
                                           "non e' riconoscibile).");
}

TEST (ProcessingActions, ACancelledVoiceSplitChangesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    Room room;
    const auto track = room.addTrack ("Dialoghi", roleDialogue);
    std::vector<std::tuple<double, double, double>> turns;
    // Twenty turns, one every 3 s and 2.5 s long, alternate between 120 Hz and 220 Hz. The last
    // ends at 59.5 s, within the 60 s file.
    for (int i = 0; i < 20; ++i)
        turns.emplace_back (i * 3.0, i * 3.0 + 2.5, i % 2 == 0 ? 120.0 : 220.0);
    // Braced elements are evaluated from left to right, so the first id is copied before the
    // second clip can move the vector. Two minutes of voice in total leave work to interrupt.
    room.select ({ room.addClip (track, "lungo_dialoghi.wav", voicedSpans (turns), 60 * sec).id,
                   room.addClip (track, "altro_dialoghi.wav", voicedSpans (turns), 60 * sec, 70 * sec).id });
    room.project.publish();

    answerForms (room.seam, {});
    room.actions.splitVoicesDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningVoiceJob() != nullptr; }, 30000));
    // The window's name shows that the recognition is the job about to be cancelled.
    EXPECT_EQ (room.actions.runningVoiceJob()->getAlertWindow()->getName(), "Riconoscimento delle voci...");
    room.actions.runningVoiceJob()->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningVoiceJob() == nullptr; }, 30000));
    // Lets late messages arrive first, so that the empty lists below really mean that nothing was
    // shown or changed.
    ASSERT_TRUE (runPostedMessages()) << "what the cancelled job posted was never handled";
    EXPECT_TRUE (room.seam.boxes.empty());
    EXPECT_TRUE (room.project.undoSteps().empty());
    EXPECT_EQ (namesOf (room.project), "Dialoghi");
}

//==============================================================================
TEST (ProcessingActions, StemOptionsWithoutTheEngineSayWhatToCopyWhere)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto folder = stems::engineFolder();
    // The engine folder belongs to the HOME shared by the tests, and another test installs the
    // engine there. It is removed so that the first row starts without one.
    ASSERT_TRUE (folder.deleteRecursively());
    // The first notice says that the engine cannot be downloaded, which holds just while no
    // download address is built in.
    ASSERT_TRUE (stems::engineDownloadBase().isEmpty()) << "the tests' build has no download server";
    Room room;
    const auto guide = room.addTrack ("Guida", roleGuide);
    room.select ({ room.addClip (guide, "guida.wav", sine (330.0, rate, 0.3f), 2 * sec).id });

    struct Case
    {
        const char* name;
        bool installed;
        juce::String notice;
        bool separable;
    };
    // The order matters: the second row installs the engine in the same folder, so the row without
    // it has to come first.
    const Case cases[] = {
        { "empty engine folder", false,
          "Il motore di separazione non e' installato e questa versione non puo' scaricarlo. Copia questi file nella cartella "
              + folder.getFullPathName() + ": bandit-v2-multi-fp16.onnx, MODEL-LICENSE.txt, onnxruntime-LICENSE-and-NOTICES.txt.",
          false },
        { "engine installed", true,
          "Il lavoro avviene sul tuo computer, senza internet. Il modello e' Bandit v2 (licenza CC BY-SA 4.0).", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.installed)
            ASSERT_TRUE (writeInstalledEngine (folder, scaledStemsModel()));

        room.actions.separateStemsDialog();
        // The window exists as soon as the command returns, so there is no wait here, unlike for
        // the boxes.
        auto* window = room.actions.optionsWindow();
        ASSERT_NE (window, nullptr);
        auto* panel = window->getContentComponent();
        ASSERT_NE (panel, nullptr);
        juce::StringArray labels;
        juce::Button* separate = nullptr;
        juce::Button* cancel = nullptr;
        for (auto* child : panel->getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
                labels.add (label->getText());
            // Whatever text button is not "Separa" is taken as the cancel button. A third text
            // button in the panel would make this choice depend on the order of the children.
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                (button->getButtonText() == "Separa" ? separate : cancel) = button;
        }
        // The notice is read by position as the third label, so adding or reordering labels in the
        // panel affects the check below.
        ASSERT_EQ (labels.size(), 3);
        EXPECT_EQ (labels[2], c.notice);
        EXPECT_FALSE (labels.joinIntoString ("|").contains ("serve internet")) << "no download is promised";
        // In the first row the folder had been deleted, so opening the options must have created
        // it again.
        EXPECT_TRUE (folder.isDirectory()) << "the folder to copy into is there";
        ASSERT_NE (separate, nullptr);
        EXPECT_EQ (separate->isEnabled(), c.separable);

        ASSERT_NE (cancel, nullptr);
        // triggerClick delivers the click later through the message loop, hence the wait for the
        // window to go.
        cancel->triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.optionsWindow() == nullptr; }, 30000));
        EXPECT_EQ (room.actions.runningStemsJob(), nullptr);
    }
    // A missing engine is explained inside the options window, not in a separate box.
    EXPECT_TRUE (room.seam.boxes.empty());
}

TEST (ProcessingActions, StemsFromTheOptionsWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    ASSERT_TRUE (writeInstalledEngine (stems::engineFolder(), scaledStemsModel()));
    Room room;
    const auto guide = room.addTrack ("Guida", roleGuide);
    const auto tone = sine (330.0, rate, 0.3f);
    const auto mutedId = room.addClip (guide, "guida.wav", tone, 2 * sec).id;
    // Muted on purpose: muting doesn't exclude a clip from separation, although it does from the
    // voice split.
    writableClip (room.project, mutedId)->muted = true;
    // Differs from the file name, so the request below shows that the clip's own name is used.
    writableClip (room.project, mutedId)->name = "Film";
    const auto rejectedId = room.addClip (guide, "scarto.wav", tone, 2 * sec, 3 * sec).id;
    writableClip (room.project, rejectedId)->rejected = true;
    room.project.publish();

    // With just a rejected clip selected, the command answers as if nothing were selected.
    room.select ({ rejectedId });
    room.actions.separateStemsDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! room.seam.boxes.empty(); }, 30000)) << "the message never came";
    ASSERT_EQ (room.seam.boxes.size(), 1u);
    EXPECT_EQ (room.seam.boxes[0].message, "Seleziona prima uno o piu' clip con l'audio da separare (di solito la Guida).");

    // Looks among the window's direct children, then in the content of a dialog window, and
    // returns the first button with that text, or null if there is none.
    const auto buttonOf = [] (juce::Component* window, const juce::String& text) -> juce::Button* {
        for (auto* button : window->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (button); b != nullptr && b->getButtonText() == text)
                return b;
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (window))
            for (auto* child : dialog->getContentComponent()->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
                    return b;
        return nullptr;
    };

    // Escape and "Annulla" start nothing; the window closes after the button's callback.
    room.select ({ mutedId, rejectedId });
    for (bool escape : { true, false })
    {
        room.actions.separateStemsDialog();
        auto* window = room.actions.optionsWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Separa dialoghi / musica / effetti");
        if (escape)
        {
            // The key is handed straight to the window, so the result doesn't depend on keyboard
            // focus on the test display.
            static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else
        {
            auto* cancel = buttonOf (window, "Annulla");
            ASSERT_NE (cancel, nullptr);
            cancel->triggerClick();
        }
        // The window has to be gone before the next pass opens another.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.optionsWindow() == nullptr; }, 30000)) << escape;
        EXPECT_EQ (room.actions.runningStemsJob(), nullptr) << escape;
    }

    // "Separa" with three stems: the muted clip is taken, the rejected one is not.
    room.actions.separateStemsDialog();
    auto* window = room.actions.optionsWindow();
    ASSERT_NE (window, nullptr);
    auto* separate = buttonOf (window, "Separa");
    ASSERT_NE (separate, nullptr);
    separate->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.actions.runningStemsJob() != nullptr; }, 30000));
    // The options window is already closed once the job can be seen running.
    EXPECT_EQ (room.actions.optionsWindow(), nullptr);
    const auto& request = room.actions.runningStemsJob()->request;
    ASSERT_EQ (request.clips.size(), 1u);
    EXPECT_EQ (request.clips[0].clipId, mutedId);
    EXPECT_EQ (request.clips[0].name, "Film");
    // No option was touched, so three stems is what the window offers at first.
    EXPECT_FALSE (request.twoStems);

    // A longer limit than elsewhere, because the model really runs over the clip.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return room.seam.boxes.size() == 2; }, 120000));
    const auto& box = room.seam.boxes[1];
    EXPECT_EQ (box.title, "Separazione");
    EXPECT_TRUE (box.message.startsWith ("3 tracce create (Dialoghi, M&E, Effetti). File creati in ")) << box.message;
    // The stems follow their source in a fixed order. The second track is named "Musica" although
    // the report calls it M&E.
    EXPECT_EQ (namesOf (room.project), "Guida|Guida - Dialoghi|Guida - Musica|Guida - Effetti");
    // Three new tracks, yet one undo removes them together.
    EXPECT_EQ (room.project.undoSteps().size(), 1u);
    EXPECT_EQ (room.actions.runningStemsJob(), nullptr);
}
