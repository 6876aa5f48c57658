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

/** Files that lie below a folder whose name is not whole UTF-8: a juce::File cannot name
    them (JUCE reads such bytes as other characters), so they can only be told about. By
    lower-case name, the first such folder on the way as shown. */
using Unreachable = std::multimap<juce::String, juce::String>;

/** The folder's files by lower-case name, each real folder walked once, depth first in the
    order the system lists them. Links are followed to folders and files that lie inside
    the root; other links, and what is neither a folder nor a regular file (a FIFO, a
    device), are passed over. A folder whose name is not whole UTF-8 is walked too, its
    files going to unreachable; a file whose own name is not is passed over. False when
    asked to stop. */
bool indexFolder (const juce::File& folder, Index& index, Unreachable& unreachable, const std::function<bool()>& keepGoing)
{
    const auto root = realPath (folder.getFullPathName().toStdString());
    if (root.empty())
        return keepGoing();

    struct Pending
    {
        std::string path;
        std::string badFolder;   // the first folder on the way whose name is not whole UTF-8
    };

    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<Pending> pending { { root, {} } };
    while (! pending.empty())
    {
        if (! keepGoing())
            return false;

        const auto [path, badFolder] = pending.back();
        pending.pop_back();
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || ! entered.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        DIR* dir = ::opendir (path.c_str());
        if (dir == nullptr)
            continue;

        std::vector<Pending> subFolders;
        bool stopped = false;
        const auto prefix = path == "/" ? path : path + "/";
        while (const auto* entry = ::readdir (dir))
        {
            if (! keepGoing())
            {
                stopped = true;
                break;
            }

            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;
            const bool wholeName = isWholeUtf8 (name.c_str());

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
                subFolders.push_back ({ full, badFolder.empty() && ! wholeName ? full : badFolder });
            else if (S_ISREG (what.st_mode) && name[0] != '.' && wholeName)
            {
                const auto key = juce::String::fromUTF8 (name.data(), (int) name.size()).toLowerCase();
                if (badFolder.empty())
                    index.emplace (key, fileOfBytes (full));
                else
                    unreachable.emplace (key, utf8ForDisplay (badFolder.c_str()));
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
    Unreachable unreachable;
    const bool indexed = indexFolder (folder, index, unreachable, keepGoing);

    // A name found only where no path can reach it is told with its folder, not as unfound.
    const auto tellUnreachable = [&] (const juce::String& name) {
        const auto it = unreachable.find (name.toLowerCase());
        if (it == unreachable.end())
            return false;
        result.unreachable.push_back ({ name, it->second });
        return true;
    };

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
        if (! accepted && ! tellUnreachable (name))
            (shortOne ? result.tooShort : result.notFound).add (name);
    }

    if (videoName.isNotEmpty())
    {
        const auto it = index.find (videoName.toLowerCase());
        if (it != index.end())
            result.video = it->second;
        else if (! tellUnreachable (videoName))
            result.notFound.add (videoName);
    }

    if (progress != nullptr)
        progress (1.0);
    return result;
}

} // namespace vesk::relink
