#include "model/RelinkSearch.h"

#include "media/AssetLoader.h"

#include <map>
#include <set>
#include <sys/stat.h>

namespace vesk::relink
{

std::vector<std::shared_ptr<Asset>> missingAssets (const Session& session)
{
    std::vector<std::shared_ptr<Asset>> found;
    std::set<const Asset*> seen;
    for (const auto& track : session.tracks)
        for (const auto& clip : track.clips)
            if (clip.asset != nullptr && clip.asset->missing && seen.insert (clip.asset.get()).second)
                found.push_back (clip.asset);
    return found;
}

namespace
{
using Index = std::multimap<juce::String, juce::File>;

/** The folder's files by lower-case name, each real folder walked once (links followed,
    but a folder already entered through another path is not entered again). False when
    asked to stop. */
bool indexFolder (const juce::File& root, Index& index, const std::function<bool()>& keepGoing)
{
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<juce::File> pending { root };
    while (! pending.empty())
    {
        if (! keepGoing())
            return false;

        const auto folder = pending.back();
        pending.pop_back();
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! entered.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        std::vector<juce::File> subFolders;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto& file = entry.getFile();
            if (entry.isDirectory())
                subFolders.push_back (file);
            else if (! file.getFileName().startsWithChar ('.'))
                index.emplace (file.getFileName().toLowerCase(), file);
        }
        // Depth first, in the order the folder lists them.
        pending.insert (pending.end(), subFolders.rbegin(), subFolders.rend());
    }
    return true;
}
} // namespace

Result findMissing (juce::AudioFormatManager& formats, const Session& session, const juce::File& folder,
                    double sampleRate, const juce::String& videoName, const std::function<bool (double)>& progress)
{
    Result result;
    const auto missing = missingAssets (session);

    Index index;
    const bool indexed = indexFolder (folder, index, [&progress] { return progress == nullptr || progress (0.0); });

    for (size_t i = 0; indexed && i < missing.size(); ++i)
    {
        if (progress != nullptr && ! progress ((double) i / (double) std::max<size_t> (1, missing.size())))
            break;

        const auto& asset = missing[i];
        const auto name = asset->file.getFileName();
        bool shortOne = false, accepted = false;
        const auto [from, to] = index.equal_range (name.toLowerCase());
        for (auto it = from; it != to && ! accepted; ++it)
        {
            juce::String error;
            auto candidate = loadAsset (formats, it->second, sampleRate, error, {});
            if (candidate == nullptr)
                continue;
            if (candidate->getLength() >= asset->getLength())
            {
                candidate->name = asset->name;
                result.replacements[asset.get()] = std::move (candidate);
                ++result.relinked;
                accepted = true;
            }
            else
            {
                shortOne = true;
            }
        }
        if (! accepted)
            (shortOne ? result.tooShort : result.notFound).add (name);
    }

    if (videoName.isNotEmpty())
    {
        const auto it = index.find (videoName.toLowerCase());
        if (it != index.end())
            result.video = it->second;
        else
            result.notFound.add (videoName);
    }

    if (progress != nullptr)
        progress (1.0);
    return result;
}

} // namespace vesk::relink
