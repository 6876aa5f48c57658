// One-word takes against a guide whose dialogue holds one-word answers among sentences,
// said by espeak-ng over room noise and an underscore. A lone word has little shape: an
// unrelated word can fit a guide word almost as well as a copy does, so a short take must
// match more clearly than a sentence before it is moved. Every call uses the align
// commands' settings (test::alignAsCommand).

#include "GuideFixtures.h"
#include "support/ProjectTestAccess.h"

#include "processing/GuideAlignment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using test::ms;

namespace
{
// Compared for equality, so it has to match the aligner's note letter for letter.
const juce::String tooShortNote = "parlato troppo breve per un confronto affidabile";

// Accepts either refusal. The low-similarity note is matched by its prefix because a figure that
// varies from take to take follows the bracket.
bool refused (const juce::String& note) { return note.startsWith ("somiglianza troppo bassa (") || note == tooShortNote; }

// Builds the guide, puts it on track 0 and records where its one-word lines lie, so that a test
// can cut a take at a known place and tell where it belongs.
struct OneWordScene
{
    OneWordScene()
    {
        const juce::String voices[] = { "it", "it+f2", "it+m3" };
        struct Line
        {
            int voice;
            const char* text;
            double pauseBefore;
        };
        const Line script[] = {
            { 0, "Dove sei stato tutto il giorno?", 1.0 },
            { 1, "Fuori.", 0.8 },
            { 0, "Fuori dove, con questo freddo?", 0.7 },
            { 1, "Si.", 0.9 },
            { 2, "Ti ho cercato dappertutto, anche al bar della piazza.", 0.8 },
            { 1, "Grazie.", 1.0 },
            { 0, "Non ringraziarmi, dimmi solo la verita.", 0.7 },
            { 2, "No.", 1.1 },
            { 1, "Allora me ne vado a dormire.", 0.8 },
            { 0, "Davvero?", 0.9 },
            { 2, "Certo.", 0.7 },
            { 1, "Buona notte a tutti e due.", 1.0 },
            { 2, "Basta!", 1.2 },
            { 0, "Ci vediamo domani mattina presto.", 0.8 },
        };

        std::vector<test::Utterance> utterances;
        for (auto& line : script)
            utterances.push_back ({ line.text, voices[line.voice], 150, 0.5f, line.pauseBefore });
        // sayInTurn fills in the sample at which each line starts, in script order, so starts[k]
        // belongs to script[k].
        std::vector<juce::int64> starts;
        guide = test::sayInTurn (utterances, ms (1000), &starts);

        // Each line ends where the next one's pause begins.
        for (size_t k = 0; k < starts.size(); ++k)
            if (! juce::String (script[k].text).containsChar (' '))
            {
                // For "Fuori." the next line starts after a 0.7 s pause, so the word ends 0.7 *
                // alignRate samples before starts[2]. The last line has no successor and ends
                // where the closing second of silence begins.
                const auto end = k + 1 < starts.size() ? starts[k + 1] - (juce::int64) (script[k + 1].pauseBefore * test::alignRate)
                                                       : (juce::int64) guide.getNumSamples() - ms (1000);
                words.push_back ({ starts[k], end });
            }

        // The bed goes in after the words are located, and before the guide is written, so takes
        // cut from this buffer carry it too.
        test::addRoomAndMusic (guide);
        s.addClip (0, s.writeAsset ("guida", guide), 0);
    }

    // Where a take of one-word line k with 250 ms before it belongs.
    juce::int64 home (size_t k) const { return words[k].first - ms (250); }

    // Edits the project when the take matches, whereas alignPhrases only reports a start and
    // anchors.
    AlignResult align (juce::int64 id) { return test::alignAsCommand (s.p, id); }
    PhraseAlignResult alignPhrases (juce::int64 id) { return test::alignPhrasesAsCommand (s.p, id); }

    juce::int64 start (juce::int64 id) { return s.p.findClip (id)->start; }

    juce::AudioBuffer<float> guide;
    std::vector<std::pair<juce::int64, juce::int64>> words;   // the one-word lines in the guide
    test::GuideSession s;
};
} // namespace

// Each copy is displaced both ways and has to come back to its own word, not to another of the
// seven.
TEST (GuideAlignmentOneWord, CopiesOfOneWordLinesLandWithinAMillisecond)
{
    OneWordScene scene;
    ASSERT_EQ (scene.words.size(), 7u);
    for (size_t k = 0; k < scene.words.size(); ++k)
    {
        const auto [from, to] = scene.words[k];
        // The cut runs from 250 ms before the word to 250 ms after it, hence the 500 ms added to
        // its length. Its first sample therefore belongs exactly at home (k).
        const auto take = scene.s.addClip (1, scene.s.writeAsset ("copia" + juce::String ((int) k),
                                                                  test::takeOf (scene.guide, scene.home (k), to - from + ms (500), 0.8f, 60 + (int) k)),
                                           scene.home (k));
        for (double off : { -400.0, -137.0, 90.0, 300.0 })
        {
            SCOPED_TRACE ("word " + std::to_string (k) + ", " + std::to_string (off) + " ms off");
            // Sets the start directly on the clip, so each pass begins from a known displacement
            // whatever the one before it did.
            writableClip (scene.s.p, take)->start = scene.home (k) + ms (off);

            const auto r = scene.align (take);
            EXPECT_TRUE (r.moved) << r.note;
            EXPECT_LE (std::abs (scene.start (take) - scene.home (k)), ms (1));
            // Puts the take back at its displaced start, so phrase mode faces the same offset. A
            // refused take has made no step to undo.
            if (r.moved)
                scene.s.p.undo();

            const auto phrased = scene.alignPhrases (take);
            // A refusal fails here as well: its newStart is -1, far more than 1 ms from home.
            EXPECT_LE (std::abs (phrased.newStart - scene.home (k)), ms (1)) << phrased.note;
        }
    }
}

TEST (GuideAlignmentOneWord, UnrelatedOneWordTakesStayWhereTheyAre)
{
    // None of these is a one-word line of the guide, though "Notte." does occur inside one of its
    // sentences.
    const char* words[20] = { "Pane.", "Gatto.", "Treno.", "Sedia.", "Mare.", "Luna.", "Porta.", "Libro.", "Fiore.", "Notte.",
                              "Cane.", "Verde.", "Forse.", "Sempre.", "Mai.", "Ecco.", "Piano.", "Subito.", "Tardi.", "Insieme." };
    const juce::String voices[] = { "it", "it+f2", "it+m3", "it+f4", "it+m1" };
    // Voices go round in fives and offsets in fours, so the 20 words meet 20 different pairs of
    // voice and offset.
    const double offsets[] = { -300.0, 200.0, -650.0, 450.0 };

    OneWordScene scene;
    ASSERT_EQ (scene.words.size(), 7u);
    int tooShort = 0;
    for (int u = 0; u < 20; ++u)
    {
        SCOPED_TRACE (words[u]);
        // The word gets the same 250 ms lead that home (k) assumes, so the offset added below is
        // how far it really lies from the guide word.
        const auto said = test::sayInTurn ({ { words[u], voices[u % 5], 150, 0.5f, 0.25 } }, ms (250));
        const auto audio = test::takeOf (said, 0, said.getNumSamples(), 1.0f, 300 + u);
        // Word 6, for example, goes 650 ms before the home of guide word 6, and word 7 starts
        // again at guide word 0.
        const auto placed = scene.home ((size_t) u % scene.words.size()) + ms (offsets[u % 4]);
        const auto take = scene.s.addClip (1, scene.s.writeAsset ("altro" + juce::String (u), audio), placed);

        const auto r = scene.align (take);
        EXPECT_FALSE (r.moved) << r.note;
        EXPECT_TRUE (refused (r.note)) << r.note;
        EXPECT_EQ (scene.start (take), placed);
        tooShort += r.note == tooShortNote ? 1 : 0;

        const auto phrased = scene.alignPhrases (take);
        EXPECT_EQ (phrased.newStart, -1) << phrased.note;
        EXPECT_TRUE (phrased.anchors.empty());
        EXPECT_TRUE (refused (phrased.note)) << phrased.note;
    }
    // Checked once for the whole run: a single take moved by either mode would have left a step.
    EXPECT_TRUE (scene.s.p.undoSteps().empty());
    // At least one word must be turned away by the short-speech rule. If they all failed on
    // similarity, that rule would go untested here.
    EXPECT_GT (tooShort, 0) << "some word fits a guide word's loudness with the minimum similarity";
}
