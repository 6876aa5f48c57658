/*
 * Turns recorded files and imported takes into clips on the session's tracks, numbered as takes of
 * a cue where they belong to one. Both entry points read what they need from the session, load the
 * audio in a job, and hand back a completion that does the placing. The completion looks at the
 * job's fate first, since the ids carried by the items mean something only in the session they
 * came from. Errors gather along the way and reach the caller through done, which runs after the
 * edit scope has closed.
 */
#include "model/ProjectCues.h"

#include "media/AssetLoader.h"
#include "media/ConvertRecordingRate.h"
#include "model/EditScope.h"
#include "model/JobStatus.h"
#include "model/TakeFileName.h"

#include <algorithm>

namespace vesk
{

namespace
{
// Returns 0 for a cue without clips, so callers that add 1 number its first take 1. Numbers are
// not reused to fill gaps: with takes 1 and 4 on the tracks, the next one is 5.
int highestTake (const Session& current, int cueId)
{
    int highest = 0;
    for (auto& t : current.tracks)
        for (auto& c : t.clips)
            if (c.cueId == cueId)
                highest = std::max (highest, c.takeNo);
    return highest;
}

// Sees clips placed earlier in the same import too, because they are pushed onto the tracks one by
// one.
bool takeExists (const Session& current, int cueId, int takeNo)
{
    for (auto& t : current.tracks)
        for (auto& c : t.clips)
            if (c.cueId == cueId && c.takeNo == takeNo)
                return true;
    return false;
}

// A file loaded for a session that has since been replaced is placed nowhere; say where it is.
template <typename Item>
void noteFilesLeftBehind (const std::vector<Item>& items, const std::vector<std::shared_ptr<Asset>>& assets,
                          juce::StringArray& errors)
{
    // Both vectors must run in parallel, one asset per item. A null asset is passed over because
    // its load error was already added by the job.
    for (size_t i = 0; i < items.size(); ++i)
        if (assets[i] != nullptr)
            errors.add (TRANS ("La sessione e' cambiata durante il caricamento: il file resta in ")
                        + items[i].file.getFullPathName());
}
} // namespace

// Each item that loads and still has its track becomes one unmuted, selected clip. A positive
// convertRate has the file converted before it is loaded; zero or less leaves it as recorded.
void ProjectCues::addRecordings (std::vector<RecItem> items, std::function<void (juce::StringArray)> done,
                             int convertRate, int convertBits)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = context.session.sampleRate;
    // The rate, the format manager's address and the cache folder are taken here, before the job
    // starts, so the job need not read the session.
    auto* formats = &context.formatManager;

    context.runAsync ([this, items = std::move (items), formats, rate, convertRate, convertBits, cache = context.cacheFolder(),
               done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        // Gets exactly one entry per item, null on failure, so the completion can pair items and
        // assets by index.
        std::vector<std::shared_ptr<Asset>> assets;
        juce::StringArray errors;
        for (auto& item : items)
        {
            // A failed conversion only adds a message: the file is still loaded below, so the
            // recording is not lost.
            if (convertRate > 0 && ! convertRecordingRate (item.file, (double) convertRate, convertBits))
                errors.add (TRANS ("Non sono riuscito a convertire la registrazione alla frequenza scelta: resta alla frequenza della scheda audio."));

            juce::String error;
            assets.push_back (loadAsset (*formats, item.file, rate, error, nullptr, cache));
            if (assets.back() == nullptr)
                errors.add (error);
        }

        return [this, items = std::move (items), assets = std::move (assets), errors,
                done = std::move (done)] (JobFate fate) mutable
        {
            // Ids restart with every session: a recording of an earlier one is placed nowhere,
            // and its file is named so that it is not lost.
            if (fate != JobFate::current)
            {
                noteFilesLeftBehind (items, assets, errors);
                if (done)
                    done (errors);
                return;
            }

            context.selection.clips.clear();
            {
                // The inner block ends the scope before done is called, so the callback runs after
                // the edit and not inside it.
                EditScope edit (context.frame);

                for (size_t i = 0; i < items.size(); ++i)
                {
                    const auto& item = items[i];
                    const auto& asset = assets[i];
                    if (asset == nullptr)
                        continue;

                    // A recording must never vanish without a word: say where it went.
                    if (context.findTrack (item.trackId) == nullptr)
                    {
                        errors.add (TRANS ("La traccia della registrazione non c'e' piu': il file resta in ")
                                    + item.file.getFullPathName());
                        continue;
                    }

                    edit.change();

                    // The clip is moved back by the latency, and whatever would fall before time
                    // zero is cut from its head. With start 1000 and latency 300 it begins at 700
                    // with no trim; with start 100 and latency 300 it begins at 0 with offset 200.
                    const auto trim = item.start < item.latency ? item.latency - item.start : (juce::int64) 0;
                    // Nothing would remain to play, and the length computed below would be zero or
                    // negative.
                    if (trim >= asset->getLength())
                        continue;

                    Clip clip;
                    clip.id = context.nextClipId++;
                    clip.asset = asset;
                    clip.start = std::max<juce::int64> (0, item.start - item.latency);
                    clip.offset = trim;
                    clip.length = asset->getLength() - trim;
                    context.applyDefaultFades (clip);

                    // A cueId of 0 marks a recording made without a cue; it stays a plain clip.
                    if (item.cueId != 0)
                    {
                        if (auto* cue = findCue (item.cueId))
                        {
                            clip.cueId = item.cueId;
                            // Counted before the new clip joins its track, so the result is one
                            // above the takes already there.
                            clip.takeNo = highestTake (context.session, item.cueId) + 1;

                            // Silences the earlier takes, including one placed by this same loop:
                            // of two recordings for one cue, the later item is the one left
                            // playing.
                            for (auto& t : context.session.tracks)
                                for (auto& c : t.clips)
                                    if (c.cueId == item.cueId)
                                        c.muted = true;

                            cue->activeTake = clip.takeNo;
                            // Any other status is left as it is; only a cue waiting for a
                            // recording moves on.
                            if (cue->status == CueStatus::ToRecord || cue->status == CueStatus::ToRedo)
                                cue->status = CueStatus::Recorded;

                            if (item.name.isNotEmpty())
                                asset->name = takeAssetName (item.name, clip.takeNo);
                        }
                        else
                        {
                            errors.add (TRANS ("Il cue registrato non c'e' piu': la registrazione e' stata inserita come clip normale: ")
                                        + item.file.getFileName());
                        }
                    }

                    clip.muted = false;
                    context.selection.clips.insert (clip.id);
                    // The track was checked at the top of the loop and nothing since has removed
                    // it, so the lookup cannot give null here.
                    context.findTrack (item.trackId)->clips.push_back (std::move (clip));
                }
            }

            if (done)
                done (errors);
        };
    });
}

// Unlike a fresh recording, an imported take keeps its own number when that is free and does not
// become the active take merely by arriving. The second argument of done is the number of clips
// placed, 0 when the session was replaced.
void ProjectCues::importTakes (std::vector<TakeFile> items, std::function<void (juce::StringArray, int)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = context.session.sampleRate;
    auto* formats = &context.formatManager;

    context.runAsync ([this, items = std::move (items), formats, rate, cache = context.cacheFolder(),
               done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        std::vector<std::shared_ptr<Asset>> assets;
        juce::StringArray errors;
        const auto total = (float) std::max<size_t> (items.size(), 1);

        for (size_t i = 0; i < items.size(); ++i)
        {
            // Progress counts the files already finished: four files report 0, 0.25, 0.5 and 0.75.
            setJobStatus (context, TRANS ("Importo le take registrate"), (float) i / total);
            juce::String error;
            assets.push_back (loadAsset (*formats, items[i].file, rate, error, nullptr, cache));
            if (assets.back() == nullptr)
                errors.add (error);
        }
        setJobStatus (context, {}, -1.0f);

        return [this, items = std::move (items), assets = std::move (assets), errors,
                done = std::move (done)] (JobFate fate) mutable
        {
            if (fate != JobFate::current)
            {
                noteFilesLeftBehind (items, assets, errors);
                if (done)
                    done (errors, 0);
                return;
            }

            context.selection.clips.clear();

            // Items whose (cue, take) pair is new come first, so duplicates are numbered
            // above every imported number.
            std::set<std::pair<int, int>> taken;
            // Seeds the set with the takes already on the tracks; clips with cueId 0 belong to no
            // cue and cannot clash.
            for (auto& t : context.session.tracks)
                for (auto& c : t.clips)
                    if (c.cueId != 0)
                        taken.insert ({ c.cueId, c.takeNo });

            std::vector<size_t> fresh, repeated;
            // The insert succeeds only for the first holder of a pair, so of two imported files
            // with the same cue and take, the first is fresh and the second repeated.
            for (size_t i = 0; i < items.size(); ++i)
                (taken.insert ({ items[i].cueId, items[i].takeNo }).second ? fresh : repeated).push_back (i);
            fresh.insert (fresh.end(), repeated.begin(), repeated.end());

            int placed = 0;
            {
                EditScope edit (context.frame);
                std::map<int, int> bestTake;   // touched cue -> best take noted (0 = none)

                for (auto i : fresh)
                {
                    const auto& item = items[i];
                    const auto& asset = assets[i];
                    if (asset == nullptr || context.findTrack (item.trackId) == nullptr || findCue (item.cueId) == nullptr)
                        continue;

                    edit.change();

                    // A negative start cuts the head instead: -500 gives a clip at 0 with offset
                    // 500.
                    const auto trim = item.start < 0 ? -item.start : (juce::int64) 0;
                    if (trim >= asset->getLength())
                        continue;

                    Clip clip;
                    clip.id = context.nextClipId++;
                    clip.asset = asset;
                    clip.start = std::max<juce::int64> (0, item.start);
                    clip.offset = trim;
                    clip.length = asset->getLength() - trim;
                    context.applyDefaultFades (clip);
                    clip.cueId = item.cueId;
                    clip.takeNo = item.takeNo;
                    // With take 2 on the tracks and files numbered 2 and 3, the 3 is placed first
                    // as 3, then the 2 becomes 4.
                    if (takeExists (context.session, item.cueId, item.takeNo))
                        clip.takeNo = highestTake (context.session, item.cueId) + 1;
                    // Placed silent; the pass over the touched cues below decides which take is
                    // heard.
                    clip.muted = true;

                    // The lookup creates the entry with 0 even when the item is not marked best,
                    // so the cue is still visited below. If several are marked, the last one
                    // placed wins.
                    auto& best = bestTake[item.cueId];
                    if (item.best)
                        best = clip.takeNo;

                    context.findTrack (item.trackId)->clips.push_back (std::move (clip));
                    ++placed;
                }

                for (auto& [cueId, best] : bestTake)
                {
                    // Entries exist only for cues found in the loop above, so the pointer is not
                    // null.
                    auto* cue = findCue (cueId);
                    // A best take wins, then the take already active, then the highest number.
                    // Importing take 3 unmarked into a cue playing take 2 leaves 2 playing.
                    const int play = best != 0 ? best : (cue->activeTake != 0 ? cue->activeTake : highestTake (context.session, cueId));

                    // Rewrites the mute of the cue's older clips as well, so that what is heard
                    // agrees with activeTake.
                    for (auto& t : context.session.tracks)
                        for (auto& c : t.clips)
                            if (c.cueId == cueId)
                                c.muted = c.takeNo != play;

                    cue->activeTake = play;
                    if (cue->status == CueStatus::ToRecord || cue->status == CueStatus::ToRedo)
                        cue->status = CueStatus::Recorded;
                }
            }

            if (done)
                done (errors, placed);
        };
    });
}

} // namespace vesk
