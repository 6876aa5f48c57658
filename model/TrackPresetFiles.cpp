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

juce::String read (const juce::File& file, juce::var& preset)
{
    preset = juce::var();
    juce::String text, why;
    switch (readRegularText (file, maxPresetBytes, text))
    {
        case FileRead::ok:          break;
        case FileRead::missing:     why = TRANS ("il file non c'e' piu'."); break;
        case FileRead::notRegular:  why = TRANS ("non e' un file normale."); break;
        case FileRead::tooLarge:    why = TRANS ("il file e' troppo grande per essere un preset (oltre 64 MB)."); break;
        case FileRead::failed:      why = TRANS ("il file non si puo' aprire."); break;
    }

    if (why.isEmpty())
    {
        auto refusal = JsonRefusal::none;
        preset = parseBoundedJson (text, &refusal);
        static_assert (maxJsonNesting == 256 && maxJsonKeys == 1000 && maxJsonNames == 10000, "the texts below name the bounds");
        switch (refusal)
        {
            case JsonRefusal::none:          break;
            case JsonRefusal::malformed:     why = TRANS ("il testo non e' JSON valido."); break;
            case JsonRefusal::tooDeep:       why = TRANS ("il testo annida piu' di 256 livelli."); break;
            case JsonRefusal::tooManyKeys:   why = TRANS ("un oggetto del testo ha piu' di 1000 chiavi."); break;
            case JsonRefusal::tooManyNames:  why = TRANS ("il testo ha piu' di 10000 nomi diversi."); break;
            case JsonRefusal::tooLarge:      why = TRANS ("il testo occuperebbe troppa memoria una volta letto."); break;
        }
        if (why.isEmpty() && ! isObjectValue (preset))
            why = TRANS ("il file non contiene un preset di traccia.");
    }

    if (why.isEmpty())
        return {};
    preset = juce::var();
    return TRANS ("Impossibile leggere il preset di traccia \"") + file.getFileNameWithoutExtension() + "\": " + why;
}

} // namespace vesk::trackpresets
