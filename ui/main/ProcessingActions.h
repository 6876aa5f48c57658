#pragma once

#include "ui/dialogs/Dialogs.h"
#include "ui/processing/LevelJob.h"
#include "ui/processing/SeparationJob.h"
#include "ui/processing/VoiceJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vesk
{

class MainUi;
class Project;

/** The processing commands that write or add tracks from an analysis of their audio: the
    ducking of the background under the dialogue, the levelling of tracks, the split of
    separated dialogue into voices and the stem separation. Each asks its values, runs its
    job behind a progress window when it has one, and applies the result in one undo step
    with a report. At most one job of each kind is held, from its launch until its result
    has been handled; the command does nothing meanwhile. A job's result is posted, so the
    job is never deleted inside its own callback; a cancelled job changes and shows nothing.
    Message thread. */
class ProcessingActions
{
public:
    ProcessingActions (Project& project, MainUi& ui, juce::AudioFormatManager& formats);
    ~ProcessingActions();

    void autoDuckDialog();
    /** trackIds empty: the selected tracks (the current one alone when it is not among them). */
    void levelTrackDialog (std::vector<int> trackIds);
    void splitVoicesDialog();
    void separateStemsDialog();

    /** The ducking dialog's values: depth as its absolute value within 1..40 dB, threshold
        within -80..-10 dBFS, attack and release typed in ms within 0.02..3 and 0.05..5 s. */
    static DuckingParams duckingParams (const dialogs::FormValues& values);
    /** The levelling dialog's values: the target by its index, boost and cut as absolute
        values up to 24 dB, the reaction, and the pauses lowered by 6, 12 or 20 dB or left. */
    static level::Params levellingParams (const dialogs::FormValues& values);

    /** True when a selected clip's audio is separated dialogue (the voice split's state rule). */
    bool separatedDialogueSelected() const;

    // The jobs held, null when none.
    level::Job* runningLevelJob() const noexcept { return levelJob.get(); }
    VoiceJob* runningVoiceJob() const noexcept { return voiceJob.get(); }
    stems::Job* runningStemsJob() const noexcept { return stemsJob.get(); }
    /** The stem separation's options window while it is open. */
    juce::DialogWindow* optionsWindow() const noexcept { return options.getComponent(); }

private:
    void startLevelling (std::vector<int> trackIds, const level::Params& params);
    void finishLevelling (const level::Outcome& outcome, juce::int64 from, juce::int64 to);
    void startVoices (std::vector<VoiceItem> items, bool muteOriginals);
    void finishVoices (const std::vector<ProjectTracks::VoiceSet>& sets, bool cancelled, bool muteOriginals);
    void startSeparation (stems::Request request);
    void finishSeparation (const stems::Outcome& outcome, bool twoStems, bool muteOriginals);

    Project& project;
    MainUi& ui;
    juce::AudioFormatManager& formats;

    std::unique_ptr<level::Job> levelJob;
    std::unique_ptr<VoiceJob> voiceJob;
    std::unique_ptr<stems::Job> stemsJob;
    juce::Component::SafePointer<juce::DialogWindow> options;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessingActions)
    JUCE_DECLARE_NON_COPYABLE (ProcessingActions)
};

} // namespace vesk
