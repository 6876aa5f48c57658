#include "processing/GuideAlignment.h"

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
    GuideMatch match;
    juce::String note;         // why the clip is not aligned; empty when it is matched
};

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
    if (isGuide (project.session.tracks[(size_t) trackIndex]))
    {
        attempt.note = TRANS ("e' sulla traccia Guida");
        return attempt;
    }

    const auto rate = project.session.sampleRate;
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
    attempt.comparison.emplace (renderClipsMono (near, from, to - from), renderClipsMono ({ clip }, from, to - from), rate);
    attempt.match = matchToGuide (*attempt.comparison, rate, maxShiftSeconds);

    if (! attempt.match.found || attempt.match.similarity < minSimilarity)
        attempt.note = TRANS ("somiglianza troppo bassa (") + juce::String (attempt.match.similarity, 2) + ")";
    return attempt;
}

double limitShift (double seconds) { return seconds >= 0.0 ? seconds : 0.0; }   // NaN too

// The frame both modes share: one result per id, in order, whose note tells a refusal;
// `aligned` goes on with each clip that matched. No guide clip at all: no result.
template <typename Result, typename Aligned>
void alignEach (std::vector<Result>& results, Project& project, const std::vector<juce::int64>& clipIds,
                double maxShiftSeconds, double minSimilarity, Aligned aligned)
{
    results.clear();
    const auto guideClips = guideClipsOf (project.session);
    if (guideClips.empty())
        return;

    const auto rate = project.session.sampleRate;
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
    const auto middle = (span.start + span.end) / 2;
    const auto tempo = attempt.match.tempo;
    const auto lag = (juce::int64) std::llround (attempt.match.lag);
    const auto reach = length / 8 + samplesOf (rate, 0.05);

    // Where each edge goes if the whole take keeps its tempo about its middle; then the
    // edge itself (60 ms of speech and the pause) pins it down within 20 ms.
    const auto& comparison = *attempt.comparison;
    const auto expected = [&] (juce::int64 edge) { return lag + std::llround ((double) (edge - middle) * (tempo - 1.0)); };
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
} // namespace

void alignClipsToGuide (std::vector<AlignResult>& results, Project& project, const std::vector<juce::int64>& clipIds,
                        double maxShiftSeconds, double minSimilarity, bool fitLength)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = project.session.sampleRate;
    std::vector<std::pair<juce::int64, juce::int64>> placed;   // clip id, new start

    alignEach (results, project, clipIds, maxShiftSeconds, minSimilarity, [&] (AlignResult& r, const Attempt& attempt)
    {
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
    const auto snapshot = project.captureAutoFollow();
    EditScope edit (project);
    for (auto& [id, position] : placed)
        if (auto* clip = project.findClip (id); clip != nullptr && clip->start != position)
        {
            edit.change();
            clip->start = position;
        }

    if (edit.hasChanged())
        project.followAutomation (snapshot);
}

void alignPhrasesToGuide (std::vector<PhraseAlignResult>& results, Project& project,
                          const std::vector<juce::int64>& clipIds, double maxShiftSeconds, double minSimilarity)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = project.session.sampleRate;
    alignEach (results, project, clipIds, maxShiftSeconds, minSimilarity, [&] (PhraseAlignResult& r, const Attempt& attempt)
    {
        const auto& clip = *attempt.clip;
        const auto& comparison = *attempt.comparison;
        const auto shift = (juce::int64) std::llround (attempt.match.lag);
        r.newStart = std::max ((juce::int64) 0, shift + clip.start);

        // Speech is what rises above each one's own background: an underscore under the
        // guide is not a phrase.
        const auto window = (juce::int64) comparison.guide().getNumSamples();
        const auto guidePhrases = findPhrases (comparison.guide(), 0, window, rate, comparison.guideThreshold(), 0.2, 0.0);
        auto takePhrases = findPhrases (comparison.take(), 0, window, rate, comparison.takeThreshold(), 0.2, 0.0);

        const auto shortest = (juce::int64) (rate * 0.12);
        takePhrases.erase (std::remove_if (takePhrases.begin(), takePhrases.end(),
                                           [shortest] (const auto& p) { return p.second - p.first < shortest; }),
                           takePhrases.end());
        r.phrases = (int) takePhrases.size();

        // Each take phrase goes to the guide phrase after the last match that it overlaps
        // most, once shifted, when the take's own sound agrees: its first 0.3 s must fit the
        // guide where the phrase is to start, and its last 0.3 s where it is to end, or the
        // phrase only moves.
        const auto edge = samplesOf (rate, 0.3), pause = samplesOf (rate, 0.15);
        const auto reach = samplesOf (rate, 0.25), agree = samplesOf (rate, 0.02);
        const auto supports = [&] (juce::int64 from, juce::int64 to, juce::int64 move)
        {
            const auto lag = edgeLag (comparison, from, to, move, reach);
            return lag && std::abs (*lag - move) <= agree;
        };

        std::vector<warp::Anchor> anchors;
        size_t firstCandidate = 0;
        for (auto [ts, te] : takePhrases)
        {
            auto pick = guidePhrases.size();
            double pickScore = 0.4;
            for (auto g = firstCandidate; g < guidePhrases.size(); ++g)
            {
                const auto [gs, ge] = guidePhrases[g];
                const auto overlap = std::min (ge, te + shift) - std::max (ts + shift, gs);
                const auto score = (double) overlap / (double) std::max ((juce::int64) 1, std::min (ge - gs, te - ts));
                if (score > pickScore)
                {
                    pickScore = score;
                    pick = g;
                }
            }
            if (pick == guidePhrases.size())
                continue;

            const auto [gs, ge] = guidePhrases[pick];
            if (! supports (ts - pause, std::min (te, ts + edge), gs - ts))
                continue;

            const auto ratio = (double) (ge - gs) / (double) std::max ((juce::int64) 1, te - ts);
            const bool fits = ratio >= 0.85 && ratio <= 1.2 && supports (std::max (ts, te - edge), te + pause, ge - te);
            const auto targetEnd = fits ? ge : gs + (te - ts);

            // Sources count from the clip's present start, targets from its new start.
            anchors.push_back ({ attempt.from + ts - clip.start, attempt.from + gs - r.newStart });
            anchors.push_back ({ attempt.from + te - clip.start, attempt.from + targetEnd - r.newStart });
            ++r.matched;
            firstCandidate = pick + 1;
        }

        r.anchors = warp::buildMap (std::move (anchors), clip.length, rate);
        r.note = juce::String (r.matched) + TRANS (" frasi su ") + juce::String (r.phrases) + TRANS (" agganciate alla guida");
    });
}

} // namespace vesk
