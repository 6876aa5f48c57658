#pragma once

#include <juce_core/juce_core.h>

namespace vesk::video
{

/** A new folder in the system's temporary folder, named prefix + a random 64-bit number
    in hexadecimal, created atomically and readable only by this user, and deleted with
    its contents when this object goes. Files that ffmpeg writes for us go in here, so two
    jobs (or two running instances) never share or race on a name. */
class PrivateTempFolder
{
public:
    explicit PrivateTempFolder (const juce::String& prefix);
    ~PrivateTempFolder();

    /** False when no folder could be made; getFolder() is then empty. */
    bool exists() const noexcept { return folder != juce::File(); }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PrivateTempFolder)
};

} // namespace vesk::video
