/*
 * Exports the session's cues as a CSV sheet, Pro Tools text or a printable HTML page, and its
 * takes as BWF files in a folder. The three text exports share saveTextAs, which opens a chooser
 * and returns; the text is built only after a file is chosen and so shows the cues of that moment.
 * The take export has its own folder chooser and ends with a summary. Both ways share the window's
 * chooser and do nothing if the window is gone when the answer comes.
 */
#include "ui/main/MainComponent.h"

#include "adr/AdrExports.h"
#include "adr/CueSheet.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk
{

namespace
{
juce::File desktop()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

/** The session file's name, or "ZEV" while the session has no file. */
juce::String defaultBase (const Project& project)
{
    return project.currentFile == juce::File() ? juce::String ("ZEV") : project.currentFile.getFileNameWithoutExtension();
}

// The extension is given without a dot: "Film_cue_sheet" and "csv" propose "Film_cue_sheet.csv" on
// the desktop and show "*.csv".
dialogs::FileRequest saveRequest (const juce::String& title, const juce::String& fileName, const juce::String& extension)
{
    dialogs::FileRequest request;
    request.title = title;
    request.initial = desktop().getChildFile (fileName + "." + extension);
    request.patterns = "*." + extension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    return request;
}

/** Writes text as UTF-8 without byte-order mark, every line ending as CR LF. */
bool writeText (const juce::File& file, const juce::String& text)
{
    // JUCE writes to a temporary file and then puts it in the target's place, so false can mean
    // that either step failed.
    return file.replaceWithText (text, false, false, "\r\n");
}

/** Asks for a file of the kind given by extension and hands the chosen one, with that
    extension, to write; a failed write is reported. */
void saveTextAs (MainComponent& main, const juce::String& title, const juce::String& fileName, const juce::String& extension,
                 std::function<bool (MainComponent&, const juce::File&)> write)
{
    // The callback runs after this function has returned, so it copies extension and write and
    // reaches the window only through the SafePointer.
    juce::Component::SafePointer<MainComponent> safe (&main);
    dialogs::chooseFiles (main.chooser, saveRequest (title, fileName, extension),
                          [safe, extension, write] (const juce::Array<juce::File>& chosen) {
                              if (safe == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
                                  return;
                              // The wanted extension replaces one typed by the user: "cues.txt"
                              // becomes "cues.csv" in the CSV export. write gets the window as an
                              // argument, already checked, so the writers need not capture it.
                              if (! write (*safe, chosen.getFirst().withFileExtension (extension)))
                                  MainComponent::showWarning (TRANS ("Impossibile scrivere il file."));
                          });
}
} // namespace

void MainComponent::exportAdrCsv()
{
    // The suggested name is fixed now, while cueSheetCsv reads the project when the writer runs.
    saveTextAs (*this, TRANS ("Esporta cue sheet ZEV"), defaultBase (*project) + "_cue_sheet", "csv",
                [] (MainComponent& m, const juce::File& file) { return writeText (file, cueSheetCsv (*m.project)); });
}

void MainComponent::exportAdrProTools()
{
    saveTextAs (*this, TRANS ("Esporta cue come testo Pro Tools"), defaultBase (*project) + "_ADR_markers", "txt",
                [] (MainComponent& m, const juce::File& file) {
                    const auto& current = m.project->currentFile;
                    // Read at writing time, so a session saved while the chooser was open gives
                    // its new name. Without a file the text is headed by this word, not by the
                    // "ZEV" of the suggested file name.
                    const auto name = current == juce::File() ? TRANS ("Sessione") : current.getFileNameWithoutExtension();
                    return writeText (file, proToolsMarkerText (*m.project, name));
                });
}

void MainComponent::exportCueSheet()
{
    // Copied into the writer, so the page's heading keeps the name first suggested even if the
    // session's file changes while the chooser is open.
    const auto base = defaultBase (*project);
    saveTextAs (*this, TRANS ("Salva il foglio cue (si apre nel browser: stampa o salva come PDF)"), base + "_foglio_cue", "html",
                [base] (MainComponent& m, const juce::File& file) {
                    // Returning false makes saveTextAs show its warning, and the browser is opened
                    // only for a page that was written.
                    if (! writeText (file, cueSheetHtml (*m.project, TRANS ("Foglio cue - ") + base)))
                        return false;
                    m.openInBrowser (file);
                    return true;
                });
}

void MainComponent::exportAdrBwf()
{
    dialogs::FileRequest request;
    request.title = TRANS ("Cartella di destinazione dei take ZEV");
    request.initial = desktop();
    // Only directories can be picked, since exportAdrTakes writes several files and takes a
    // folder.
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    juce::Component::SafePointer<MainComponent> safe (this);
    dialogs::chooseFiles (chooser, request, [safe] (const juce::Array<juce::File>& chosen) {
        if (safe == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;

        const auto folder = chosen.getFirst();
        juce::StringArray errors;
        // The count and the errors are independent: some takes may be written while others fail.
        const int written = exportAdrTakes (*safe->project, folder, errors);

        juce::String text;
        if (written > 0)
            text << TRANS ("Esportati ") << written << TRANS (" file BWF (24 bit) in ") << folder.getFullPathName()
                 << TRANS (".\n\nOgni file porta il timecode della posizione sulla timeline: in Pro Tools si importano con Spot e ")
                 << "\"Timecode\"" << TRANS (" oppure ") << "\"Original Time Stamp\".";
        else
            text << TRANS ("Nessun take attivo da esportare.");
        // Added to either text, so a partial export reports both its files and its failures, and
        // one that wrote nothing can still say why.
        if (! errors.isEmpty())
            text << "\n\n" << errors.joinIntoString ("\n");

        dialogs::tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Esporta take ZEV"), text, safe.getComponent());
    });
}

namespace commands
{

// Stands outside the unnamed namespace because the next and previous cue commands use it too.
void hasCues (MainComponent& m, CommandState& s) { s.active = ! m.project->session.adrCues.empty(); }

// The list is built on the first call and the same one is returned afterwards. Its actions capture
// nothing and get the window as an argument, so it can outlive a window.
const BindingList& adrExportBindings()
{
    using C = CommandIds;
    static const BindingList list {
        { C::exportCueSheetCsv, [] (MainComponent& m) { m.exportAdrCsv(); }, hasCues },
        { C::exportCuesProTools, [] (MainComponent& m) { m.exportAdrProTools(); }, hasCues },
        { C::exportActiveTakes, [] (MainComponent& m) { m.exportAdrBwf(); }, hasCues },
        { C::printCueSheetByCharacter, [] (MainComponent& m) { m.exportCueSheet(); }, hasCues },
    };
    return list;
}

} // namespace commands
} // namespace vesk
