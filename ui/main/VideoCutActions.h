#pragma once

#include "ui/media/CutJob.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{

class MainUi;
class Project;
struct VideoAsset;

/** The cut detection of the Marker menu: asks for a sensitivity, runs the cut job on the
    session's video and turns every cut into a marker ("Taglio 1", "Taglio 2", ...) in one
    undo step, then says how many. At most one cut job is held, from its launch until its
    result has been handled. Message thread. */
class VideoCutActions
{
public:
    /** exportHeld answers whether the window holds an export job: the command waits for it. */
    VideoCutActions (Project& project, MainUi& ui, std::function<bool()> exportHeld);
    ~VideoCutActions();

    /** Warns without a video, does nothing while an export job is held, else asks for the
        sensitivity and starts the job. */
    void detectVideoCuts();

    /** The cut job held, null when none. */
    CutJob* runningJob() const noexcept { return cutJob.get(); }

    /** The markers of cut times in seconds of a film placed at videoOffset seconds:
        positions rounded to the nearest sample, names counted from 1. */
    static std::vector<std::pair<juce::int64, juce::String>> cutMarkers (const std::vector<double>& cuts,
                                                                          double videoOffset, double sampleRate);

private:
    void start (std::shared_ptr<VideoAsset> video, double sensitivity);
    void finish (const std::shared_ptr<VideoAsset>& video, bool ok, const std::vector<double>& cuts,
                 const juce::String& error);

    Project& project;
    MainUi& ui;
    std::function<bool()> exportHeld;

    std::unique_ptr<CutJob> cutJob;
    int launches = 0;   // tells a replaced job's late result from the held job's

    JUCE_DECLARE_WEAK_REFERENCEABLE (VideoCutActions)
    JUCE_DECLARE_NON_COPYABLE (VideoCutActions)
};

} // namespace vesk
