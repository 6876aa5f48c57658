#pragma once

#include "model/Project.h"
#include "processing/voices/VoiceSplit.h"
#include "ui/dialogs/JobWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** One clip of a voice split. */
struct VoiceItem
{
    juce::int64 clipId = 0;
    std::shared_ptr<Asset> asset;   // the clip's audio, kept alive while the job reads it
    juce::int64 offset = 0;         // first sample of the clip in its audio
    juce::int64 length = 0;         // samples to read, within the audio
};

struct VoiceRequest
{
    std::vector<VoiceItem> items;
    double sampleRate = 0.0;
};

struct VoiceOutcome
{
    std::vector<ProjectTracks::VoiceSet> sets;
    bool cancelled = false;
};

/** The voice split of separated dialogue clips on its own thread behind the progress window
    "Riconoscimento delle voci...": each clip's audio is cut into male and female segments.
    Cancel is heard between clips (the results so far stay). The completion gets the sets and
    whether it was cancelled on the message thread when the window has closed. */
using VoiceJob = JobWindow<VoiceRequest, VoiceOutcome>;

inline std::unique_ptr<VoiceJob> makeVoiceJob (std::vector<VoiceItem> items, double sampleRate,
                                               std::function<void (std::vector<ProjectTracks::VoiceSet>, bool cancelled)> onDone)
{
    return std::make_unique<VoiceJob> (
        TRANS ("Riconoscimento delle voci..."), VoiceRequest { std::move (items), sampleRate },
        [] (const VoiceRequest& request, JobWindowBase& job) {
            VoiceOutcome outcome;
            const auto count = request.items.size();
            for (size_t i = 0; i < count; ++i)
            {
                if (! job.advance ((double) i / (double) count))
                    break;
                const auto& item = request.items[i];
                ProjectTracks::VoiceSet set;
                set.clipId = item.clipId;
                set.segments = voices::split (item.asset->buffer, item.offset, item.length, request.sampleRate, voices::Params());
                outcome.sets.push_back (std::move (set));
            }
            // A cancel during the last clip counts too: the user asked for nothing to change.
            outcome.cancelled = ! job.keepGoing();
            return outcome;
        },
        [done = std::move (onDone)] (VoiceOutcome outcome) {
            if (done != nullptr)
                done (std::move (outcome.sets), outcome.cancelled);
        });
}

} // namespace vesk
