#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>

namespace vesk::test
{

/** The media paths of a session's object tree, as the folder save and the package once found
    and rewrote them in the whole tree: the non-empty string values of the keys "file",
    "frozenFile" and "video", at any depth. The reference the streamed saves are held to. */

/** Adds every media path of the tree to paths (each once, ordered by code point). */
void collectMediaPaths (const juce::var& tree, std::set<juce::String>& paths);

/** Replaces, in place, every media path of the tree that is a key of newPaths by its
    value; other paths stay as they are. */
void rewriteMediaPaths (juce::var& tree, const std::map<juce::String, juce::String>& newPaths);

} // namespace vesk::test
