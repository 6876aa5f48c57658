#pragma once

#include "model/Clip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{

/** Writes count linear gains of a gain envelope (points sorted by time, in dB), one for
    each file position from firstPosition on: constant before the first and from the last
    point, linear in dB between two audible points and linear in gain when either is
    silent. An empty envelope gives unity. Any thread; allocates nothing. */
void renderEnvelopeGains (const std::vector<EnvPoint>& points, juce::int64 firstPosition, int count,
                          float* gains) noexcept;

/** Adds the part of a clip inside [blockPosition, blockPosition + blockLength) of the
    timeline into both channels of a stereo work buffer, with the clip's gain, polarity,
    fades, crossfades and envelope; a mono file feeds both channels. A clip without audio,
    and the stretch of a clip past its file's end, add nothing. Block length is at most
    maxRenderPiece. Audio thread or a render thread; allocates nothing. */
void renderClip (juce::AudioBuffer<float>& work, const Clip& clip, juce::int64 blockPosition, int blockLength) noexcept;

/** Adds the clips, as renderClip plays them (their crossfade fields set), into audio,
    whose first sample stands for timeline position start: channel c of audio takes the
    left (c = 0) or right channel of the playback, so a mono clip sounds on every channel
    and one channel gets the left. For the join render on a job thread; never the audio
    thread (it makes its own working memory). */
void mixClips (const std::vector<Clip>& clips, juce::int64 start, juce::AudioBuffer<float>& audio);

} // namespace vesk
