#pragma once

#include "base/JobLauncher.h"
#include "media/Asset.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

class Project;
struct Session;

/** The media pool: every audio file the session uses, one row per asset, with how many
    clips use it, its duration, channels, state and path, and a summary line. From it
    the clips of the chosen files are selected on the timeline, a file is shown in its
    folder, the relink command is asked for, files are converted into 24-bit WAV copies at
    the session rate that take their place (one undo step), and the media folder's files
    that no clip uses go to the trash. It follows the project through its change
    messages. Message thread only. */
class PoolComponent : public juce::Component,
                      public juce::TableListBoxModel,
                      private juce::ChangeListener
{
public:
    /** One distinct asset of the session. */
    struct Entry
    {
        std::shared_ptr<Asset> asset;
        juce::int64 clipCount = 0;   // 0 for a track's frozen render
        std::vector<juce::int64> clipIds;
    };

    /** mediaFolder gives the folder that receives converted files and is searched for
        files no clip uses; onRelink asks for the relink command; status shows a text. */
    PoolComponent (Project& project, std::function<juce::File()> mediaFolder, std::function<void()> onRelink,
                   std::function<void (juce::String)> status);
    ~PoolComponent() override;

    /** The assets of the tracks' clips in track and clip order (one entry each, by
        identity), each track's frozen render after its clips when no entry holds it yet. */
    static std::vector<Entry> scanSession (const Session& session);

    /** The audio files directly inside folder (".wav", ".aif", ".aiff", ".flac", any
        case; no hidden files) that no asset of the session uses: the same file counts as
        used whatever path reaches it (a link to the folder, a link to the file). The files
        of the clips of every stored track version count as used too. */
    static juce::Array<juce::File> findUnusedFiles (const Session& session, const juce::File& folder);

    /** Writes the asset's samples as a 24-bit WAV at sampleRate into folder (created when
        missing) under the first free name of its name + "_24bit" (then "_24bit2", ...),
        and loads it (its cache in cacheFolder). Null with error set on failure: "Il file
        non e' disponibile." for a missing or empty asset, "Impossibile scrivere " and the
        path when the file cannot be written whole (nothing is left of it), or the
        loader's error. */
    static std::shared_ptr<Asset> convertTo24Bit (juce::AudioFormatManager& formats, const Asset& asset, double sampleRate,
                                                  const juce::File& folder, juce::String& error,
                                                  const juce::File& cacheFolder);

    /** Rescans the session and redraws the table and the summary. */
    void refresh();

    /** The entries of the selected rows in row order. */
    std::vector<Entry> selectedEntries() const;
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    // The buttons' actions
    /** Selects on the timeline every clip of the selected entries. */
    void selectClips();
    /** Opens the folder of the first selected entry that has a file; when no opener can,
        the status says where the file is. */
    void showInExplorer();
    /** Converts the selected entries into 24-bit WAV copies that replace them in every
        clip (one undo step); every failure is reported, one a line. */
    void convertSelected();
    /** Offers the media folder's unused files for the trash. */
    void offerUnusedFiles();

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;

    /** The text of a cell (column ids 1..6: name, clips, duration, channels, state, path). */
    juce::String cellText (int row, int column) const;
    /** "m:ss.hh" of a length at the rate (65.2 s reads "1:05.20"). */
    static juce::String formatDuration (juce::int64 samples, double rate);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TableListBox table;
    juce::Label summary;
    juce::TextButton selectButton, revealButton, relinkButton, convertButton, unusedButton;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void trash (const juce::Array<juce::File>& files);

    Project& project;
    std::function<juce::File()> mediaFolder;
    std::function<void()> onRelink;
    std::function<void (juce::String)> status;
    std::vector<Entry> entries;
    JobLauncher jobs { [] { return JobStamp {}; } };   // the folder's opener runs here

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PoolComponent)
};

} // namespace vesk
