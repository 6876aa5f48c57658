#pragma once

#include "model/RelinkSearch.h"
#include "ui/dialogs/JobWindow.h"

#include <memory>

namespace vesk
{

struct RelinkRequest
{
    juce::AudioFormatManager* formats = nullptr;
    std::shared_ptr<Session> session;   // a render copy for this job alone
    juce::File folder;
    double sampleRate = 0.0;
    juce::String videoName;
};

/** The search for a session's missing media behind the progress window "Cerco i media
    mancanti...": relink::findMissing on a render copy of the session, whose cancel stops
    it (while it indexes the folder too). onDone gets the result, also after a cancel,
    once, on the message thread when the window has closed. The owner launches and deletes
    it. */
using RelinkJob = JobWindow<RelinkRequest, relink::Result>;

inline std::unique_ptr<RelinkJob> makeRelinkJob (juce::AudioFormatManager& formats, std::shared_ptr<Session> copy,
                                                 juce::File folder, double sampleRate, juce::String videoName,
                                                 RelinkJob::Done onDone)
{
    return std::make_unique<RelinkJob> (
        TRANS ("Cerco i media mancanti..."),
        RelinkRequest { &formats, std::move (copy), std::move (folder), sampleRate, std::move (videoName) },
        [] (const RelinkRequest& r, JobWindowBase& job) {
            return relink::findMissing (*r.formats, *r.session, r.folder, r.sampleRate, r.videoName,
                                        [&job] (double fraction) { return job.advance (fraction); });
        },
        std::move (onDone));
}

} // namespace vesk
