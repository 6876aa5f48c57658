#pragma once

#include "model/Project.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** The voice split of separated dialogue clips on its own thread behind the progress window
    "Riconoscimento delle voci...": each clip's audio is cut into male and female segments.
    Cancel is heard between clips (the results so far stay). The completion gets the sets and
    whether it was cancelled on the message thread when the window has closed. Message
    thread, except run. */
class VoiceJob : public PatientJobWindow
{
public:
    struct Item
    {
        juce::int64 clipId = 0;
        std::shared_ptr<Asset> asset;   // the clip's audio, kept alive while the job reads it
        juce::int64 offset = 0;         // first sample of the clip in its audio
        juce::int64 length = 0;         // samples to read, within the audio
    };

    VoiceJob (std::vector<Item> items, double sampleRate,
              std::function<void (std::vector<Project::VoiceSet>, bool cancelled)> onDone);
    ~VoiceJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const std::vector<Item> items;
    const double sampleRate;

private:
    std::function<void (std::vector<Project::VoiceSet>, bool)> onDone;
    std::vector<Project::VoiceSet> results;   // written by run, read once the thread has ended
    bool cancelled = false;
};

} // namespace vesk
