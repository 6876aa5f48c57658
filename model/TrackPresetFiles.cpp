/*
 * Keeps each track preset as a file of its own in a per-user folder. write takes the preset object
 * from the project, adds the name and saves it through the session file writer; read checks the
 * file, then its JSON, then that it holds an object. Both return an empty string on success and
 * otherwise a translated message.
 */
#include "model/TrackPresetFiles.h"

#include "base/BoundedJson.h"
#include "base/ChildFile.h"
#include "base/RegularFile.h"
#include "base/Settings.h"
#include "model/Project.h"
#include "model/SessionFile.h"
#include "model/VarFields.h"

namespace vesk::trackpresets
{

namespace
{
// A preset holds one track's strip with its inserts' saved states, which plug-ins can make
// large; a session file carries whole tracks the same way.
constexpr juce::int64 maxPresetBytes = 64 * 1024 * 1024;   // named in read's refusal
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
    // Subfolders are not searched, and the files are not sorted here.
    return presetFolder.findChildFiles (juce::File::findFiles, false, "*.trkpreset");
}

juce::String write (const Project& project, int trackId, const juce::String& name, const juce::File& presetFolder)
{
    const auto preset = project.presets().trackPresetToVar (trackId);
    auto* object = preset.getDynamicObject();
    if (object == nullptr)
        return TRANS ("Impossibile scrivere il file.");

    // This changes the object that preset refers to, so the name is saved with it. The name is
    // kept as given because fileFor can drop characters: "Voce 1/2" is stored as "Voce
    // 12.trkpreset".
    object->setProperty ("name", name);
    if (presetFolder.createDirectory().failed() || ! writeSessionFile (fileFor (name, presetFolder), preset))
        return TRANS ("Impossibile scrivere il file.");
    return {};
}

juce::String read (const juce::File& file, juce::var& preset)
{
    // Cleared first, so a failed read cannot leave the caller with an earlier preset.
    preset = juce::var();
    juce::String text, why;
    switch (readRegularText (file, maxPresetBytes, text))
    {
        case FileRead::ok:          break;
        case FileRead::missing:     why = TRANS ("il file non c'e' piu'."); break;
        case FileRead::notRegular:  why = TRANS ("non e' un file normale."); break;
        case FileRead::tooLarge:    why = TRANS ("il file e' troppo grande per essere un preset (oltre 64 MB)."); break;
        case FileRead::failed:
        case FileRead::wrongStart:  why = TRANS ("il file non si puo' aprire."); break;
    }

    if (why.isEmpty())
    {
        // Text is parsed only when the file could be read, and the object test runs only when the
        // parser refused nothing, so the first cause found is the one reported.
        auto refusal = JsonRefusal::none;
        preset = parseBoundedJson (text, &refusal);
        why = describeJsonRefusal (refusal);
        if (why.isEmpty() && ! isObjectValue (preset))
            why = TRANS ("il file non contiene un preset di traccia.");
    }

    if (why.isEmpty())
        return {};
    // The parsed value may be valid JSON of another kind, such as an array; it is dropped so that
    // a message never comes with a preset.
    preset = juce::var();
    return TRANS ("Impossibile leggere il preset di traccia \"") + file.getFileNameWithoutExtension() + "\": " + why;
}

} // namespace vesk::trackpresets
