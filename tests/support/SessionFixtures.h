#pragma once

#include "model/Project.h"
#include "support/ClipMaker.h"
#include "support/MediaFiles.h"

#include <memory>
#include <type_traits>

namespace vesk::test
{

/** A lane's points as (time, value) pairs, to compare whole lanes. */
using LanePoints = std::vector<std::pair<juce::int64, float>>;
inline LanePoints lanePoints (const std::vector<AutoPoint>& lane)
{
    LanePoints result;
    for (auto& p : lane)
        result.emplace_back (p.time, p.value);
    return result;
}

/** An asset of the given length holding a quiet sine, so that it has real samples. */
std::shared_ptr<Asset> makeAsset (const juce::String& name, juce::int64 samples, int channels = 1);

/** Loads an audio file at 48 kHz with loadAsset; fails the test and returns null when it
    cannot. */
std::shared_ptr<Asset> loadTestAsset (juce::AudioFormatManager& formats, const juce::File& file);

/** Writes signal into file as a 48 kHz WAV of length samples (bits per sample as
    writeAudioFile takes them) and loads it with loadAsset; fails the test and returns
    null when it cannot. */
std::shared_ptr<Asset> writtenAsset (juce::AudioFormatManager& formats, const juce::File& file, const Signal& signal,
                                     juce::int64 length, int channels = 1, int bits = 32);

/** Writes a mono 48 kHz WAV of the given length holding noise that differs with seed (so
    that a sample out of place shows) into the test's scratch folder and loads it with
    loadAsset; fails the test and returns null when it cannot. */
std::shared_ptr<Asset> wavAsset (juce::AudioFormatManager& formats, const juce::String& name, juce::int64 samples,
                                 int seed);

/** Adds cue number of the character from in to out seconds at the project's rate, with
    the line "Dove sei stato?"; returns its id. */
int addSecondsCue (Project& project, int number, double in, double out, const juce::String& character = "Sam",
                   const juce::String& scene = {});

/** Sets one per-session setting of the project, as a loaded file or the settings dialog
    would, without marking the session. */
template <typename T>
void setSetting (Project& project, T SessionSettings::* field, const std::common_type_t<T>& value)
{
    auto values = project.settings();
    values.*field = value;
    project.setSettings (values);
}

/** A session listener that hands what it hears to the functions set on it. */
struct SessionFunctions : SessionListener
{
    std::function<void (std::shared_ptr<const Session>)> onPublished;
    std::function<void (const Session&)> onLoaded;

    void sessionPublished (std::shared_ptr<const Session> s) override
    {
        if (onPublished)
            onPublished (std::move (s));
    }

    void sessionLoaded (const Session& s) override
    {
        if (onLoaded)
            onLoaded (s);
    }
};

/** A transport view whose answers the test sets. */
struct SetTransport : TransportView
{
    bool playing = false;
    juce::int64 position = 0;

    bool isPlaying() const override { return playing; }
    juce::int64 nextPosition() const override { return position; }
};

/** A project at 48 kHz whose published copies are kept in `published`; links other than
    the listener (a transport, a renderer) are passed on to the project. */
struct PublishingProject
{
    explicit PublishingProject (ProjectLinks links = {});

    juce::AudioFormatManager formats;
    SessionFunctions listener;
    std::vector<std::shared_ptr<const Session>> published;
    std::unique_ptr<Project> project;
};

/** Counts the change messages a broadcaster delivers. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

} // namespace vesk::test
