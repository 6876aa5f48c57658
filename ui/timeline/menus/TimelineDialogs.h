#pragma once

#include "ui/dialogs/Chooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vesk
{

class TimelineContext;

/** The timeline's small dialogs: name prompts for tracks, markers, groups and versions, the
    track delay prompt, the track picture chooser and the import report.

    Each is asynchronous; its result comes back to a callback that does nothing when the view
    has gone. The view owns one, which holds the picture chooser while it is open; it reaches
    the view through its context only. Message thread only. */
class TimelineDialogs
{
public:
    explicit TimelineDialogs (TimelineContext& view);
    ~TimelineDialogs();

    /** The prompts for a track, marker or group open only when it exists. */
    void renameTrack (int trackId);
    void renameMarker (int markerId);
    void renameGroup (int groupId);
    /** Makes (or reuses, by name in any case) a group and puts the tracks in it. */
    void newGroup (const std::vector<int>& trackIds);
    /** A new version of the track, empty or a copy of the current clips. */
    void newVersion (int trackId, bool duplicate);
    void renameVersion (int trackId, int versionId);
    /** The track delay in ms, 0..500; live state, no undo step. */
    void trackDelay (int trackId);
    /** A picture file made square (96 x 96) and set on every target in one undo step. */
    void chooseTrackImage (const std::vector<int>& trackIds);

    /** The "Importazione" box with the messages of an import, nothing when there are none. */
    static void showImportReport (const juce::StringArray& messages);
    /** The delay a prompt's text asks for: ',' read as '.', not a number as 0, within 0..500. */
    static float parseDelayMs (const juce::String& text);

private:
    TimelineContext& view;
    /** Holds the picture chooser while it is open. */
    std::unique_ptr<dialogs::Chooser> imageChooser;

    JUCE_DECLARE_NON_COPYABLE (TimelineDialogs)
};

} // namespace vesk
