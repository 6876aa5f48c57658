#include "base/Settings.h"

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

namespace vesk::settings
{
namespace
{
// A key whose guard key is absent reads its default even when the file holds it.
bool readable (const char* name, const char* onlyWith)
{
    auto* store = getSettings();
    return store->containsKey (name) && (onlyWith == nullptr || store->containsKey (onlyWith));
}

void store (const char* name, const juce::var& value, bool save)
{
    auto* settings = getSettings();
    settings->setValue (name, value);
    if (save)
        settings->saveIfNeeded();
}
} // namespace

juce::String read (const TextKey& key)
{
    return readable (key.name, key.onlyWith) ? getSettings()->getValue (key.name) : juce::String (key.fallback);
}

int read (const IntKey& key)
{
    const auto value = readable (key.name, key.onlyWith) ? getSettings()->getIntValue (key.name) : key.fallback;
    return juce::jlimit (key.minimum, key.maximum, value);
}

double read (const DoubleKey& key)
{
    return getSettings()->getDoubleValue (key.name, key.fallback);
}

bool read (const BoolKey& key)
{
    return readable (key.name, key.onlyWith) ? getSettings()->getBoolValue (key.name) : key.fallback;
}

void write (const TextKey& key, const juce::String& value)   { store (key.name, value, true); }
void write (const IntKey& key, int value)                    { store (key.name, value, true); }
void write (const DoubleKey& key, double value)              { store (key.name, value, true); }
void write (const BoolKey& key, bool value)                  { store (key.name, value, true); }

void writeWithoutSaving (const TextKey& key, const juce::String& value) { store (key.name, value, false); }
void writeWithoutSaving (const IntKey& key, int value)                  { store (key.name, value, false); }

void remove (const char* name)
{
    auto* settings = getSettings();
    settings->removeValue (name);
    settings->saveIfNeeded();
}
} // namespace vesk::settings
