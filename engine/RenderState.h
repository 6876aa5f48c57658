#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

/** Working memory of one renderer of the session, created once per engine or offline
    render and reused for every block; nothing in it is allocated while rendering. */
struct RenderState
{
    /** Largest piece rendered at once, in samples. */
    static constexpr int maxPiece = 2048;

    /** Allocates the work buffer (stereo, maxPiece samples, cleared). */
    RenderState();

    /** The track being rendered: clips are mixed into it. */
    juce::AudioBuffer<float> work;

    /** Always empty; handed to plug-ins. */
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (RenderState)
};

} // namespace vesk
