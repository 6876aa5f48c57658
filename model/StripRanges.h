#pragma once

namespace vesk
{

/** The ranges of the strip controls; values read from session files and track presets
    are limited to them. */
struct StripRanges
{
    static constexpr float faderMin = -80.0f, faderMax = 12.0f;          // track, bus and master fader, dB
    static constexpr float panMin = -1.0f, panMax = 1.0f;
    static constexpr float trimMin = -24.0f, trimMax = 24.0f;            // input trim, dB
    static constexpr float sendMin = -80.0f, sendMax = 0.0f;             // sends, dB (-80 = off)
    static constexpr float delayMin = 0.0f, delayMax = 500.0f;           // track delay, ms
    static constexpr float cueMin = -80.0f, cueMax = 6.0f;               // director's headphone mix level, dB
    static constexpr int heightMin = 48, heightMax = 400;                // track height in the timeline, px
    static constexpr int outBusMin = 0, outBusMax = 4;                   // master, group buses 1 to 4
    static constexpr int roleMin = 0, roleMax = 4;                       // track role
    static constexpr float trackCeilingMin = -24.0f, trackCeilingMax = 0.0f;   // track limiter, dBFS
    static constexpr float masterCeilingMin = -12.0f, masterCeilingMax = 0.0f; // master limiter knob, dBFS

    // Compressor and EQ band settings
    static constexpr float thrMin = -60.0f, thrMax = 0.0f;
    static constexpr float ratioMin = 1.0f, ratioMax = 20.0f;
    static constexpr float atkMin = 0.1f, atkMax = 200.0f;
    static constexpr float relMin = 5.0f, relMax = 2000.0f;
    static constexpr float kneeMin = 0.0f, kneeMax = 24.0f;
    static constexpr float makeupMin = -12.0f, makeupMax = 24.0f;
    static constexpr int bandTypeMin = 0, bandTypeMax = 4;
    static constexpr float freqMin = 20.0f, freqMax = 20000.0f;
    static constexpr float bandGainMin = -24.0f, bandGainMax = 24.0f;
    static constexpr float qMin = 0.1f, qMax = 20.0f;
};

} // namespace vesk
