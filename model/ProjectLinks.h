#pragma once

#include "model/Clip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

struct Session;

/** Hears what the project does to its session: each published copy, and each session
    that a load or an archive import put in place (the plug-in host restores its inserts
    then). Message thread. */
class SessionListener
{
public:
    virtual ~SessionListener() = default;
    virtual void sessionPublished (std::shared_ptr<const Session> published) = 0;
    virtual void sessionLoaded (const Session&) {}
};

/** A read-only view of the transport for what the model's users ask of the play
    position. Message thread. */
class TransportView
{
public:
    virtual ~TransportView() = default;
    virtual bool isPlaying() const = 0;
    /** Where playback goes on from, in samples: the pending locate, else the play position. */
    virtual juce::int64 nextPosition() const = 0;
};

/** The renders that freezing and joining need and that only the layers above the model
    can make. Job threads. */
class TrackRenderer
{
public:
    virtual ~TrackRenderer() = default;

    /** Renders one track of a session alone into a stereo 32-bit WAV file; false with
        error when it cannot. */
    virtual bool renderTrack (const Session& session, int trackId, double sampleRate, juce::int64 length,
                              const juce::File& file, const std::function<bool (double)>& progress,
                              juce::String& error) = 0;

    /** Adds clips (crossfade fields set) as a track plays them into audio, whose first
        sample is timeline position start. */
    virtual void mixClips (const std::vector<Clip>& clips, juce::int64 start, juce::AudioBuffer<float>& audio) = 0;
};

/** What a project is given at construction by its owner; any of them may be absent. */
struct ProjectLinks
{
    SessionListener* listener = nullptr;
    const TransportView* transport = nullptr;
    TrackRenderer* renderer = nullptr;
};

} // namespace vesk
