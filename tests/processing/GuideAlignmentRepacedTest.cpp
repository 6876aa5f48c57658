// Phrase-by-phrase alignment of takes whose pauses and pace differ from the guide's: a
// dialogue of three voices said by espeak-ng over sox's room noise and music bed, one of
// its lines (three sentences) said again by another voice, and takes of sentences the
// guide never says. Every call uses the align command's minimum similarity, 0.55.

#include "GuideFixtures.h"

#include "dsp/AudioAnalysis.h"
#include "processing/GuideAlignment.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using test::ms;

namespace
{
constexpr double commandSimilarity = 0.55;
const juce::String takeVoice = "it+f4";

struct SpokenScene
{
    SpokenScene() { s.addClip (0, s.writeAsset ("guida", dialogue.guide), 0); }

    // Where a take of the line's three sentences said from `lead` on belongs.
    juce::int64 home() const { return dialogue.sentenceStarts[0] - lead; }

    PhraseAlignResult alignPhrases (juce::int64 id) { return test::alignPhrasesAsCommand (s.p, id); }

    // Each sentence of the take (`said`: where they start in it) has an anchor that moves
    // its start within 20 ms of where the guide says it.
    void expectAnchoredSentences (const PhraseAlignResult& r, const std::vector<juce::int64>& said)
    {
        for (size_t k = 0; k < said.size(); ++k)
        {
            const auto anchor = std::find_if (r.anchors.begin(), r.anchors.end(), [&] (const warp::Anchor& a)
                                              { return std::abs (a.source - said[k]) <= ms (20); });
            ASSERT_NE (anchor, r.anchors.end()) << "sentence " << k;
            EXPECT_LE (std::abs (r.newStart + anchor->target - dialogue.sentenceStarts[k]), ms (20)) << "sentence " << k;
        }
    }

    static constexpr juce::int64 lead = 12000;   // 250 ms
    test::SpokenDialogue dialogue;
    test::GuideSession s;
};

// Where each sentence of a clean render starts: a 5 ms window above -50 dBFS after 0.3 s
// or more below it.
std::vector<juce::int64> sentenceStarts (const juce::AudioBuffer<float>& audio)
{
    std::vector<juce::int64> starts;
    for (auto [from, to] : findPhrases (audio, 0, audio.getNumSamples(), test::alignRate, -50.0f, 0.3, 0.0))
        starts.push_back (from);
    return starts;
}
} // namespace

TEST (GuideAlignmentRepaced, ASlowerTakeWithOtherPausesLandsEachSentenceOnItsGuideLine)
{
    SpokenScene scene;
    auto& p = scene.s.p;

    // 141 words a minute take 6 % longer than the guide's 150; pauses 0.85 and 0.55 s where
    // the guide has 0.60 and 0.90 s.
    std::vector<juce::int64> said;
    const auto audio = test::SpokenDialogue::perform (takeVoice, { 141, 141, 141 }, { 0.85, 0.55 }, SpokenScene::lead, &said);
    ASSERT_EQ (said.size(), 3u);
    ASSERT_EQ (sentenceStarts (audio).size(), 3u);
    const auto asset = scene.s.writeAsset ("ripresa", audio);

    for (double off : { 137.0, -400.0 })
    {
        SCOPED_TRACE ("placed " + std::to_string (off) + " ms off");
        const auto placed = scene.home() + ms (off);
        const auto take = scene.s.addClip (1, asset, placed);
        const auto steps = p.undoSteps().size();

        const auto r = scene.alignPhrases (take);
        EXPECT_EQ (r.note, "3 frasi su 3 agganciate alla guida");
        EXPECT_GT (r.similarity, commandSimilarity);
        EXPECT_EQ (p.findClip (take)->start, placed);
        EXPECT_EQ (p.undoSteps().size(), steps);
        ASSERT_GE (r.newStart, 0);
        scene.expectAnchoredSentences (r, said);

        // The caller's part: the warp render, through the project's jobs, at newStart.
        int calls = 0;
        juce::String error;
        p.renders().warpClip (take, r.anchors, scene.s.folder.getChildFile ("Elaborati"), [&] (juce::String e) { ++calls; error = e; },
                    r.newStart);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
        EXPECT_EQ (error, "");
        EXPECT_EQ (p.findClip (take)->start, r.newStart);

        const auto warped = sentenceStarts (test::renderTrack (p.session(), 1, 0, scene.dialogue.guide.getNumSamples()));
        ASSERT_EQ (warped.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_LE (std::abs (warped[k] - scene.dialogue.sentenceStarts[k]), ms (30)) << "sentence " << k;

        scene.s.track (1).clips.clear();
    }
}

TEST (GuideAlignmentRepaced, EveryPhraseIsAnchoredWhateverItsPausesOrPace)
{
    struct Case
    {
        const char* name;
        std::vector<int> wordsPerMinute;
        std::vector<double> pauses;
    };
    // 182 words a minute say a sentence in 0.85 of the time 150 take (espeak-ng's pace is
    // not proportional to it).
    const Case cases[] = {
        { "pauses half the guide's", { 150, 150, 150 }, { 0.30, 0.45 } },
        { "pauses 1.6 times the guide's", { 150, 150, 150 }, { 0.96, 1.44 } },
        { "the second sentence 15 % faster", { 150, 182, 150 }, { 0.60, 0.90 } },
    };

    SpokenScene scene;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::int64> said;
        const auto audio = test::SpokenDialogue::perform (takeVoice, c.wordsPerMinute, c.pauses, SpokenScene::lead, &said);
        const auto take = scene.s.addClip (1, scene.s.writeAsset (c.name, audio), scene.home() + ms (137));

        const auto r = scene.alignPhrases (take);
        EXPECT_EQ (r.phrases, 3);
        EXPECT_EQ (r.matched, 3);
        ASSERT_GE (r.newStart, 0) << r.note;
        scene.expectAnchoredSentences (r, said);
    }
    EXPECT_TRUE (scene.s.p.undoSteps().empty());
}

TEST (GuideAlignmentRepaced, SentencesTheGuideNeverSaysStayWhereTheyAre)
{
    const char* other[12][2] = {
        { "La biblioteca chiude alle otto di sera.", nullptr },
        { "Mio fratello lavora in una fabbrica di scarpe.", nullptr },
        { "Il gatto dorme sopra il divano rosso.", "Nessuno lo sveglia mai." },
        { "Abbiamo comprato del pane fresco stamattina.", nullptr },
        { "Questa strada porta direttamente al porto.", nullptr },
        { "Ho perso gli occhiali da qualche parte.", "Forse sono in macchina." },
        { "La nonna prepara sempre la torta di mele.", nullptr },
        { "Il medico arriva fra dieci minuti.", nullptr },
        { "Nevica da tre giorni sulle montagne.", "Le strade sono chiuse." },
        { "Il professore ha corretto tutti i compiti.", nullptr },
        { "Le finestre della cucina sono aperte.", nullptr },
        { "Sono andato al mercato.", "Ho comprato le arance e il formaggio." },
    };
    const juce::String voices[] = { "it", "it+f2", "it+m3", takeVoice, "it+m1" };

    SpokenScene scene;
    for (int u = 0; u < 12; ++u)
    {
        SCOPED_TRACE (other[u][0]);
        std::vector<test::Utterance> sentences { { other[u][0], voices[u % 5], 150, 0.5f, 0.25 } };
        if (other[u][1] != nullptr)
            sentences.push_back ({ other[u][1], voices[u % 5], 150, 0.5f, 0.6 });
        const auto placed = ms (800 + 2200 * u);
        const auto take = scene.s.addClip (1, scene.s.writeAsset ("altro" + juce::String (u), test::sayInTurn (sentences, ms (250))), placed);

        const auto r = scene.alignPhrases (take);
        EXPECT_GE (r.phrases, 1);
        EXPECT_EQ (r.matched, 0);
        EXPECT_TRUE (r.anchors.empty());
        EXPECT_EQ (r.newStart, -1);
        EXPECT_LT (r.similarity, commandSimilarity);
        EXPECT_TRUE (r.note.startsWith ("somiglianza troppo bassa (")) << r.note;
        EXPECT_EQ (scene.s.p.findClip (take)->start, placed);
    }
    EXPECT_TRUE (scene.s.p.undoSteps().empty());
}

// One line of two sentences said by espeak-ng at 160 words a minute on the guide, and takes
// of it said again, placed over it as an editor drops them (their speech starting near the
// guide line's, 0.25 s lead). At 145 the take fits phrase by phrase. At 115 its sentences
// last 1.39 times the guide's, past the 0.8..1.25 the comparison tries: it is refused, and
// the refusal tells the similarity that take measured as a whole (about 0.2), the figure
// the whole-clip command gives it too, not a zero for phrases that were never placed.
TEST (GuideAlignmentRepaced, ATakeAtAnotherPaceTellsTheSimilarityItMeasured)
{
    const char* line = "Il treno parte alle sei del mattino. Non posso restare qui stanotte.";
    std::vector<juce::int64> starts;
    auto guide = test::sayInTurn ({ { "Sei arrivato tardi anche stasera.", "it+m3", 160, 0.5f, 1.0 },
                                    { line, "it", 160, 0.5f, 0.9 },
                                    { "Allora ti accompagno io alla stazione.", "it+m3", 160, 0.5f, 1.0 } },
                                  ms (1000), &starts);
    test::addRoomAndMusic (guide);
    test::GuideSession s;
    s.addClip (0, s.writeAsset ("guida", guide), 0);
    const auto home = starts[1] - ms (250);

    struct Case
    {
        int wordsPerMinute;
        bool aligned;
    };
    for (const auto c : { Case { 145, true }, Case { 115, false } })
    {
        const auto said = test::sayInTurn ({ { line, "it", c.wordsPerMinute, 0.5f, 0.25 } }, ms (250));
        const auto asset = s.writeAsset ("ripresa" + juce::String (c.wordsPerMinute), test::takeOf (said, 0, said.getNumSamples(), 1.0f));
        for (double off : { 0.0, 200.0, -150.0 })
        {
            SCOPED_TRACE (std::to_string (c.wordsPerMinute) + " words a minute, placed " + std::to_string (off) + " ms off");
            const auto placed = home + ms (off);
            const auto take = s.addClip (1, asset, placed);

            const auto r = test::alignPhrasesAsCommand (s.p, take);
            EXPECT_EQ (r.phrases, 2);
            if (c.aligned)
            {
                EXPECT_EQ (r.note, "2 frasi su 2 agganciate alla guida");
                EXPECT_GT (r.similarity, commandSimilarity);
                EXPECT_LE (std::abs (r.newStart - home), ms (20));
            }
            else
            {
                EXPECT_EQ (r.matched, 0);
                EXPECT_EQ (r.newStart, -1);
                EXPECT_TRUE (r.anchors.empty());
                EXPECT_GT (r.similarity, 0.1);
                EXPECT_LT (r.similarity, commandSimilarity);
                EXPECT_EQ (r.note, "somiglianza troppo bassa (" + juce::String (r.similarity, 2) + ")");

                const auto whole = test::alignAsCommand (s.p, take);
                EXPECT_FALSE (whole.moved) << whole.note;
                EXPECT_DOUBLE_EQ (r.similarity, whole.similarity);
            }
            EXPECT_EQ (s.p.findClip (take)->start, placed);
            s.track (1).clips.clear();
        }
    }
    EXPECT_TRUE (s.p.undoSteps().empty());
}
