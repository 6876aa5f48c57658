/*
 * Works out where a session's file, media and cache lie on disk, and gathers a session with its
 * media into one folder. The gathering works on a copy of the session on a job thread and fills
 * two maps keyed by each media file's old path: relative paths for the written file, and full
 * places for the live assets. Back on the message thread the second map repoints the live session,
 * unless another session has been opened meanwhile. The cache rule builds on the media folder
 * rule, so a change to one must keep the other in step.
 */
#include "model/ProjectFiles.h"

#include "base/ChildFile.h"
#include "media/AssetCache.h"
#include "media/MediaPaths.h"
#include "model/JobStatus.h"
#include "model/SessionFile.h"

namespace vesk
{

namespace
{
// The first free name of the series name+ext, name2+ext, name3+ext... (name_2+ext when the
// name ends in a digit), never with brackets.
juce::File freeChildFile (const juce::File& folder, const juce::String& name, const juce::String& ext)
{
    auto file = childFile (folder, name + ext);
    // A name ending in a digit gets the underscore so that "Take1" goes on as "Take1_2" and not as
    // "Take12", which would read as another take.
    const auto separator = juce::CharacterFunctions::isDigit (name.getLastCharacter()) ? juce::String ("_") : juce::String();

    // The plain name counts as the first, hence the start at 2: with a.wav and a2.wav present the
    // result is a3.wav. Nothing is created here, so the caller must write the file before asking
    // for the next free name.
    for (int number = 2; file.exists(); ++number)
        file = childFile (folder, name + separator + juce::String (number) + ext);

    return file;
}

// A stored path that is not absolute names no file the save can copy.
juce::File fileOfPath (const juce::String& path)
{
    // The empty file does not exist on disk, so the save lists such a path as not found and goes
    // on.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Looks the asset up by its present full path; one that is not in the map, for instance because
// its copy failed, stays where it was.
void repoint (const std::shared_ptr<Asset>& asset, const std::map<juce::String, juce::File>& places)
{
    if (asset == nullptr)
        return;

    auto it = places.find (asset->file.getFullPathName());
    if (it != places.end())
        asset->file = it->second;
}
} // namespace

// Film/Film.qly gives Film/Media, while Work/Film.qly gives Work/Film_media, so sessions side by
// side in one folder keep their media apart.
juce::File ProjectFiles::mediaFolderFor (const juce::File& sessionFile)
{
    const auto folder = sessionFile.getParentDirectory();
    const auto name = sessionFile.getFileNameWithoutExtension();

    if (folder.getFileName() == name)
        return folder.getChildFile ("Media");

    return childFile (folder, name + "_media");
}

juce::File ProjectFiles::cacheFolderFor (const juce::File& sessionFile)
{
    // The disk is asked at each call, so the answer for the same session file can change once its
    // media folder has been created.
    if (sessionFile == juce::File() || ! mediaFolderFor (sessionFile).isDirectory())
        return userAssetCacheFolder();

    const auto folder = sessionFile.getParentDirectory();
    const auto name = sessionFile.getFileNameWithoutExtension();
    return childFile (folder, folder.getFileName() == name ? juce::String ("Cache") : name + "_cache");
}

juce::File ProjectContext::cacheFolder() const { return ProjectFiles::cacheFolderFor (currentFile); }

juce::File ProjectFiles::mediaFolder (const juce::String& sub) const
{
    // sub counts only while the session has no file; after that, media of every kind share the one
    // folder.
    const auto folder = context.currentFile == juce::File()
                            ? juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillory").getChildFile (sub)
                            : mediaFolderFor (context.currentFile);
    folder.createDirectory();
    return folder;
}

void ProjectFiles::saveToFolder (const juce::File& folder, std::function<void (juce::String)> onDone, juce::String name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (name.isEmpty())
        name = folder.getFileName();

    // A copy, cheap to take: the file's text is made on the job thread, and goes to the
    // disk in parts without its tree or its whole text ever being held.
    auto copy = std::make_shared<SessionCopy> (copyForSave());
    // Compared again in the completion: a count that has moved means edits that the copy does not
    // hold.
    const auto launchEdits = context.editCount;

    context.runAsync ([this, copy, folder, name, launchEdits, onDone = std::move (onDone)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        juce::StringArray lines;

        // A set, so a file used by many clips is copied and reported once.
        std::set<juce::String> paths;
        collectMediaPaths (*copy, paths);

        folder.createDirectory();
        const auto sessionFile = childFile (folder, name + ".qly");
        const auto media = mediaFolderFor (sessionFile);
        media.createDirectory();

        std::map<juce::String, juce::String> stored;
        std::map<juce::String, juce::File> places;

        const auto status = TRANS ("Salvo tutto nella cartella");
        const auto total = (float) juce::jmax<size_t> (1, paths.size());
        int count = 0;

        for (auto& path : paths)
        {
            // Copying fills the first 95% of the bar: the third of 4 paths shows 2 / 4 * 0.95 =
            // 0.475.
            setJobStatus (context, status, (float) count++ / total * 0.95f);

            const auto source = fileOfPath (path);
            // A missing file does not stop the save; its path enters neither map.
            if (! source.existsAsFile())
            {
                lines.add (TRANS ("File non trovato (non copiato): ") + path);
                continue;
            }

            auto place = source;
            // A file already inside the media folder keeps its place, so saving to the same folder
            // again makes no second copy. It still enters both maps below.
            if (! source.isAChildOf (media))
            {
                const auto legal = legalFileName (source.getFileNameWithoutExtension());
                place = freeChildFile (media, legal, source.getFileExtension());

                if (! copyMediaFile (source, place))
                {
                    // Removes what a failed copy may have left, which also frees the name.
                    place.deleteFile();
                    lines.add (TRANS ("Impossibile copiare ") + path);
                    continue;
                }
            }

            // Film/Media/a.wav is stored as "Media/a.wav", with forward slashes on every platform,
            // so the folder can be moved as a whole.
            stored[path] = place.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
            places[path] = place;
        }

        rewriteMediaPaths (*copy, stored);

        if (! writeSessionFile (sessionFile, *copy))
            lines.add (TRANS ("Impossibile scrivere ") + sessionFile.getFullPathName());

        setJobStatus (context, {}, -1.0f);

        return [this, places = std::move (places), sessionFile, text = lines.joinIntoString ("\n"),
                launchEdits, onDone = std::move (onDone)] (JobFate fate)
        {
            // The copies belong to the session that was saved: one opened since keeps its
            // own file, assets and state.
            if (fate != JobFate::otherSession)
            {
                // Versions and the frozen render hold assets of their own, so they are repointed
                // along with the clips. A changed sample rate does not matter here, since only
                // paths are replaced.
                for (auto& track : context.session.tracks)
                {
                    for (auto& clip : track.clips)
                        repoint (clip.asset, places);
                    for (auto& version : track.versions)
                        for (auto& clip : version.clips)
                            repoint (clip.asset, places);
                    repoint (track.frozen, places);
                }

                if (context.session.video != nullptr)
                {
                    auto it = places.find (context.session.video->file.getFullPathName());
                    if (it != places.end())
                        context.session.video->file = it->second;
                }

                context.currentFile = sessionFile;

                // Edits made while the job ran are not in the file.
                if (text.isNotEmpty() || context.editCount != launchEdits)
                    context.modified = true;
                else
                    context.modified = false;

                context.frame.announceChange();
            }

            if (onDone)
                onDone (text);
        };
    });
}

void ProjectFiles::moveMediaFiles (const std::vector<MediaMove>& moves)
{
    if (moves.empty())
        return;

    for (const auto& move : moves)
    {
        if (move.asset != nullptr)
            move.asset->file = move.file;
        if (move.video != nullptr)
            move.video->file = move.file;
    }
    context.modified = true;
    // Also tells a folder save under way that its copy is out of date, so that it leaves the
    // session marked as modified.
    ++context.editCount;
    context.frame.announceChange();
}

} // namespace vesk
