#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::reconform
{

/** One event of an edit list, its time codes in absolute time-code seconds (01:00:00:00
    at 25 fps is 3600 s), not session times. */
struct EdlEvent
{
    int number = 0;
    juce::String reel;          // compared exactly, case included
    juce::String clipName;      // from a following "* FROM CLIP NAME:" comment
    juce::String transition;    // C, D, or W with a number
    double sourceIn = 0.0, sourceOut = 0.0;
    double recordIn = 0.0, recordOut = 0.0;
    bool speedChange = false;   // an "M2" line follows: the matcher does not follow it
    bool video = false;         // the channel field names a video channel
};

/** A read edit list: the events in file order, what the reader did not follow as warning
    texts, and 4 (the 29.97 drop-frame row) when an FCM line asks for drop frame, else -1. */
struct Edl
{
    std::vector<EdlEvent> events;
    juce::StringArray warnings;
    int formatIndex = -1;
};

/** Reads the text of a CMX3600-style edit list for ReConform. Its time codes are read in
    the session's time-code format (index clamped to the table) unless the list declares
    drop frame. Keeps only the video events when there are any. Never fails: what cannot be
    used gives fewer events and warnings. Any thread. */
Edl parseEdl (const juce::String& text, int sessionFormatIndex);

/** V, B, VA, AA/V, or any channel field starting with V but not VO (case ignored). */
bool isVideoChannel (const juce::String& channel);

} // namespace vesk::reconform
