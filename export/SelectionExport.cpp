/*
 * Turns the clips selected in the project into something to deliver, either a reduced render
 * session with its range and name, or a list of source files with names for their copies. Both
 * routes walk the tracks in session order and pass over clips whose asset is absent or missing.
 * Both name a cue's take through takeName, so a rendered take and a copied one share the same
 * stem.
 */
#include "export/SelectionExport.h"

#include "model/Project.h"

#include <algorithm>
#include <limits>
#include <set>

namespace vesk
{

namespace
{
/** "07_NARRATORE_T3": the cue number, the character or "ZEV", the take. */
juce::String takeName (const AdrCue& cue, int takeNo)
{
    // The cue number is padded to two digits and the take is not: cue 7 gives "07_", cue 112 gives
    // "112_".
    return juce::String::formatted ("%02d_", cue.number) + (cue.character.isNotEmpty() ? cue.character : juce::String ("ZEV"))
         + "_T" + juce::String (takeNo);
}
} // namespace

bool sessionForSelectedClips (const Project& project, Session& clips, ExportOptions& options, juce::String& name)
{
    project.session().cloneForRender (clips);
    name.clear();

    // The range starts inverted, so when no clip is kept, first stays above last and the test
    // after the loop returns false.
    auto first = std::numeric_limits<juce::int64>::max();
    auto last = std::numeric_limits<juce::int64>::min();
    for (auto& track : clips.tracks)
    {
        std::vector<Clip> kept;
        for (const auto& clip : track.clips)
        {
            if (project.selection().clips.count (clip.id) == 0 || clip.asset == nullptr || clip.asset->missing)
                continue;

            kept.push_back (clip);
            kept.back().muted = false;
            first = std::min (first, clip.start);
            last = std::max (last, clip.start + clip.length);

            // Tested on emptiness, not on the first clip, so a later clip gets its turn if the
            // earlier names were empty.
            if (name.isEmpty())
            {
                if (const auto* cue = project.cues().findCue (clip.cueId))
                    name = takeName (*cue, clip.takeNo);
                else
                    name = clip.name.isNotEmpty() ? clip.name : clip.asset->name;
            }
        }
        track.clips = std::move (kept);
        track.versions.clear();
        track.frozen = nullptr;
        track.live->mute = false;
        track.live->solo = false;
    }

    if (first >= last)
        return false;

    options.useRange = true;
    options.rangeStart = first;
    options.rangeEnd = last;
    options.excludeGuide = false;
    return true;
}

juce::String clipExportFormat (const juce::File& chosen)
{
    // The extension comes with its dot, which substring drops; a file without one gives an empty
    // text and falls through to "wav".
    const auto extension = chosen.getFileExtension().substring (1).toLowerCase();
    if (extension == "aif" || extension == "aiff")
        return "aiff";
    if (extension == "flac" || extension == "mp3")
        return extension;
    return "wav";
}

std::vector<std::pair<juce::File, juce::String>> sourceFilesForSelection (const Project& project)
{
    std::vector<std::pair<juce::File, juce::String>> files;
    std::set<juce::String> listed;
    for (const auto& track : project.session().tracks)
        for (const auto& clip : track.clips)
        {
            // The insertion comes last, so a path is recorded only once its clip has passed the
            // other tests. Two takes cut from one file give one entry, named after the take met
            // first.
            if (project.selection().clips.count (clip.id) == 0 || clip.asset == nullptr || clip.asset->missing
                || ! clip.asset->file.existsAsFile() || ! listed.insert (clip.asset->file.getFullPathName()).second)
                continue;

            const auto& file = clip.asset->file;
            const auto* cue = project.cues().findCue (clip.cueId);
            files.emplace_back (file, cue != nullptr ? juce::File::createLegalFileName (takeName (*cue, clip.takeNo) + file.getFileExtension())
                                                     : file.getFileName());
        }
    return files;
}

} // namespace vesk
