#include "model/RelinkSearch.h"

#include "base/Utf8.h"
#include "media/AssetLoader.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include <dirent.h>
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

/** A path of the system's bytes as a juce::File. */
juce::File fileOfBytes (const std::string& path)
{
    return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size()));
}

/** The real path of a path (links resolved), or empty. */
std::string realPath (const std::string& path)
{
    char* resolved = ::realpath (path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string real (resolved);
    std::free (resolved);
    return real;
}

bool isInside (const std::string& real, const std::string& root)
{
    if (root == "/")
        return true;
    return real == root || (real.size() > root.size() && real.compare (0, root.size(), root) == 0 && real[root.size()] == '/');
}

/** The folder's files by lower-case name, each real folder walked once, depth first in the
    order the system lists them. Links are followed to folders and files that lie inside
    the root; other links, and what is neither a folder nor a regular file (a FIFO, a
    device), are passed over. False when asked to stop. */
bool indexFolder (const juce::File& folder, Index& index, const std::function<bool()>& keepGoing)
{
    const auto root = realPath (folder.getFullPathName().toStdString());
    if (root.empty())
        return keepGoing();

    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<std::string> pending { root };
    while (! pending.empty())
    {
        if (! keepGoing())
            return false;

        const auto path = pending.back();
        pending.pop_back();
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || ! entered.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        DIR* dir = ::opendir (path.c_str());
        if (dir == nullptr)
            continue;

        std::vector<std::string> subFolders;
        bool stopped = false;
        const auto prefix = path == "/" ? path : path + "/";
        while (const auto* entry = ::readdir (dir))
        {
            if (! keepGoing())
            {
                stopped = true;
                break;
            }

            // A name that is not whole UTF-8 cannot be held by a juce::File (JUCE reads
            // such bytes as other characters, past the end at worst): it is passed over,
            // and so is what lies below it.
            const std::string name (entry->d_name);
            if (name == "." || name == ".." || ! isWholeUtf8 (name.c_str()))
                continue;

            const auto full = prefix + name;
            struct stat what {};
            if (::lstat (full.c_str(), &what) != 0)
                continue;
            if (S_ISLNK (what.st_mode))
            {
                const auto target = realPath (full);
                if (target.empty() || ! isInside (target, root) || ::stat (target.c_str(), &what) != 0)
                    continue;
            }

            if (S_ISDIR (what.st_mode))
                subFolders.push_back (full);
            else if (S_ISREG (what.st_mode) && name[0] != '.')
            {
                const auto file = fileOfBytes (full);
                index.emplace (file.getFileName().toLowerCase(), file);
            }
        }
        ::closedir (dir);
        if (stopped)
            return false;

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

    // Once a call says stop, it is not asked again (only the closing 1.0 is reported).
    double fraction = 0.0;
    bool stopped = false;
    const std::function<bool()> keepGoing = [&]
    {
        stopped = stopped || (progress != nullptr && ! progress (fraction));
        return ! stopped;
    };

    Index index;
    const bool indexed = indexFolder (folder, index, keepGoing);

    for (size_t i = 0; indexed && i < missing.size(); ++i)
    {
        fraction = (double) i / (double) std::max<size_t> (1, missing.size());
        if (! keepGoing())
            break;

        const auto& asset = missing[i];
        const auto name = asset->file.getFileName();
        bool shortOne = false, accepted = false;
        const auto [from, to] = index.equal_range (name.toLowerCase());
        for (auto it = from; it != to && ! accepted && keepGoing(); ++it)
        {
            // The header tells most files' length: one that cannot hold the clip is not decoded.
            const auto probed = probeAssetLength (formats, it->second, sampleRate);
            if (probed == 0)
                continue;
            if (probed > 0 && probed < asset->getLength())
            {
                shortOne = true;
                continue;
            }

            juce::String error;
            auto candidate = loadAsset (formats, it->second, sampleRate, error, {}, userAssetCacheFolder(), keepGoing);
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
        if (stopped)
            break;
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
