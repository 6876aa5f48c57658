// Alignment on the material of a dubbing stage: a 30 s guide of three characters whose
// lines stand 0.25 to 1.3 s apart, over room noise and an underscore at -35 dBFS; takes
// that copy its lines, say them again in another voice, or say other sentences. Every
// call uses the align commands' own minimum similarity, 0.55.

#include "GuideFixtures.h"
#include "support/ProjectTestAccess.h"

#include "dsp/Wsola.h"
#include "processing/GuideAlignment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using test::ms;

namespace
{
constexpr double commandSimilarity = 0.55;

struct DubbingScene
{
    DubbingScene()
    {
        // The guide starts at 0 on track 0, so positions within the dialogue are also positions in
        // the session. The takes go on track 1.
        guideId = s.addClip (0, s.writeAsset ("guida", dialogue.guide), 0);
        // An EXPECT because googletest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_GE (dialogue.lines.size(), 10u);
    }

    // Where the take of line k belongs: 250 ms before the line.
    juce::int64 home (size_t k) const { return dialogue.lines[k].start() - ms (250); }

    // Line k cut from the dialogue with 250 ms around it, as a take recorded clean.
    juce::int64 addCopy (size_t k, juce::int64 offset)
    {
        // The cut begins at home (k) and is 500 ms longer than the line, which leaves 250 ms on
        // either side. A line from 1000 to 3000 ms is cut from 750 ms for 2500 ms, and with offset
        // 0 it stands exactly on its original.
        const auto& line = dialogue.lines[k];
        const auto audio = test::takeOf (dialogue.stem, home (k), line.end() - line.start() + ms (500), 0.8f, 50 + (int) k);
        return s.addClip (1, s.writeAsset ("copia" + juce::String ((int) k), audio), home (k) + offset);
    }

    AlignResult align (juce::int64 id, bool fit = false) { return test::alignAsCommand (s.p, id, fit); }
    PhraseAlignResult alignPhrases (juce::int64 id) { return test::alignPhrasesAsCommand (s.p, id); }

    // Reads the position afresh through the id, since an alignment may have moved the clip in
    // between.
    juce::int64 start (juce::int64 id) { return s.p.findClip (id)->start; }

    test::Dialogue dialogue;
    test::GuideSession s;
    juce::int64 guideId = 0;
};
} // namespace

TEST (GuideAlignmentDubbing, CopiesOfEveryLineLandWithinTwoMillisecondsAndScoreAboveNineTenths)
{
    DubbingScene scene;
    for (size_t k = 0; k < scene.dialogue.lines.size(); ++k)
    {
        // One take serves all eight offsets of its line; its position is set again before each of
        // them.
        const auto take = scene.addCopy (k, 0);
        for (double off : { -900.0, -400.0, -137.0, -40.0, 40.0, 137.0, 400.0, 900.0 })
        {
            SCOPED_TRACE ("line " + std::to_string (k) + ", " + std::to_string (off) + " ms off");
            // Written directly, without a step, so the only step in play is the one made by the
            // alignment.
            writableClip (scene.s.p, take)->start = scene.home (k) + ms (off);

            const auto r = scene.align (take);
            EXPECT_TRUE (r.moved) << r.note;
            EXPECT_GT (r.similarity, 0.9);
            EXPECT_LE (std::abs (scene.start (take) - scene.home (k)), ms (2));
            // Undo only after a move: a take that stays leaves no step, and an undo would then
            // reach for something else.
            if (r.moved)
                scene.s.p.undo();
        }
    }
}

TEST (GuideAlignmentDubbing, LinesSaidAgainInAnotherVoiceAreMovedOntoTheirLine)
{
    DubbingScene scene;
    for (size_t k = 0; k < scene.dialogue.lines.size(); ++k)
    {
        SCOPED_TRACE ("line " + std::to_string (k));
        const auto& line = scene.dialogue.lines[k];
        std::vector<std::pair<juce::int64, juce::int64>> said;
        // Adding 1 modulo 3 picks one of the two voices that did not say the line in the guide.
        // said receives where the words fall inside the new audio.
        const auto audio = scene.dialogue.perform (k, (line.voice + 1) % 3, 0.05, 7 + (int) k, ms (250), &said);
        const auto take = scene.s.addClip (1, scene.s.writeAsset ("altra" + juce::String ((int) k), audio), scene.home (k) + ms (300));

        const auto r = scene.align (take);
        EXPECT_TRUE (r.moved) << r.note;
        // The take's start plus the first word's place within it gives that word's position in the
        // session, which has to meet the start of the guide's line. The tolerance is wider than
        // for copies because this is a new performance.
        EXPECT_LE (std::abs (scene.start (take) + said.front().first - line.start()), ms (50));
    }
}

TEST (GuideAlignmentDubbing, OtherSentencesStayWhereTheyAre)
{
    DubbingScene scene;
    for (int u = 0; u < 12; ++u)
    {
        SCOPED_TRACE ("sentence " + std::to_string (u));
        juce::AudioBuffer<float> audio (1, (int) ms (3500));
        // A new AudioBuffer's samples are undefined until it is cleared, and the speech does not
        // fill the whole buffer.
        audio.clear();
        const auto said = test::speak (audio, ms (250), test::sentence (300 + u, 2.0 + 0.08 * u),
                                       test::Dialogue::voices[u % 3], 0.0, u);
        // Makes sure there is real speech to compare: near silence would be refused as well, and
        // for another reason.
        ASSERT_GE (said.size(), 5u);
        // The places run from 800 ms to 800 + 2200 * 11 = 25000 ms, so even the last 3.5 s take
        // ends within the 30 s guide.
        const auto placed = ms (800 + 2200 * u);
        const auto take = scene.s.addClip (1, scene.s.writeAsset ("altro" + juce::String (u), audio), placed);

        const auto r = scene.align (take);
        EXPECT_FALSE (r.moved);
        EXPECT_LT (r.similarity, commandSimilarity);
        EXPECT_TRUE (r.note.startsWith ("somiglianza troppo bassa ("));
        EXPECT_EQ (scene.start (take), placed);

        // Phrase by phrase too: no phrase finds a place.
        const auto phrased = scene.alignPhrases (take);
        EXPECT_EQ (phrased.matched, 0);
        EXPECT_TRUE (phrased.anchors.empty());
        // -1 means there is no new position; 0 could not serve for that, as it is a valid start.
        EXPECT_EQ (phrased.newStart, -1);
        EXPECT_TRUE (phrased.note.startsWith ("somiglianza troppo bassa (")) << phrased.note;
    }
    EXPECT_TRUE (scene.s.p.undoSteps().empty());
}

TEST (GuideAlignmentDubbing, AMutedGuideIsStillTheGuide)
{
    DubbingScene scene;
    scene.s.track (0).live->mute = true;
    const auto take = scene.addCopy (4, ms (137));

    const auto r = scene.align (take);
    EXPECT_TRUE (r.moved) << r.note;
    EXPECT_LE (std::abs (scene.start (take) - scene.home (4)), ms (2));

    // The first call has already moved the take home, so this one has to find the phrases of a
    // take that stands in place.
    const auto phrased = scene.alignPhrases (take);
    EXPECT_GE (phrased.newStart, 0);
    EXPECT_GT (phrased.matched, 0);
}

TEST (GuideAlignmentDubbing, PhraseAnchorsLandOnTheGuidesWordsOverTheUnderscore)
{
    DubbingScene scene;
    int matched = 0;
    for (size_t k = 0; k < scene.dialogue.lines.size(); ++k)
    {
        const auto& line = scene.dialogue.lines[k];
        const auto words = line.wordStarts();
        const auto again = scene.dialogue.perform (k, (line.voice + 2) % 3, 0.05, 40 + (int) k, ms (250));
        // Two takes of the same line, one too late by 137 ms and one too early by 90 ms, so that
        // the search is tried in both directions.
        const juce::int64 takes[] = {
            scene.addCopy (k, ms (137)),
            scene.s.addClip (1, scene.s.writeAsset ("ancora" + juce::String ((int) k), again), scene.home (k) - ms (90)),
        };

        for (auto take : takes)
        {
            SCOPED_TRACE ("line " + std::to_string (k) + (take == takes[0] ? ", copy" : ", said again"));
            const auto before = scene.start (take);
            const auto r = scene.alignPhrases (take);
            EXPECT_EQ (scene.start (take), before);
            ASSERT_GE (r.newStart, 0) << r.note;
            // Matched phrases give two anchors apiece, the start of the phrase first, which is why
            // the loop below goes in twos.
            ASSERT_EQ (r.anchors.size(), 2u * (size_t) r.matched);
            matched += r.matched;

            // Each matched phrase starts on one of the line's words in the guide.
            for (size_t a = 0; a < r.anchors.size(); a += 2)
            {
                // Anchor targets count from the clip's new start, so adding it gives the position
                // in the session that can be compared with the guide's words.
                const auto target = r.newStart + r.anchors[a].target;
                const auto nearest = *std::min_element (words.begin(), words.end(), [target] (auto x, auto y)
                                                        { return std::abs (x - target) < std::abs (y - target); });
                EXPECT_LE (std::abs (nearest - target), ms (20)) << "anchor " << a / 2;
            }
        }
    }
    // Two takes per line make this an average of at least one matched phrase per take; with 10
    // lines, 20 phrases over 20 takes.
    EXPECT_GE (matched, (int) scene.dialogue.lines.size() * 2);
    EXPECT_TRUE (scene.s.p.undoSteps().empty());
}

TEST (GuideAlignmentDubbing, FitMeasuresTheLineAndNotTheAnswerRightAfterIt)
{
    DubbingScene scene;
    const auto& lines = scene.dialogue.lines;

    // A line followed 0.25 s later by another character's short answer.
    size_t k = 0;
    // The loop ends with k + 1 equal to the size if no pair of lines fits, and the assertion after
    // it then stops the test before lines[k + 1] could be missed.
    while (k + 1 < lines.size() && ! (lines[k + 1].start() - lines[k].end() <= ms (260) && lines[k + 1].end() - lines[k + 1].start() < ms (400)))
        ++k;
    ASSERT_LT (k + 1, lines.size());
    ASSERT_GT (lines[k].end() - lines[k].start(), ms (1500));

    const auto& line = lines[k];
    const auto copy = test::takeOf (scene.dialogue.stem, scene.home (k), line.end() - line.start() + ms (500), 0.8f, 77);
    // A take said 1.06 times as long needs a stretch of 1 / 1.06 = 0.943, and one of 0.92 needs
    // 1.087. Were the answer measured too, a 2 s line with 0.25 s of gap and 0.3 s of answer would
    // count as 2.55 s, far outside the tolerance of 0.03.
    for (double slower : { 1.06, 0.92 })
    {
        SCOPED_TRACE ("said " + std::to_string (slower) + " times as long");
        const auto audio = wsolaStretch (copy, 0, copy.getNumSamples(), slower, test::alignRate);
        const auto take = scene.s.addClip (1, scene.s.writeAsset ("tempo" + juce::String (slower), audio), scene.home (k) + ms (100));

        const auto r = scene.align (take, true);
        EXPECT_EQ (r.note, "spostato e adattato");
        EXPECT_NEAR (r.stretch, 1.0 / slower, 0.03);
        EXPECT_GE (r.newStart, 0);
        // With fit the call reports the new start and the stretch but leaves the clip where it is,
        // and so it pushes no step.
        EXPECT_EQ (scene.start (take), scene.home (k) + ms (100));
    }
    EXPECT_TRUE (scene.s.p.undoSteps().empty());
}

TEST (GuideAlignmentDubbing, APhraseResultWithoutAnchorsMovesTheClipAndItsAutomation)
{
    // A one-syllable answer, too short to be a phrase: the result only moves the clip.
    test::GuideSession s;
    juce::AudioBuffer<float> guide (1, (int) (5 * test::alignRate));
    guide.clear();
    test::Voice voice;
    const auto said = test::speak (guide, 2 * (juce::int64) test::alignRate, { { 0.1, 0.0, 1.0f } }, voice);
    ASSERT_EQ (said.size(), 1u);
    s.addClip (0, s.writeAsset ("guida", guide), 0);

    // The take begins 400 ms before the syllable and is placed 137 ms late.
    const auto home = said.front().first - ms (400);
    const auto take = s.addClip (1, s.writeAsset ("eh", test::takeOf (guide, home, ms (900))), home + ms (137));
    auto& lane = s.track (1).volAuto;
    // The middle point lies at 137 + 400 = 537 ms after home, which is on the syllable as the
    // misplaced take has it. The other two lie outside the clip.
    lane = { { 1, 0, 0.0f }, { 2, home + ms (537), -12.0f }, { 3, 10 * (juce::int64) test::alignRate, 0.0f } };

    std::vector<PhraseAlignResult> results;
    alignPhrasesToGuide (results, s.p, { take }, 1.5, commandSimilarity);
    ASSERT_EQ (results.size(), 1u);
    const auto& r = results[0];
    EXPECT_EQ (r.phrases, 0);
    EXPECT_TRUE (r.anchors.empty());
    EXPECT_LE (std::abs (r.newStart - home), ms (2));

    // The caller's part: the move is a clip edit, one undo step that carries the automation.
    ProjectClips::ClipEdit edit;
    // Only the start is set in the edit; the automation under the clip has to follow from that
    // alone.
    edit.start = r.newStart;
    ASSERT_TRUE (s.p.clips().applyClipEdit (take, edit));
    EXPECT_EQ (s.p.undoSteps().size(), 1u);
    // The point has to keep its distance of 400 ms from the clip's start to the sample, with its
    // value unchanged.
    EXPECT_TRUE (std::any_of (lane.begin(), lane.end(), [&] (const AutoPoint& q)
                              { return q.time == r.newStart + ms (400) && q.value == -12.0f; }));
}
