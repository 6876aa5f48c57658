/*
 * Converts between frame counts, seconds and time code text, and picks the format nearest to a
 * frame rate. Drop-frame time code skips numbers, not frames: formatTimecode() adds the skipped
 * numbers before it splits the count into fields, and parseTimecode() subtracts them after joining
 * the fields.
 */
#include "dsp/Timecode.h"

#include <cmath>

namespace vesk
{

namespace
{
// 17982 frames are ten minutes of drop-frame time code; 1798 one dropped minute.
constexpr juce::int64 dropTenMinutes = 17982;
constexpr juce::int64 dropMinute = 1798;

// Larger fields would overflow the frame count; no real time code comes near.
constexpr juce::int64 maxField = 1000000000000LL;

bool readField (const juce::String& piece, juce::int64& value)
{
    if (! piece.containsOnly ("0123456789"))
        return false;

    value = 0;
    for (auto c : piece)
    {
        value = value * 10 + (c - '0');
        // Checked after each digit, so the multiplication itself cannot overflow however long the
        // text is.
        if (value > maxField)
            return false;
    }
    return true;
}
} // namespace

juce::String formatTimecode (juce::int64 frames, const TimecodeFormat& format)
{
    auto n = std::max<juce::int64> (frames, 0);

    if (format.dropFrame)
    {
        // Ten minutes skip 18 numbers, two in each minute but the first, which therefore has 1800
        // frames. Frame 1799 is unchanged and shows 00:00:59;29; frame 1800 becomes 1802 and shows
        // 00:01:00;02.
        const auto d = n / dropTenMinutes;
        const auto m = n % dropTenMinutes;
        n += 18 * d;
        if (m > 1)
            n += 2 * ((m - 2) / dropMinute);
    }

    const auto secs = n / format.nominal;
    const auto ff = n % format.nominal;
    const auto hh = secs / 3600;
    const auto mm = secs / 60 - hh * 60;
    const auto ss = secs % 60;

    return juce::String::formatted (format.dropFrame ? "%02lld:%02lld:%02lld;%02lld" : "%02lld:%02lld:%02lld:%02lld",
                                    (long long) hh, (long long) mm, (long long) ss, (long long) ff);
}

juce::String secondsToTimecode (double seconds, const TimecodeFormat& format)
{
    // The small addition keeps a product that rounding left just under a whole frame from falling
    // to the frame before.
    const auto frames = (juce::int64) std::floor (std::max (seconds, 0.0) * format.fps + 0.0001);
    return formatTimecode (frames, format);
}

bool parseTimecode (const juce::String& text, const TimecodeFormat& format, juce::int64& frames)
{
    auto cleaned = text.trim().replaceCharacters (";.,", ":::");

    juce::StringArray pieces;
    pieces.addTokens (cleaned, ":", {});
    pieces.trim();
    pieces.removeEmptyStrings (true);

    if (pieces.size() != 4)
        return false;

    juce::int64 h = 0, m = 0, s = 0, f = 0;
    if (! readField (pieces[0], h) || ! readField (pieces[1], m) || ! readField (pieces[2], s)
        || ! readField (pieces[3], f))
        return false;

    if (m >= 60 || s >= 60 || f >= format.nominal)
        return false;

    const auto totalMinutes = 60 * h + m;
    auto result = (60 * totalMinutes + s) * format.nominal + f;
    // Every tenth minute skips nothing. 00:01:00;02 gives 1802 - 2 = 1800.
    if (format.dropFrame)
        result -= 2 * (totalMinutes - totalMinutes / 10);

    frames = result;
    return true;
}

int timecodeFormatForFps (double fps)
{
    int best = defaultTimecodeFormat;
    double bestDistance = 1.0e9;

    // Row 4 is never chosen here; on equal distances the earlier row wins.
    for (int row : { 0, 1, 2, 3, 5, 6, 7 })
    {
        const auto distance = std::abs (timecodeFormats[(size_t) row].fps - fps);
        if (distance < bestDistance)
        {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace vesk
