/*
 * Cuts dialogue into male and female segments by loudness and pitch. split averages the channels
 * and passes them to classify, which resamples to 16 kHz, groups loud frames into stretches, finds
 * a boundary between the voices, labels the stretches and merges neighbours with equal labels.
 * Positions are frame indices, 320 samples apart at 16 kHz, until classify converts them back to
 * the source rate. Labelling has to precede merging, because segmentOf takes the gender of a whole
 * run from its first stretch.
 */
#include "processing/voices/VoiceSplit.h"

#include "processing/voices/Pitch.h"

#include <algorithm>
#include <cmath>

namespace vesk::voices
{
namespace
{
constexpr int hop = 320;           // 20 ms at 16 kHz
constexpr int levelWindow = 512;
constexpr int unlabelled = -1, male = 0, female = 1;

/** Active frames that belong together, with what was heard in them. */
struct Stretch
{
    int first = 0, last = 0;       // frame indices
    std::vector<float> pitches;    // of its active frames that showed one
    float pitch = 0.0f;            // 0 when too few frames showed one
    int label = unlabelled;
    bool uncertain = false;
};

// Takes a copy because nth_element reorders it. With an even count the upper middle value wins:
// 100, 200, 300, 400 gives index 2, so 300.
float upperMedian (std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

double levelDb (const float* frame)
{
    double sum = 0.0;
    for (int i = 0; i < levelWindow; ++i)
        sum += (double) frame[i] * frame[i];
    const double rms = std::sqrt (sum / levelWindow);
    return rms > 0.0 ? std::max (20.0 * std::log10 (rms), -120.0) : -120.0;
}

std::vector<Stretch> activeStretches (const std::vector<float>& y, int lastFrame, const Params& params)
{
    std::vector<double> levels ((size_t) lastFrame + 1);
    for (int k = 0; k <= lastFrame; ++k)
        levels[(size_t) k] = levelDb (y.data() + (size_t) k * hop);

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    // The 95th percentile rather than the maximum, so a few peaks do not set the threshold. A loud
    // level of -15 dB gives -45 dB; one of -40 dB stops at the -50 dB floor, which also keeps
    // digital silence (-120 dB) inactive.
    const double loud = sorted[(size_t) (0.95 * lastFrame)];
    const double threshold = std::max (loud - 30.0, -50.0);
    const auto gap = std::max ((long) 2, std::lround (params.minGapS * analysisRate / hop));

    std::vector<Stretch> stretches;
    for (int k = 0; k <= lastFrame; ++k)
    {
        if (! (levels[(size_t) k] > threshold))
            continue;
        // The default gap is 0.12 x 16000 / 320 = 6 frames. After an active frame 10, frame 16
        // leaves five quiet ones and joins the stretch; frame 17 leaves six and opens a new one.
        if (stretches.empty() || k - stretches.back().last - 1 >= gap)
            stretches.push_back ({ k, k, {}, 0.0f, unlabelled, false });
        auto& stretch = stretches.back();
        stretch.last = k;
        const auto pitch = estimatePitch (y.data() + (size_t) k * hop);
        if (pitch > 0.0f)
            stretch.pitches.push_back (pitch);
    }

    // At least six pitched frames are needed, so that a stray estimate cannot decide a stretch.
    for (auto& stretch : stretches)
        stretch.pitch = stretch.pitches.size() > 5 ? upperMedian (stretch.pitches) : 0.0f;
    return stretches;
}

// The boundary between the voices: the geometric middle of two clear pitch groups, else
// the fixed one.
double boundaryOf (const std::vector<Stretch>& stretches, const Params& params)
{
    // In logarithms a distance is a frequency ratio and a mean is a geometric mean.
    std::vector<double> logs;
    for (auto& s : stretches)
        if (s.pitch > 0.0f)
            logs.push_back (std::log ((double) s.pitch));
    if (logs.size() < 2)
        return params.boundaryHz;

    // Two-means grouping, seeded with the extremes and limited to twelve rounds. Ties go to the
    // low group.
    auto [lowest, highest] = std::minmax_element (logs.begin(), logs.end());
    double low = *lowest, high = *highest;
    for (int round = 0; round < 12; ++round)
    {
        double lowSum = 0.0, highSum = 0.0;
        int lowCount = 0, highCount = 0;
        for (auto v : logs)
        {
            if (std::abs (v - high) < std::abs (v - low))
            {
                highSum += v;
                ++highCount;
            }
            else
            {
                lowSum += v;
                ++lowCount;
            }
        }
        // A group can be empty, as when all pitches are equal; it then keeps its centre instead of
        // dividing by zero.
        if (lowCount > 0)
            low = lowSum / lowCount;
        if (highCount > 0)
            high = highSum / highCount;
    }

    // Centres of 110 and 130 Hz are a ratio of 1.18 apart and count as one voice; 110 and 220 Hz
    // give a boundary of about 155.6 Hz.
    if (high - low < std::log (1.25))
        return params.boundaryHz;
    return std::min (std::max (std::exp ((high + low) / 2.0), params.minBoundaryHz), params.maxBoundaryHz);
}

void label (std::vector<Stretch>& stretches, double boundary, const Params& params)
{
    for (auto& s : stretches)
    {
        if (s.pitch <= 0.0f)
            continue;
        // With the default boundary of 165 Hz and margin of 1.08, female starts above 178.2 Hz and
        // male below about 152.8 Hz; between them the neighbours decide.
        const double ratio = s.pitch / boundary;
        if (ratio > params.margin)
            s.label = female;
        else if (ratio < 1.0 / params.margin)
            s.label = male;
        else
            s.uncertain = true;
    }

    // A stretch the pitch did not decide follows the voice before it; those before any
    // decided one take the first clear voice after them, or male.
    int previous = unlabelled;
    for (auto& s : stretches)
    {
        if (s.label == unlabelled)
            s.label = previous;
        previous = s.label;
    }
    int next = unlabelled;
    for (auto s = stretches.rbegin(); s != stretches.rend(); ++s)
    {
        if (s->label == unlabelled)
            s->label = next;
        if (s->pitch > 0.0f && ! s->uncertain)
            next = s->label;
    }
    for (auto& s : stretches)
        if (s.label == unlabelled)
            s.label = male;
}

Segment segmentOf (std::vector<Stretch>::const_iterator first, std::vector<Stretch>::const_iterator end)
{
    Segment segment;
    segment.female = first->label == female;

    std::vector<float> pitches;
    // Only stretches with a pitch of their own count as evidence. Of 20 such frames, 6 doubtful
    // ones are still accepted (60 > 60 is false), while 7 make the segment uncertain.
    size_t evidence = 0, doubtful = 0;
    for (auto s = first; s != end; ++s)
    {
        pitches.insert (pitches.end(), s->pitches.begin(), s->pitches.end());
        if (s->pitch > 0.0f)
        {
            evidence += s->pitches.size();
            if (s->uncertain)
                doubtful += s->pitches.size();
        }
    }
    segment.pitchHz = upperMedian (std::move (pitches));
    segment.uncertain = evidence < 15 || 10 * doubtful > 3 * evidence;
    return segment;
}
} // namespace

std::vector<Segment> classify (const float* samples, juce::int64 count, double rate, const Params& params)
{
    // The negated comparison also rejects NaN, and infinity is ruled out before the cast to an
    // integer, which would be undefined for it.
    if (samples == nullptr || ! (rate > 0.0) || ! std::isfinite (rate) || count < (juce::int64) rate / 4)
        return {};

    const auto y = toAnalysisRate (samples, count, rate);
    // The last frame with all 779 samples inside y; both levelDb and estimatePitch rely on this
    // bound.
    const auto lastFrame = ((juce::int64) y.size() - pitchFrameLength) / hop;
    if (lastFrame < 2)
        return {};

    auto stretches = activeStretches (y, (int) lastFrame, params);
    if (stretches.empty())
        return {};
    label (stretches, boundaryOf (stretches, params), params);

    const auto toSource = [rate] (double analysisSample) { return (juce::int64) std::llround (analysisSample * rate / analysisRate); };
    std::vector<Segment> segments;
    juce::int64 start = 0;
    for (auto first = stretches.cbegin(); first != stretches.cend();)
    {
        auto end = first;
        while (end != stretches.cend() && end->label == first->label)
            ++end;

        auto segment = segmentOf (first, end);
        auto cut = count;
        if (end != stretches.cend())
        {
            // The silence runs from the end of the last active level window to the next active
            // frame. At 48 kHz, with frames 10 and 20, that is 11136 to 19200, so the cut is at
            // 15168. The clamp keeps lengths from going negative.
            cut = (toSource ((double) std::prev (end)->last * hop + levelWindow) + toSource ((double) end->first * hop)) / 2;
            cut = std::min (std::max (cut, start), count);
        }
        segment.start = start;
        segment.length = cut - start;
        segments.push_back (segment);
        start = cut;
        first = end;
    }
    return segments;
}

std::vector<Segment> split (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 count,
                            double sampleRate, const Params& params)
{
    const int channels = buffer.getNumChannels();
    const auto available = (juce::int64) buffer.getNumSamples() - start;
    // A start beyond the buffer makes available negative, so the check below returns before any
    // pointer is taken.
    const auto length = std::min (count, available);
    if (channels < 1 || start < 0 || length <= 0)
        return {};

    std::vector<float> mono ((size_t) length, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* source = buffer.getReadPointer (ch, (int) start);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] += source[i];
    }
    for (auto& s : mono)
        s /= (float) channels;

    return classify (mono.data(), length, sampleRate, params);
}

} // namespace vesk::voices
