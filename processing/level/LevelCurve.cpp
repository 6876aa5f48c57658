#include "processing/level/LevelCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk::level
{
namespace
{
constexpr double blockSeconds = 0.1;
constexpr float noSpeechBelow = -90.0f;
constexpr int anticipationBlocks = 5;

// Seconds as whole blocks, halves away from zero.
int blocksOf (double seconds)
{
    const double blocks = std::round (seconds / blockSeconds);
    return std::isfinite (blocks) ? (int) std::clamp (blocks, -1.0e9, 1.0e9) : 0;
}

double spreadOf (const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0.0;
    double mean = 0.0;
    for (auto v : values)
        mean += v;
    mean /= (double) values.size();
    double sum = 0.0;
    for (auto v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt (sum / (double) values.size());
}

// How far into a ramp of `length` blocks `steps` blocks are, 0..1; a ramp of no length is
// a step.
double rampWeight (double steps, int length)
{
    if (length <= 0)
        return steps > 0.0 ? 1.0 : 0.0;
    return std::clamp (steps / length, 0.0, 1.0);
}

// Which blocks are speech: loud enough against the track's own level statistics and, when
// enough loud blocks show a pitch, voiced or near a voiced block.
std::vector<double> markSpeech (const Series& series, const std::vector<float>& sorted, const Params& params,
                                std::vector<uint8_t>& speech)
{
    const auto n = series.lufs.size();
    const auto m = sorted.size() - 1;
    const double p10 = sorted[(size_t) (0.1 * (double) m)], p90 = sorted[(size_t) (0.9 * (double) m)];
    const bool wide = p90 - p10 >= 20.0;
    const double gate = std::max (p90 - params.gateBelowTopDb, params.gateFloorLufs);

    std::vector<uint8_t> nearVoice (n, 0);
    int loud = 0, loudVoiced = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (series.lufs[i] > gate)
        {
            ++loud;
            loudVoiced += series.voiced[i] != 0 ? 1 : 0;
        }
        if (series.voiced[i] != 0)
            for (size_t j = i >= 2 ? i - 2 : 0; j <= std::min (n - 1, i + 2); ++j)
                nearVoice[j] = 1;
    }
    const bool pitchTrusted = loudVoiced >= std::max (3, loud / 30);

    std::vector<double> levels;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = series.lufs[i];
        const bool aboveFloor = wide && t > p10 + params.speechAboveFloorDb;
        const bool quiet = wide && t < p10 + params.speechAboveFloorDb / 2.0;
        const bool candidate = pitchTrusted ? series.voiced[i] != 0 || (nearVoice[i] != 0 && ! quiet) || aboveFloor
                                            : ! wide || aboveFloor;
        if (t > gate && candidate)
        {
            speech[i] = 1;
            levels.push_back (t);
        }
    }
    return levels;
}

// The gain each block wants: a speech block's own, clamped and kept under the peak
// ceiling; other blocks hold the last one, those before the first speech take its gain,
// and those in the half second before a phrase take that phrase's (marked in held).
std::vector<double> wantedGains (const Series& series, const Curve& curve, const Params& params,
                                 std::vector<uint8_t>& held)
{
    const auto n = series.lufs.size();
    std::vector<double> wanted (n, 0.0);
    double carried = 0.0;
    int firstSpeech = -1;
    for (size_t i = 0; i < n; ++i)
    {
        if (curve.speech[i] != 0)
        {
            double d = std::max (-params.maxCutDb, std::min (params.maxBoostDb, curve.targetLufs - series.lufs[i]));
            if (d > 0.0)
                d = std::min (d, std::max (0.0, params.peakCeilingDb - series.peakDb[i]));
            carried = d;
            if (firstSpeech < 0)
                firstSpeech = (int) i;
        }
        wanted[i] = carried;
    }
    for (int i = 0; i < firstSpeech; ++i)
        wanted[(size_t) i] = wanted[(size_t) firstSpeech];

    int nextSpeech = -1;
    for (int i = (int) n - 1; i >= 0; --i)
    {
        if (curve.speech[(size_t) i] != 0)
            nextSpeech = i;
        else if (nextSpeech >= 0 && nextSpeech - i <= anticipationBlocks)
        {
            wanted[(size_t) i] = wanted[(size_t) nextSpeech];
            held[(size_t) i] = 1;
        }
    }
    return wanted;
}

// Rides the gain towards the wanted one with the reaction's time constants, starting only
// for a change past the threshold; a pause that is not held keeps the gain where it is.
void smooth (Curve& curve, const std::vector<double>& wanted, const std::vector<uint8_t>& held, const Params& params)
{
    static constexpr double falling[] = { 0.6, 0.3, 0.15 }, rising[] = { 1.2, 0.8, 0.4 };
    const auto reaction = (size_t) std::clamp (params.reaction, 0, 2);

    double gain = wanted.front();
    bool moving = false;
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        if (i == 0 || curve.speech[i] != 0 || held[i] != 0)
        {
            const double w = wanted[i];
            if (moving || std::abs (w - gain) >= params.moveThresholdDb)
            {
                moving = true;
                const double tau = w < gain ? falling[reaction] : rising[reaction];
                gain += (1.0 - std::exp (-blockSeconds / tau)) * (w - gain);
                if (std::abs (w - gain) < 0.15)
                    moving = false;
            }
        }
        else
        {
            moving = false;
        }
        curve.gains[i] = (float) gain;
    }
}

// Pulls every pause of at least the minimum length towards the pause gain: after a delay,
// down a ramp, and back up a ramp before the next phrase (none at the end of the track).
void dipPauses (Curve& curve, const Params& params)
{
    const int n = (int) curve.gains.size();
    const int minPause = blocksOf (params.minPauseS), delay = blocksOf (params.pauseDelayS);
    const int rampIn = blocksOf (params.pauseRampInS), rampOut = blocksOf (params.pauseRampOutS);

    for (int a = 0; a < n;)
    {
        if (curve.speech[(size_t) a] != 0)
        {
            ++a;
            continue;
        }
        int b = a;
        while (b < n && curve.speech[(size_t) b] == 0)
            ++b;

        if (b - a >= minPause)
        {
            for (int k = a; k < b; ++k)
            {
                const double out = b == n ? 1.0 : rampWeight (b - k, rampOut);
                const double in = a == 0 ? 1.0 : rampWeight (k - a - delay + 1, rampIn);
                const double w = std::min (in, out);
                if (w > 0.0)
                    curve.gains[(size_t) k] = (float) ((1.0 - w) * curve.gains[(size_t) k] + w * params.pauseGainDb);
            }
        }
        a = b;
    }
}
// The smoothed gain lags behind the wanted one, so on its own it could still lift a
// block's peak past the ceiling that the wanted gains respect: a raise is held under it.
void keepRaisesUnderCeiling (Curve& curve, const Series& series, const Params& params)
{
    for (size_t i = 0; i < curve.gains.size(); ++i)
        if (curve.gains[i] > 0.0f)
            curve.gains[i] = (float) std::min ((double) curve.gains[i], std::max (0.0, params.peakCeilingDb - series.peakDb[i]));
}
} // namespace

Curve computeCurve (const Series& series, const Params& params)
{
    const auto n = series.lufs.size();
    Curve curve;
    curve.gains.assign (n, 0.0f);
    curve.speech.assign (n, 0);

    std::vector<float> sorted;
    for (auto v : series.lufs)
        if (v > noSpeechBelow)
            sorted.push_back (v);
    if (sorted.empty())
        return curve;
    std::sort (sorted.begin(), sorted.end());

    const auto levels = markSpeech (series, sorted, params, curve.speech);
    curve.speechBlocks = (int) levels.size();
    if (! levels.empty())
    {
        auto ordered = levels;
        std::sort (ordered.begin(), ordered.end());
        curve.medianLufs = ordered[ordered.size() / 2];
    }
    curve.targetLufs = params.automaticTarget ? curve.medianLufs : params.targetLufs;
    curve.spreadBeforeDb = spreadOf (levels);

    std::vector<uint8_t> held (n, 0);
    const auto wanted = wantedGains (series, curve, params, held);
    smooth (curve, wanted, held, params);
    if (params.lowerPauses)
        dipPauses (curve, params);
    keepRaisesUnderCeiling (curve, series, params);

    std::vector<double> after;
    for (size_t i = 0; i < n; ++i)
        if (curve.speech[i] != 0)
            after.push_back ((double) series.lufs[i] + curve.gains[i]);
    curve.spreadAfterDb = spreadOf (after);
    return curve;
}

std::vector<CurvePoint> thinCurve (const std::vector<float>& gains, double sampleRate, const Params& params)
{
    const auto n = gains.size();
    if (n == 0)
        return {};

    std::vector<uint8_t> kept (n, 0);
    kept.front() = kept.back() = 1;

    // Ramer-Douglas-Peucker with a stack of spans, so that a long track cannot run deep.
    std::vector<std::pair<size_t, size_t>> spans;
    if (n > 2)
        spans.emplace_back (0, n - 1);
    while (! spans.empty())
    {
        const auto [a, b] = spans.back();
        spans.pop_back();

        size_t farthest = a;
        double distance = -1.0;
        for (size_t j = a + 1; j < b; ++j)
        {
            const double onLine = gains[a] + (double) (gains[b] - gains[a]) * (double) (j - a) / (double) (b - a);
            const double d = std::abs ((double) gains[j] - onLine);
            if (d > distance)
            {
                distance = d;
                farthest = j;
            }
        }
        if (distance > params.thinToleranceDb)
        {
            kept[farthest] = 1;
            if (b - farthest > 1)
                spans.emplace_back (farthest, b);
            if (farthest - a > 1)
                spans.emplace_back (a, farthest);
        }
    }

    std::vector<CurvePoint> points;
    for (size_t i = 0; i < n; ++i)
        if (kept[i] != 0)
            points.push_back ({ (juce::int64) std::llround (sampleRate * ((double) i * blockSeconds)), gains[i] });
    return points;
}

} // namespace vesk::level
