#pragma once

#include "model/Project.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** Takes recorded elsewhere, matched to the session's cues by their file names: the cue
    number, the take, the character and a best mark read from each name, the Broadcast-WAV
    time reference read from each file. Message thread (the walk and the metadata reading
    are synchronous); the patterns are compiled once, thread-safely. */
namespace vesk::takes
{

struct FoundFile
{
    juce::File file;
    int cueNumber = 0;
    juce::String character;
    int take = 1;
    bool best = false;
    double timeRef = -1.0;   // seconds since midnight; -1 when the file has none
};

struct Plan
{
    std::vector<ProjectCues::TakeFile> files;
    juce::StringArray messages;
    int cueCount = 0;
};

/** Fills cue number, take, best mark and character from a file name without extension;
    false when it holds no cue number of 1 or more (a number too long for an int is none). */
bool parseFileName (const juce::String& name, FoundFile& found);

/** The take files of folder and its sub-folders down to maxDepth, sorted by cue, take and
    name, one copy of each take kept (the one with a time reference, else the one nearest
    the folder); merged receives how many copies were dropped. At most 20000 audio files
    are looked at. */
std::vector<FoundFile> scanFolder (juce::AudioFormatManager& formats, const juce::File& folder, int& merged, int maxDepth);

/** How many files bear the number of some cue of the session. */
int countWithCue (const Project& project, const std::vector<FoundFile>& files);

/** Matches the files to cues and tracks (adding character tracks, or a track, when
    needed); fallbackRate is used when the session's rate is not set. */
Plan makePlan (Project& project, const std::vector<FoundFile>& files, double fallbackRate);

} // namespace vesk::takes
