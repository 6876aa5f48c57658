#include "model/Project.h"

#include "media/MediaPaths.h"
#include "model/EditScope.h"
#include "model/JobStatus.h"
#include "model/SessionFile.h"
#include "video/PrivateTempFolder.h"

namespace vesk
{

namespace
{
juce::var emptyArray()
{
    return juce::var (juce::Array<juce::var>());
}

// Keeps the tracks of the tree whose session track has one of the ids, with no cues,
// markers, groups, video or notes.
void reduceToTracks (juce::var& tree, const Session& session, const std::vector<int>& ids)
{
    auto* object = tree.getDynamicObject();
    if (object == nullptr)
        return;

    juce::Array<juce::var> kept;
    if (auto* tracks = tree["tracks"].getArray())
        for (int i = 0; i < juce::jmin (tracks->size(), (int) session.tracks.size()); ++i)
            if (std::find (ids.begin(), ids.end(), session.tracks[(size_t) i].id) != ids.end())
                kept.add (tracks->getReference (i));

    object->setProperty ("tracks", kept);
    object->setProperty ("adrCues", emptyArray());
    object->setProperty ("markers", emptyArray());
    object->setProperty ("trackGroups", emptyArray());
    object->removeProperty ("video");
    object->removeProperty ("notes");
}

bool hasTracks (const juce::var& tree)
{
    auto* tracks = tree["tracks"].getArray();
    return tracks != nullptr && ! tracks->isEmpty();
}

juce::String entryName (int number, const juce::File& source)
{
    return "Media/" + juce::String (number).paddedLeft ('0', 3) + "_" + juce::File::createLegalFileName (source.getFileName());
}

// Every entry lands inside the folder as a plain file or folder: no symbolic link, no
// absolute path, no ".." (JUCE would recreate links, and stops only at the failing entry).
bool entriesStayInside (const juce::ZipFile& zip, const juce::File& folder)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            return false;

        const auto name = entry->filename.replaceCharacter ('\\', '/');
        if (name.startsWithChar ('/') || name.containsChar (':'))
            return false;

        auto parts = juce::StringArray::fromTokens (name, "/", {});
        if (parts.contains (".."))
            return false;

        if (name.isNotEmpty() && ! folder.getChildFile (name).isAChildOf (folder))
            return false;
    }
    return true;
}

} // namespace

void Project::exportPackage (const juce::File& file, const std::vector<int>& trackIds, std::function<void (juce::String)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto tree = toVar();
    if (! trackIds.empty())
        reduceToTracks (tree, session, trackIds);

    if (! hasTracks (tree))
    {
        if (onDone)
            onDone (TRANS ("Non ci sono tracce da esportare."));
        return;
    }

    runAsync ([this, tree, file, onDone = std::move (onDone)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        juce::StringArray lines;

        std::set<juce::String> paths;
        collectMediaPaths (tree, paths);

        video::PrivateTempFolder work ("adr_pacchetto_");
        const auto media = work.getFolder().getChildFile ("Media");
        if (! work.exists() || ! media.createDirectory())
        {
            setJobStatus (*this, {}, -1.0f);
            lines.add (TRANS ("Impossibile scrivere ") + file.getFullPathName());
            return [text = lines.joinIntoString ("\n"), onDone = std::move (onDone)] (JobFate) { if (onDone) onDone (text); };
        }

        std::map<juce::String, juce::String> entries;   // media path -> entry name, in path order
        const auto status = TRANS ("Preparo il pacchetto");
        const auto total = (float) juce::jmax<size_t> (1, paths.size());
        int number = 0;

        for (auto& path : paths)
        {
            setJobStatus (*this, status, (float) number / total * 0.8f);
            ++number;

            // Only regular files: a FIFO or a device could block the copy for ever.
            const juce::File source = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            if (! isRegularFile (source))
            {
                lines.add (TRANS ("File non trovato (non incluso): ") + path);
                continue;
            }

            const auto entry = entryName (number, source);
            if (copyMediaFile (source, work.getFolder().getChildFile (entry)))
                entries[path] = entry;
            else
                lines.add (TRANS ("Impossibile copiare ") + path);
        }

        rewriteMediaPaths (tree, entries);

        const auto sessionFile = work.getFolder().getChildFile ("session.qly");
        if (! writeSessionFile (sessionFile, tree))
        {
            lines.add (TRANS ("Impossibile scrivere ") + file.getFullPathName());
        }
        else
        {
            juce::ZipFile::Builder builder;
            builder.addFile (sessionFile, 9, "session.qly");
            for (auto& path : paths)
                if (auto it = entries.find (path); it != entries.end())
                    builder.addFile (work.getFolder().getChildFile (it->second), 0, it->second);

            file.deleteFile();
            bool written = false;
            {
                juce::FileOutputStream out (file, 16384);
                if (out.openedOk())
                {
                    written = builder.writeToStream (out, nullptr);
                    out.flush();
                    written = written && out.getStatus().wasOk();
                }
            }

            // A package cut short by a full disk is not a package.
            if (! written)
            {
                file.deleteFile();
                lines.add (TRANS ("Impossibile scrivere ") + file.getFullPathName());
            }
        }

        setJobStatus (*this, {}, -1.0f);

        return [text = lines.joinIntoString ("\n"), onDone = std::move (onDone)] (JobFate)
        {
            if (onDone)
                onDone (text);
        };
    });
}

void Project::importTrackArchive (const juce::File& archive, const juce::File& folder, std::function<void (juce::String)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    runAsync ([this, archive, folder, onDone = std::move (onDone)] (const JobStamp& launch) mutable -> JobLauncher::Completion
    {
        setJobStatus (*this, TRANS ("Apro l'archivio"), 0.1f);

        juce::String text;
        {
            juce::ZipFile zip (archive);
            if (zip.getNumEntries() == 0 || ! entriesStayInside (zip, folder))
            {
                text = TRANS ("L'archivio e' vuoto o non e' valido.");
            }
            else
            {
                folder.createDirectory();
                const auto unpacked = zip.uncompressTo (folder, true);
                if (unpacked.failed())
                    text = unpacked.getErrorMessage();
            }
        }

        setJobStatus (*this, {}, -1.0f);

        return [this, folder, text, launch, onDone = std::move (onDone)] (JobFate) mutable
        {
            const auto sessionFile = folder.getChildFile ("session.qly");
            if (text.isNotEmpty() || ! sessionFile.existsAsFile())
            {
                if (onDone)
                    onDone (text.isNotEmpty() ? text : TRANS ("L'archivio non contiene una sessione."));
                return;
            }

            // The archive's session is read by a project of its own, never published; its
            // tracks are merged only when that read was applied.
            auto holder = std::make_shared<std::unique_ptr<Project>> (std::make_unique<Project> (formatManager, sampleRate));
            auto& temporary = **holder;
            const auto before = temporary.generation;
            auto flag = alive;

            temporary.loadSession (sessionFile, [this, flag, holder, before, launch, onDone] (juce::String loadText)
            {
                juce::MessageManager::callAsync ([holder] { holder->reset(); });

                if (! flag->load())
                    return;

                // Judged once the archive's session is read: the launch's session must still be there.
                auto& loaded = **holder;
                const auto fate = jobs->fateOf (launch);
                if (fate == JobFate::otherSession)
                    loadText = TRANS ("Un'altra sessione e' stata aperta durante l'importazione: non ho inserito nulla.");
                else if (fate == JobFate::otherRate)
                    loadText = TRANS ("La frequenza di campionamento e' cambiata durante l'importazione.");
                else if (loaded.generation != before)
                    mergeTracksFrom (loaded);

                if (onDone)
                    onDone (loadText);
            });
        };
    });
}

void Project::mergeTracksFrom (Project& other)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (other.session.tracks.empty())
        return;

    {
        EditScope edit (*this);
        edit.change();

        int firstId = 0;
        for (const auto& source : other.session.tracks)
        {
            auto track = source;   // shares the live strip, which from now on is this track's
            track.group = 0;
            giveFreshIds (track);   // point ids too: the other project counted its own

            if (firstId == 0)
                firstId = track.id;
            session.tracks.push_back (std::move (track));
        }

        selection.currentTrack = firstId;
    }

    if (links.listener != nullptr)
        links.listener->sessionLoaded (session);
}

} // namespace vesk
