#include "ui/main/DeviceStateFile.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"

namespace vesk
{

juce::File deviceStateFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (settingsAppName)
        .getChildFile ("audio.xml");
}

std::unique_ptr<juce::XmlElement> readDeviceState (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return juce::parseXML (file);
}

juce::String writeDeviceState (const AudioEngine& engine, const juce::File& file)
{
    auto state = engine.deviceManager.createStateXml();
    if (state == nullptr)
        return {};

    engine.storePreferredInput (*state);

    if (! file.getParentDirectory().createDirectory())
        return TRANS ("Impossibile creare ") + file.getParentDirectory().getFullPathName();

    // Written beside the file and moved over it, so a failed write keeps the old state.
    juce::TemporaryFile temporary (file);
    if (! state->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return TRANS ("Impossibile scrivere ") + file.getFullPathName();
    return {};
}

} // namespace vesk
