#include "video/PrivateTempFolder.h"

#include <cerrno>
#include <random>

#include <sys/stat.h>

namespace vesk::video
{

PrivateTempFolder::PrivateTempFolder (const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::random_device entropy;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto id = ((juce::uint64) entropy() << 32) | (juce::uint64) entropy();
        const auto candidate = base.getChildFile (prefix + juce::String::toHexString ((juce::int64) id));

        // mkdir fails on an existing name (folder, file or link), so the folder is ours alone.
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
        {
            folder = candidate;
            return;
        }

        if (errno != EEXIST)
            return;
    }
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (exists())
        folder.deleteRecursively();
}

} // namespace vesk::video
