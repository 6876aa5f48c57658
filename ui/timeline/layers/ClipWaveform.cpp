// A clip's waveform in its block: columns of the peaks of its samples or of its overview.

#include "ui/timeline/layers/ClipWaveform.h"

#include "dsp/DbLaw.h"
#include "engine/ClipPlayback.h"
#include "ui/timeline/layers/PaintKit.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

using paintkit::across;

namespace
{
constexpr double firstOverviewSpp = 64.0;   // from here on the overview, below it the samples
} // namespace

// Renders a block of one sample at p through the playback code, so the drawn level cannot drift
// from the heard one.
float envelopeGain (const Clip& clip, juce::int64 p)
{
    float gain = 1.0f;
    renderEnvelopeGains (clip.env, p, 1, &gain);
    return gain;
}

void ClipWaveform::draw (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area, const LaneFrame& frame)
{
    const auto visible = frame.extent;
    if (clip.asset == nullptr)
        return;

    const auto& asset = *clip.asset;
    // A missing asset gives its channel count from its own field, so the choice between halves and
    // summary does not rest on its sample buffer.
    const auto channels = asset.missing ? asset.channels : asset.buffer.getNumChannels();

    if (channels > 1 && area.getHeight() >= 40.0f)
    {
        // Two pixels stay between the halves: an area 42 high gives halves of 20, the second
        // starting at 22.
        const auto half = (area.getHeight() - 2.0f) / 2.0f;
        paintColumns (g, clip, area.withHeight (half), frame, 0);
        paintColumns (g, clip, area.withTrimmedTop (half + 2.0f).withHeight (half), frame, 1);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (across ({ area.getX(), area.getY() + half, area.getWidth(), 2.0f }, visible.getX() - 1.0f,
                            visible.getRight() + 1.0f));
    }
    else
    {
        paintColumns (g, clip, area, frame, -1);
    }
}

void ClipWaveform::paintColumns (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> a, const LaneFrame& frame,
                                 int channel)
{
    const auto v = frame.extent;
    if (clip.asset == nullptr)
        return;

    const auto region = g.getClipBounds();
    if ((float) region.getY() >= a.getBottom() || (float) region.getBottom() <= a.getY())
        return;

    const auto& asset = *clip.asset;
    const auto& buffer = asset.buffer;
    const auto half = a.getHeight() / 2.0f;
    const auto centre = a.getY() + half;
    // One pixel stays free above and below full scale: in a height of 40, half is 20 and k is 19.
    const auto k = half - 1.0f;
    const auto clipGain = dbToGain (clip.gainDb);
    const auto spp = frame.samplesPerPixel;
    // Rounding outwards keeps the partly covered pixels at both ends. The extra pixel around the
    // clip region does the same for its edges.
    const auto first = (int) std::floor (std::max ({ v.getX(), (float) region.getX() - 1.0f, a.getX() }));
    const auto last = (int) std::ceil (std::min ({ (float) region.getRight() + 1.0f, v.getRight(), a.getRight() }));

    // The overview level: the last whose bucket is at most one pixel, else the first.
    const Asset::OverviewLevel* level = nullptr;
    // This relies on the levels running from fine to coarse: with buckets of 64, 256 and 1024 at
    // 300 samples per pixel, 256 wins.
    for (auto& candidate : asset.overview)
        if (level == nullptr || candidate.samplesPerBin <= spp)
            level = &candidate;

    // Both ends are inclusive, so the caller must keep them within the buffer. hi and lo start at
    // 0, so a column always reaches the centre line.
    const auto readSampleRange = [&] (int ch, juce::int64 from, juce::int64 to, float& hi, float& lo)
    {
        const auto* data = buffer.getReadPointer (ch);
        for (auto s = from; s <= to; ++s)
        {
            hi = std::max (hi, data[s]);
            lo = std::min (lo, data[s]);
        }
    };

    const auto readBins = [] (const PeakRow& mins, const PeakRow& maxs, juce::int64 from,
                              juce::int64 to, float& hi, float& lo)
    {
        for (auto b = from; b <= to; ++b)
        {
            hi = std::max (hi, maxs[(size_t) b]);
            lo = std::min (lo, mins[(size_t) b]);
        }
    };

    // A column the clip region shows whole is blended into the picture's pixels as the
    // renderer blends a rectangle: its partly covered end pixels at their share of 256,
    // the others whole. The rectangle is moved to the picture as the renderer moves it.
    const auto direct = frame.pixels != nullptr && frame.pixels->pixelFormat == juce::Image::RGB
                        && (! frame.whole[0].isEmpty() || ! frame.whole[1].isEmpty());
    // Direct columns take this ink and the others the current colour of g, so the two must agree
    // or the waveform changes shade where the paths meet.
    const auto ink = frame.wholeInk.getPixelARGB();
    const auto shift = (-frame.pixelsOrigin).toFloat();
    // Returns false, with nothing drawn, when the column must go through the renderer instead.
    const auto writeColumn = [&] (juce::Rectangle<float> column)
    {
        const auto moved = column + shift;
        // Heights become 256ths of a pixel: 10.25 to 13.5 gives 2624 to 3456, so row 10 gets level
        // 191, rows 11 and 12 are whole and row 13 gets 128.
        const auto top = juce::roundToInt (256.0f * moved.getY()), bottom = juce::roundToInt (256.0f * moved.getBottom());
        if (bottom <= top)
            return false;

        const auto x = (int) column.getX();
        // The end is rounded up to take in a partly covered last row, then moved back to frame
        // coordinates, in which the whole rectangles are given.
        const auto pixelRows = juce::Range<int> (top >> 8, (bottom + 255) >> 8) + frame.pixelsOrigin.y;
        const auto inside = [&] (juce::Rectangle<int> r)
        {
            return x >= r.getX() && x < r.getRight() && pixelRows.getStart() >= r.getY() && pixelRows.getEnd() <= r.getBottom();
        };
        // One rectangle must hold the entire column. A column that straddles both is left to the
        // renderer.
        if (! inside (frame.whole[0]) && ! inside (frame.whole[1]))
            return false;

        const auto px = x - frame.pixelsOrigin.x;
        const auto blend = [&] (int row, int level)
        {
            // A column ending exactly on a row boundary gives level 0 for the row below it. That
            // row was not checked against the rectangles, so it must not be touched.
            if (level <= 0)
                return;
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (frame.pixels->getPixelPointer (px, row));
            if (level >= 255)
                pixel->blend (ink);
            else
                pixel->blend (ink, (juce::uint32) level);
        };
        if ((top >> 8) == (bottom >> 8))
        {
            blend (top >> 8, bottom - top);
            return true;
        }
        blend (top >> 8, (top & 255) == 0 ? 255 : 255 - (top & 255));
        for (auto row = (top >> 8) + 1; row < (bottom >> 8); ++row)
            blend (row, 255);
        blend (bottom >> 8, bottom & 255);
        return true;
    };

    for (int i = first; i < last; ++i)
    {
        // Source position of the pixel's left edge: with start 1000 and offset 200, timeline
        // sample 1500 is source sample 700.
        const auto s0 = frame.sampleAt ((double) i) - (double) clip.start + (double) clip.offset;
        auto t = std::max ((double) clip.offset, s0);
        auto u = std::min ((double) (clip.offset + clip.length), s0 + spp);
        if (t >= u)
            continue;

        float hi = 0.0f, lo = 0.0f;

        if (spp < firstOverviewSpp)
        {
            const auto from = (juce::int64) std::floor (t);
            const auto count = (juce::int64) buffer.getNumSamples();
            // At least two samples are read where the buffer allows, so neighbouring columns join
            // up when zoomed in: 10.2 to 10.7 reads samples 10 and 11. An empty buffer makes to -1
            // and nothing is read.
            const auto to = std::min (std::max (from + 1, (juce::int64) std::ceil (u)), count - 1);
            if (from >= 0 && from <= to)
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    if (channel < 0 || channel == ch)
                        readSampleRange (ch, from, to, hi, lo);
        }
        else if (level != nullptr && ! level->minL.empty())
        {
            const auto bins = (juce::int64) level->minL.size();
            const auto bucket = (double) level->samplesPerBin;
            const auto from = juce::jlimit<juce::int64> (0, bins - 1, (juce::int64) std::floor (t / bucket));
            // u is exclusive, hence the 1 taken off: with buckets of 256, samples 512 to 768 read
            // bin 2 alone. The outer max keeps at least one bin.
            const auto to = std::max (from, std::min ((juce::int64) std::floor ((u - 1.0) / bucket), bins - 1));
            const auto stereo = level->minR.size() == level->minL.size();

            // Channel -1 passes both tests and merges left and right into one range.
            if (channel <= 0)
                readBins (level->minL, level->maxL, from, to, hi, lo);
            if (channel != 0 && stereo)
                readBins (level->minR, level->maxR, from, to, hi, lo);
        }

        auto gain = clipGain;
        // One gain, taken at the pixel's middle, serves the whole column: s0 of 700 at 100 samples
        // per pixel asks for 750.
        if (! clip.env.empty())
            gain *= envelopeGain (clip, clip.offset + (juce::int64) (s0 - (double) clip.offset + spp / 2.0));

        // Limiting after the gain keeps boosted peaks inside the area.
        const auto y1 = centre - juce::jlimit (-1.0f, 1.0f, gain * hi) * k;
        const auto y2 = centre - juce::jlimit (-1.0f, 1.0f, gain * lo) * k;
        // The minimum height of one pixel draws silence as a thin line.
        const juce::Rectangle<float> column ((float) i, y1, 1.0f, std::max (y2 - y1, 1.0f));
        if (! direct || ! writeColumn (column))
            g.fillRect (column);
    }
}

} // namespace vesk
