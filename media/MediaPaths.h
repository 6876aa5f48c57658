#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>

namespace vesk
{

/** The media paths of a session's object tree are the non-empty string values of the keys
    "file", "frozenFile" and "video", found at any depth. */

/** Adds every media path of the tree to paths (each once, ordered by code point). */
void collectMediaPaths (const juce::var& tree, std::set<juce::String>& paths);

/** Replaces, in place, every media path of the tree that is a key of newPaths by its
    value; other paths stay as they are. */
void rewriteMediaPaths (juce::var& tree, const std::map<juce::String, juce::String>& newPaths);

/** Copies a media file, checking the final flush and the size on disk (a full disk can
    fail only there). False when the copy is not whole; a partial target may be left. */
bool copyMediaFile (const juce::File& source, const juce::File& target);

/** True when file is a regular file, following symbolic links. A FIFO, a device, a
    socket or a folder is no media file: opening a FIFO or a device can block for ever,
    so such paths are never opened or probed and count as missing. Any thread. */
bool isRegularFile (const juce::File& file);

} // namespace vesk
