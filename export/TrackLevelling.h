#pragma once

#include "model/LevelTrackCurve.h"
#include "model/Session.h"
#include "processing/level/LevelCurve.h"

#include <functional>
#include <vector>

namespace vesk::level
{

/** What the levelling job renders and measures; moved into the job. */
struct Request
{
    Session session;                   // the snapshot to render
    std::vector<int> trackIds;         // the tracks to level, in order
    double sampleRate = 48000.0;       // of the render and of the positions
    juce::int64 length = 0;            // samples rendered from 0
    Params params;
    juce::int64 rangeStart = -1;       // the time range to write (-1: none), for writeVolumeCurve
    juce::int64 rangeEnd = -1;
};

/** What the levelling found. */
struct Outcome
{
    bool ok = false;
    bool cancelled = false;
    juce::String message;              // empty on plain success
    std::vector<TrackCurve> tracks;    // the tracks that hold speech
};

/** Levels the request's tracks one after the other: each is rendered alone to a temporary
    WAV file of its own ("adr_livella_<random>.wav" in the temporary folder, claimed
    exclusively, deleted once read), measured in 65536-sample reads and turned into a
    thinned gain curve; a track without speech is left out. progress gets 0..1 and stops
    the work by returning false ("Annullato.", cancelled set); log gets a line per track.
    A failure stops at its track with its text and ok false. Job threads. */
Outcome process (const Request& request, const std::function<bool (double)>& progress,
                 const std::function<void (const juce::String&)>& log);

/** The report shown once the curves are written: a line per track, the points the lane's
    limit held, and where the curve is seen and how it is taken back. */
juce::String summary (const std::vector<TrackCurve>& tracks, int clippedPoints);

} // namespace vesk::level
