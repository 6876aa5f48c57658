#pragma once

#include <juce_core/juce_core.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace vesk::test
{

/** A small tmpfs mounted on a folder for as long as it lives; `mounted` is false where this
    process may not mount (tests then skip what needs it). */
struct SmallDisk
{
    SmallDisk (const juce::File& where, const char* size) : folder (where)
    {
        folder.createDirectory();
        const auto options = juce::String ("size=") + size + ",mode=0700";
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.toRawUTF8()) == 0;
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    /** Fills the disk with a file of its own until `room` bytes are left. */
    bool fillLeaving (juce::int64 room)
    {
        struct statvfs info;
        if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        const auto free = (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
        const auto filler = free - room;
        if (filler < 0)
            return false;
        juce::FileOutputStream out (folder.getChildFile ("riempitivo"));
        return out.openedOk() && out.writeRepeatedByte ('x', (size_t) filler) && (out.flush(), out.getStatus().wasOk());
    }

    juce::File folder;
    bool mounted = false;
};

} // namespace vesk::test
