#include "model/TrackPresetFiles.h"

#include "base/BoundedJson.h"
#include "base/ChildFile.h"
#include "base/RegularFile.h"
#include "base/Settings.h"
#include "model/Project.h"
#include "model/SessionFile.h"

namespace vesk::trackpresets
{

namespace
{
// A preset holds one track's strip with its inserts' saved states, which plug-ins can make
// large; a session file carries whole tracks the same way.
constexpr juce::int64 maxPresetBytes = 64 * 1024 * 1024;
} // namespace

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (settingsAppName)
        .getChildFile ("TrackPresets");
}

juce::File fileFor (const juce::String& name, const juce::File& presetFolder)
{
    return childFile (presetFolder, juce::File::createLegalFileName (name) + ".trkpreset");
}

juce::Array<juce::File> list (const juce::File& presetFolder)
{
    return presetFolder.findChildFiles (juce::File::findFiles, false, "*.trkpreset");
}

juce::String write (const Project& project, int trackId, const juce::String& name, const juce::File& presetFolder)
{
    const auto preset = project.presets().trackPresetToVar (trackId);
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
    juce::String text;
    if (readRegularText (file, maxPresetBytes, text) != FileRead::ok)
        return {};
    return parseBoundedJson (text);
}

} // namespace vesk::trackpresets
