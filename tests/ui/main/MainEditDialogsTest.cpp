// The main window's time and clip edit dialogs and the alignment of takes to the guide, on
// a real main component with WAV clips written by the test: forms answered through the
// dialog seam, the real renders run on the message loop, audio measured by its samples.

#include "model/Project.h"
#include "model/TrackRole.h"
#include "support/FormAnswers.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr juce::int64 second = 48000;

juce::int64 ms (double milliseconds) { return (juce::int64) std::llround (milliseconds * 48.0); }

/** Silence with noise bursts over each (begin, end) in seconds, from one random stream, so
    that the same bursts laid out elsewhere are the same material. floor adds steady noise
    of that peak everywhere. */
juce::AudioBuffer<float> bursts (double seconds, const std::vector<std::pair<double, double>>& spans, float floor = 0.0f)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * (double) second));
    juce::Random random (1234), hiss (77);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, floor * (hiss.nextFloat() * 2.0f - 1.0f));
    for (auto [a, b] : spans)
        for (auto j = (int) (a * (double) second); j < (int) (b * (double) second); ++j)
            audio.setSample (0, j, (random.nextFloat() - 0.5f) * 0.8f);
    return audio;
}

/** Where the bursts of an audio buffer start: 5 ms windows louder than -30 dBFS RMS after at
    least 100 ms of quieter ones. */
std::vector<juce::int64> onsets (const juce::AudioBuffer<float>& audio)
{
    std::vector<juce::int64> found;
    const int window = (int) ms (5);
    int quiet = 1000;
    for (int at = 0; at + window <= audio.getNumSamples(); at += window)
    {
        if (audio.getRMSLevel (0, at, window) > 0.0316f)
        {
            if (quiet * window >= ms (100))
                found.push_back (at);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return found;
}

/** Zero crossings per second of a clip's audio, where it plays. */
double crossingsPerSecond (const Clip& clip)
{
    const auto* data = clip.asset->buffer.getReadPointer (0);
    int crossings = 0;
    for (auto i = clip.offset + 1; i < clip.offset + clip.length; ++i)
        crossings += (data[i - 1] < 0.0f) != (data[i] < 0.0f) ? 1 : 0;
    return crossings * (double) second / (double) clip.length;
}

struct EditDialogs : ::testing::Test
{
    EditDialogs()
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        EXPECT_EQ (main.getProject().session().sampleRate, 48000.0);
    }

    Project& project() { return main.getProject(); }

    /** A new track, by index in the session. */
    int newTrack (int role = roleNone)
    {
        const auto id = project().tracks().addTrack();
        project().findTrack (id)->live->trackType = role;
        fieldsOf (project()).undoStack.clear();   // the fixture's tracks are no edit of the test's
        return (int) project().session().tracks.size() - 1;
    }

    std::shared_ptr<Asset> written (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        return writtenAsset (main.getFormatManager(), folder.getChildFile (name + ".wav"),
                             [&audio] (int, juce::int64 i) { return audio.getSample (0, (int) i); }, audio.getNumSamples());
    }

    juce::int64 addClip (int track, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 length = -1,
                         juce::int64 offset = 0)
    {
        const auto id = fieldsOf (project()).nextClipId++;
        if (length < 0)
            length = asset->buffer.getNumSamples() - offset;
        fieldsOf (project()).session.tracks[(size_t) track].clips.push_back (makeClip (id, std::move (asset), start, length, offset));
        return id;
    }

    Clip& clip (juce::int64 id) { return *writableClip (project(), id); }

    /** Answers the next forms with these texts (by field name) or combo indexes ("#" and
        the index), confirming them. */
    void answer (std::map<juce::String, juce::String> typed) { answerForms (seam, std::move (typed)); }

    /** Lets the confirmed form act and every render end. */
    void settle()
    {
        // The form's answer is posted; a render's result is posted when it ends.
        EXPECT_TRUE (runPostedMessages()) << "the form's answer was never handled";
        EXPECT_TRUE (runMessageLoopUntil ([this] { return project().getPendingJobs() == 0; }, 60000));
        EXPECT_TRUE (runPostedMessages()) << "what the renders posted was never handled";
    }

    juce::StringArray warnings() const
    {
        juce::StringArray texts;
        for (const auto& box : seam.boxes)
            if (box.icon == juce::MessageBoxIconType::WarningIcon && box.title == "Quillory")
                texts.add (box.message);
        return texts;
    }

    const dialogs::Form& lastForm() const { return seam.forms.back(); }

    juce::String fieldText (const juce::String& name) const
    {
        for (const auto& field : lastForm().fields)
            if (field.name == name)
                return field.text;
        return "<none>";
    }

    const JackServerSwitch noServer { "quillory-no-server" };
    bool fresh = (freshSettings(), true);
    MainComponent main;
    dialogs::TestSeam seam;
    juce::File folder = scratchFolder();
};
} // namespace

//==============================================================================
TEST_F (EditDialogs, TimeDialogsProposeTheirSpanAndRefuseBadInput)
{
    const int t = newTrack();
    const auto clipId = addClip (t, written ("a", bursts (4.0, { { 0.5, 3.5 } })), 3 * second);
    AudioEngine::TestSeam::setPlayPosition (main.getEngine(), ms (1250));

    struct Proposal
    {
        const char* what;
        std::function<void()> set;
        const char* from;
        const char* length;
    };
    auto& p = project();
    const Proposal proposals[] = {
        { "nothing set: 1 s at the playhead", [] {}, "1.250", "1.000" },
        { "the export range", [&] { p.selector().setExportRange (ms (500), p.settings().exportOut); p.selector().setExportRange (p.settings().exportIn, ms (2250)); }, "0.500", "1.750" },
        { "the loop before the export range", [&] { main.getEngine().transport.setLoop (ms (100), ms (400), false); }, "0.100", "0.300" },
        { "the range before the loop", [&] { p.selector().setRange (ms (2000), p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack); p.selector().setRange (p.selection().rangeStart, ms (2125), p.selection().rangeFirstTrack, p.selection().rangeLastTrack); p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, p.selection().rangeFirstTrack, 0); p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, 0, p.selection().rangeLastTrack); }, "2.000", "0.125" },
    };
    for (const auto& proposal : proposals)
    {
        SCOPED_TRACE (proposal.what);
        proposal.set();
        main.getEdits().timeEditDialog (true);
        EXPECT_EQ (lastForm().title, "Rimuovi tempo");
        EXPECT_EQ (lastForm().confirm, "Rimuovi");
        EXPECT_EQ (fieldText ("from"), proposal.from);
        EXPECT_EQ (fieldText ("len"), proposal.length);
    }

    // Insert proposes 2 s at the playhead whatever is set; the pending locate is the playhead.
    main.getEngine().transport.locate (ms (1500));
    main.getEdits().timeEditDialog (false);
    EXPECT_EQ (lastForm().title, "Inserisci silenzio");
    EXPECT_EQ (fieldText ("from"), "1.500");
    EXPECT_EQ (fieldText ("len"), "2.000");
    AudioEngine::TestSeam::clearLocate (main.getEngine());

    // A duration of 0, then a frozen track: refused, nothing changed.
    answer ({ { "from", "1" }, { "len", "0" } });
    main.getEdits().timeEditDialog (false);
    settle();
    writableTrack (p, p.session().tracks[(size_t) t].id)->frozen = makeAsset ("freeze", second);
    answer ({ { "from", "1" }, { "len", "2" } });
    main.getEdits().timeEditDialog (false);
    settle();
    EXPECT_EQ (warnings(), juce::StringArray ({ "Posizione o durata non valide.",
                                                "Ci sono tracce congelate: scongelale prima di cambiare il tempo." }));
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (clip (clipId).start, 3 * second);

    // Confirmed with a comma: the clip after the point moves later by the duration, in one undo step.
    fieldsOf (p).session.tracks[(size_t) t].frozen = nullptr;
    answer ({ { "from", "1,5" }, { "len", "0,25" } });
    main.getEdits().timeEditDialog (false);
    settle();
    EXPECT_EQ (clip (clipId).start, 3 * second + ms (250));
    EXPECT_EQ (p.undoSteps().size(), 1u);

    // Remove takes it out again.
    answer ({ { "from", "1.5" }, { "len", "0.25" } });
    main.getEdits().timeEditDialog (true);
    settle();
    EXPECT_EQ (clip (clipId).start, 3 * second);
    EXPECT_EQ (warnings().size(), 2);
}

TEST_F (EditDialogs, CrossfadeJoinsTheFirstTwoByStartWithItsLengthLimited)
{
    const int t = newTrack(), other = newTrack();
    const auto material = written ("material", bursts (20.0, { { 0.0, 20.0 } }));
    const auto alone = addClip (other, material, 0, second, 3 * second);
    // Of the three on one track, the clip that starts last has the lowest id.
    const auto third = addClip (t, material, 4 * second, 2 * second, 12 * second);
    const auto second_ = addClip (t, material, 2 * second, 2 * second, 8 * second);
    const auto first = addClip (t, material, 0, 2 * second, 3 * second);

    struct Case
    {
        const char* typed;
        juce::int64 overlap;
    };
    for (const auto& c : { Case { "0", ms (1) }, Case { "5000", ms (2000) }, Case { "62,5", ms (62.5) } })
    {
        SCOPED_TRACE (c.typed);
        project().selector().setSelectedClips ({ first, second_, third });
        answer ({ { "len", c.typed }, { "shape", "#2" } });
        main.getEdits().crossfadeDialog();
        project().selector().setSelectedClips ({});   // the pair was taken when the dialog opened
        settle();

        EXPECT_EQ (clip (first).end() - clip (second_).start, c.overlap);
        EXPECT_EQ (clip (first).end(), 2 * second + c.overlap / 2);
        EXPECT_EQ (clip (second_).xShape, 2);
        EXPECT_EQ (clip (third).start, 4 * second);
        project().undo();
    }
    EXPECT_TRUE (warnings().isEmpty());

    // One clip on another track with the lowest id fixes that track: no pair there.
    project().selector().setSelectedClips ({ alone, first, second_ });
    main.getEdits().crossfadeDialog();
    EXPECT_EQ (seam.forms.size(), 3u) << "no dialog";

    // A later clip with no material before its start cannot be crossfaded.
    const auto bare = addClip (t, material, 6 * second + ms (10), second, 0);
    project().selector().setSelectedClips ({ third, bare });
    answer ({ { "len", "30" } });
    main.getEdits().crossfadeDialog();
    settle();
    EXPECT_EQ (warnings(), juce::StringArray ({ "Seleziona due clip vicini sulla stessa traccia.",
                                                "Non si puo' creare il crossfade: manca audio oltre il bordo di uno dei due clip, o la traccia e' bloccata." }));
}

TEST_F (EditDialogs, StripSilenceLimitsThresholdAndPause)
{
    const int t = newTrack();
    // Bursts over a hiss 100 dB down: 30 ms and 80 ms pauses between them.
    const auto id = addClip (t, written ("speech", bursts (2.0, { { 0.2, 0.6 }, { 0.63, 1.0 }, { 1.08, 1.6 } }, 1.0e-5f)), 0);
    project().selector().setSelectedClips ({ id });

    // -120 dB acts as -90 (the hiss is silence), 10 ms as 50 ms (the 30 ms pause stays).
    answer ({ { "thr", "-120" }, { "min", "10" }, { "pad", "0" } });
    main.getEdits().silenceDialog();
    settle();
    auto clips = project().session().tracks[(size_t) t].clips;
    std::sort (clips.begin(), clips.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_NEAR ((double) clips[0].start, (double) ms (200), (double) ms (6));
    EXPECT_NEAR ((double) clips[0].end(), (double) ms (1000), (double) ms (6));
    EXPECT_NEAR ((double) clips[1].start, (double) ms (1080), (double) ms (6));
    EXPECT_TRUE (warnings().isEmpty());

    // Nothing to strip in a clip that is sound from end to end.
    project().undo();
    const auto loud = addClip (t, written ("loud", bursts (1.0, { { 0.0, 1.0 } })), 3 * second);
    project().selector().setSelectedClips ({ loud });
    answer ({});
    main.getEdits().silenceDialog();
    settle();
    EXPECT_EQ (warnings(), juce::StringArray ("Non ho trovato silenzi da togliere con queste impostazioni (prova una soglia piu' alta o una pausa piu' breve)."));

    project().selector().setSelectedClips ({});
    main.getEdits().silenceDialog();
    EXPECT_EQ (warnings().strings.getLast(), "Seleziona almeno un clip.");
}

TEST_F (EditDialogs, ProcessingCodesReachTheirRendersAndTheLoudnessTargetIsLimited)
{
    const int t = newTrack();
    const auto audio = bursts (2.0, { { 0.0, 1.0 } });
    const auto id = addClip (t, written ("voice", audio), 0);
    project().selector().setSelectedClips ({ id });

    // Through the timeline's clip menu callback, as the commands do.
    main.getTimeline().getActions().processClips (21);
    EXPECT_TRUE (clip (id).invert);
    main.getTimeline().getActions().processClips (22);
    settle();
    ASSERT_TRUE (clip (id).asset->file.getFileName().contains ("_rev")) << clip (id).asset->file.getFileName();
    EXPECT_EQ (clip (id).asset->file.getParentDirectory().getFileName(), "Elaborati");
    EXPECT_LT (clip (id).asset->buffer.getRMSLevel (0, 0, (int) second), 0.01f) << "the silent half comes first";
    EXPECT_GT (clip (id).asset->buffer.getRMSLevel (0, (int) second, (int) second), 0.1f);
    main.getTimeline().getActions().processClips (23);
    settle();
    EXPECT_TRUE (clip (id).asset->file.getFileName().contains ("_dc"));

    // A target above 0 acts as 0 LUFS and one below -60 as -60: the same gain as those
    // (on a loud and a soft clip, so that the gain stays inside its own limits).
    auto softAudio = audio;
    softAudio.applyGain (0.01f);
    const auto soft = addClip (t, written ("soft", softAudio), 3 * second);
    struct Case
    {
        juce::int64 clipId;
        const char* typed;
        const char* same;
    };
    for (const auto& c : { Case { id, "3", "0" }, Case { soft, "-80", "-60" } })
    {
        project().selector().setSelectedClips ({ c.clipId });
        float gains[2] {};
        for (int k = 0; k < 2; ++k)
        {
            answer ({ { "lufs", k == 0 ? c.typed : c.same } });
            main.getEdits().processSelected (24);
            settle();
            gains[k] = clip (c.clipId).gainDb;
            project().undo();
        }
        EXPECT_NE (gains[0], 0.0f) << c.typed;
        EXPECT_GT (std::abs (gains[0]), 1.0f) << c.typed;
        EXPECT_LT (std::abs (gains[0]), 29.0f) << c.typed << ": within the gain's limits";
        EXPECT_FLOAT_EQ (gains[0], gains[1]) << c.typed;
    }
    EXPECT_EQ (lastForm().title, "Normalizza al loudness");
    EXPECT_TRUE (warnings().isEmpty());
}

TEST_F (EditDialogs, TimeStretchByPercentageAndToTheCue)
{
    const int t = newTrack();
    const auto tone = written ("tone", [] {
        juce::AudioBuffer<float> audio (1, (int) (3 * second));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        return audio;
    }());
    const auto take = addClip (t, tone, 5 * second);
    project().selector().setSelectedClips ({ take });

    // Refused percentages warn; one within 0.05 of 100 does nothing.
    for (const auto* typed : { "24", "401", "100,03" })
    {
        answer ({ { "pct", typed } });
        main.getEdits().timeStretchSelected (false);
        settle();
    }
    EXPECT_EQ (warnings(), juce::StringArray ({ "Scrivi una percentuale tra 25 e 400.", "Scrivi una percentuale tra 25 e 400." }));
    EXPECT_EQ (clip (take).asset, tone);
    EXPECT_TRUE (project().undoSteps().empty());

    // Fitting the 3 s take to a 1 s cue: a third of its length, its start and pitch kept.
    AdrCue cue;
    cue.id = 3;
    cue.number = 7;
    cue.in = 10 * second;
    cue.out = 11 * second;
    fieldsOf (project()).session.adrCues.push_back (cue);
    clip (take).cueId = 3;
    main.getTimeline().getActions().timeStretch (true);
    project().selector().setSelectedClips ({});
    settle();
    EXPECT_NEAR ((double) clip (take).length, (double) second, (double) ms (2));
    EXPECT_EQ (clip (take).start, 5 * second);
    EXPECT_NEAR (crossingsPerSecond (clip (take)), 880.0, 20.0);
    EXPECT_EQ (warnings().size(), 2);

    // Five times longer than its cue: refused with the cue number, then the general refusal.
    project().undo();
    fieldsOf (project()).session.adrCues[0].out = cue.in + ms (600);
    project().selector().setSelectedClips ({ take });
    main.getEdits().timeStretchSelected (true);
    settle();
    EXPECT_EQ (warnings()[2], "La durata del cue 7 e' troppo diversa dal take (oltre 4 volte).");
    EXPECT_EQ (warnings()[3], "Seleziona un clip collegato a un cue ZEV.");
    EXPECT_EQ (clip (take).asset, tone);

    // Half the length, the pitch following the speed as on tape.
    answer ({ { "pct", "50" }, { "mode", "#1" } });
    main.getEdits().timeStretchSelected (false);
    settle();
    EXPECT_NEAR ((double) clip (take).length, 1.5 * (double) second, (double) ms (2));
    EXPECT_NEAR (crossingsPerSecond (clip (take)), 1760.0, 30.0);
    EXPECT_EQ (warnings().size(), 4);
}

//==============================================================================
struct Alignment : EditDialogs
{
    Alignment()
    {
        guideTrack = newTrack (roleGuide);
        takeTrack = newTrack (roleDialogue);
    }

    /** The guide: bursts at 1.0-1.5, 1.9-2.6, 3.0-3.6 and 4.4-4.8 s. */
    void addGuide()
    {
        guide = addClip (guideTrack, written ("guida", bursts (6.0, spans)), 0);
    }

    /** A take of the guide's material at 0.6 of its level over a quiet hiss, lateMs late:
        placed there, or for an early take placed at 0 with its material that much ahead. */
    juce::int64 addTake (const juce::String& name, double lateMs)
    {
        auto shifted = spans;
        for (auto& span : shifted)
            span = { span.first + std::min (0.0, lateMs) / 1000.0, span.second + std::min (0.0, lateMs) / 1000.0 };
        auto audio = bursts (6.0, shifted, 1.0e-3f);
        audio.applyGain (0.6f);
        return addClip (takeTrack, written (name, audio), ms (std::max (0.0, lateMs)));
    }

    const dialogs::Question& report() const { return seam.boxes.back(); }

    const std::vector<std::pair<double, double>> spans { { 1.0, 1.5 }, { 1.9, 2.6 }, { 3.0, 3.6 }, { 4.4, 4.8 } };
    int guideTrack = 0, takeTrack = 0;
    juce::int64 guide = 0;
};

TEST_F (Alignment, PreconditionsComeBeforeTheDialog)
{
    const auto take = addTake ("take", 120);
    project().selector().setSelectedClips ({ take });
    main.getEdits().alignSelectedToGuide();
    EXPECT_EQ (warnings(), juce::StringArray ("Serve una traccia Guida con il dialogo originale.\n\n"
                                              "Imposta il tipo della traccia su Guida (clic destro sulla traccia, Tipo di traccia) e mettici l'audio di riferimento."));

    addGuide();
    project().selector().setSelectedClips ({});
    main.getEdits().alignPhrasesSelected();
    EXPECT_EQ (warnings()[1], "Seleziona i clip da allineare (o un cue ZEV con un take attivo).");
    EXPECT_TRUE (seam.forms.empty());

    // The guide track may be muted: the check passes and the dialog opens.
    fieldsOf (project()).session.tracks[(size_t) guideTrack].live->mute.store (true);
    project().selector().setSelectedClips ({ take });
    main.getEdits().alignSelectedToGuide();
    ASSERT_EQ (seam.forms.size(), 1u);
    EXPECT_EQ (lastForm().title, "Allinea alla guida");
    EXPECT_EQ (fieldText ("range"), "1500");
}

TEST_F (Alignment, WholeClipsMoveOntoTheGuideInOneUndoStepAndAreReported)
{
    addGuide();
    const auto first = addTake ("primo", 120);
    const auto second_ = addTake ("secondo", -80);
    project().selector().setSelectedClips ({ first, second_, guide });
    answer ({});
    main.getEdits().alignSelectedToGuide();
    settle();

    EXPECT_NEAR ((double) clip (first).start, 0.0, (double) ms (10));
    EXPECT_NEAR ((double) clip (second_).start, (double) ms (80), (double) ms (10));
    EXPECT_EQ (clip (guide).start, 0);
    EXPECT_EQ (project().undoSteps().size(), 1u);

    ASSERT_FALSE (seam.boxes.empty());
    EXPECT_EQ (report().title, "Allinea alla guida");
    EXPECT_EQ (report().icon, juce::MessageBoxIconType::InfoIcon);
    // The lines come in id order: the guide's clip first.
    const auto lines = juce::StringArray::fromLines (report().message);
    EXPECT_EQ (lines[0], "2 di 3 clip allineati.");
    EXPECT_EQ (lines[1], "");
    EXPECT_TRUE (lines[2].startsWith ("guida: non spostato (")) << lines[2];
    EXPECT_TRUE (std::regex_match (lines[3].toStdString(), std::regex (R"(primo: -1[12]\d(\.\d+)? ms \(spostato, somiglianza [01]\.\d\d\))"))) << lines[3];
    EXPECT_TRUE (lines[4].startsWith ("secondo: +")) << lines[4];
    EXPECT_TRUE (report().message.endsWith ("\n\nSe il risultato non ti convince, annulla con Modifica > Annulla."));

    project().undo();
    EXPECT_EQ (clip (first).start, ms (120));
    EXPECT_EQ (clip (second_).start, 0);
}

TEST_F (Alignment, TheShiftReachIsReadAsMillisecondsWithinItsLimits)
{
    addGuide();
    // Typed text against the take that is 40 ms late and the one 120 ms late.
    struct Case
    {
        const char* typed;
        bool reachesForty, reachesHundredTwenty;
    };
    for (const auto& c : { Case { "2,5", true, false }, Case { "parola", true, false }, Case { "9000", true, true } })
    {
        SCOPED_TRACE (c.typed);
        const auto near = addTake ("vicino", 40);
        const auto far = addTake ("lontano", 120);
        project().selector().setSelectedClips ({ near, far });
        answer ({ { "range", c.typed } });
        main.getEdits().alignSelectedToGuide();
        settle();
        EXPECT_EQ (std::abs (clip (near).start) <= ms (10), c.reachesForty);
        EXPECT_EQ (std::abs (clip (far).start) <= ms (10), c.reachesHundredTwenty);
        fieldsOf (project()).session.tracks[(size_t) takeTrack].clips.clear();
    }
    EXPECT_EQ (report().icon, juce::MessageBoxIconType::InfoIcon);
}

TEST_F (Alignment, TheCurrentCueGivesItsActiveTakesWhenNothingIsSelected)
{
    addGuide();
    AdrCue cue;
    cue.id = 5;
    cue.number = 12;
    cue.activeTake = 2;
    fieldsOf (project()).session.adrCues.push_back (cue);
    const auto older = addTake ("take1", 120);
    const auto active = addTake ("take2", 120);
    clip (older).cueId = clip (active).cueId = 5;
    clip (older).takeNo = 1;
    clip (active).takeNo = 2;
    project().selector().setCurrentCue (5);
    project().selector().setSelectedClips ({});

    answer ({});
    main.getEdits().alignSelectedToGuide();
    settle();
    EXPECT_EQ (clip (older).start, ms (120));
    EXPECT_NEAR ((double) clip (active).start, 0.0, (double) ms (10));
    EXPECT_TRUE (report().message.startsWith ("1 di 1 clip allineato.\n\ntake2: -")) << report().message;

    // With clips selected the current cue is ignored; the guide's own clip is not aligned.
    const auto steps = project().undoSteps().size();
    project().selector().setSelectedClips ({ guide });
    main.getEdits().alignSelectedToGuide();
    settle();
    EXPECT_EQ (project().undoSteps().size(), steps);
    EXPECT_EQ (report().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (report().message.startsWith ("0 di 1 clip allineato.\n\nguida: non spostato (")) << report().message;
    EXPECT_FALSE (report().message.contains ("Annulla"));
}

TEST_F (Alignment, PhraseByPhraseWarpsALatePhraseOntoTheGuide)
{
    addGuide();
    // The same material, its third phrase 200 ms late.
    auto late = spans;
    late[2] = { 3.2, 3.8 };
    late[3] = { 4.6, 5.0 };
    auto audio = bursts (6.0, late, 1.0e-3f);
    audio.applyGain (0.6f);
    const auto take = addClip (takeTrack, written ("frasi", audio), 0);
    project().selector().setSelectedClips ({ take });

    answer ({});
    main.getEdits().alignPhrasesSelected();
    EXPECT_EQ (lastForm().title, "Allinea frase per frase");
    EXPECT_EQ (lastForm().fields.size(), 1u);
    settle();

    EXPECT_EQ (project().undoSteps().size(), 1u) << "one step for the warped clip";
    const auto& warped = clip (take);
    EXPECT_EQ (warped.asset->file.getParentDirectory().getFileName(), "Elaborati");
    const auto found = onsets (warped.asset->buffer);
    ASSERT_EQ (found.size(), 4u);
    for (size_t k = 0; k < found.size(); ++k)
        EXPECT_NEAR ((double) (warped.start + found[k] - warped.offset), spans[k].first * (double) second, (double) ms (20)) << k;

    EXPECT_EQ (report().title, "Allinea frase per frase");
    EXPECT_TRUE (report().message.startsWith ("1 di 1 clip allineato.\n\nfrasi: ")) << report().message;
    project().undo();
    EXPECT_EQ (clip (take).asset->name, "frasi");
}
