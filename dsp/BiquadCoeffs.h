#pragma once

namespace vesk
{

/** Normalised coefficients (a0 = 1) of one second-order section, designed by the usual
    cookbook formulas. Used by the strip EQ on the audio thread and by the EQ editor to
    draw its curves; design and response allocate nothing. */
struct BiquadCoeffs
{
    /** The section's shapes, numbered as the strip EQ's band types. */
    enum Shape
    {
        peak = 0,
        lowShelf = 1,
        highShelf = 2,
        highPass = 3,
        lowPass = 4
    };

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** Type is a Shape (any other value is a peak). The frequency is kept within
        10 Hz .. 0.45 x rate and Q within 0.1 .. 20; pass filters ignore the gain. */
    static BiquadCoeffs design (int type, double frequency, double gainDb, double q, double sampleRate) noexcept;

    /** Magnitude response in dB at a frequency, floored at -180 dB; not a number when the
        denominator is not finite. */
    double responseDb (double frequency, double sampleRate) const noexcept;
};

} // namespace vesk
