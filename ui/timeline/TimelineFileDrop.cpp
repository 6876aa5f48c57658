// Files dragged onto the timeline: a video replaces the picture, audio files become clips
// at the drop point, a cue list goes to the cue importer.

#include "ui/timeline/TimelineView.h"

#include "ui/timeline/menus/TimelineDialogs.h"

#include "video/VideoTools.h"

namespace vesk
{

namespace
{
const juce::StringArray cueListExtensions { "csv", "tsv", "tab", "edl", "srt", "vtt", "txt" };

bool isCueList (const juce::File& file)
{
    // The extension comes with its dot, while the list has none. The second argument ignores case,
    // so ".SRT" matches "srt".
    return cueListExtensions.contains (file.getFileExtension().trimCharactersAtStart ("."), true);
}

bool isAudio (juce::AudioFormatManager& formats, const juce::File& file)
{
    // Files without an extension are turned away before the format lookup.
    return file.getFileExtension().isNotEmpty() && formats.findFormatForFileExtension (file.getFileExtension()) != nullptr;
}
} // namespace

bool TimelineView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the whole drag; filesDropped sorts out the rest. Cue
    // lists count only when a handler is set.
    for (auto& name : files)
    {
        const juce::File file (name);
        if (video::isVideoFile (file) || isAudio (project.getFormatManager(), file) || (actions.cueListDropped && isCueList (file)))
            return true;
    }
    return false;
}

void TimelineView::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void TimelineView::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void TimelineView::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Cleared first because several paths below return early.
    fileDragOver = false;
    repaint();

    // A video outranks everything else: the first one is handed over and the other files are
    // ignored.
    if (actions.videoDropped)
        for (auto& name : files)
            if (video::isVideoFile (juce::File (name)))
            {
                actions.videoDropped (juce::File (name));
                return;
            }

    juce::Array<juce::File> audio;
    for (auto& name : files)
        if (isAudio (project.getFormatManager(), juce::File (name)))
            audio.add (juce::File (name));

    // Cue lists are considered only when there is no audio, and just the first is used.
    if (audio.isEmpty())
    {
        if (actions.cueListDropped)
            for (auto& name : files)
                if (isCueList (juce::File (name)))
                {
                    actions.cueListDropped (juce::File (name));
                    return;
                }
        return;
    }

    const auto index = trackIndexAt (y);
    const auto& tracks = project.session().tracks;
    // A drop outside the existing tracks passes -1 in place of a track id.
    const auto trackId = juce::isPositiveAndBelow (index, (int) tracks.size()) ? tracks[(size_t) index].id : -1;
    // A drop left of time zero is placed at zero.
    const auto position = std::max<juce::int64> (0, sampleAtX ((double) x));

    // The callback captures nothing, so it does not depend on this view still existing when the
    // report arrives.
    project.files().importFiles (audio, trackId, position, [] (juce::StringArray messages) { TimelineDialogs::showImportReport (messages); });
}

} // namespace vesk
