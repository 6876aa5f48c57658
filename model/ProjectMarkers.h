#pragma once

#include "model/ProjectContext.h"

#include <utility>
#include <vector>

namespace vesk
{

/** The markers and cycles of a project's session, reached as project.markers(). The list
    stays sorted by position; each change is one undo step of the project. Message thread. */
class ProjectMarkers
{
public:
    int addMarker (juce::int64 position, const juce::String& name);
    int addCycle (juce::int64 start, juce::int64 end, const juce::String& name);
    void addMarkers (const std::vector<std::pair<juce::int64, juce::String>>& markers, juce::Colour colour);
    void setMarkerEnd (int id, juce::int64 end);
    void removeMarker (int id);
    void renameMarker (int id, const juce::String& name);
    /** Renames the listed markers; returns how many changed. */
    int renameMarkers (const std::vector<std::pair<int, juce::String>>& names);
    void setMarkerColour (int id, juce::Colour colour);
    Marker* findMarker (int id);
    /** Puts the markers back in order of position after a drag moved one in place: no undo
        step, nothing published (the gesture ends the edit). */
    void sortMarkers();
    juce::int64 nextMarker (juce::int64 time) const;
    juce::int64 previousMarker (juce::int64 time) const;

private:
    friend class Project;
    explicit ProjectMarkers (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectMarkers)
};

} // namespace vesk
