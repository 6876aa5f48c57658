#include "ui/main/DeviceStateFile.h"

#include "base/BoundedXml.h"
#include "base/RegularFile.h"
#include "base/Settings.h"
#include "engine/AudioEngine.h"

namespace vesk
{

namespace
{
// A device state is a few kilobytes.
constexpr juce::int64 maxDeviceStateBytes = 1024 * 1024;
} // namespace

juce::File deviceStateFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (settingsAppName)
        .getChildFile ("audio.xml");
}

std::unique_ptr<juce::XmlElement> readDeviceState (const juce::File& file)
{
    // A FIFO would block the start for ever, and deep nesting would overflow the parser:
    // either reads as no stored state, with a line in the log.
    juce::String text;
    const auto read = readRegularText (file, maxDeviceStateBytes, text);
    if (read == FileRead::missing)
        return nullptr;

    auto state = read == FileRead::ok ? parseBoundedXml (text) : nullptr;
    if (state == nullptr)
        juce::Logger::writeToLog ("Stato audio illeggibile, uso il dispositivo predefinito: " + file.getFullPathName());
    return state;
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
