#pragma once

#include "adr/CueListImport.h"
#include "model/AdrCue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{

class Project;

/** Asks how a parsed cue list is read: what to import, the file's time-code format, the
    session start its absolute time codes count from, the duration of cues without an out
    point, replacing and one dialogue track per character. It lives in a dialog window and
    changes nothing itself: a valid "Importa" posts its values to the callback after the
    window has closed. Message thread. */
class AdrImportDialog : public juce::Component
{
public:
    struct Values
    {
        int tcFormat = 0;             // index into timecodeFormats
        double sessionStart = 0.0;    // seconds
        double defaultSeconds = 4.0;  // 0.5..60
        bool replace = false;
        bool importCues = true;
        bool importMarkers = false;
        bool makeCharacterTracks = false;
    };

    enum ImportChoice
    {
        cuesOnly = 1,
        cuesAndMarkers = 2,
        markersOnly = 3
    };

    AdrImportDialog (const Project& project, adr::ImportResult result, std::function<void (const Values&)> onImport);

    void resized() override;

    /** "Importa" (true) or "Annulla" (false). An unreadable session start keeps the dialog
        open with a warning; otherwise the window closes (modal result 1 or 0) and, when
        accepting, the values reach the callback on a later message. */
    void close (bool accept);

    const Project& project;
    const adr::ImportResult result;
    std::function<void (const Values&)> onImport;

    juce::Label infoLabel, whatCaption, formatCaption, startCaption, durationCaption;
    juce::ComboBox whatBox, formatBox;
    juce::TextEditor startEditor, durationEditor;
    juce::ToggleButton replaceToggle, characterTracksToggle;
    juce::TextButton importButton, cancelButton;

private:
    void choiceChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdrImportDialog)
};

} // namespace vesk
