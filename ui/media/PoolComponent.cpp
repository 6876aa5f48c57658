/*
 * Shows the audio assets used by a session's clips and frozen tracks in a table, with buttons that
 * act on the selected rows. refresh() rebuilds entries from the session, and the table, the
 * summary and the button actions all read that list, with the row number as its index. Scanning,
 * the search for unused files, the conversion and the duration text are static functions that get
 * what they need as arguments. Actions that finish later hold a SafePointer, because the component
 * may be gone by then.
 */
#include "ui/media/PoolComponent.h"
#include "base/ChildFile.h"
#include "base/Plural.h"
#include "base/RegularFile.h"

#include "media/AssetLoader.h"
#include "media/MediaPaths.h"
#include "media/Trash.h"
#include "model/Project.h"
#include "model/RelinkResult.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"
#include "video/OpenDocument.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vesk
{

namespace
{
// Ids of the table's columns. They start at 1 because JUCE does not accept 0 as a column id.
enum Column
{
    nameColumn = 1,
    clipsColumn,
    durationColumn,
    channelsColumn,
    stateColumn,
    pathColumn
};

// Left edges and widths of the five buttons, in the order of the array in resized(). Each edge is
// the previous edge plus its width and a gap of 4: 8 + 130 + 4 = 142, then 142 + 140 + 4 = 286. A
// change of one width moves every edge after it.
constexpr int buttonX[] = { 8, 142, 286, 390, 574 };
constexpr int buttonWidth[] = { 130, 140, 100, 180, 130 };
// The most file names the question about unused files lists; with 20 files it shows 15 names and
// then "... (5)".
constexpr int namesShown = 15;

// True when the asset has a path at all; the disk is not looked at. An asset without one lives
// only in memory.
bool hasFile (const Asset& asset)
{
    return asset.file != juce::File();
}
} // namespace

PoolComponent::PoolComponent (Project& p, std::function<juce::File()> folder, std::function<void()> relink,
                              std::function<void (juce::String)> statusText)
    : project (p), mediaFolder (std::move (folder)), onRelink (std::move (relink)), status (std::move (statusText))
{
    table.setModel (this);
    auto& header = table.getHeader();
    header.addColumn (TRANS ("Nome"), nameColumn, 220, 80);
    header.addColumn (TRANS ("Clip"), clipsColumn, 50, 40);
    header.addColumn (TRANS ("Durata"), durationColumn, 80, 60);
    header.addColumn (TRANS ("Canali"), channelsColumn, 60, 50);
    header.addColumn (TRANS ("Stato"), stateColumn, 110, 70);
    header.addColumn (TRANS ("Percorso"), pathColumn, 420, 100);
    table.setRowHeight (22);
    table.setMultipleSelectionEnabled (true);
    addAndMakeVisible (table);

    summary.setFont (juce::Font (12.0f));
    summary.setColour (juce::Label::textColourId, theme::colourTable.dim);
    addAndMakeVisible (summary);

    // This array lives only during the constructor: each button takes a copy of its action, and
    // the actions capture this, not the array.
    const struct
    {
        juce::TextButton& button;
        juce::String text, tip;
        std::function<void()> action;
    } buttons[] = {
        { selectButton, TRANS ("SELEZIONA I CLIP"), TRANS ("Seleziona nella timeline tutti i clip che usano i file scelti"),
          [this] { selectClips(); } },
        { revealButton, TRANS ("MOSTRA NELLA CARTELLA"), TRANS ("Mostra il file nella sua cartella"),
          [this] { showInExplorer(); } },
        { relinkButton, TRANS ("RICOLLEGA..."), TRANS ("Cerca in una cartella i file mancanti (File > Ricollega i media)"),
          [this] {
              if (onRelink != nullptr)
                  onRelink();
          } },
        { convertButton, TRANS ("CONVERTI IN WAV 24 BIT"),
          TRANS ("Scrive una copia WAV a 24 bit alla frequenza della sessione nella cartella dei media e la usa al posto del file scelto (annullabile)"),
          [this] { convertSelected(); } },
        { unusedButton, TRANS ("FILE NON USATI..."),
          TRANS ("Elenca i file della cartella dei media che nessun clip usa e permette di metterli nel cestino"),
          [this] { offerUnusedFiles(); } },
    };
    for (const auto& b : buttons)
    {
        b.button.setButtonText (b.text);
        b.button.setTooltip (b.tip);
        b.button.onClick = b.action;
        b.button.setWantsKeyboardFocus (false);
        addAndMakeVisible (b.button);
    }

    // The listener hears only later changes, so refresh() fills the list for the session as it
    // stands. setSize() comes last because it triggers resized(), which places the children added
    // above.
    project.addChangeListener (this);
    refresh();
    setSize (980, 380);
}

PoolComponent::~PoolComponent()
{
    // Without this the project would go on notifying a deleted component.
    project.removeChangeListener (this);
}

//==============================================================================
std::vector<PoolComponent::Entry> PoolComponent::scanSession (const Session& session)
{
    // One entry per asset, in the order of first use: clips on A, B and A give A with two clips,
    // then B with one. Assets are told apart by address, so two assets loaded from the same file
    // get two rows.
    std::vector<Entry> found;
    // The pointer returned points into found and is invalid once the vector grows, so it is used
    // at once and not kept.
    const auto entryOf = [&found] (const Asset* asset) -> Entry* {
        for (auto& e : found)
            if (e.asset.get() == asset)
                return &e;
        return nullptr;
    };

    for (const auto& track : session.tracks)
    {
        for (const auto& clip : track.clips)
        {
            if (clip.asset == nullptr)
                continue;
            auto* entry = entryOf (clip.asset.get());
            if (entry == nullptr)
                entry = &found.emplace_back (Entry { clip.asset, 0, {} });
            ++entry->clipCount;
            entry->clipIds.push_back (clip.id);
        }
        // A frozen track's audio is listed with no clips of its own. If a clip seen earlier
        // already uses the asset, no second row is made; a clip on a later track adds to this
        // entry's count.
        if (track.frozen != nullptr && entryOf (track.frozen.get()) == nullptr)
            found.push_back (Entry { track.frozen, 0, {} });
    }
    return found;
}

// Collects the files in use first, by path and by identity, then lists the folder's audio files
// that match neither. The path test still recognises a used file whose identity cannot be read.
juce::Array<juce::File> PoolComponent::findUnusedFiles (const Session& session, const juce::File& folder)
{
    // The file itself is compared, not its path: the media folder reached through a link,
    // or a clip's path through one, names the same file in other words.
    std::set<juce::File> used;
    std::set<FileIdentity> usedFiles;
    const auto use = [&] (const std::shared_ptr<Asset>& asset) {
        if (asset == nullptr || ! hasFile (*asset))
            return;
        used.insert (asset->file);
        if (FileIdentity id; fileIdentity (asset->file, id))
            usedFiles.insert (id);
    };
    const auto isUsed = [&] (const juce::File& file) {
        FileIdentity id;
        return used.count (file) > 0 || (fileIdentity (file, id) && usedFiles.count (id) > 0);
    };
    for (const auto& entry : scanSession (session))
        use (entry.asset);
    // A stored version of a track still needs its files, shown or not.
    for (const auto& track : session.tracks)
        for (const auto& version : track.versions)
            for (const auto& clip : version.clips)
                use (clip.asset);

    juce::Array<juce::File> unused;
    // Also covers the empty File that callers pass when there is no media folder callback.
    if (! folder.isDirectory())
        return unused;
    // Subfolders are not searched and hidden files are left out.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
    {
        // Only these four audio types can be offered for the bin; anything else in the folder,
        // such as a video, is not listed.
        const auto extension = file.getFileExtension().toLowerCase();
        if ((extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".flac") && ! isUsed (file))
            unused.add (file);
    }
    // Natural order puts "take 2" before "take 10".
    std::sort (unused.begin(), unused.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName()) < 0;
    });
    return unused;
}

// Writes the asset's buffer to a new WAV file and returns an asset loaded from that file, or null
// with error set. Nothing is resampled here: sampleRate only goes into the file's header, so the
// buffer must already be at that rate.
std::shared_ptr<Asset> PoolComponent::convertTo24Bit (juce::AudioFormatManager& formats, const Asset& asset, double sampleRate,
                                                      const juce::File& folder, juce::String& error,
                                                      const juce::File& cacheFolder)
{
    const int samples = asset.buffer.getNumSamples();
    const int channels = asset.buffer.getNumChannels();
    if (asset.missing || samples == 0 || channels == 0)
    {
        error = TRANS ("Il file non e' disponibile.");
        return nullptr;
    }

    // The result is not tested here: without the folder the stream below cannot open, and that is
    // reported.
    folder.createDirectory();
    const auto target = nonexistentChildFile (folder, legalFileName (asset.name) + "_24bit", ".wav", false);
    // Leaves no partial file behind. Whatever has the file open must be closed before this is
    // called.
    const auto cannotWrite = [&] {
        target.deleteFile();
        error = TRANS ("Impossibile scrivere ") + target.getFullPathName();
        return nullptr;
    };

    auto stream = std::make_unique<juce::FileOutputStream> (target, 32768);
    if (stream->failedToOpen())
        return cannotWrite();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
    {
        // createWriterFor() takes the stream over only when it succeeds, so here it is still ours
        // to close.
        stream.reset();
        return cannotWrite();
    }
    stream.release();   // the writer owns it now

    const bool written = writer->writeFromAudioSampleBuffer (asset.buffer, 0, samples);
    // Deleting the writer flushes and closes the file, so the size read next is final. At 3 bytes
    // a sample, one second of stereo at 48000 Hz needs at least 288000 bytes, with the header on
    // top.
    writer.reset();
    // A full disk fails only at the last flush: the file must hold every sample.
    if (! written || target.getSize() < (juce::int64) samples * channels * 3)
        return cannotWrite();

    return loadAsset (formats, target, sampleRate, error, {}, cacheFolder);
}

//==============================================================================
void PoolComponent::refresh()
{
    entries = scanSession (project.session());
    double seconds = 0.0;
    int missing = 0;
    for (const auto& e : entries)
    {
        // Each asset counts once, however many clips use it: 4320000 samples at 48000 Hz add 90
        // seconds, shown as 1.5 minutes.
        seconds += (double) e.asset->getLength() / project.getSampleRate();
        missing += e.asset->missing ? 1 : 0;
    }
    // Italian writes one file as it writes several; the one has a text of its own for English.
    const int files = (int) entries.size();
    summary.setText (plural (files, TRANS ("1 file, "), juce::String (files) + TRANS (" file, "))
                         + juce::String (seconds / 60.0, 1) + TRANS (" minuti in tutto, ") + counted (missing, TRANS (" mancante"), TRANS (" mancanti")),
                     juce::dontSendNotification);
    // entries must be complete before this, since the table asks getNumRows() for the new count.
    // The repaint covers rows whose text changed while the count did not.
    table.updateContent();
    table.repaint();
}

// Returns copies, so that a caller can go on working through them if a refresh replaces entries
// meanwhile. Row numbers outside the list are skipped.
std::vector<PoolComponent::Entry> PoolComponent::selectedEntries() const
{
    std::vector<Entry> chosen;
    const auto rows = table.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (const int row = rows[i]; row >= 0 && row < (int) entries.size())
            chosen.push_back (entries[(size_t) row]);
    return chosen;
}

void PoolComponent::selectClips()
{
    // The set merges the clips of all the chosen files. Rows that stand only for a frozen track
    // add none, and with no row chosen the clip selection becomes empty.
    std::set<juce::int64> ids;
    for (const auto& e : selectedEntries())
        ids.insert (e.clipIds.begin(), e.clipIds.end());
    project.selector().setSelectedClips (std::move (ids));
    // Sent after the selection is set, so that listeners read the new one.
    project.sendChangeMessage();
}

void PoolComponent::showInExplorer()
{
    const auto chosen = selectedEntries();
    if (chosen.empty())
    {
        if (status != nullptr)
            status (TRANS ("Scegli un file nella lista."));
        return;
    }

    // Opens one folder only, that of the first chosen asset with a path; assets held in memory are
    // passed over.
    for (const auto& e : chosen)
        if (hasFile (*e.asset))
        {
            // The desktop's opener on the folder, the path as its one argument (no shell);
            // when none can open it, the status says where the file is.
            const auto file = e.asset->file;
            video::openDocument (jobs, file.getParentDirectory(), [safe = juce::Component::SafePointer<PoolComponent> (this), file] (bool opened) {
                if (opened)
                    return;
                // The component and its status callback are touched only on the message thread,
                // and safe is tested there because the panel may have closed in the meantime.
                juce::MessageManager::callAsync ([safe, file] {
                    if (safe != nullptr && safe->status != nullptr)
                        safe->status (dialogs::messageWithPath (TRANS ("Impossibile aprire la cartella: il file e' in"), file));
                });
            });
            return;
        }
}

// Converts each chosen asset in turn and hands all the replacements to the project in one call. A
// failure is noted and does not stop the others.
void PoolComponent::convertSelected()
{
    relink::Result replaced;
    juce::StringArray errors;
    for (const auto& e : selectedEntries())
    {
        const auto folder = mediaFolder != nullptr ? mediaFolder() : juce::File();
        juce::String error;
        auto converted = convertTo24Bit (project.getFormatManager(), *e.asset, project.getSampleRate(), folder, error, project.files().cacheFolder());
        if (converted == nullptr)
        {
            errors.add (error);
            continue;
        }
        // The copy was loaded from a file with "_24bit" in its name; it keeps the name the user
        // knows.
        converted->name = e.asset->name;
        // The key is the address of the old asset, which tells the project what the new one stands
        // in for.
        replaced.replacements[e.asset.get()] = std::move (converted);
    }

    if (! replaced.replacements.empty())
        project.files().replaceAssets (replaced);
    if (! errors.isEmpty() && status != nullptr)
        status (errors.joinIntoString ("\n"));
}

void PoolComponent::offerUnusedFiles()
{
    const auto folder = mediaFolder != nullptr ? mediaFolder() : juce::File();
    const auto unused = findUnusedFiles (project.session(), folder);
    if (unused.isEmpty())
    {
        if (status != nullptr)
            status (TRANS ("Nella cartella dei media non ci sono file inutilizzati."));
        return;
    }

    dialogs::Question question;
    question.icon = juce::MessageBoxIconType::QuestionIcon;
    question.title = TRANS ("File non usati");
    question.message = counted (unused.size(),
                                TRANS (" file nella cartella dei media non e' usato da nessun clip (per esempio un take scartato):\n\n"),
                                TRANS (" file nella cartella dei media non sono usati da nessun clip (per esempio take scartati):\n\n"));
    for (int i = 0; i < juce::jmin (namesShown, unused.size()); ++i)
        question.message << unused[i].getFileName() << "\n";
    if (unused.size() > namesShown)
        question.message << "... (" << (unused.size() - namesShown) << ")\n";
    question.message << TRANS ("\nMetterli nel cestino?");
    question.buttons = { TRANS ("Metti nel cestino"), TRANS ("Annulla") };

    // Answer 0 is the first button, "Metti nel cestino". The callback keeps its own copy of the
    // list, so what goes to the bin is what the question was about, not the result of a new
    // search.
    dialogs::ask (question, this, [safe = juce::Component::SafePointer<PoolComponent> (this), unused] (int answer) {
        if (answer == 0 && safe != nullptr)
            safe->trash (unused);
    });
}

void PoolComponent::trash (const juce::Array<juce::File>& files)
{
    juce::StringArray failed;
    // A file that cannot be moved does not stop the rest; the names of those that failed are
    // reported together at the end.
    for (const auto& file : files)
        if (! moveToTrash (file))
            failed.add (file.getFileName());
    refresh();
    if (! failed.isEmpty() && status != nullptr)
        status (TRANS ("Non e' stato possibile mettere nel cestino: ") + failed.joinIntoString (", "));
}

//==============================================================================
int PoolComponent::getNumRows()
{
    return (int) entries.size();
}

// Minutes and seconds with two decimals: 6024000 samples at 48000 Hz are 125.5 s, so 2 minutes and
// 5.50, padded to five characters, give "2:05.50". Hours are not split off: 3725 s reads
// "62:05.00". A rate of zero or less gives "0:00.00".
juce::String PoolComponent::formatDuration (juce::int64 samples, double rate)
{
    // Rounded to the hundredths shown first, so that 59.999 s reads 1:00.00, not 0:60.00.
    const double s = rate > 0.0 ? std::round ((double) samples / rate * 100.0) / 100.0 : 0.0;
    const auto minutes = (juce::int64) s / 60;
    return juce::String (minutes) + ":" + juce::String (s - 60.0 * (double) minutes, 2).paddedLeft ('0', 5);
}

juce::String PoolComponent::cellText (int row, int column) const
{
    // A row outside the list gives an empty text instead of reading past the end of entries.
    if (row < 0 || row >= (int) entries.size())
        return {};
    const auto& e = entries[(size_t) row];
    const auto& a = *e.asset;
    switch (column)
    {
        case nameColumn: return a.name;
        case clipsColumn: return juce::String (e.clipCount);
        case durationColumn: return formatDuration (a.getLength(), project.getSampleRate());
        // For a missing file the count comes from the asset's stored channels, not from its
        // buffer.
        case channelsColumn: return juce::String (a.missing ? a.channels : a.buffer.getNumChannels());
        // Missing is tested first, so a missing asset reads "MANCANTE" whether or not it has a
        // path.
        case stateColumn: return a.missing ? TRANS ("MANCANTE") : ! hasFile (a) ? TRANS ("in memoria") : juce::String ("ok");
        case pathColumn: return a.file.getFullPathName();
        default: return {};
    }
}

void PoolComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    const auto& c = theme::colourTable;
    g.fillAll (selected ? c.blue.withAlpha (0.35f) : row % 2 == 0 ? c.lane : c.laneAlt);
}

void PoolComponent::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (row < 0 || row >= (int) entries.size())
        return;
    const auto& c = theme::colourTable;
    const bool missing = entries[(size_t) row].asset->missing;
    // The path is dim in every row, and the state takes the accent colour only when the file is
    // missing; the rest is plain text.
    g.setColour (column == pathColumn ? c.dim : column == stateColumn && missing ? c.accent : c.text);
    g.setFont (juce::Font (12.0f));
    // Starts 6 pixels in and ends 2 before the cell's right edge; text that does not fit ends in
    // an ellipsis.
    g.drawText (cellText (row, column), 6, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void PoolComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void PoolComponent::resized()
{
    auto area = getLocalBounds().reduced (8);
    // 28 pixels, or less in a panel under 44 pixels high, and never negative: a height of 30 gives
    // 14.
    const int buttonHeight = juce::jmax (0, juce::jmin (28, getHeight() - 16));
    juce::TextButton* buttons[] = { &selectButton, &revealButton, &relinkButton, &convertButton, &unusedButton };
    for (int i = 0; i < 5; ++i)
        buttons[i]->setBounds (buttonX[i], 8, buttonWidth[i], buttonHeight);
    // The area starts at y = 8 like the buttons, so this takes away exactly their strip. At a
    // height of 380, 364 remain inside the margins; less 28 for the buttons, 4 for the gap and 20
    // for the summary, the table gets 312. The jmin calls keep each slice within what is left.
    area.removeFromTop (buttonHeight);
    area.removeFromTop (juce::jmin (4, area.getHeight()));
    summary.setBounds (area.removeFromBottom (juce::jmin (20, area.getHeight())));
    table.setBounds (area);
}

} // namespace vesk
