#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class Project;

/** Track presets as files shared by every session: "<name>.trkpreset" in the folder
    "TrackPresets" of the per-user folder, each holding the multi-line JSON of
    Project::trackPresetToVar with "name" set to the name the user gave, CR LF line ends,
    UTF-8 without byte-order mark. Message thread. */
namespace trackpresets
{
    /** "VelmoraQuillory/TrackPresets" in the user's application data folder. Creates nothing. */
    juce::File folder();

    /** The file of the preset named name: the name made legal as a file name, ".trkpreset". */
    juce::File fileFor (const juce::String& name, const juce::File& presetFolder = folder());

    /** Every "*.trkpreset" file directly in the folder, in the order the listing gives. */
    juce::Array<juce::File> list (const juce::File& presetFolder = folder());

    /** Writes the preset of a track under name, making the folder when missing and replacing
        a preset of the same file name only once the whole text is on the disk. Empty on
        success, else the Italian error; a failed write leaves no file behind. */
    juce::String write (const Project& project, int trackId, const juce::String& name,
                        const juce::File& presetFolder = folder());

    /** Reads the object a preset file holds into preset. Empty on success, else the Italian
        text that names the preset and says why it cannot be read: the file is gone, is no
        regular file, is larger than a preset can be (64 MB), is not JSON that parses
        within bounds, or holds no object; preset is then void. */
    juce::String read (const juce::File& file, juce::var& preset);
}

} // namespace vesk
