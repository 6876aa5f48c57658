#include "processing/GuideAlignment.h"
#include "base/Plural.h"

#include "dsp/AudioAnalysis.h"
#include "model/EditScope.h"
#include "model/Project.h"
#include "model/TrackRole.h"
#include "processing/GuideMatch.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vesk
{

namespace
{
bool isGuide (const Track& track) { return track.live->trackType.load() == roleGuide; }

// The clips the takes are measured against: those of the guide tracks, muted or not
// (editors mute the guide while they check takes).
std::vector<const Clip*> guideClipsOf (const Session& session)
{
    std::vector<const Clip*> clips;
    for (auto& track : session.tracks)
        if (isGuide (track))
            for (auto& clip : track.clips)
                clips.push_back (&clip);
    return clips;
}

// What both modes do first: find the clip, render it and the guide around it, match them.
struct Attempt
{
    const Clip* clip = nullptr;
    juce::int64 from = 0;      // the window's first timeline sample
    std::optional<GuideComparison> comparison;   // with the two renders
    juce::int64 reach = 0;     // the maximum shift, samples
    GuideMatch match;
    bool similar = false;      // the whole take matched with the minimum similarity, reliably for its length
    bool tooShort = false;     // it did, but its speech is too short for the finer shape that agreed
    juce::String note;         // why the clip cannot be aligned; empty when it was compared

    // The lag the whole take's fit gives a position of it, at its tempo about the middle of its speech.
    juce::int64 lagAt (juce::int64 position) const
    {
        const auto& span = comparison->takeSpan();
        return std::llround (match.lag + (double) (position - (span.start + span.end) / 2) * (match.tempo - 1.0));
    }
};

juce::String lowSimilarity (double similarity)
{
    return TRANS ("somiglianza troppo bassa (") + juce::String (similarity, 2) + ")";
}

juce::String tooShortToTell() { return TRANS ("parlato troppo breve per un confronto affidabile"); }

// A short take has little shape: an unrelated word fits the loudness of a lone guide word
// about as well as that word itself, and stands as clear of every other lag. Below 1.2 s
// of speech its 1 ms envelope must agree with the guide's too, the more the shorter it is
// (0.8 from 0.6 s down: a copy agrees by 0.98 or more, the same line said again by 0.85
// or more, another word by 0.75 or less).
double detailNeeded (double speechSeconds)
{
    return 0.8 * juce::jlimit (0.0, 1.0, (1.2 - speechSeconds) / 0.6);
}

Attempt matchClip (Project& project, const std::vector<const Clip*>& guideClips, juce::int64 clipId,
                   double maxShiftSeconds, double minSimilarity)
{
    Attempt attempt;
    int trackIndex = -1;
    const auto* clip = project.findClip (clipId, &trackIndex);

    if (clip == nullptr || clip->asset == nullptr || clip->asset->missing)
    {
        attempt.note = TRANS ("clip non valido");
        return attempt;
    }
    const auto& track = project.session().tracks[(size_t) trackIndex];
    if (isGuide (track))
    {
        attempt.note = TRANS ("e' sulla traccia Guida");
        return attempt;
    }
    if (! track.isEditable())
    {
        attempt.note = TRANS ("traccia bloccata o congelata");
        return attempt;
    }

    const auto rate = project.session().sampleRate;
    const auto margin = (juce::int64) std::llround (rate * maxShiftSeconds);
    const auto from = std::max ((juce::int64) 0, clip->start - margin);
    const auto to = clip->end() + margin;

    std::vector<const Clip*> near;
    for (auto* g : guideClips)
        if (g->start < to && g->end() > from)
            near.push_back (g);

    if (near.empty())
    {
        attempt.note = TRANS ("nessun dialogo di guida in questa posizione");
        return attempt;
    }

    attempt.clip = clip;
    attempt.from = from;
    attempt.reach = margin;
    attempt.comparison.emplace (renderClipsMono (near, from, to - from), renderClipsMono ({ clip }, from, to - from), rate);
    attempt.match = matchToGuide (*attempt.comparison, rate, maxShiftSeconds);
    if (attempt.match.found && attempt.match.similarity >= minSimilarity)
    {
        const auto& speech = attempt.comparison->takeSpan();
        attempt.similar = attempt.match.detail >= detailNeeded ((double) (speech.end - speech.start) / rate);
        attempt.tooShort = ! attempt.similar;
    }
    return attempt;
}

double limitShift (double seconds) { return seconds >= 0.0 ? seconds : 0.0; }   // NaN too

// The frame both modes share: one result per id, in order, whose note tells a refusal;
// `aligned` goes on with each clip compared with the guide. No guide clip at all: no result.
template <typename Result, typename Aligned>
void alignEach (std::vector<Result>& results, Project& project, const std::vector<juce::int64>& clipIds,
                double maxShiftSeconds, double minSimilarity, Aligned aligned)
{
    results.clear();
    const auto guideClips = guideClipsOf (project.session());
    if (guideClips.empty())
        return;

    const auto rate = project.session().sampleRate;
    for (auto id : clipIds)
    {
        auto& r = results.emplace_back();
        r.clipId = id;

        const auto attempt = matchClip (project, guideClips, id, limitShift (maxShiftSeconds), minSimilarity);
        r.offsetMs = attempt.match.lag * 1000.0 / rate;
        r.similarity = attempt.match.similarity;
        if (attempt.note.isNotEmpty())
            r.note = attempt.note;
        else
            aligned (r, attempt);
    }
}

juce::int64 samplesOf (double rate, double seconds) { return (juce::int64) std::llround (rate * seconds); }

// Where the guide holds the edge of a stretch [from, to) of the take, made `tempo` times as
// long about the edge `about`: the lag within reach of `expected` that puts `about` on the
// guide's edge; nothing when the stretch fits poorly there.
std::optional<juce::int64> edgeLag (const GuideComparison& comparison, juce::int64 from, juce::int64 to,
                                    juce::int64 expected, juce::int64 reach, double tempo = 1.0, juce::int64 about = 0)
{
    const auto found = comparison.locate (from, to, expected - reach, expected + reach, false, tempo, about);
    if (! found.found || found.best < 0.5)
        return std::nullopt;
    return (juce::int64) found.lag;
}

// The guide's speech that the take's speech stands for, window positions: where the take's
// first and last 0.35 s of speech (with 0.15 s of the pause before or after, at the tempo
// the whole take fitted at) fit the guide near the whole-clip lag. Measured this way a
// neighbour's line next to the guide's does not count as part of it.
std::optional<std::pair<juce::int64, juce::int64>> matchedGuideSpeech (const Attempt& attempt, double rate)
{
    const auto& span = attempt.comparison->takeSpan();
    const auto length = span.end - span.start;
    const auto part = std::min (samplesOf (rate, 0.35), length / 2);
    const auto pause = samplesOf (rate, 0.15);
    const auto tempo = attempt.match.tempo;
    const auto reach = length / 8 + samplesOf (rate, 0.05);

    // Where each edge goes if the whole take keeps its tempo about its middle; then the
    // edge itself (60 ms of speech and the pause) pins it down within 20 ms.
    const auto& comparison = *attempt.comparison;
    const auto expected = [&attempt] (juce::int64 edge) { return attempt.lagAt (edge); };
    const auto edge = samplesOf (rate, 0.06), close = samplesOf (rate, 0.02);
    auto head = edgeLag (comparison, span.start - pause, span.start + part, expected (span.start), reach, tempo, span.start);
    auto tail = edgeLag (comparison, span.end - part, span.end + pause, expected (span.end), reach, tempo, span.end);
    if (head)
        head = edgeLag (comparison, span.start - pause, span.start + edge, *head, close, tempo, span.start);
    if (tail)
        tail = edgeLag (comparison, span.end - edge, span.end + pause, *tail, close, tempo, span.end);
    if (! head || ! tail || span.end + *tail <= span.start + *head)
        return std::nullopt;
    return std::make_pair (span.start + *head, span.end + *tail);
}

// A take phrase [start, end) and where it goes in the guide, window positions.
struct PlacedPhrase
{
    juce::int64 start = 0, end = 0, target = 0, targetEnd = 0;
};

struct PlacedPhrases
{
    std::vector<PlacedPhrase> phrases;
    double similarity = 0.0;   // the phrases' similarities weighted by their length, 0 for those not placed
    bool enough = false;       // half of the take's speech or more was placed, two phrases of
                               // 1.2 s or more among them when the take has two such
};

// Places the take's phrases one by one on the guide, each (with 0.15 s of the pauses
// around it) searched over the maximum shift about where it is expected; its best fit
// must lie near there and stand clear of every other fit by the minimum similarity.
// - The first phrase placed must be 1.2 s long or more (a shorter one fits too many places
//   by chance) and fit at both ends; it may lie anywhere within the shift. A shorter one may
//   come first only where the whole take matched, within 0.3 s of where that match puts it.
// - Every later phrase is expected where the last placed one put its end, the pause before
//   it differing from the guide's by up to its own length and 0.3 s more, and must land
//   60 ms or more after that end; the phrases before the first placed one the same way
//   backwards from it.
// - Its first 0.3 s must fit the guide within 20 ms of where the whole phrase put them (and
//   2 % of their distance from its middle: the step of its tempo). Its end fits where its
//   last 0.3 s fit when they agree the same way and the phrase's length changes by
//   0.85..1.2; otherwise the phrase keeps its length.
PlacedPhrases placePhrases (const Attempt& attempt, const std::vector<std::pair<juce::int64, juce::int64>>& phrases,
                            double minSimilarity, double rate)
{
    const auto& comparison = *attempt.comparison;
    const auto reach = attempt.reach, window = (juce::int64) comparison.take().getNumSamples();
    const auto edge = samplesOf (rate, 0.3), pause = samplesOf (rate, 0.15), lone = samplesOf (rate, 1.2);
    const auto edgeReach = samplesOf (rate, 0.25), agree = samplesOf (rate, 0.02);
    const auto apart = samplesOf (rate, 0.06), slack = samplesOf (rate, 0.3);
    const auto agrees = [agree] (juce::int64 lag, juce::int64 expected, juce::int64 distance)
    { return std::abs (lag - expected) <= agree + (juce::int64) (0.02 * (double) std::abs (distance)); };

    struct Place
    {
        PlacedPhrase phrase;
        double similarity = 0.0;
        bool bothEnds = false;   // its end fits where the whole phrase puts it too
    };
    const auto place = [&] (juce::int64 ts, juce::int64 te, juce::int64 expected, juce::int64 near) -> std::optional<Place>
    {
        // Lags that keep the phrase inside the guide's window.
        const auto fit = comparison.locate (ts - pause, te + pause, std::max (expected - reach, pause - ts),
                                            std::min (expected + reach, window - te - pause), true);
        const auto similarity = fit.similarity();
        const auto startLag = fit.lagAt (ts);

        if (! fit.found || similarity < minSimilarity || std::abs (startLag - expected) > near)
            return std::nullopt;

        const auto head = edgeLag (comparison, ts - pause, std::min (te, ts + edge), startLag, edgeReach, fit.ratio, ts);
        if (! head || ! agrees (*head, startLag, ts - fit.about))
            return std::nullopt;

        Place found { { ts, te, ts + *head, ts + *head + (te - ts) }, similarity, false };
        const auto endLag = fit.lagAt (te);
        const auto tail = edgeLag (comparison, std::max (ts, te - edge), te + pause, endLag, edgeReach, fit.ratio, te);
        if (tail && agrees (*tail, endLag, te - fit.about))
        {
            const auto ratio = (double) (te + *tail - found.phrase.target) / (double) (te - ts);
            found.bothEnds = ratio >= 0.85 && ratio <= 1.2;
            if (found.bothEnds)
                found.phrase.targetEnd = te + *tail;
        }
        return found;
    };

    std::vector<std::optional<Place>> at (phrases.size());
    std::optional<size_t> first, last;
    for (size_t i = 0; i < phrases.size(); ++i)
    {
        const auto [ts, te] = phrases[i];
        std::optional<Place> found;
        if (last)
        {
            const auto& before = at[*last]->phrase;
            found = place (ts, te, before.targetEnd - before.end, std::min (reach, slack + (ts - before.end)));
            if (found && found->phrase.target < before.targetEnd + apart)
                found.reset();
        }
        else if (te - ts >= lone)
        {
            found = place (ts, te, 0, reach);
            if (found && ! found->bothEnds)
                found.reset();
        }
        else if (attempt.similar)
        {
            found = place (ts, te, attempt.lagAt (ts), slack);
        }

        if (found)
        {
            at[i] = found;
            last = i;
            first = first.value_or (i);
        }
    }

    for (auto i = first.value_or (0), next = i; i-- > 0;)
    {
        const auto [ts, te] = phrases[i];
        const auto& after = at[next]->phrase;
        auto found = place (ts, te, after.target - after.start, std::min (reach, slack + (after.start - te)));
        if (found && found->phrase.targetEnd + apart <= after.target)
        {
            at[i] = found;
            next = i;
        }
    }

    PlacedPhrases placed;
    double weighted = 0.0;
    juce::int64 speech = 0, placedSpeech = 0;
    for (size_t i = 0; i < phrases.size(); ++i)
    {
        const auto length = phrases[i].second - phrases[i].first;
        speech += length;
        if (at[i])
        {
            placed.phrases.push_back (at[i]->phrase);
            weighted += at[i]->similarity * (double) length;
            placedSpeech += length;
        }
    }
    placed.similarity = speech > 0 ? weighted / (double) speech : 0.0;

    // One sentence may fit another's loudness by chance; two in a row do not.
    const auto sentences = (size_t) std::count_if (phrases.begin(), phrases.end(), [lone] (const auto& p)
                                                   { return p.second - p.first >= lone; });
    placed.enough = placedSpeech > 0 && 2 * placedSpeech >= speech && placed.phrases.size() >= std::min ((size_t) 2, sentences);
    return placed;
}
} // namespace

void alignClipsToGuide (std::vector<AlignResult>& results, Project& project, const std::vector<juce::int64>& clipIds,
                        double maxShiftSeconds, double minSimilarity, bool fitLength)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = project.session().sampleRate;
    std::vector<std::pair<juce::int64, juce::int64>> placed;   // clip id, new start

    alignEach (results, project, clipIds, maxShiftSeconds, minSimilarity, [&] (AlignResult& r, const Attempt& attempt)
    {
        if (! attempt.similar)
        {
            r.note = attempt.tooShort ? tooShortToTell() : lowSimilarity (r.similarity);
            return;
        }

        const auto& clip = *attempt.clip;
        auto position = std::max ((juce::int64) 0, (juce::int64) std::llround (attempt.match.lag) + clip.start);

        const auto& take = attempt.comparison->takeSpan();
        if (fitLength && take.end - take.start > (juce::int64) (rate * 0.3))
        {
            if (const auto guide = matchedGuideSpeech (attempt, rate))
            {
                const auto ratio = (double) (guide->second - guide->first) / (double) (take.end - take.start);
                if (ratio >= 0.8 && ratio <= 1.25 && std::abs (ratio - 1.0) > 0.01)
                {
                    // The stretched take's speech onset lands on the guide's.
                    r.stretch = ratio;
                    const auto onsetInClip = attempt.from + take.start - clip.start;
                    position = std::max ((juce::int64) 0, attempt.from + guide->first - std::llround ((double) onsetInClip * ratio));
                    r.newStart = position;
                }
            }
        }

        r.moved = true;
        r.note = r.stretch != 1.0 ? TRANS ("spostato e adattato") : TRANS ("spostato");

        // Clips to be stretched keep their place: the caller's render puts them at newStart.
        if (r.stretch == 1.0)
            placed.emplace_back (r.clipId, position);
    });

    // A call that changes no start leaves no undo step.
    const auto snapshot = project.clips().captureAutoFollow();
    EditScope edit (project);
    for (auto& [id, position] : placed)
    {
        int trackIndex = -1;
        if (const auto* clip = project.findClip (id, &trackIndex); clip != nullptr && clip->start != position)
        {
            edit.change();
            project.clips().dragClip (id, trackIndex, position);
        }
    }

    if (edit.hasChanged())
        project.clips().followAutomation (snapshot);
}

void alignPhrasesToGuide (std::vector<PhraseAlignResult>& results, Project& project,
                          const std::vector<juce::int64>& clipIds, double maxShiftSeconds, double minSimilarity)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = project.session().sampleRate;
    alignEach (results, project, clipIds, maxShiftSeconds, minSimilarity, [&] (PhraseAlignResult& r, const Attempt& attempt)
    {
        const auto& clip = *attempt.clip;
        const auto& comparison = *attempt.comparison;
        const auto window = (juce::int64) comparison.take().getNumSamples();

        // The take's phrases, found above its own background.
        auto takePhrases = findPhrases (comparison.take(), 0, window, rate, comparison.takeOwnThreshold(), 0.2, 0.0);
        const auto shortest = (juce::int64) (rate * 0.12);
        takePhrases.erase (std::remove_if (takePhrases.begin(), takePhrases.end(),
                                           [shortest] (const auto& p) { return p.second - p.first < shortest; }),
                           takePhrases.end());
        r.phrases = (int) takePhrases.size();

        // With no phrase placed there is nothing to weigh: the similarity stays the whole
        // take's, the comparison a refusal then rests on.
        const auto placed = placePhrases (attempt, takePhrases, minSimilarity, rate);
        r.matched = (int) placed.phrases.size();
        if (! placed.phrases.empty())
            r.similarity = placed.similarity;

        // The take is aligned when half of its speech or more found its place; a take
        // without phrases (a lone syllable) when it matched as a whole.
        if (! (takePhrases.empty() ? attempt.similar : placed.enough))
        {
            r.note = attempt.tooShort && placed.phrases.empty() ? tooShortToTell() : lowSimilarity (r.similarity);
            return;
        }

        // The first placed phrase keeps its place in the moved clip.
        const auto shift = placed.phrases.empty() ? (juce::int64) std::llround (attempt.match.lag)
                                                  : placed.phrases.front().target - placed.phrases.front().start;
        r.newStart = std::max ((juce::int64) 0, shift + clip.start);
        r.offsetMs = (double) shift * 1000.0 / rate;

        // Sources count from the clip's present start, targets from its new start.
        std::vector<warp::Anchor> anchors;
        for (auto& p : placed.phrases)
        {
            anchors.push_back ({ attempt.from + p.start - clip.start, attempt.from + p.target - r.newStart });
            anchors.push_back ({ attempt.from + p.end - clip.start, attempt.from + p.targetEnd - r.newStart });
        }
        r.anchors = warp::buildMap (std::move (anchors), clip.length, rate);
        r.note = phraseAlignNote (r.matched, r.phrases);
    });
}

juce::String phraseAlignNote (int matched, int phrases)
{
    return counted (matched, TRANS (" frase su "), TRANS (" frasi su ")) + juce::String (phrases)
           + plural (matched, TRANS (" agganciata alla guida"), TRANS (" agganciate alla guida"));
}

} // namespace vesk
