#include "processing/GuideAlignment.h"

#include "dsp/AudioAnalysis.h"
#include "model/EditScope.h"
#include "model/Project.h"
#include "model/TrackRole.h"
#include "processing/GuideMatch.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
bool isGuide (const Track& track) { return track.live->trackType.load() == roleGuide; }

// The clips the takes are measured against: those of the unmuted guide tracks.
std::vector<const Clip*> guideClipsOf (const Session& session)
{
    std::vector<const Clip*> clips;
    for (auto& track : session.tracks)
        if (isGuide (track) && ! track.live->mute.load())
            for (auto& clip : track.clips)
                clips.push_back (&clip);
    return clips;
}

// What both modes do first: find the clip, render it and the guide around it, match them.
struct Attempt
{
    const Clip* clip = nullptr;
    juce::int64 from = 0;      // the window's first timeline sample
    juce::AudioBuffer<float> guide, take;
    GuideMatch match;
    juce::String note;         // why the clip is not aligned; empty when it is matched
};

Attempt matchClip (Project& project, const std::vector<const Clip*>& guideClips, juce::int64 clipId,
                   double maxShiftSeconds, double minSimilarity, bool refuseMissingFile)
{
    Attempt attempt;
    int trackIndex = -1;
    const auto* clip = project.findClip (clipId, &trackIndex);

    if (clip == nullptr || clip->asset == nullptr || (refuseMissingFile && clip->asset->missing))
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
    attempt.guide = renderClipsMono (near, from, to - from);
    attempt.take = renderClipsMono ({ clip }, from, to - from);
    attempt.match = matchToGuide (attempt.guide, attempt.take, rate, maxShiftSeconds);

    if (! attempt.match.found || attempt.match.similarity < minSimilarity)
        attempt.note = TRANS ("somiglianza troppo bassa (") + juce::String (attempt.match.similarity, 2) + ")";
    return attempt;
}

double limitShift (double seconds) { return seconds >= 0.0 ? seconds : 0.0; }   // NaN too
} // namespace

void alignClipsToGuide (std::vector<AlignResult>& results, Project& project, const std::vector<juce::int64>& clipIds,
                        double maxShiftSeconds, double minSimilarity, bool fitLength)
{
    JUCE_ASSERT_MESSAGE_THREAD

    results.clear();
    const auto guideClips = guideClipsOf (project.session);
    if (guideClips.empty())
        return;

    const auto rate = project.session.sampleRate;
    maxShiftSeconds = limitShift (maxShiftSeconds);
    std::vector<std::pair<size_t, juce::int64>> placed;   // result index, new start

    for (auto id : clipIds)
    {
        auto& r = results.emplace_back();
        r.clipId = id;

        const auto attempt = matchClip (project, guideClips, id, maxShiftSeconds, minSimilarity, false);
        r.offsetMs = attempt.match.lag * 1000.0 / rate;
        r.similarity = attempt.match.similarity;
        if (attempt.note.isNotEmpty())
        {
            r.note = attempt.note;
            continue;
        }

        const auto& clip = *attempt.clip;
        auto position = std::max ((juce::int64) 0, (juce::int64) std::llround (attempt.match.lag) + clip.start);

        if (fitLength)
        {
            const auto guide = findActiveSpan (attempt.guide, rate, 30.0);
            const auto take = findActiveSpan (attempt.take, rate, 30.0);
            if (guide.found && take.found && take.end - take.start > (juce::int64) (rate * 0.3))
            {
                const auto ratio = (double) (guide.end - guide.start) / (double) (take.end - take.start);
                if (ratio >= 0.8 && ratio <= 1.25 && std::abs (ratio - 1.0) > 0.01)
                {
                    // The stretched take's speech onset lands on the guide's.
                    r.stretch = ratio;
                    const auto onsetInClip = attempt.from + take.start - clip.start;
                    position = std::max ((juce::int64) 0, attempt.from + guide.start - std::llround ((double) onsetInClip * ratio));
                    r.newStart = position;
                }
            }
        }

        r.moved = true;
        r.note = r.stretch != 1.0 ? TRANS ("spostato e adattato") : TRANS ("spostato");
        placed.emplace_back (results.size() - 1, position);
    }

    if (placed.empty())
        return;

    // Clips to be stretched keep their place: the caller's render puts them at newStart.
    EditScope edit (project);
    edit.change();
    const auto snapshot = project.captureAutoFollow();
    for (auto& [index, position] : placed)
        if (results[index].stretch == 1.0)
            if (auto* clip = project.findClip (results[index].clipId))
                clip->start = position;
    project.followAutomation (snapshot);
}

void alignPhrasesToGuide (std::vector<PhraseAlignResult>& results, Project& project,
                          const std::vector<juce::int64>& clipIds, double maxShiftSeconds, double minSimilarity)
{
    JUCE_ASSERT_MESSAGE_THREAD

    results.clear();
    const auto guideClips = guideClipsOf (project.session);
    if (guideClips.empty())
        return;

    const auto rate = project.session.sampleRate;
    maxShiftSeconds = limitShift (maxShiftSeconds);

    for (auto id : clipIds)
    {
        auto& r = results.emplace_back();
        r.clipId = id;

        const auto attempt = matchClip (project, guideClips, id, maxShiftSeconds, minSimilarity, true);
        r.offsetMs = attempt.match.lag * 1000.0 / rate;
        r.similarity = attempt.match.similarity;
        if (attempt.note.isNotEmpty())
        {
            r.note = attempt.note;
            continue;
        }

        const auto& clip = *attempt.clip;
        const auto shift = (juce::int64) std::llround (attempt.match.lag);
        r.newStart = std::max ((juce::int64) 0, shift + clip.start);

        const auto window = (juce::int64) attempt.guide.getNumSamples();
        const auto guidePhrases = findPhrases (attempt.guide, 0, window, rate, -42.0f, 0.2, 0.0);
        auto takePhrases = findPhrases (attempt.take, 0, window, rate, -42.0f, 0.2, 0.0);

        const auto shortest = (juce::int64) (rate * 0.12);
        takePhrases.erase (std::remove_if (takePhrases.begin(), takePhrases.end(),
                                           [shortest] (const auto& p) { return p.second - p.first < shortest; }),
                           takePhrases.end());
        r.phrases = (int) takePhrases.size();

        // Each take phrase goes to the guide phrase after the last match that it overlaps
        // most, once shifted.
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
            const auto ratio = (double) (ge - gs) / (double) std::max ((juce::int64) 1, te - ts);
            const auto targetEnd = ratio >= 0.85 && ratio <= 1.2 ? ge : gs + (te - ts);

            // Sources count from the clip's present start, targets from its new start.
            anchors.push_back ({ attempt.from + ts - clip.start, attempt.from + gs - r.newStart });
            anchors.push_back ({ attempt.from + te - clip.start, attempt.from + targetEnd - r.newStart });
            ++r.matched;
            firstCandidate = pick + 1;
        }

        r.anchors = warp::buildMap (std::move (anchors), clip.length, rate);
        r.note = juce::String (r.matched) + TRANS (" frasi su ") + juce::String (r.phrases) + TRANS (" agganciate alla guida");
    }
}

} // namespace vesk
