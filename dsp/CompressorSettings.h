#pragma once

#include <atomic>

namespace vesk
{

/** The strip compressor's settings, each an atomic written by the message thread. */
struct CompressorSettings
{
    std::atomic<bool> on { false };
    std::atomic<float> thr { -18.0f };
    std::atomic<float> ratio { 3.0f };
    std::atomic<float> atk { 10.0f };
    std::atomic<float> rel { 120.0f };
    std::atomic<float> knee { 6.0f };
    std::atomic<float> makeup { 0.0f };
};

} // namespace vesk
