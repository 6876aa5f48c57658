/*
 * Picks the cue that matters at a playback position and turns a cue id into the text, times and
 * flags an overlay needs. The id 0 links the two steps: cueAtPosition returns it when no cue fits,
 * and cueOverlayFor takes it as "no cue". Both only read the model, and signature() condenses a
 * result into one string.
 */
#include "ui/main/CueOverlayValues.h"

#include "dsp/Timecode.h"
#include "model/Project.h"

namespace vesk
{

juce::String CueOverlayValues::signature() const
{
    // The recording flag has no field of its own here; it shows through the extra word in header.
    return juce::StringArray { visible ? "1" : "0", header, line, streamer ? "1" : "0", juce::String (lineSize),
                               juce::String (in, 6), juce::String (out, 6) }
        .joinIntoString ("|");
}

CueOverlayValues cueOverlayFor (const Project& project, int cueId, int recordingCueId)
{
    CueOverlayValues v;
    const auto* cue = cueId != 0 ? project.cues().findCue (cueId) : nullptr;
    // With id 0 the overlay is visible but blank if the session has cues; an unknown non-zero id
    // keeps the defaults.
    if (cueId == 0 && ! project.session().adrCues.empty())
        v.visible = true;
    if (cue == nullptr)
        return v;

    const double rate = project.getSampleRate();
    v.visible = true;
    v.recording = cueId == recordingCueId;
    v.streamer = project.settings().adrStreamer;
    v.beeps = project.settings().adrBeeps > 0 ? project.settings().adrBeeps : 3;
    // Cue positions are in samples, so 96000 at a rate of 48000 gives 2.0 seconds.
    v.in = (double) cue->in / rate;
    v.out = (double) cue->out / rate;
    v.lineSize = project.settings().adrDialogueSize;

    const int mask = project.settings().adrOverlay;
    // The clamp keeps a stored format outside 0..7 from indexing past the table.
    const auto& format = timecodeFormats[(size_t) juce::jlimit (0, 7, project.settings().tcFormat)];
    juce::StringArray parts;
    if ((mask & 1) != 0)
        parts.add (TRANS ("ZEV #") + juce::String (cue->number));
    if ((mask & 2) != 0)
        parts.add (cue->character.toUpperCase());
    if ((mask & 4) != 0 && cue->scene.isNotEmpty())
        parts.add (TRANS ("Scena ") + cue->scene);
    // tcStart shifts only the printed timecode; v.in and v.out stay without it.
    if ((mask & 8) != 0)
        parts.add (secondsToTimecode (v.in + project.settings().tcStart, format) + " - " + secondsToTimecode (v.out + project.settings().tcStart, format));
    if (v.recording)
        parts.add (TRANS ("REGISTRAZIONE"));
    v.header = parts.joinIntoString ("   ");
    if ((mask & 16) != 0)
        v.line = cue->dialogue;
    return v;
}

int cueAtPosition (const std::vector<AdrCue>& cues, juce::int64 now, juce::int64 lead)
{
    const AdrCue* running = nullptr;
    const AdrCue* upcoming = nullptr;
    for (const auto& cue : cues)
    {
        if (cue.in <= now && now <= cue.out)
        {
            // Among overlapping cues the latest start wins, and on equal starts the later list
            // entry.
            if (running == nullptr || cue.in >= running->in)
                running = &cue;
        }
        else if (cue.in > now && cue.in - now <= lead)
        {
            // The nearest start wins; on a tie the earlier entry stays.
            if (upcoming == nullptr || cue.in < upcoming->in)
                upcoming = &cue;
        }
    }
    if (running != nullptr)
        return running->id;
    return upcoming != nullptr ? upcoming->id : 0;
}

} // namespace vesk
