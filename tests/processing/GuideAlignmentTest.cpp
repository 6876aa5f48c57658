/*
 * Aligns synthetic takes to a guide on track 0 and checks where they land, which note they get and
 * what stays untouched. Most takes are cut or stretched from the guide's own audio, so the right
 * answer is known in advance. A plain shift edits the project itself as one undo step. A fit that
 * needs a stretch, and phrase mode, only return a start with a ratio or anchors; the test then
 * passes these to the project's renders, as a caller would. Those renders finish on the message
 * loop, which has to run before their result can be checked.
 */
#include "GuideFixtures.h"

#include "dsp/AudioAnalysis.h"
#include "dsp/Wsola.h"
#include "model/TrackRole.h"
#include "processing/GuideAlignment.h"
#include "support/MessageLoop.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using test::ms;

namespace
{
constexpr double rate = test::alignRate;
// In samples, and so tied to an alignRate of 48 kHz: positions built from this and from ms() are
// added together throughout.
constexpr juce::int64 second = 48000;

// A guide of three lines over 20 s on the guide track, from 0.
struct Scene
{
    // The lines run from about 1 to 6 s, 6.8 to 12.8 s and 13.5 to 19 s, leaving pauses of 0.8 and
    // 0.7 s. Each has its own last argument, so that they differ. The guide clip starts at 0,
    // which makes an index into guideAudio also a timeline position: audio cut at sample n belongs
    // at n.
    Scene()
    {
        guideAudio.setSize (1, (int) (20 * second));
        guideAudio.clear();
        test::addSpeech (guideAudio, 1 * second, 5.0, 1);
        test::addSpeech (guideAudio, ms (6800), 6.0, 2);
        test::addSpeech (guideAudio, ms (13500), 5.5, 3);
        guideId = s.addClip (0, s.writeAsset ("guida", guideAudio), 0);
    }

    juce::int64 addTake (const juce::String& name, const juce::AudioBuffer<float>& audio, juce::int64 start)
    {
        return s.addClip (1, s.writeAsset (name, audio), start);
    }

    // Collects the results in a new vector for each call, one entry for each id in the order
    // given. The ids are taken by value because tests pass braced lists.
    std::vector<AlignResult> align (std::vector<juce::int64> ids, double minSimilarity = 0.3, bool fit = false,
                                    double maxShift = 1.5)
    {
        std::vector<AlignResult> results;
        alignClipsToGuide (results, p, ids, maxShift, minSimilarity, fit);
        return results;
    }

    test::GuideSession s;
    // Refers into s, so s must stay declared before it: members are initialised in order of
    // declaration.
    Project& p = s.p;
    juce::AudioBuffer<float> guideAudio;
    juce::int64 guideId = 0;
};

// Rebuilds the refusal from a measured figure with two decimals, so 0.456 reads "(0.46)". The
// tests compare whole notes, so the rounding has to be the aligner's.
juce::String lowSimilarity (double similarity)
{
    return "somiglianza troppo bassa (" + juce::String (similarity, 2) + ")";
}
} // namespace

TEST (GuideAlignment, ShiftsWholeTakesOntoTheGuideWithTheirAutomationInOneUndoStep)
{
    Scene scene;
    auto& p = scene.p;
    const auto home = 5 * second;
    // Covers 5 to 11 s: the end of the first line, the pause and most of the second line. The
    // pause gives the comparison a clear shape to hold on to.
    const auto take = scene.addTake ("take", test::takeOf (scene.guideAudio, home, 6 * second), home);

    for (double d : { -400.0, -37.0, 37.0, 137.0, 900.0 })
    {
        SCOPED_TRACE ("take " + std::to_string (d) + " ms off");
        const auto placed = home + ms (d);
        writableClip (p, take)->start = placed;
        auto& lane = scene.s.track (1).volAuto;
        // Two points at -10 lie inside the take, 1 and 2 s after its start, and the outer two lie
        // well away from it. With d = 137 the take starts at sample 246576 and the dip at 294576;
        // once the take is back at 240000 the dip must be at 288000.
        lane = { { 1, 0, 0.0f }, { 2, placed + second, -10.0f }, { 3, placed + 2 * second, -10.0f }, { 4, 40 * second, 0.0f } };
        const auto laneBefore = lane;
        // Empties the history left by the previous pass, so the count of one below is this
        // alignment's alone.
        fieldsOf (p).undoStack.clear();

        const auto results = scene.align ({ take });
        ASSERT_EQ (results.size(), 1u);
        const auto& r = results[0];
        EXPECT_EQ (r.clipId, take);
        EXPECT_TRUE (r.moved);
        EXPECT_EQ (r.note, "spostato");
        // The offset is the correction applied, so its sign is opposite to the displacement: a
        // take 137 ms late reports about -137.
        EXPECT_NEAR (r.offsetMs, -d, 2.0);
        EXPECT_GT (r.similarity, 0.5);
        EXPECT_EQ (r.stretch, 1.0);
        // The move is already done, so there is no start left for the caller to apply.
        EXPECT_EQ (r.newStart, -1);
        EXPECT_EQ (p.undoSteps().size(), 1u);

        // The take's render lines up with the guide's, sample by sample.
        const auto from = home - ms (200);
        // Both tracks are rendered over the same window, from 200 ms before home, so any lag
        // between the two buffers is the error of the placement.
        const auto guide = test::renderTrack (p.session(), 0, from, (int) (2 * second));
        const auto taken = test::renderTrack (p.session(), 1, from, (int) (2 * second));
        EXPECT_LE (std::abs (test::sampleLag (guide, taken, (int) ms (20))), ms (2));

        // The dip under the take moved with it.
        const auto newStart = p.findClip (take)->start;
        const auto& moved = scene.s.track (1).volAuto;
        // The time must match to the sample, because the point has to move by the same amount as
        // the clip. The whole lane is searched, so the point's index does not matter.
        EXPECT_TRUE (std::any_of (moved.begin(), moved.end(), [&] (const AutoPoint& q)
                                  { return q.time == newStart + second && std::abs (q.value + 10.0f) < 0.01f; }));

        // One undo has to bring back both the clip and its lane. Were they separate steps, one of
        // the checks below would fail.
        p.undo();
        EXPECT_EQ (p.findClip (take)->start, placed);
        ASSERT_EQ (scene.s.track (1).volAuto.size(), laneBefore.size());
        for (size_t i = 0; i < laneBefore.size(); ++i)
            EXPECT_EQ (scene.s.track (1).volAuto[i].time, laneBefore[i].time);
    }
}

// Gives one call a different reason for refusal with each id, so it also shows that a bad id does
// not stop those after it.
TEST (GuideAlignment, RefusalsAreNotesAndMoveNothing)
{
    Scene scene;
    auto& p = scene.p;

    // Speech from 0.3 to 5.8 s, made with a number none of the guide's lines use. At 5 s it lies
    // over guide dialogue, so it is refused for its content and not for its position.
    juce::AudioBuffer<float> other (1, (int) (6 * second));
    other.clear();
    test::addSpeech (other, ms (300), 5.5, 7);
    const auto unrelated = scene.addTake ("altro", other, 5 * second);

    const auto copy = test::takeOf (scene.guideAudio, 5 * second, 6 * second);
    const auto muted = scene.addTake ("muto", copy, 5 * second + ms (137));
    // The audio is a copy of the guide only 137 ms off, which would match if it were heard. Muting
    // is what brings its similarity down to 0.00.
    writableClip (p, muted)->muted = true;

    // A file that is not there any more: the model keeps its length on a placeholder.
    const auto gone = scene.addTake ("perso", copy, 5 * second + ms (137));
    auto placeholder = std::make_shared<Asset>();
    placeholder->file = scene.s.folder.getChildFile ("perso.wav");
    placeholder->name = "perso";
    placeholder->missing = true;
    // As long as the file it replaces, so the clip still has a valid extent and only the missing
    // audio can be the reason for refusal.
    placeholder->length = 6 * second;
    placeholder->channels = 1;
    ASSERT_TRUE (placeholder->file.deleteFile());
    writableClip (p, gone)->asset = placeholder;

    // The guide ends at 20 s, ten seconds before this take starts.
    const auto far = scene.addTake ("lontano", copy, 30 * second);
    const auto published = scene.s.fixture.published.size();

    // 4242 stands for no clip in the project. The order here is the one that expected[] and the
    // index 1 below rely on.
    const auto results = scene.align ({ scene.guideId, unrelated, muted, gone, 4242, far }, 0.6);
    ASSERT_EQ (results.size(), 6u);

    struct Expected
    {
        juce::int64 id;
        juce::String note;
    };
    // The unrelated take's note is built from its own reported figure, so this row checks only
    // that the two agree; the bound after the loop checks the figure itself.
    const Expected expected[] = {
        { scene.guideId, "e' sulla traccia Guida" },
        { unrelated, lowSimilarity (results[1].similarity) },
        { muted, "somiglianza troppo bassa (0.00)" },
        { gone, "clip non valido" },
        { 4242, "clip non valido" },
        { far, "nessun dialogo di guida in questa posizione" },
    };
    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE (expected[i].note);
        EXPECT_EQ (results[i].clipId, expected[i].id);
        EXPECT_EQ (results[i].note, expected[i].note);
        EXPECT_FALSE (results[i].moved);
        EXPECT_EQ (results[i].newStart, -1);
    }
    EXPECT_LT (results[1].similarity, 0.6);

    // Nothing moved: no undo step, nothing published.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (scene.s.fixture.published.size(), published);
    EXPECT_EQ (p.findClip (unrelated)->start, 5 * second);

    // Phrase mode gives the same notes, but the unrelated take's similarity is that of its
    // phrases.
    std::vector<PhraseAlignResult> phrased;
    alignPhrasesToGuide (phrased, p, { scene.guideId, unrelated, muted, gone, 4242, far }, 1.5, 0.6);
    ASSERT_EQ (phrased.size(), results.size());
    for (size_t i = 0; i < results.size(); ++i)
    {
        EXPECT_EQ (phrased[i].note, i == 1 ? lowSimilarity (phrased[i].similarity) : results[i].note);
        EXPECT_EQ (phrased[i].newStart, -1);
        EXPECT_TRUE (phrased[i].anchors.empty());
    }
    // The take was split into phrases and these were compared, so its low figure is a measurement
    // and not the result of finding nothing.
    EXPECT_GT (phrased[1].phrases, 0);
    EXPECT_LT (phrased[1].similarity, 0.6);

    // Without a guide track there is nothing to align to.
    scene.s.track (0).live->trackType = roleNone;
    // The list is empty: without a guide the clips do not even get a refusal each.
    EXPECT_TRUE (scene.align ({ unrelated, muted }).empty());
}

// Takes on a locked and on a frozen track are refused like every other edit of them, in
// both modes; beside a take that moves, they still keep their place.
TEST (GuideAlignment, TakesOnLockedOrFrozenTracksStay)
{
    Scene scene;
    auto& p = scene.p;
    const auto home = 5 * second, placed = home + ms (137);
    const auto copy = test::takeOf (scene.guideAudio, home, 6 * second);
    const auto locked = scene.s.addClip (2, scene.s.writeAsset ("bloccato", copy), placed);
    const auto frozen = scene.s.addClip (3, scene.s.writeAsset ("congelato", copy), placed);
    // Both tracks get the dialogue role, so that the lock and the freeze, not the role, are what
    // keeps these takes in place.
    scene.s.track (2).live->trackType = roleDialogue;
    scene.s.track (3).live->trackType = roleDialogue;
    scene.s.track (2).locked = true;
    // A track counts as frozen once it holds a frozen asset; the content of this one plays no
    // part.
    scene.s.track (3).frozen = test::makeAsset ("congelata", 100);
    const auto published = scene.s.fixture.published.size();

    for (const bool fit : { false, true })
    {
        SCOPED_TRACE (fit ? "fit" : "shift");
        const auto results = scene.align ({ locked, frozen }, 0.55, fit);
        ASSERT_EQ (results.size(), 2u);
        for (const auto& r : results)
        {
            EXPECT_EQ (r.note, "traccia bloccata o congelata");
            EXPECT_FALSE (r.moved);
            EXPECT_EQ (r.stretch, 1.0);
            EXPECT_EQ (r.newStart, -1);
            EXPECT_EQ (p.findClip (r.clipId)->start, placed);
        }
    }

    std::vector<PhraseAlignResult> phrased;
    alignPhrasesToGuide (phrased, p, { locked, frozen }, 1.5, 0.55);
    ASSERT_EQ (phrased.size(), 2u);
    for (const auto& r : phrased)
    {
        EXPECT_EQ (r.note, "traccia bloccata o congelata");
        EXPECT_EQ (r.newStart, -1);
        EXPECT_TRUE (r.anchors.empty());
    }
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (scene.s.fixture.published.size(), published);

    // The same take on the dialogue track moves; the other two stay.
    const auto free = scene.addTake ("libero", copy, placed);
    // The take that can move sits between the two that cannot, so results[1] is its entry and a
    // refusal on either side must not disturb it.
    const auto results = scene.align ({ locked, free, frozen }, 0.55);
    ASSERT_EQ (results.size(), 3u);
    EXPECT_TRUE (results[1].moved) << results[1].note;
    EXPECT_LE (std::abs (p.findClip (free)->start - home), ms (2));
    EXPECT_EQ (p.findClip (locked)->start, placed);
    EXPECT_EQ (p.findClip (frozen)->start, placed);
    // Only the free take's move is recorded; the refused ones add no step.
    EXPECT_EQ (p.undoSteps().size(), 1u);
}

// One line of guide at 2 s with silence around it, and a take of it performed `slower`
// times as long, placed 80 ms late on the dialogue track.
struct FitScene
{
    // With 2.5 s of speech the guide line ends near 4.5 s, so the cut runs from 1.5 to 5 s, with
    // half a second of silence at either end. Slowed by 1.1 it lasts about 3.85 s and its speech
    // starts 0.55 s in. Placed at 1.58 s, the take speaks at about 2.13 s where the guide speaks
    // at 2 s.
    FitScene (double speechSeconds, double slower)
    {
        juce::AudioBuffer<float> guide (1, (int) (8 * second));
        guide.clear();
        const auto end = test::addSpeech (guide, 2 * second, speechSeconds, 4);
        s.addClip (0, s.writeAsset ("guida", guide), 0);

        const auto performed = wsolaStretch (guide, (int) ms (1500), (int) (end + ms (500) - ms (1500)), slower, rate);
        take = s.addClip (1, s.writeAsset ("take", test::takeOf (performed, 0, performed.getNumSamples())), placed);
    }

    AlignResult align (double minSimilarity = 0.3)
    {
        std::vector<AlignResult> results;
        alignClipsToGuide (results, s.p, { take }, 1.5, minSimilarity, true);
        EXPECT_EQ (results.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty list gives a default result and not a
        // read past its end.
        return results.empty() ? AlignResult() : results[0];
    }

    test::GuideSession s;
    // The cut starts at 1.5 s in the guide; the other 80 ms are the lateness to correct.
    const juce::int64 placed = ms (1500) + ms (80);
    juce::int64 take = 0;
};

// Covers both halves of a fit: the request, which must leave the project alone, and the render
// that carries it out.
TEST (GuideAlignment, FitModeAsksForAStretchThatLandsTheSpeechOnTheGuide)
{
    FitScene scene (2.5, 1.1);
    auto& p = scene.s.p;

    const auto r = scene.align();
    EXPECT_TRUE (r.moved);
    EXPECT_EQ (r.note, "spostato e adattato");
    // The ratio multiplies the take's length, so it undoes the slowing: 1 / 1.1 is about 0.909,
    // which brings 2.75 s of speech back to 2.5 s.
    EXPECT_NEAR (r.stretch, 1.0 / 1.1, 0.01);
    EXPECT_GE (r.newStart, 0);
    EXPECT_EQ (p.findClip (scene.take)->start, scene.placed);
    EXPECT_TRUE (p.undoSteps().empty());   // nothing moved yet

    // The caller's part: the stretch render with that ratio, placed at newStart.
    int calls = 0;
    juce::String error;
    // The render runs as a job, and its callback writes to calls and error by reference, so the
    // test waits for it before reading either. Passing newStart lets the stretch and the move
    // arrive together.
    p.renders().stretchClip (scene.take, r.stretch, true, scene.s.folder.getChildFile ("Elaborati"),
                   [&] (juce::String e) { ++calls; error = e; }, r.newStart);
    // Waits for the callback and for the job count to reach zero, so no job is still pending when
    // the tracks are rendered.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (error, "");
    EXPECT_EQ (p.findClip (scene.take)->start, r.newStart);

    const auto length = (int) (8 * second);
    const auto guideSpan = test::soundSpan (test::renderTrack (p.session(), 0, 0, length));
    const auto takeSpan = test::soundSpan (test::renderTrack (p.session(), 1, 0, length));
    EXPECT_LE (std::abs (takeSpan.first - guideSpan.first), ms (10));
    // Matching starts alone would not show that the stretch was right, so the lengths are compared
    // too: 1 % of 2.5 s is 25 ms.
    EXPECT_NEAR ((double) (takeSpan.second - takeSpan.first) / (double) (guideSpan.second - guideSpan.first), 1.0, 0.01);
}

TEST (GuideAlignment, FitModeShiftsOnlyWhenTheRatioOrTheSpeechIsOutOfReach)
{
    struct Case
    {
        const char* name;
        double speechSeconds;
        double slower;
        double minSimilarity;   // a take 30 % slower matches poorly: a lower bar lets it be placed
    };
    // The ratios needed are 1 / 1.005, about 0.995 and hardly a change, and 1 / 1.3, about 0.77.
    // The third needs the same 0.909 that is accepted for a longer line, but has only 0.25 s of
    // guide speech, about 0.275 s in the take.
    const Case cases[] = {
        { "ratio 1.005", 2.5, 1.005, 0.3 },
        { "ratio 1.3", 2.5, 1.3, 0.1 },
        { "0.3 s of speech", 0.25, 1.1, 0.3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new scene for each case, because a plain shift changes the project.
        FitScene scene (c.speechSeconds, c.slower);
        const auto r = scene.align (c.minSimilarity);
        EXPECT_TRUE (r.moved);
        EXPECT_EQ (r.note, "spostato");
        EXPECT_EQ (r.stretch, 1.0);
        EXPECT_EQ (r.newStart, -1);
        EXPECT_NE (scene.s.p.findClip (scene.take)->start, scene.placed);
    }
}

// The take's phrases are 0.2 and 0.4 s late, so no single shift can put both right and each needs
// anchors of its own.
TEST (GuideAlignment, PhraseModeGivesAnchorsThatPutEachPhraseOnTheGuide)
{
    test::GuideSession s;
    auto& p = s.p;
    s.addClip (0, s.writeAsset ("guida", test::noisePhrases (240000, { { 1.0, 1.5 }, { 3.0, 3.6 } })), 0);
    const auto take = s.addClip (1, s.writeAsset ("take", test::noisePhrases (264000, { { 1.2, 1.7 }, { 3.4, 4.0 } })), 0);
    const auto published = s.fixture.published.size();
    // A snapshot of the whole session as text, which catches a change that leaves no undo step and
    // publishes nothing.
    const auto sessionBefore = juce::JSON::toString (p.files().toVar(), true);

    std::vector<PhraseAlignResult> results;
    alignPhrasesToGuide (results, p, { take }, 1.5, 0.3);
    ASSERT_EQ (results.size(), 1u);
    const auto& r = results[0];
    EXPECT_EQ (r.clipId, take);
    EXPECT_EQ (r.phrases, 2);
    EXPECT_EQ (r.matched, 2);
    // Two anchors for each matched phrase.
    EXPECT_EQ (r.anchors.size(), 4u);
    EXPECT_EQ (r.note, "2 frasi su 2 agganciate alla guida");
    ASSERT_GE (r.newStart, 0);

    // Nothing changed.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (s.fixture.published.size(), published);
    EXPECT_EQ (juce::JSON::toString (p.files().toVar(), true), sessionBefore);

    // The caller's part: the warp render with those anchors, at newStart.
    int calls = 0;
    juce::String error;
    p.renders().warpClip (take, r.anchors, s.folder.getChildFile ("Elaborati"), [&] (juce::String e) { ++calls; error = e; }, r.newStart);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (error, "");

    const auto length = (int) (6 * second);
    // The guide and the warped take go through the same detector with the same settings, so any
    // bias in where it sets a start cancels out. The 1.5 s between the guide's phrases is well
    // over the 0.2 s gap asked for, so they stay two.
    const auto guide = findPhrases (test::renderTrack (p.session(), 0, 0, length), 0, length, rate, -42.0f, 0.2, 0.0);
    const auto warped = findPhrases (test::renderTrack (p.session(), 1, 0, length), 0, length, rate, -42.0f, 0.2, 0.0);
    ASSERT_EQ (guide.size(), 2u);
    ASSERT_EQ (warped.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_LE (std::abs (warped[k].first - guide[k].first), ms (10)) << "phrase " << k;
}

TEST (GuideAlignment, PhraseModeSkipsATakePhraseWithNoGuidePhraseUnderIt)
{
    test::GuideSession s;
    s.addClip (0, s.writeAsset ("guida", test::noisePhrases (240000, { { 1.0, 1.5 }, { 3.0, 3.6 } })), 0);
    // The middle phrase falls in the guide's silence between 1.5 and 3 s, and still does when
    // moved back by the 0.2 or 0.4 s its neighbours need: it would then start at 2.0 or 1.8 s.
    const auto take = s.addClip (1, s.writeAsset ("take", test::noisePhrases (264000, { { 1.2, 1.7 }, { 2.2, 2.5 }, { 3.4, 4.0 } })), 0);

    std::vector<PhraseAlignResult> results;
    alignPhrasesToGuide (results, s.p, { take }, 1.5, 0.3);
    ASSERT_EQ (results.size(), 1u);
    // The count includes the phrase that found no partner, while matched and the anchors leave it
    // out: two matched phrases still give four anchors.
    EXPECT_EQ (results[0].phrases, 3);
    EXPECT_EQ (results[0].matched, 2);
    EXPECT_EQ (results[0].anchors.size(), 4u);
    EXPECT_EQ (results[0].note, "2 frasi su 3 agganciate alla guida");
}
