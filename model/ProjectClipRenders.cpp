// The stretch, range and warp renders of one clip, on the common render frame.

#include "model/ProjectClipRenders.h"

#include "dsp/Warp.h"
#include "dsp/Wsola.h"
#include "media/MediaPaths.h"
#include "model/ClipRender.h"
#include "model/EditScope.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Besides naming the file, this suffix tells runClipRender to number repeated edits, so both
// places must use the same constant.
constexpr const char* rangeEditSuffix = "_ed";

// The envelope's value at source position x: constant outside its points, linear in dB
// between them.
float envelopeValueAt (const std::vector<EnvPoint>& env, juce::int64 x)
{
    // Needs a non-empty envelope sorted by time. The two early returns leave x after the first
    // point and not past the last, so the search below finds a point and that point has one before
    // it.
    if (x <= env.front().time)
        return env.front().value;
    if (x > env.back().time)
        return env.back().value;

    const auto after = std::find_if (env.begin(), env.end(), [x] (const EnvPoint& p) { return p.time >= x; });
    const auto& b = *after;
    const auto& a = *(after - 1);
    // The span is at least 1, so two points at the same time cannot cause a division by zero.
    // Between 0 dB at 0 and -6 dB at 1000, position 250 gives -1.5 dB.
    const auto span = b.time - a.time < 2 ? 1.0 : (double) (b.time - a.time);
    return a.value + (float) ((double) (b.value - a.value) * (double) (x - a.time) / span);
}

// Puts the clip's envelope onto a new file of newLength samples that holds the old range
// [offset, offset + oldLength) with position p moved to place (p - offset): end points
// carry the values at the old range's ends, inner points keep their values.
template <typename Place>
void rebuildEnvelope (Clip& clip, juce::int64 oldLength, juce::int64 newLength, Place place)
{
    // No envelope stays no envelope; the lookup below also needs at least one point.
    if (clip.env.empty())
        return;

    const auto& env = clip.env;
    // Reads clip.offset as the start of the old range, so it must run before the offset is reset
    // to 0. With offset 1000, old length 4000 and a stretch to double, a point at 2000 goes to
    // place (1000) = 2000 and the end point to 8000.
    std::vector<EnvPoint> rebuilt { { 0, envelopeValueAt (env, clip.offset) } };
    for (const auto& p : env)
        if (p.time > clip.offset && p.time < clip.offset + oldLength)
            rebuilt.push_back ({ place (p.time - clip.offset), p.value });
    rebuilt.push_back ({ newLength, envelopeValueAt (env, clip.offset + oldLength) });

    clip.env = std::move (rebuilt);
}

// Tape-like change of speed: length * ratio samples read at 1 / ratio input samples each.
juce::AudioBuffer<float> varispeed (const Asset& asset, int offset, int length, double ratio)
{
    const auto input = clipAudio (asset, offset, length);
    // At least one sample is produced, however short the input. 48000 samples at ratio 1.5 give
    // 72000, each step reading about 0.667 input samples, so the sound gets longer and lower.
    const auto outLength = (int) std::max ((juce::int64) 1, (juce::int64) std::llround ((double) length * ratio));

    juce::AudioBuffer<float> out (input.getNumChannels(), outLength);
    out.clear();

    // The interpolator answers for a position two input samples back: feeding it the
    // first two samples first makes output k the input at k / ratio.
    constexpr int lead = 2;
    static_assert (juce::LagrangeInterpolator::getBaseLatency() == (float) lead);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        const auto* data = input.getReadPointer (ch);
        // A clip of one sample can only supply one of the two lead samples.
        const int primed = std::min (lead, length);
        float discarded[lead];
        interpolator.process (1.0, data, discarded, primed, length, 0);

        const float silence = 0.0f;
        const bool anyLeft = length > primed;
        // Goes on where the priming stopped, with the interpolator's state kept between the two
        // calls. When the clip had no more than the lead samples, a single zero stands in as
        // input, so the pointer is never past the data.
        interpolator.process (1.0 / ratio, anyLeft ? data + primed : &silence, out.getWritePointer (ch), outLength,
                              anyLeft ? length - primed : 1, 0);
    }

    return out;
}

} // namespace

juce::String ProjectClipRenders::rateChangedSince (double launchRate) const
{
    // Differences up to half a hertz count as the same rate. An empty string means unchanged, so
    // callers can test and report the same value.
    return std::abs (context.session.sampleRate - launchRate) > 0.5
               ? TRANS ("La frequenza di campionamento e' cambiata durante l'elaborazione.")
               : juce::String();
}

// Returns the reason why a clip cannot be rendered, or an empty string if it can. Callers rely on
// the empty result to mean that the clip exists, has an asset and is at least one sample long.
juce::String ProjectClipRenders::clipRenderRefusal (juce::int64 clipId)
{
    int index = -1;
    const auto* clip = context.findClip (clipId, &index);

    if (clip == nullptr || clip->asset == nullptr || clip->length < 1)
        return TRANS ("Clip non valido.");
    if (! context.session.tracks[(size_t) index].isEditable())
        return TRANS ("La traccia e' bloccata: sbloccala per modificare i suoi clip.");
    if (clip->asset->missing)
        return TRANS ("Il file di questo clip non e' stato trovato: ricollegalo con File > Ricollega i media.");
    return {};
}

void ProjectClipRenders::runClipRender (juce::int64 clipId, const juce::String& refusal, const juce::String& suffix,
                             const juce::File& folder, juce::int64 newStart,
                             std::function<juce::AudioBuffer<float> (const ClipSource&, juce::String& error)> render,
                             std::function<void (Clip&, const Asset&, const ClipSource&)> apply,
                             std::function<void (juce::String)> done)
{
    // The frame shared by stretch, range and warp. render makes the new audio from the source
    // noted at launch, and apply adapts the clip's lengths and positions to it. The asset, the
    // offset and an optional new start are set here, so the callbacks need not do it.
    JUCE_ASSERT_MESSAGE_THREAD

    if (refusal.isNotEmpty())
    {
        if (done)
            done (refusal);
        return;
    }

    // Used without a null check: an empty refusal has already established that the clip and its
    // asset exist.
    const auto* launched = context.findClip (clipId);
    const ClipSource source { launched->asset, (int) launched->offset, (int) launched->length };
    // A range edit of an edited file goes on numbering ("voce_ed2") instead of adding "_ed"
    // again; the other suffixes say what was done (a ratio, a warp) and are kept each time.
    const auto name = suffix == rangeEditSuffix ? numberedRenderName (source.asset->name, suffix)
                                                : RenderName { legalFileName (source.asset->name + suffix), 1 };
    const auto rate = context.session.sampleRate;
    const auto cache = context.cacheFolder();

    context.runAsync ([this, clipId, source, folder, name, rate, cache, newStart, render = std::move (render),
               apply = std::move (apply), done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        juce::String error;
        std::shared_ptr<Asset> asset;

        const auto audio = render (source, error);
        // A render that sets an error gets no file. The asset then stays null, and the completion
        // reports the error without touching the clip.
        if (error.isEmpty())
            asset = writeRender (audio, folder, name.prefix, rate, cache, error, name.firstNumber);

        return [this, clipId, source, asset, error, rate, newStart, apply = std::move (apply),
                done = std::move (done)] (JobFate fate)
        {
            const auto finish = [&done] (const juce::String& text)
            {
                if (done)
                    done (text);
            };

            // Ids start again with every session: a clip of another one is not ours.
            auto* clip = fate != JobFate::otherSession ? context.findClip (clipId) : nullptr;
            // The error text comes first, so the message about a missing clip appears only when
            // the render itself had nothing to report.
            if (asset == nullptr || clip == nullptr)
                return finish (error.isNotEmpty() ? error : TRANS ("Il clip non c'e' piu'."));

            // The file holds samples at the launch rate.
            if (const auto moved = rateChangedSince (rate); moved.isNotEmpty())
                return finish (moved);

            {
                EditScope edit (context.frame);
                edit.change();
                auto& c = *context.findClip (clipId);
                // Must come before the offset is reset: the callbacks use c.offset to turn old
                // file positions into positions in the new file.
                apply (c, *asset, source);
                c.asset = asset;
                c.offset = 0;
                // A negative newStart leaves the clip where it is on the timeline.
                if (newStart >= 0)
                    c.start = newStart;
            }
            finish ({});
        };
    });
}

void ProjectClipRenders::stretchClip (juce::int64 clipId, double ratio, bool keepPitch, const juce::File& folder,
                           std::function<void (juce::String)> done, juce::int64 newStart)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto r = juce::jlimit (0.25, 4.0, ratio);
    const auto rate = context.session.sampleRate;

    // The suffix gives the clamped ratio in percent: 1.5 becomes "_x150", and a request for 10 is
    // limited to 4 and becomes "_x400".
    runClipRender (clipId, clipRenderRefusal (clipId), "_x" + juce::String (std::lround (r * 100.0)), folder, newStart,
        [r, keepPitch, rate] (const ClipSource& source, juce::String&)
        {
            return keepPitch ? wsolaStretch (source.asset->buffer, source.offset, source.length, r, rate)
                             : varispeed (*source.asset, source.offset, source.length, r);
        },
        [r] (Clip& c, const Asset& rendered, const ClipSource& source)
        {
            const auto newLength = rendered.getLength();
            const auto scaled = [r] (juce::int64 x) { return (juce::int64) std::llround ((double) x * r); };

            // The new length comes from the rendered file rather than from the ratio, so the last
            // envelope point lies on the file's real end.
            rebuildEnvelope (c, source.length, newLength, scaled);
            // Tested while c.length and c.offset still describe the old range; after the next line
            // the answer could differ. A sync point outside the clip is dropped.
            c.sync = c.syncPointInside() ? scaled (c.sync - c.offset) : -1;
            c.length = newLength;
            c.fadeIn = scaled (c.fadeIn);
            c.fadeOut = scaled (c.fadeOut);
        },
        std::move (done));
}

void ProjectClipRenders::processRange (juce::int64 clipId, juce::int64 from, juce::int64 to, RangeOp op, double value,
                            const juce::File& folder, std::function<void (juce::String)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto refusal = clipRenderRefusal (clipId);
    if (refusal.isEmpty())
    {
        // from and to count from the clip's start and not from the file's, so they are limited to
        // 0 and the clip's length. Reversed ends give a negative difference and are refused along
        // with ranges shorter than two samples.
        const auto length = context.findClip (clipId)->length;
        from = juce::jlimit ((juce::int64) 0, length, from);
        to = juce::jlimit ((juce::int64) 0, length, to);
        if (to - from < 2)
            refusal = TRANS ("Seleziona prima una porzione di audio.");
    }

    // The -1 keeps the clip's start: only samples inside the range change, and the file is as long
    // as the clip was at launch.
    runClipRender (clipId, refusal, rangeEditSuffix, folder, -1,
        [begin = (int) from, n = (int) (to - from), op, value] (const ClipSource& source, juce::String& error)
        {
            auto audio = source.audio();
            const auto channels = audio.getNumChannels();
            // -100 dB or less becomes a true zero instead of a tiny factor; -6 dB gives about 0.5.
            const auto toGain = [] (double db) { return db <= -100.0 ? 0.0f : (float) std::pow (10.0, db / 20.0); };

            float factor = 1.0f;
            if (op == RangeOp::Gain)
            {
                factor = toGain (value);
            }
            else if (op == RangeOp::Normalize)
            {
                // The peak is taken over all channels, so one factor serves them all and the
                // balance between them is kept.
                float peak = 0.0f;
                for (int ch = 0; ch < channels; ++ch)
                    peak = std::max (peak, audio.getMagnitude (ch, begin, n));

                if (peak < 0.00001f)
                {
                    // Setting the error is what stops the edit; the returned audio is then not
                    // written.
                    error = TRANS ("La selezione e' silenzio: non c'e' nulla da normalizzare.");
                    return audio;
                }
                // A target of -1 dB with a peak of 0.5 gives a factor of about 1.78. The limit of
                // 100, which is +40 dB, keeps a nearly silent range from being raised without
                // bound.
                factor = std::min (toGain (value) / peak, 100.0f);
            }

            for (int ch = 0; ch < channels; ++ch)
            {
                auto* range = audio.getWritePointer (ch, begin);
                switch (op)
                {
                    case RangeOp::Gain:
                    case RangeOp::Normalize:
                        juce::FloatVectorOperations::multiply (range, factor, n);
                        break;
                    case RangeOp::FadeIn:
                        // For n = 4 the factors are 0, 0.25, 0.5 and 0.75, so the sample after the
                        // range continues at full level. The fade out uses 1, 0.75, 0.5 and 0.25.
                        for (int j = 0; j < n; ++j)
                            range[j] *= (float) j / (float) n;
                        break;
                    case RangeOp::FadeOut:
                        for (int j = 0; j < n; ++j)
                            range[j] *= 1.0f - (float) j / (float) n;
                        break;
                    case RangeOp::Silence:
                        juce::FloatVectorOperations::clear (range, n);
                        break;
                    case RangeOp::Reverse:
                        std::reverse (range, range + n);
                        break;
                    case RangeOp::Invert:
                        juce::FloatVectorOperations::negate (range, range, n);
                        break;
                    case RangeOp::RemoveDc:
                    {
                        // Only the range's own mean is removed, one channel at a time. n is at
                        // least 2 here, so the division needs no guard.
                        double sum = 0.0;
                        for (int j = 0; j < n; ++j)
                            sum += range[j];
                        juce::FloatVectorOperations::add (range, (float) (-sum / n), n);
                        break;
                    }
                    default:
                        break;
                }
            }
            return audio;
        },
        [] (Clip& c, const Asset&, const ClipSource&)
        {
            // The new file begins at the clip's old first sample, so positions only move down by
            // the offset: with offset 2000 a point at 3500 goes to 1500. The values stay as they
            // are.
            for (auto& p : c.env)
                p.time -= c.offset;
            if (c.sync != -1)
                c.sync -= c.offset;
        },
        std::move (done));
}

void ProjectClipRenders::warpClip (juce::int64 clipId, std::vector<warp::Anchor> anchors, const juce::File& folder,
                        std::function<void (juce::String)> done, juce::int64 newStart)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto refusal = clipRenderRefusal (clipId);
    std::vector<warp::Anchor> map;
    // The map is built only for a clip that passed the checks, since its length is read here. An
    // empty map means there is nothing to warp, and it becomes a refusal so that no file is
    // written.
    if (refusal.isEmpty())
    {
        map = warp::buildMap (std::move (anchors), context.findClip (clipId)->length, context.session.sampleRate);
        if (map.empty())
            refusal = TRANS ("Nessun punto di ancoraggio spostato.");
    }

    const auto rate = context.session.sampleRate;

    // Both callbacks hold their own copy of the map: the first shapes the audio with it, the
    // second moves the clip's positions by it, so the two agree.
    runClipRender (clipId, refusal, "_warp", folder, newStart,
        [map, rate] (const ClipSource& source, juce::String&)
        {
            return warp::render (source.asset->buffer, source.offset, source.length, map, rate);
        },
        [map] (Clip& c, const Asset& rendered, const ClipSource& source)
        {
            const auto newLength = rendered.getLength();
            const juce::int64 oldLength = source.length;
            // Takes a position counted from the clip's start, which is why the offset is
            // subtracted before each call. The old length comes from the source noted at launch.
            const auto mapped = [&map, oldLength] (juce::int64 x) { return warp::mapPosition (map, oldLength, x); };

            // The sync point is checked against the old range, so this has to run before c.length
            // changes.
            c.sync = c.syncPointInside() ? mapped (c.sync - c.offset) : -1;
            rebuildEnvelope (c, oldLength, newLength, mapped);
            c.length = newLength;
            // Fades keep their length in samples and are not warped; they are only cut when the
            // new clip is shorter than the fade.
            c.fadeIn = std::min (c.fadeIn, newLength);
            c.fadeOut = std::min (c.fadeOut, newLength);
        },
        std::move (done));
}

} // namespace vesk
