#pragma once

#include "model/Project.h"
#include "model/VarFields.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk
{

/** Where a media path stored in a session file points: an absolute path is taken as it
    is; any other text is relative to the folder of the session file, with ".." climbing
    one folder and "\" read as a separator like "/". No other place is searched. */
juce::File resolveSessionPath (const juce::File& sessionFile, const juce::String& stored);

/** Reads one session file into a new session value and the per-session settings.

    Runs on a job thread: it touches the project only to set its job status ("Apro la
    sessione: " and the file being decoded, then idle). Every distinct stored media path
    is decoded once at sampleRate (or found decoded in the session's cache folder,
    ProjectFiles::cacheFolderFor); a source that cannot be loaded becomes a placeholder
    asset. Nothing is applied to the project, no id is given and no plug-in is created:
    the load completion does that with the result.

    The result's `ok` is false, with "File di sessione non valido." or "La sessione non
    contiene tracce." as its messages, when the file is not a session; otherwise its
    messages list the missing media, one a line (clip sources and frozen renders in track
    order, then the video), then how many positions, lengths and times lay beyond
    maxSessionSeconds (kept at that bound), and are empty when everything was found and
    in bounds. */
ProjectFiles::LoadResult readSessionFile (Project& project, const juce::File& file, double sampleRate,
                                          juce::AudioFormatManager& formats, int attempt,
                                          std::function<void (juce::String)> onDone);

/** The track part of one read: the source cache shared by every clip of every track and
    version, the positions read (rescaled and bounded), and the lines for the user. Job thread; the tracks it
    makes belong to a session that nothing else sees yet. */
class SessionReader
{
public:
    SessionReader (Project& project, const juce::File& sessionFile, double sampleRate,
                   juce::AudioFormatManager& formats, PositionReader& positions);

    /** One track object: flags, look, strip, inserts (as pending inserts), automation,
        clips and versions, with missing keys at their defaults and values limited to
        their controls' ranges. */
    Track readTrack (const juce::var& object);

    /** Appends the clips of a clip array to out, in file order: each limited to its
        source, and left out when nothing of it remains or its length is negative. */
    void readClips (const juce::var& array, std::vector<Clip>& out);

    /** The lines for the user, in the order they arose. */
    const juce::StringArray& getMessages() const noexcept { return messages; }

private:
    std::shared_ptr<Asset> sourceFor (const juce::String& stored);
    std::shared_ptr<Asset> loadFrozen (const juce::String& stored);
    bool readClip (const juce::var& object, Clip& clip);

    Project& project;
    juce::File sessionFile;
    juce::File cacheFolder;
    double sampleRate;
    juce::AudioFormatManager& formats;
    PositionReader& positions;
    std::map<juce::String, std::shared_ptr<Asset>> sources;   // by the path text as stored
    juce::StringArray messages;
};

} // namespace vesk
