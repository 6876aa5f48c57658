#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk::stems
{

/** The choices before a stem separation: how much audio is selected and how long it may
    take, whether the engine must be downloaded first, three or two stems, high quality,
    muting the source clips and splitting the dialogue by voice; or, in a build that cannot
    download the engine, that it is missing and how to install it. 560 x 360. Message thread. */
class OptionsPanel : public juce::Component
{
public:
    struct Choice
    {
        bool twoStems = false;
        bool highQuality = true;
        bool muteOriginals = true;
        bool splitVoices = false;
    };

    /** seconds: the total length of the selected audio; downloadMb: what downloadSizeMb
        says is still to fetch, shown when needsDownload. */
    OptionsPanel (int clipCount, double seconds, bool needsDownload, int downloadMb,
                  std::function<void (Choice)> onSeparate, std::function<void()> onCancel);

    /** "3 clip, 10.0 minuti di audio. Tempo stimato: circa 5 minuti (...)": about 0.45 s
        of work per second of audio, at least a minute. */
    static juce::String infoText (int clipCount, double seconds);
    /** The download's size and that it happens once, or that the work stays offline. */
    static juce::String noticeText (bool needsDownload, int downloadMb);

    /** For an engine that is missing where this build cannot download it: the notice shows
        note (which files to put where) in the room above the buttons, and "Separa" is
        disabled, since a separation could only fail. */
    void setEngineMissing (const juce::String& note);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (Choice)> onSeparate;
    std::function<void()> onCancel;

private:
    juce::Label title, info;
    juce::ToggleButton threeStems { TRANS ("Tre stem: Dialoghi, Musica, Effetti") };
    juce::ToggleButton twoStems { TRANS ("Due stem: Dialoghi, M&E (musica ed effetti insieme)") };
    juce::ToggleButton highQuality { TRANS ("Qualita' alta (piu' lenta: sovrapposizione maggiore)") };
    juce::ToggleButton muteOriginals { TRANS ("Silenzia i clip originali") };
    juce::ToggleButton splitVoices { TRANS ("Dividi i dialoghi in voce maschile e voce femminile (dal tono)") };
    juce::Label notice;
    juce::TextButton separate { TRANS ("Separa") };
    juce::TextButton cancel { TRANS ("Annulla") };
    bool engineMissing = false;

    JUCE_DECLARE_NON_COPYABLE (OptionsPanel)
};

} // namespace vesk::stems
