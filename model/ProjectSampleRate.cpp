#include "model/ProjectFiles.h"

#include "media/AssetLoader.h"
#include "model/JobStatus.h"
#include "model/SessionAssets.h"

#include <cmath>
#include <map>
#include <set>

namespace vesk
{

namespace
{
/** Converts the session's sample counts from one rate to another, reloading each source
    file once for all the clips that play it. */
struct RateConversion
{
    juce::AudioFormatManager& formats;
    juce::File cacheFolder;
    double newRate;
    double ratio;
    std::map<juce::String, std::shared_ptr<Asset>> loaded;     // read by the job, null where it failed
    std::map<juce::String, std::shared_ptr<Asset>> reloaded;   // by full path
    juce::StringArray messages;

    /** The file read at the new rate: by the job, or here for a file the session took
        while the job ran. */
    std::shared_ptr<Asset> read (const juce::File& file)
    {
        if (auto it = loaded.find (file.getFullPathName()); it != loaded.end())
            return it->second;

        juce::String ignored;
        return loadAsset (formats, file, newRate, ignored, {}, cacheFolder);
    }

    juce::int64 convert (juce::int64 x) const { return (juce::int64) std::llround ((double) x * ratio); }

    std::shared_ptr<Asset> reload (const Asset& old)
    {
        const auto path = old.file.getFullPathName();
        if (auto it = reloaded.find (path); it != reloaded.end())
            return it->second;

        std::shared_ptr<Asset> asset;
        if (! old.missing)
            asset = read (old.file);

        if (asset == nullptr)
        {
            // A file that cannot be read again keeps its clips on a placeholder, so that
            // they can be relinked instead of vanishing.
            if (! old.missing)
                messages.add (TRANS ("File non ricaricato alla nuova frequenza (resta segnaposto): ") + path);

            asset = std::make_shared<Asset>();
            asset->file = old.file;
            asset->name = old.name;
            asset->missing = true;
            asset->channels = old.missing ? old.channels : juce::jmax (1, old.buffer.getNumChannels());
            asset->length = convert (old.getLength());
        }

        reloaded[path] = asset;
        return asset;
    }

    // A frozen render plays as it is, so at the old rate it would play off pitch: it is
    // read again too, and when that fails the track goes back to real time.
    void reloadFrozen (Track& track)
    {
        if (track.frozen == nullptr)
            return;

        const auto path = track.frozen->file.getFullPathName();
        std::shared_ptr<Asset> asset;
        if (auto it = reloaded.find (path); it != reloaded.end() && ! it->second->missing)
        {
            asset = it->second;
        }
        else if (! track.frozen->missing)
        {
            asset = read (track.frozen->file);
        }

        if (asset == nullptr)
            messages.add (TRANS ("File del Freeze non trovato (la traccia torna in tempo reale): ") + path);

        track.frozen = std::move (asset);
    }

    void convertClips (std::vector<Clip>& clips)
    {
        for (auto it = clips.begin(); it != clips.end();)
        {
            auto& clip = *it;

            if (clip.asset != nullptr)
                clip.asset = reload (*clip.asset);

            clip.start = convert (clip.start);
            clip.offset = convert (clip.offset);
            clip.length = convert (clip.length);
            clip.fadeIn = convert (clip.fadeIn);
            clip.fadeOut = convert (clip.fadeOut);
            if (clip.sync != -1)
                clip.sync = convert (clip.sync);
            for (auto& point : clip.env)
                point.time = convert (point.time);

            if (clip.asset != nullptr)
                clip.length = std::min (clip.length, clip.asset->getLength() - clip.offset);

            // A file that became shorter on disk than the clip's offset leaves nothing to play.
            if (clip.length <= 0)
                it = clips.erase (it);
            else
                ++it;
        }
    }

    void convertLane (std::vector<AutoPoint>& lane) const
    {
        for (auto& point : lane)
            point.time = convert (point.time);
    }
};
} // namespace

void ProjectFiles::setSampleRate (double newRate, std::function<void (juce::String)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto asked = context.rateAsked > 0.0 ? context.rateAsked : context.sampleRate;
    if (newRate <= 0.0 || std::abs (newRate - asked) < 0.5)
        return;

    // Back to the present rate before a reload ended: that reload is dropped.
    if (std::abs (newRate - context.sampleRate) < 0.5)
    {
        context.rateAsked = 0.0;
        if (done)
            done ({});
        return;
    }

    context.rateAsked = newRate;

    std::vector<juce::File> files;
    {
        std::set<juce::String> seen;
        forEachAsset (context.session, [&] (const std::shared_ptr<Asset>& asset)
        {
            if (asset != nullptr && ! asset->missing && seen.insert (asset->file.getFullPathName()).second)
                files.push_back (asset->file);
        });
    }

    auto* formats = &context.formatManager;

    context.runAsync ([this, files = std::move (files), formats, newRate, cache = cacheFolder(),
               done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        std::map<juce::String, std::shared_ptr<Asset>> loaded;
        const auto status = TRANS ("Ricarico l'audio alla nuova frequenza");
        const auto total = (float) juce::jmax ((size_t) 1, files.size());

        for (size_t i = 0; i < files.size(); ++i)
        {
            setJobStatus (context, status, (float) i / total);
            juce::String ignored;
            loaded[files[i].getFullPathName()] = loadAsset (*formats, files[i], newRate, ignored,
                                                            [this, &status, i, total] (float x)
                                                            { setJobStatus (context, status, ((float) i + x) / total); },
                                                            cache);
        }
        setJobStatus (context, {}, -1.0f);

        return [this, loaded = std::move (loaded), newRate, done = std::move (done)] (JobFate fate) mutable
        {
            // A later change of rate replaced this one.
            if (std::abs (context.rateAsked - newRate) >= 0.5)
                return;

            context.rateAsked = 0.0;

            // The session that replaced the launch's came at the old rate: it is moved in turn.
            if (fate != JobFate::current)
            {
                setSampleRate (newRate, std::move (done));
                return;
            }

            const auto messages = applySampleRate (newRate, std::move (loaded));
            if (done)
                done (messages);
        };
    });
}

juce::String ProjectFiles::applySampleRate (double newRate, std::map<juce::String, std::shared_ptr<Asset>> loaded)
{
    JUCE_ASSERT_MESSAGE_THREAD

    RateConversion conversion { context.formatManager, cacheFolder(), newRate, newRate / context.sampleRate, std::move (loaded), {}, {} };
    for (auto& track : context.session.tracks)
        conversion.convertClips (track.clips);

    for (auto& track : context.session.tracks)
        for (auto& version : track.versions)
            conversion.convertClips (version.clips);

    for (auto& track : context.session.tracks)
        conversion.reloadFrozen (track);

    for (auto& marker : context.session.markers)
    {
        marker.pos = conversion.convert (marker.pos);
        if (marker.end != -1)
            marker.end = conversion.convert (marker.end);
    }

    for (auto& cue : context.session.adrCues)
    {
        cue.in = conversion.convert (cue.in);
        cue.out = conversion.convert (cue.out);
    }

    for (auto& track : context.session.tracks)
    {
        conversion.convertLane (track.volAuto);
        conversion.convertLane (track.panAuto);
        conversion.convertLane (track.sendAAuto);
        conversion.convertLane (track.sendBAuto);
    }

    // The export range is a range of the timeline like any other.
    if (context.settings.exportIn != -1)
        context.settings.exportIn = conversion.convert (context.settings.exportIn);
    if (context.settings.exportOut != -1)
        context.settings.exportOut = conversion.convert (context.settings.exportOut);

    context.sampleRate = newRate;
    context.undoStack.clear();
    context.redoStack.clear();
    context.published.clear();   // their audio is at the old rate
    context.frame.commit();

    return conversion.messages.joinIntoString ("\n");
}

} // namespace vesk
