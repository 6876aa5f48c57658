#pragma once

#include <vector>

namespace vesk
{

/** State of a look-ahead limiter: a delay line of n - 1 samples and two windows of n
    gains. Owned by the audio thread once prepared. */
struct Limiter
{
    double sampleRate = 48000.0;
    int lookahead = 144;
    int delayPos = 0;
    int windowPos = 0;
    float release = 0.0003f;
    float gain = 1.0f;
    double sum = 0.0;
    std::vector<float> delayL, delayR;
    std::vector<float> targetWindow;
    std::vector<float> averageWindow;
};

} // namespace vesk
