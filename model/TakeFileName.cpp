/*
 * Makes the names a take carries from recording to timeline. One path joins session, cue, track
 * and stamp into the file a recording is written to; the other fills a naming pattern from the cue
 * and leaves the take number open, which takeAssetName puts in later.
 */
#include "model/TakeFileName.h"

#include "base/ChildFile.h"
#include "media/MediaPaths.h"
#include "model/Project.h"

namespace vesk
{

juce::String takeSessionName (const Project& project)
{
    return project.file() == juce::File() ? TRANS ("Sessione") : project.file().getFileNameWithoutExtension();
}

juce::File takeRecordingFile (const Project& project, int cueNumber, const juce::String& trackName, const juce::String& stamp)
{
    auto name = takeSessionName (project);
    if (cueNumber > 0)
        name << "_ADR" << cueNumber;
    name << "_" << trackName << "_" << stamp;
    // The name is made legal as a whole, after the track name is in it, and the extension is added
    // last. Session Film, cue 7 and track Boom give Film_ADR7_Boom_ and the stamp.
    return childFile (project.files().mediaFolder ("Registrazioni"), legalFileName (name) + ".wav");
}

juce::String takeFileName (const juce::String& pattern, const AdrCue& cue, const juce::String& projectName)
{
    auto name = pattern.isNotEmpty() ? pattern : juce::String ("{personaggio}_{scena}_{cue}_T{take}");

    // The English interface names the fields in English; both spellings work in either.
    const auto character = cue.character.isNotEmpty() ? cue.character : juce::String ("ZEV");
    const auto date = juce::Time::getCurrentTime().formatted ("%Y%m%d");
    name = name.replace ("{personaggio}", character)
               .replace ("{character}", character)
               .replace ("{scena}", cue.scene)
               .replace ("{scene}", cue.scene)
               .replace ("{bobina}", cue.reel)
               .replace ("{reel}", cue.reel)
               .replace ("{cue}", juce::String (cue.number))
               .replace ("{data}", date)
               .replace ("{date}", date)
               .replace ("{progetto}", projectName)
               .replace ("{project}", projectName);

    // Control characters cannot stand in a file name either (Windows refuses them).
    juce::String printable;
    for (auto c : name)
        if (c >= 0x20 && c != 0x7f)
            printable += juce::String::charToString (c);

    // Runs after the fields are filled in, so characters from a scene or project name are covered
    // too.
    name = legalFileName (printable);

    // One pass is not enough for longer runs: three underscores become two, then one. An empty
    // scene leaves such a run in the default pattern.
    while (name.contains ("__"))
        name = name.replace ("__", "_");

    // A leading dot would hide the file.
    return name.trimCharactersAtStart ("_ .").trimCharactersAtEnd ("_ ");
}

juce::String takeAssetName (const juce::String& pattern, int takeNo)
{
    // For take 3, both "Sc4_T{take}" and "Sc4" give "Sc4_T3".
    if (pattern.contains ("{take}"))
        return pattern.replace ("{take}", juce::String (takeNo));
    return pattern + "_T" + juce::String (takeNo);
}

} // namespace vesk
