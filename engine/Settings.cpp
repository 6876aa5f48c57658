#include "engine/Settings.h"

namespace vesk
{
namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = settingsAppName;
    options.filenameSuffix = ".settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// JUCE's own Linux default would be ~/.VelmoraQuillory; the store sits with the other
// per-user files in the application data folder instead.
// The folder is made here because the store's save does not create it.
juce::File settingsFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile (settingsAppName);
    folder.createDirectory();
    return folder.getChildFile (juce::String (settingsAppName) + ".settings");
}
} // namespace

juce::PropertiesFile* getSettings()
{
    static const std::unique_ptr<juce::PropertiesFile> store =
        std::make_unique<juce::PropertiesFile> (settingsFile(), settingsOptions());
    return store.get();
}

} // namespace vesk
