#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk
{

struct CommandContext;

namespace commands
{

/** A default key press: a key code and its modifiers. */
struct Key
{
    int code;
    int modifiers;
};

/** What the command rules read: a small record of the main window's state, taken when a
    command's state is asked for. */
struct Status
{
    bool playing = false, recording = false, paused = false;
    bool recordingCue = false;    // a cue's recording runs
    bool currentCue = false;      // the session's current cue exists
    bool hasCues = false;
    bool loopOn = false;
    bool loopRange = false;       // the stored loop start lies before its end
    bool hasFile = false;         // the session has a file
    bool canUndo = false, canRedo = false;
    int selectedClips = 0;
    bool separatedDialogue = false;   // a selected clip's file ends "_dialoghi.wav"
    bool range = false;           // a range spans some time on some tracks
    bool hasVideo = false, videoDetached = false, videoShown = false;
    bool snap = false, follow = false;   // the timeline snaps, follows the playhead
    bool missingMedia = false;           // a clip's file or the video is missing
    int tool = 0;
    bool warpPending = false;     // a Time Warp edit waits for Return or Escape
    bool currentTrack = false, currentTrackReference = false;
    bool monitor = false, pdc = false, abReference = false;
    bool rulerTimecode = false, returnToStart = false, snapZero = false;
    int autoFadeMs = 0;
    bool mixerShown = false;
    bool adrWindow = false, scriptWindow = false, cueWindow = false, directorWindow = false, notesWindow = false;
    bool infoLineWindow = false, poolWindow = false;
    bool mtcChasing = false;        // the time-code chase exists and is switched on
    bool surfaceListening = false;  // the control surface exists with an input open
    bool hasMarkers = false;        // the session has markers or cycles
    int joinableTracks = 0;         // tracks on which the selection has clips to join
    bool englishInterface = false;  // the interface language is "en"
};

/** What a command's item shows now. An empty name keeps the table's (translated) name. */
struct CommandState
{
    juce::String name;
    bool active = true;
    bool ticked = false;
};

/** A command's action on the main window's parts, and its state rule: a pure function of
    the status record (none: always active, never ticked). */
using Action = void (*) (CommandContext&);
using Rule = void (*) (const Status&, CommandState&);

/** One row of the command table, all of a command in one place: its id, category, short
    name (Italian, UTF-8), up to two default key presses in the order they are added, its
    action and its state rule (for the commands of CommandBindings.h, given there). A row
    without an action is a command not built here: it is
    not registered, so no menu item or key of it exists. */
struct Command
{
    int id;
    const char* category;
    const char* name;
    std::vector<Key> keys;
    Action run = nullptr;
    Rule rule = nullptr;
};

} // namespace commands
} // namespace vesk
