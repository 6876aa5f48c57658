#include "base/Settings.h"

#include "base/BoundedXml.h"
#include "base/RegularFile.h"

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

// Far beyond any settings file; the store would hold all of it in memory.
constexpr juce::int64 maxSettingsBytes = 16 * 1024 * 1024;

void logLine (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// The name attribute of a <VALUE> element's start tag, for the log.
juce::String valueName (const juce::String& element)
{
    return element.upToFirstOccurrenceOf (">", false, false)
                  .fromFirstOccurrenceOf ("name=\"", false, false)
                  .upToFirstOccurrenceOf ("\"", false, false);
}

// Kept beside the store under another name, never deleted: the user's file stays there
// to look at, and the store starts without it.
juce::File setAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".non-valido");
    aside.deleteRecursively();
    return file.moveFileTo (aside) ? aside : juce::File();
}

// The store reads its file with juce::parseXML, which a FIFO would block for ever and deep
// nesting would overflow. Such a file is set aside; a value nested too deep is cut out
// of it (the whole file kept aside), so that the other values still load.
void prepareStoredFile (const juce::File& file)
{
    juce::String text;
    const auto read = readRegularText (file, maxSettingsBytes, text);
    if (read == FileRead::missing || read == FileRead::failed)
        return;

    if (read == FileRead::ok && xmlParsesSafely (text))
        return;

    const auto walk = read == FileRead::ok ? walkXml (text) : XmlWalk();
    if (! walk.wellFormed || walk.deepChildren.empty())
    {
        const auto aside = setAside (file);
        logLine ("Impostazioni illeggibili (" + file.getFullPathName() + "): riparto dai valori predefiniti"
                 + (aside != juce::File() ? ", il file resta in " + aside.getFullPathName() : juce::String()));
        return;
    }

    const auto* raw = text.toRawUTF8();
    juce::MemoryOutputStream kept;
    size_t from = 0;
    for (auto range : walk.deepChildren)
    {
        kept.write (raw + from, range.getStart() - from);
        logLine ("Impostazione non valida, torna al valore predefinito: "
                 + valueName (juce::String::fromUTF8 (raw + range.getStart(), (int) juce::jmin<size_t> (range.getLength(), 4096))));
        from = range.getEnd();
    }
    kept.write (raw + from, std::strlen (raw) - from);

    const auto original = file.getSiblingFile (file.getFileName() + ".non-valido");
    original.deleteRecursively();
    if (! file.copyFileTo (original) || ! file.replaceWithData (kept.getData(), kept.getDataSize()))
        setAside (file);
}

// The values themselves: the store's save hands every value that looks like XML to
// juce::parseXML, and the readers of XML keys parse theirs too.
void dropUnsafeValues (juce::PropertiesFile& store)
{
    auto& values = store.getAllProperties();
    for (int i = values.size(); --i >= 0;)
    {
        if (xmlParsesSafely (values.getAllValues()[i]))
            continue;
        logLine ("Impostazione non valida, torna al valore predefinito: " + values.getAllKeys()[i]);
        values.remove (i);
        store.setNeedsToBeSaved (true);
    }
}
} // namespace

juce::PropertiesFile* getSettings()
{
    static const std::unique_ptr<juce::PropertiesFile> store = []
    {
        const auto file = settingsFile();
        prepareStoredFile (file);
        auto made = std::make_unique<juce::PropertiesFile> (file, settingsOptions());
        dropUnsafeValues (*made);
        return made;
    }();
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
