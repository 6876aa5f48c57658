#pragma once

#include "model/ProjectContext.h"

namespace vesk
{

/** The level of a project's clips: clip gain, the gain envelope and the sync point,
    reached as project.clipGain(). Every changing operation is one undo step of the project;
    a refused one changes nothing and leaves no undo step. Only clips on editable tracks
    (not locked, not frozen) are changed. Positions are timeline samples. Message thread. */
class ProjectClipGain
{
public:
    void setClipGain (juce::int64 id, float gainDb);
    /** As setClipGain without an undo step of its own (the gain drag opens one). */
    void setClipGainLive (juce::int64 id, float gainDb);
    /** Sets the clip gain so that its loudest sample reaches -1 dBFS. */
    void normalizeClip (juce::int64 id);
    /** Returns the point's index, or -1 when refused. */
    int addEnvelopePoint (juce::int64 id, juce::int64 position, float valueDb);
    /** Drag step of an envelope point: no undo step; the point stays between its neighbours. */
    void moveEnvelopePoint (juce::int64 id, int index, juce::int64 position, float valueDb);
    void removeEnvelopePoint (juce::int64 id, int index);
    void clearEnvelope (juce::int64 id);
    /** A negative position removes the sync point. */
    bool setClipSyncPoint (juce::int64 id, juce::int64 position);

private:
    friend class Project;
    explicit ProjectClipGain (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectClipGain)
};

} // namespace vesk
