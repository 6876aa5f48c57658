#include "model/TrackPresetFiles.h"

#include "base/Settings.h"
#include "model/Project.h"
#include "model/SessionFile.h"

namespace vesk::trackpresets
{

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (settingsAppName)
        .getChildFile ("TrackPresets");
}

juce::File fileFor (const juce::String& name, const juce::File& presetFolder)
{
    return presetFolder.getChildFile (juce::File::createLegalFileName (name) + ".trkpreset");
}

juce::Array<juce::File> list (const juce::File& presetFolder)
{
    return presetFolder.findChildFiles (juce::File::findFiles, false, "*.trkpreset");
}

juce::String write (const Project& project, int trackId, const juce::String& name, const juce::File& presetFolder)
{
    const auto preset = project.trackPresetToVar (trackId);
    auto* object = preset.getDynamicObject();
    if (object == nullptr)
        return TRANS ("Impossibile scrivere il file.");

    object->setProperty ("name", name);
    if (presetFolder.createDirectory().failed() || ! writeSessionFile (fileFor (name, presetFolder), preset))
        return TRANS ("Impossibile scrivere il file.");
    return {};
}

juce::var read (const juce::File& file)
{
    return juce::JSON::parse (file.loadFileAsString());
}

} // namespace vesk::trackpresets
