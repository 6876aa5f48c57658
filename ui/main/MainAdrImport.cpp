/*
 * Brings a cue list and the takes recorded for it into the project. importAdrFile checks and
 * parses the file, a dialog collects the choices, and applyCueImport turns the rows into markers,
 * tracks and cues. It then passes the file's folder to importTakesFrom, which scans it for audio
 * and starts runTakeImport, asking first when it follows a cue import. The summary travels along
 * as a message parameter, so one box can report both halves. The dialog, the question and the take
 * import answer through callbacks, which hold a SafePointer because the window may be gone by
 * then.
 */
#include "ui/main/MainComponent.h"

#include "adr/CueImport.h"
#include "adr/TakeImport.h"
#include "model/Project.h"
#include "ui/adr/AdrImportDialog.h"
#include "ui/dialogs/Dialogs.h"

namespace vesk
{

namespace
{
/** A cue list is text of a few hundred kilobytes; anything this large is refused unread. */
constexpr juce::int64 largestCueList = 64 * 1024 * 1024;
constexpr int takeSearchDepth = 4;
constexpr double takeFallbackRate = 48000.0;
constexpr juce::uint32 importedMarkerColour = 0xffffc94d;

juce::String adrTitle()
{
    return TRANS ("Importazione ZEV");
}

void inform (MainComponent& main, const juce::String& text)
{
    dialogs::tell (juce::MessageBoxIconType::InfoIcon, adrTitle(), text, &main);
}

juce::String markerName (const AdrCue& cue)
{
    // Character "Marco" and scene "12" give "Marco 12"; the trim drops the blank left when one of
    // them is empty. With neither, the dialogue stands in on one line, cut to 60 characters, and a
    // cue without text ends up as "Cue 7" from its number.
    auto name = (cue.character + " " + cue.scene).trim();
    if (name.isEmpty())
        name = cue.dialogue.replaceCharacters ("\r\n", "  ").trim().substring (0, 60);
    if (name.isEmpty())
        name = "Cue " + juce::String (cue.number);
    return name;
}

/** The summary line and the messages below it. */
juce::String withMessages (juce::String text, const juce::StringArray& messages)
{
    if (! messages.isEmpty())
        text << "\n\n" << messages.joinIntoString ("\n");
    return text;
}

void applyCueImport (MainComponent& main, const adr::ImportResult& result, const juce::File& folder,
                     const AdrImportDialog::Values& values)
{
    auto& project = *main.project;
    // Format and start are stored before toCues below is handed the project, so the conversion
    // sees the values chosen in the dialog and not the old ones.
    project.tcFormat = values.tcFormat;
    project.tcStart = values.sessionStart;

    juce::StringArray messages;
    auto cues = adr::toCues (result, project, project.session.sampleRate, values.defaultSeconds, messages);

    if (values.importMarkers)
    {
        // One undo step for the whole list, however long.
        std::vector<std::pair<juce::int64, juce::String>> markers;
        for (auto& cue : cues)
            markers.emplace_back (cue.in, markerName (cue));
        project.addMarkers (markers, juce::Colour (importedMarkerColour));
    }

    // With markers alone the work ends here: no cue is stored, so the folder is not searched for
    // takes.
    if (! values.importCues)
    {
        inform (main, withMessages (TRANS ("Importati ") + juce::String ((int) cues.size()) + TRANS (" marker."), messages));
        return;
    }

    // The count of new tracks joins the messages here because the summary is built from them
    // further down.
    if (values.makeCharacterTracks)
        if (const int made = project.addCharacterTracks (cues); made > 0)
            messages.add (juce::String (made) + TRANS (" tracce Dialoghi create (una per personaggio)."));

    // A list whose rows all failed replaces nothing.
    if (! cues.empty())
        project.setCues (cues, values.replace);

    // The test is on the session's list, not on the imported one: when every row failed, the cues
    // already there stay and the first of them becomes current.
    if (! project.session.adrCues.empty())
    {
        project.currentCue = project.session.adrCues.front().id;
        project.sendChangeMessage();
    }

    main.showAdrWindow();
    // The number is that of the converted cues, not of the rows in the file. The summary is not
    // shown here; importTakesFrom shows it alone, or above its question.
    const auto summary = withMessages (TRANS ("Importati ") + juce::String ((int) cues.size()) + TRANS (" cue."), messages);
    main.importTakesFrom (folder, true, summary);
}

void runTakeImport (MainComponent& main, const std::vector<takes::FoundFile>& found, int merged, const juce::String& message)
{
    // The plan is shared because the completion callback still needs its cue count and messages
    // after this function has returned.
    auto plan = std::make_shared<takes::Plan> (takes::makePlan (*main.project, found, takeFallbackRate));
    juce::Component::SafePointer<MainComponent> safe (&main);

    main.project->importTakes (plan->files, [safe, plan, merged, message] (juce::StringArray errors, int imported)
    {
        // The window was closed while the takes were being read: there is nobody to report to.
        if (safe == nullptr)
            return;

        juce::String report;
        if (message.isNotEmpty())
            report << message << "\n\n";
        report << imported << TRANS (" take importate su ") << plan->cueCount
               << TRANS (" cue. Le take indicate come BEST sono quelle attive.");
        if (merged > 0)
            report << "\n" << merged << TRANS (" file uguali in altre cartelle sono stati ignorati.");
        for (auto& line : plan->messages)
            report << "\n" << line;
        for (auto& line : errors)
            report << "\n" << line;

        safe->showAdrWindow();
        inform (*safe, report);
    });
}
} // namespace

//==============================================================================
void MainComponent::importAdrFile (const juce::File& file)
{
    // The size is tested before loading, so a huge file never reaches memory. The limit is
    // 67,108,864 bytes, and a file of exactly that size is still read.
    if (file.getSize() > largestCueList)
    {
        showWarning (TRANS ("Questo file e' troppo grande per essere un elenco di cue (oltre 64 MB): non l'ho letto.")
                     + "\n\n" + file.getFullPathName());
        return;
    }

    auto result = adr::parseCueList (file.loadFileAsString());
    if (result.rows.empty())
    {
        showWarning (TRANS ("Non ho trovato cue in questo file.\n\nFormati letti: testo Session Info di Pro Tools (elenco marker), EDL CMX3600 con locatori o commenti (anche Nuendo), tabelle CSV/TSV con una colonna di timecode (Nuendo, Fairlight, Resolve, report ZEV) e sottotitoli SRT / WebVTT."));
        return;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    // The callback takes its own copy of the result here, before the dialog is given the original
    // by move below; capturing it after the move would leave nothing to import.
    auto callback = [safe, result, folder = file.getParentDirectory()] (const AdrImportDialog::Values& values)
    {
        if (safe != nullptr)
            applyCueImport (*safe, result, folder, values);
    };

    auto dialog = std::make_unique<AdrImportDialog> (*project, std::move (result), std::move (callback));
    dialog->setSize (560, 536);

    dialogs::launchWindow (std::move (dialog), TRANS ("Importa cue ZEV"), this);
}

void MainComponent::importTakesFrom (const juce::File& folder, bool afterCueImport, const juce::String& message)
{
    int merged = 0;
    auto found = takes::scanFolder (formatManager, folder, merged, takeSearchDepth);
    const int withCue = takes::countWithCue (*project, found);

    // No file belongs to a cue. After a cue import this is no error, so only the waiting summary
    // is shown; a search asked for on its own explains which file names are looked for.
    if (withCue == 0)
    {
        if (! afterCueImport)
            inform (*this, TRANS ("Non ho trovato take registrate per i cue della sessione in ") + folder.getFullPathName()
                               + TRANS (".\n\nCerco file audio con il numero del cue nel nome, per esempio Cue012_Marco_Take2_BEST.wav o 12_Marco_T2.wav."));
        else if (message.isNotEmpty())
            inform (*this, message);
        return;
    }

    if (! afterCueImport)
    {
        runTakeImport (*this, found, merged, message);
        return;
    }

    dialogs::Question question;
    question.title = adrTitle();
    question.message = (message.isNotEmpty() ? message + "\n\n" : juce::String()) + TRANS ("Ho trovato ") + juce::String (withCue)
                       + TRANS (" take registrate per questi cue in ") + folder.getFileName() + TRANS (". Le importo?");
    question.buttons = { TRANS ("Importa le take"), TRANS ("No") };

    juce::Component::SafePointer<MainComponent> safe (this);
    dialogs::ask (question, this, [safe, found = std::move (found), merged, message] (int answer)
    {
        // Answer 0 is the first entry of question.buttons, so the order of the two labels must not
        // change. On any other answer nothing more is said: the question already carried the
        // summary.
        if (safe != nullptr && answer == 0)
            runTakeImport (*safe, found, merged, message);
    });
}

} // namespace vesk
