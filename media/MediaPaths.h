#pragma once

#include "base/RegularFile.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** juce::File::createLegalFileName of a name made into a file name, without leading dots
    (which would hide the file); "_" when nothing is left. */
juce::String legalFileName (const juce::String& name);

/** Copies a media file: only a regular file is opened (a FIFO or a device is refused at
    once, never waited on or read without end), exactly the size it had when opened is
    copied, every write and the close are checked and the copy's size is compared at the
    end (a full disk can fail only there). keepGoing (may be empty) is asked before each
    piece; false fails the copy. False when the copy is not whole; the partial target is
    removed then. Any thread. */
bool copyMediaFile (const juce::File& source, const juce::File& target, const std::function<bool()>& keepGoing = {});

/** Copies source over target (an existing target is replaced): written beside the target
    under a hidden temporary name and moved over it only when whole, so a copy that fails
    part-way leaves no partial file and an earlier target as it was. Any thread. */
bool replaceWithCopy (const juce::File& source, const juce::File& target, const std::function<bool()>& keepGoing = {});

} // namespace vesk
