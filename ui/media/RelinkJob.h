#pragma once

#include "model/RelinkSearch.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <functional>
#include <memory>

namespace vesk
{

/** The search for a session's missing media behind the progress window "Cerco i media
    mancanti...": relink::findMissing on a render copy of the session, whose cancel stops
    it (while it indexes the folder too). onDone gets the result, also after a cancel,
    once, on the message thread when the window has closed. The owner launches and deletes
    it. Message thread, except run. */
class RelinkJob : public PatientJobWindow
{
public:
    RelinkJob (juce::AudioFormatManager& formats, std::shared_ptr<Session> copy, juce::File folder, double sampleRate,
               juce::String videoName, std::function<void (relink::Result)> onDone);
    ~RelinkJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    juce::AudioFormatManager& formats;
    const std::shared_ptr<Session> session;
    const juce::File folder;
    const double sampleRate;
    const juce::String videoName;
    std::function<void (relink::Result)> onDone;

    relink::Result result;   // written by run, read once the thread has ended
};

} // namespace vesk
