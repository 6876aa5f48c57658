// Waveform columns of a clip, painted into an image and read back pixel by pixel, against
// a brute-force minimum and maximum of the loaded samples times gain and envelope.

#include "support/TimelineFixture.h"

#include "ui/timeline/layers/ClipPainter.h"

#include <cmath>
#include <optional>
#include <set>

using namespace vesk;

namespace
{
/** Quiet noise with a loud spike about every thousand samples, different on each channel,
    the spikes swelling and fading over about five seconds: the extremes of two different
    spans of it differ, so a column that reads the wrong span, level or channel shows. */
float spiky (int ch, juce::int64 i)
{
    auto h = (juce::uint32) i * 2654435761u + (juce::uint32) ch * 40503u + 12345u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;

    if (h % 1009u == 0)
    {
        const auto swell = 0.55f + 0.45f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) i / 250000.0);
        const auto size = (0.3f + 0.6f * (float) ((h / 1009u) % 1000u) / 1000.0f) * swell;
        return (h & 0x10000u) != 0 ? size : -size;
    }
    return (float) ((int) (h % 2001u) - 1000) / 20000.0f;
}

struct Column
{
    float y1 = 0, y2 = 0;
};

struct TimelineWaveform : test::TimelineFixture
{
    static constexpr float areaTop = 100.0f, areaHeight = 400.0f;

    std::shared_ptr<Asset> asset = loadWav ("punte", 48000 * 20, 2, spiky);

    juce::Rectangle<float> area (const Clip& clip) const
    {
        const auto r = view->clipBounds (0, clip);
        return { r.getX(), areaTop, r.getWidth(), areaHeight };
    }

    juce::Rectangle<float> visible() const { return { 264.0f, areaTop, (float) view->laneWidth(), areaHeight }; }

    juce::Image paintColumns (const Clip& clip, int channel)
    {
        return paint ([&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            ClipPainter (*view).paintWaveformColumns (g, clip, area (clip), visible(), channel);
        });
    }

    /** The column as the brute force sees it: bucket 0 reads the samples, else the span of
        whole buckets of that size that holds the column's source range. */
    std::optional<Column> expected (const Clip& clip, int i, int channel, int bucket) const
    {
        const auto spp = TimelineView::TestSeam::samplesPerPixel (*view);
        const auto s0 = (i - 264) * spp + TimelineView::TestSeam::viewStart (*view) - (double) clip.start + (double) clip.offset;
        const auto t = std::max ((double) clip.offset, s0);
        const auto u = std::min ((double) (clip.offset + clip.length), s0 + spp);
        if (t >= u)
            return std::nullopt;

        const auto n = (juce::int64) asset->buffer.getNumSamples();
        juce::int64 from, to;
        if (bucket == 0)
        {
            from = (juce::int64) std::floor (t);
            to = std::min (std::max (from + 1, (juce::int64) std::ceil (u)), n - 1);
        }
        else
        {
            const auto bins = (n + bucket - 1) / bucket;
            const auto b0 = juce::jlimit<juce::int64> (0, bins - 1, (juce::int64) std::floor (t / bucket));
            const auto b1 = std::max (b0, std::min ((juce::int64) std::floor ((u - 1) / bucket), bins - 1));
            from = b0 * bucket;
            to = std::min ((b1 + 1) * bucket, n) - 1;
        }

        float hi = 0, lo = 0;
        for (int ch = 0; ch < 2; ++ch)
            if (channel < 0 || channel == ch)
                for (auto s = from; s <= to; ++s)
                {
                    hi = std::max (hi, asset->buffer.getSample (ch, (int) s));
                    lo = std::min (lo, asset->buffer.getSample (ch, (int) s));
                }

        // Clip gain times the envelope, linear in dB between its points
        auto db = clip.gainDb;
        const auto p = clip.offset + (juce::int64) (s0 - (double) clip.offset + spp / 2);
        const auto& env = clip.env;
        if (p <= env.front().time)
            db += env.front().value;
        else if (p >= env.back().time)
            db += env.back().value;
        else
            for (size_t k = 0; k + 1 < env.size(); ++k)
                if (p < env[k + 1].time)
                {
                    db += env[k].value + (env[k + 1].value - env[k].value) * (float) (p - env[k].time)
                                             / (float) (env[k + 1].time - env[k].time);
                    break;
                }
        const auto gain = std::pow (10.0f, db / 20.0f);

        const auto half = areaHeight / 2, centre = areaTop + half, k = half - 1;
        return Column { centre - juce::jlimit (-1.0f, 1.0f, gain * hi) * k, centre - juce::jlimit (-1.0f, 1.0f, gain * lo) * k };
    }

    /** The largest bucket of the asset's overview that is at most spp. */
    int coarsestBucket (double spp) const
    {
        int bucket = asset->overview.front().samplesPerBin;
        for (auto& level : asset->overview)
            if (level.samplesPerBin <= spp)
                bucket = level.samplesPerBin;
        return bucket;
    }

    Clip placedClip() const
    {
        Clip clip;
        clip.id = 1;
        clip.asset = asset;
        clip.start = 96000;
        clip.offset = 48000;
        clip.length = 48000 * 15;
        clip.gainDb = -6.0f;
        clip.env = { { 48000, 0.0f }, { 48000 + 48000 * 7, -12.0f }, { 48000 * 16, -3.0f } };
        return clip;
    }
};

/** First and last row of column x with ink, or -1 when it has none. */
std::pair<int, int> inked (const juce::Image& image, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return { first, last };
}
} // namespace

TEST_F (TimelineWaveform, ColumnsMatchABruteForceOverSamplesAndOverview)
{
    ASSERT_NE (asset, nullptr);
    const auto clip = placedClip();

    struct Case { double spp; double viewStart; bool fromSamples; };
    const Case cases[] = {
        { 1.0, 96000.0 + 48000 * 3, true },
        { 10.0, 96000.0 + 48000 * 5 + 3, true },
        { 63.9, 50000.0, true },
        { 64.0, 50000.0, false },
        { 1000.0, 7.0, false },
        { 100000.0, 0.0, false },
    };

    for (auto& c : cases)
    {
        TimelineView::TestSeam::samplesPerPixel (*view) = c.spp;
        TimelineView::TestSeam::viewStart (*view) = c.viewStart;
        const auto bucket = c.fromSamples ? 0 : coarsestBucket (c.spp);
        const auto image = paintColumns (clip, -1);

        int columns = 0, telling = 0;
        for (int x = 264; x < 264 + view->laneWidth(); ++x)
        {
            const auto want = expected (clip, x, -1, bucket);
            const auto got = inked (image, x);
            if (! want)
            {
                EXPECT_EQ (got.first, -1) << "spp " << c.spp << " column " << x << " lies outside the clip";
                continue;
            }

            ++columns;
            const auto top = (int) std::floor (want->y1);
            const auto bottom = (int) std::ceil (want->y1 + std::max (want->y2 - want->y1, 1.0f)) - 1;
            EXPECT_NEAR (got.first, top, 1) << "spp " << c.spp << " column " << x;
            EXPECT_NEAR (got.second, bottom, 1) << "spp " << c.spp << " column " << x;

            // The other way of reading would have drawn this column elsewhere
            const auto other = expected (clip, x, -1, c.fromSamples ? 64 : (bucket == 64 ? 0 : 64));
            if (std::abs (other->y1 - want->y1) > 3 || std::abs (other->y2 - want->y2) > 3)
                ++telling;
        }
        EXPECT_GT (columns, 5) << "spp " << c.spp;
        EXPECT_GT (telling, 0) << "spp " << c.spp << ": the signal does not tell the two readings apart";
    }
}

TEST_F (TimelineWaveform, OverviewColumnsNeedNoSamples)
{
    ASSERT_NE (asset, nullptr);
    auto clip = placedClip();
    auto cleared = std::make_shared<Asset> (*asset);
    cleared->buffer.clear();
    auto clearedClip = clip;
    clearedClip.asset = cleared;

    for (auto spp : { 64.0, 1000.0, 100000.0 })
    {
        TimelineView::TestSeam::samplesPerPixel (*view) = spp;
        TimelineView::TestSeam::viewStart (*view) = 50000.0;
        const auto original = paintColumns (clip, -1);
        const auto fromOverview = paintColumns (clearedClip, -1);

        int differing = 0;
        for (int y = 0; y < original.getHeight(); ++y)
            for (int x = 0; x < original.getWidth(); ++x)
                differing += original.getPixelAt (x, y) != fromOverview.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "spp " << spp;
    }

    // Below 64 the columns do read the samples: cleared ones draw flat
    TimelineView::TestSeam::samplesPerPixel (*view) = 10.0;
    TimelineView::TestSeam::viewStart (*view) = 96000.0;
    const auto flat = paintColumns (clearedClip, -1);
    const auto x = (int) view->clipBounds (0, clip).getX() + 50;
    const auto extent = inked (flat, x);
    EXPECT_LE (extent.second - extent.first, 1);
    const auto full = inked (paintColumns (clip, -1), x);
    EXPECT_GT (full.second - full.first, 4);
}

TEST_F (TimelineWaveform, StereoHalvesFromFortyPixels)
{
    // Left +0.5, right -0.5 throughout
    auto dc = loadWav ("lati", 48000, 2, [] (int ch, juce::int64) { return ch == 0 ? 0.5f : -0.5f; });
    ASSERT_NE (dc, nullptr);
    Clip clip;
    clip.id = 1;
    clip.asset = dc;
    clip.length = 48000;
    TimelineView::TestSeam::samplesPerPixel (*view) = 100.0;
    const auto x = 300;

    const auto draw = [&] (float height)
    {
        return paint ([&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            ClipPainter (*view).drawClipWaveform (g, clip, { 264.0f, 200.0f, 480.0f, height }, lanes());
        });
    };

    // 40 px: left above the upper half's centre, right below the lower half's, a dark line between
    const auto halves = draw (40.0f);
    // Upper half 200..219 (centre 209.5), line 219..221, lower half 221..240 (centre 230.5);
    // half the swing of 8.5 px is 4.25 px
    for (int y = 200; y < 240; ++y)
    {
        const auto p = halves.getPixelAt (x, y);
        if (y == 219 || y == 220)
        {
            EXPECT_EQ (p.getRed(), 0) << "row " << y;
            EXPECT_NEAR (p.getAlpha(), 89, 2) << "row " << y;
        }
        else if ((y >= 206 && y <= 208) || (y >= 231 && y <= 233))
            EXPECT_EQ (p, juce::Colours::white) << "row " << y;
        else if (y < 205 || (y >= 210 && y < 230) || y >= 235)
            EXPECT_EQ (p.getAlpha(), 0) << "row " << y;
    }

    // 39 px: one waveform of both channels from +0.5 to -0.5 around the middle, no line
    const auto one = draw (39.0f);
    const auto centre = 200 + 19.5f, k1 = 19.5f - 1;
    const auto extent = inked (one, x);
    EXPECT_NEAR (extent.first, std::floor (centre - 0.5f * k1), 1);
    EXPECT_NEAR (extent.second, std::ceil (centre + 0.5f * k1) - 1, 1);
    for (int y = extent.first + 1; y < extent.second; ++y)
        EXPECT_EQ (one.getPixelAt (x, y), juce::Colours::white) << "row " << y;

    // Each half shows only its own channel
    const auto upper = paint ([&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        ClipPainter (*view).paintWaveformColumns (g, clip, { 264.0f, 200.0f, 480.0f, 100.0f }, lanes(), 1);
    });
    const auto onlyRight = inked (upper, x);
    EXPECT_GE (onlyRight.first, 249);
    EXPECT_NEAR (onlyRight.second, std::ceil (250 + 0.5f * 49) - 1, 1);
}

TEST_F (TimelineWaveform, NothingOutsideTheClipOrTheClipRegion)
{
    ASSERT_NE (asset, nullptr);
    const auto clip = placedClip();
    TimelineView::TestSeam::samplesPerPixel (*view) = 1000.0;

    // Only inside the graphics clip region
    const auto image = paint ([&] (juce::Graphics& g)
    {
        g.reduceClipRegion (600, 0, 50, 900);
        g.setColour (juce::Colours::white);
        ClipPainter (*view).paintWaveformColumns (g, clip, area (clip), visible(), -1);
    });
    for (int x = 0; x < image.getWidth(); ++x)
        EXPECT_EQ (inked (image, x).first >= 0, x >= 600 && x < 650) << "column " << x;

    // A clip region that misses the area vertically draws nothing
    const auto above = paint ([&] (juce::Graphics& g)
    {
        g.reduceClipRegion (0, 0, 1440, 90);
        g.setColour (juce::Colours::white);
        ClipPainter (*view).paintWaveformColumns (g, clip, area (clip), visible(), -1);
    });
    for (int x = 264; x < 1428; x += 7)
        EXPECT_EQ (inked (above, x).first, -1);

    // A clip played past its file's end draws nothing there, and no clip without audio
    auto longer = clip;
    longer.length = 48000 * 40;
    TimelineView::TestSeam::samplesPerPixel (*view) = 10.0;
    TimelineView::TestSeam::viewStart (*view) = (double) longer.start + 48000 * 18.9;
    const auto pastEnd = paintColumns (longer, -1);
    const auto endX = (int) view->sampleToX ((double) longer.start + 48000 * 19);
    EXPECT_GE (inked (pastEnd, endX - 2).first, 0);
    EXPECT_EQ (inked (pastEnd, endX + 5).second - inked (pastEnd, endX + 5).first, 0);
    longer.asset = nullptr;
    EXPECT_EQ (inked (paintColumns (longer, -1), 700).first, -1);
}

// A clip's block painted into an RGB row picture, its waveform columns written into the
// picture's pixels where the clip region shows them whole, against the same block filled by
// the renderer alone: rounded and square ends at fractional positions, loud columns reaching
// the corners, stereo halves, and clip regions across an end, the middle or the whole block.
TEST_F (TimelineWaveform, ColumnsWrittenIntoAPictureShowWhatTheRendererFills)
{
    ASSERT_NE (asset, nullptr);
    const struct { const char* name; double spp; double shift; juce::int64 length; float gainDb; int height; bool selected; } cases[] = {
        { "samples", 40.0, 0.37, 9000, -6.0f, 97, false },
        { "overview, loud", 480.0, 0.81, 72000, 14.0f, 60, false },
        { "selected, loud", 480.0, 0.5, 72000, 14.0f, 131, true },
        { "narrower than its corners", 7000.0, 0.23, 48000, 0.0f, 60, false },
        { "stereo halves, whole pixels", 300.0, 0.0, 96000, 3.0f, 150, false },
    };
    for (auto& c : cases)
    {
        track (0).live->view.height.store (c.height);
        track (0).clips.clear();
        auto& clip = addClip (0, asset, 96000, c.length, 4800);
        clip.gainDb = c.gainDb;
        project->selector().setSelectedClips (c.selected ? std::set<juce::int64> { clip.id } : std::set<juce::int64> {});
        TimelineView::TestSeam::samplesPerPixel (*view) = c.spp;
        TimelineView::TestSeam::viewStart (*view) = 96000.0 - (300.0 - c.shift) * c.spp;

        const auto bounds = view->clipBounds (0, clip);
        const auto top = view->trackTop (0);
        const auto left = (int) bounds.getX(), right = (int) bounds.getRight();
        const struct { const char* name; juce::Rectangle<int> area; } regions[] = {
            { "left end", { left - 30, top, 65, c.height } },
            { "middle", { (left + right) / 2 - 32, top, 65, c.height } },
            { "right end", { right - 34, top, 65, c.height } },
            { "whole block", { left - 8, top, right - left + 16, c.height } },
        };
        ClipPainter painter (*view);
        for (auto& region : regions)
        {
            const auto [differing, first] = writtenAgainstFilled (
                view->getWidth(), top, c.height, region.area, painter.viewFrame (lanes()),
                [] (juce::Image& picture) { picture.clear (picture.getBounds(), juce::Colour (0xff23272eu)); },
                [&] (juce::Graphics& g, const LaneFrame& frame) { painter.paintClip (g, track (0), 0, clip, frame); });
            EXPECT_EQ (differing, 0) << c.name << ", " << region.name << ": first at " << first;
        }
    }
}
