#include "model/Project.h"

#include "base/ChildFile.h"
#include "base/RegularFile.h"
#include "base/Utf8.h"
#include "media/MediaPaths.h"
#include "model/EditScope.h"
#include "model/JobStatus.h"
#include "model/SessionFile.h"
#include "video/PrivateTempFolder.h"

#include <algorithm>
#include <climits>

namespace vesk
{

namespace
{
// Keeps the copy's tracks that have one of the ids, with no cues, markers, groups, video or
// notes. Its snapshots then hold these tracks alone, in their order, as they bind by place.
void reduceToTracks (SessionCopy& copy, const std::vector<int>& ids)
{
    auto& tracks = copy.session.tracks;
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(),
                                  [&ids] (const Track& t) { return std::find (ids.begin(), ids.end(), t.id) == ids.end(); }),
                  tracks.end());

    copy.session.adrCues.clear();
    copy.session.markers.clear();
    copy.session.trackGroups.clear();
    copy.videoPath.clear();
    copy.settings.notes.clear();
}

juce::String entryName (int number, const juce::File& source)
{
    return "Media/" + juce::String (number).paddedLeft ('0', 3) + "_" + juce::File::createLegalFileName (source.getFileName());
}

// An archive unpacks to at most this many times its own size: track audio hardly
// compresses, so anything beyond is a bomb (or overlapping entries) meant to fill the disk.
// Up to the floor any archive may expand, so that a small package whose session text
// packs tightly is never refused.
constexpr juce::int64 maxExpansion = 20;
constexpr juce::int64 expansionFloor = 16 * 1024 * 1024;

// The parts of an entry's name, each a plain file or folder name (no "", "." or "..", and
// none beginning with "~", which JUCE reads as a home folder), with a trailing '/' noted;
// false for any other name. A name must be whole UTF-8 (JUCE
// reads broken bytes as other characters than the file name will hold) without control
// characters.
bool entryParts (const juce::String& stored, juce::StringArray& parts, bool& isFolder)
{
    const auto name = stored.replaceCharacter ('\\', '/');
    if (name.isEmpty() || name.startsWithChar ('/') || ! isWholeUtf8 (name.toRawUTF8()))
        return false;
    for (auto c : name)
        if (c < 0x20 || c == 0x7f || c == ':')
            return false;

    isFolder = name.endsWithChar ('/');
    parts = juce::StringArray::fromTokens (isFolder ? name.dropLastCharacters (1) : name, "/", {});
    for (auto& part : parts)
        if (part.isEmpty() || part == "." || part == ".." || part.startsWithChar ('~'))
            return false;
    return ! parts.isEmpty();
}

// The path of an entry inside folder, built a part at a time so that it cannot leave it.
juce::File entryTarget (const juce::File& folder, const juce::StringArray& parts)
{
    auto target = folder;
    for (auto& part : parts)
        target = childFile (target, part);
    return target;
}

// Packages hold their files one folder deep ("Media/"); an entry thousands of folders deep
// would have them all made, and taken away again, before anything else is read.
constexpr int maxEntryFolders = 64;

// Every entry lands inside the folder as a plain file or folder, each name once: no
// symbolic link, no absolute path, no ".." or "~" (JUCE would recreate links, and stops only
// at the failing entry), at most maxEntryFolders folders deep and no path longer than the
// system opens (its folders would be made before its file fails). Adds up the sizes the
// entries declare. Empty when all is well, else the refusal.
juce::String entriesStayInside (const juce::ZipFile& zip, const juce::File& folder, juce::int64& declared)
{
    const auto folderBytes = folder.getFullPathName().getNumBytesAsUTF8();
    std::set<juce::String> names;
    declared = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        juce::StringArray parts;
        bool isFolder = false;
        if (entry == nullptr || entry->isSymbolicLink || ! entryParts (entry->filename, parts, isFolder))
            return TRANS ("L'archivio e' vuoto o non e' valido.");
        static_assert (maxEntryFolders == 64, "the refusal names the bound");
        if (parts.size() - (isFolder ? 0 : 1) > maxEntryFolders)
            return TRANS ("L'archivio contiene un percorso troppo profondo (piu' di 64 cartelle): non l'ho estratto.");
        const auto name = parts.joinIntoString ("/");
        if (folderBytes + 1 + name.getNumBytesAsUTF8() >= PATH_MAX)
            return TRANS ("L'archivio contiene un percorso troppo lungo per la cartella in cui si estrae: non l'ho estratto.");
        if (! names.insert (name).second)
            return TRANS ("L'archivio e' vuoto o non e' valido.");
        declared += entry->uncompressedSize;
    }
    return {};
}

juce::int64 freeSpaceFor (juce::File folder)
{
    while (! folder.isDirectory() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    return folder.getBytesFreeOnVolume();
}

// Unpacks every entry into folder, which exists and is empty, writing no more than each
// entry declares. The files are written without waiting for the disk: the caller makes
// them durable all at once. keepGoing hears how many entries are done, before each one
// and at every piece of a large one; false stops the unpack, with nothing to say. Empty on
// success or a stop, else the reason.
juce::String unpackEntries (juce::ZipFile& zip, const juce::File& folder, const std::function<bool (int)>& keepGoing)
{
    const auto invalid = TRANS ("L'archivio e' vuoto o non e' valido.");
    std::vector<char> buffer (65536);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (! keepGoing (i))
            return {};

        const auto& entry = *zip.getEntry (i);
        juce::StringArray parts;
        bool isFolder = false;
        entryParts (entry.filename, parts, isFolder);
        const auto target = entryTarget (folder, parts);

        if (isFolder)
        {
            if (! target.createDirectory())
                return TRANS ("Impossibile creare ") + target.getFullPathName();
            continue;
        }

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return invalid;
        if (target.exists() || ! target.getParentDirectory().createDirectory())
            return TRANS ("Impossibile creare ") + target.getFullPathName();

        // Unbuffered, so that each write says whether all of it went (a full disk cuts one
        // short), and never flushed: JUCE's flush waits for the disk.
        juce::FileOutputStream out (target, 0);
        if (out.failedToOpen())
            return TRANS ("Impossibile scrivere ") + target.getFullPathName();

        // One byte past the declared size is read to catch an entry that lies about it.
        juce::int64 written = 0;
        for (;;)
        {
            const auto wanted = (int) std::min<juce::int64> ((juce::int64) buffer.size(), entry.uncompressedSize + 1 - written);
            const auto got = wanted > 0 ? in->read (buffer.data(), wanted) : 0;
            if (got <= 0)
                break;
            written += got;
            if (written > entry.uncompressedSize)
                return invalid;
            if (! out.write (buffer.data(), (size_t) got))
                return TRANS ("Impossibile scrivere ") + target.getFullPathName();
            if (! keepGoing (i))
                return {};
        }
        if (written != entry.uncompressedSize)
            return invalid;
    }
    return {};
}

// The file headers the archive's central directory holds, counted by walking it from the
// offset its end record gives (or 4 bytes before, as JUCE allows). JUCE reads only as many
// as that record's 16-bit count says: a count that has wrapped (more than 65,535 entries,
// written by JUCE or as ZIP64) would drop the rest without a word.
int centralDirectoryHeaders (const juce::File& archive)
{
    juce::FileInputStream in (archive);
    if (! in.openedOk())
        return 0;

    const auto size = in.getTotalLength();
    const auto tailStart = std::max<juce::int64> (0, size - 65535 - 22);
    juce::MemoryBlock tail;
    in.setPosition (tailStart);
    in.readIntoMemoryBlock (tail, (ssize_t) (size - tailStart));
    const auto* t = static_cast<const char*> (tail.getData());

    juce::int64 end = -1;
    for (auto i = (juce::int64) tail.getSize() - 22; i >= 0 && end < 0; --i)
        if (juce::ByteOrder::littleEndianInt (t + i) == 0x06054b50)
            end = tailStart + i;
    if (end < 0)
        return 0;

    constexpr auto header = (int) 0x02014b50;
    auto offset = (juce::int64) juce::ByteOrder::littleEndianInt (t + (end - tailStart) + 16);
    if (offset >= end)
        return 0;
    in.setPosition (offset);
    if (in.readInt() != header && offset >= 4)
        offset -= 4;

    juce::MemoryBlock directory;
    in.setPosition (offset);
    if (in.readIntoMemoryBlock (directory, (ssize_t) (end - offset)) != (size_t) (end - offset))
        return 0;

    const auto* d = static_cast<const char*> (directory.getData());
    int count = 0;
    for (size_t pos = 0; pos + 46 <= directory.getSize() && (int) juce::ByteOrder::littleEndianInt (d + pos) == header; ++count)
        pos += 46u + juce::ByteOrder::littleEndianShort (d + pos + 28) + juce::ByteOrder::littleEndianShort (d + pos + 30)
             + juce::ByteOrder::littleEndianShort (d + pos + 32);
    return count;
}

// Everything a refusal says before anything is written, or empty.
juce::String checkArchive (const juce::File& archive, juce::ZipFile& zip, const juce::File& folder)
{
    if (zip.getNumEntries() == 0)
        return TRANS ("L'archivio e' vuoto o non e' valido.");
    juce::int64 declared = 0;
    if (const auto refusal = entriesStayInside (zip, folder, declared); refusal.isNotEmpty())
        return refusal;
    if (const auto headers = centralDirectoryHeaders (archive); headers > zip.getNumEntries())
        return headers > 65535 ? TRANS ("L'archivio contiene piu' di 65.535 file: non l'ho estratto.")
                               : TRANS ("L'archivio e' vuoto o non e' valido.");
    if (declared > std::max (expansionFloor, maxExpansion * archive.getSize()))
        return TRANS ("L'archivio dichiara piu' di 20 volte la sua dimensione: non l'ho estratto.");
    if (declared > freeSpaceFor (folder))
        return TRANS ("Spazio su disco insufficiente per estrarre l'archivio.");
    if (folder.exists())
        return TRANS ("Impossibile creare ") + folder.getFullPathName();
    return {};
}

} // namespace

void ProjectFiles::exportPackage (const juce::File& file, const std::vector<int>& trackIds, std::function<void (juce::String)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A copy, cheap to take; the session's text is made on the job thread.
    auto copy = std::make_shared<SessionCopy> (copyForSave());
    if (! trackIds.empty())
        reduceToTracks (*copy, trackIds);

    if (copy->session.tracks.empty())
    {
        if (onDone)
            onDone (TRANS ("Non ci sono tracce da esportare."));
        return;
    }

    context.runAsync ([this, copy, file, onDone = std::move (onDone)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        juce::StringArray lines;

        std::set<juce::String> paths;
        collectMediaPaths (*copy, paths);

        video::PrivateTempFolder work ("adr_pacchetto_");
        const auto media = work.getFolder().getChildFile ("Media");
        if (! work.exists() || ! media.createDirectory())
        {
            setJobStatus (context, {}, -1.0f);
            lines.add (TRANS ("Impossibile scrivere ") + file.getFullPathName());
            return [text = lines.joinIntoString ("\n"), onDone = std::move (onDone)] (JobFate) { if (onDone) onDone (text); };
        }

        std::map<juce::String, juce::String> entries;   // media path -> entry name, in path order
        const auto status = TRANS ("Preparo il pacchetto");
        const auto total = (float) juce::jmax<size_t> (1, paths.size());
        int number = 0;

        for (auto& path : paths)
        {
            setJobStatus (context, status, (float) number / total * 0.8f);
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

        rewriteMediaPaths (*copy, entries);

        const auto sessionFile = work.getFolder().getChildFile ("session.qly");
        if (! writeSessionFile (sessionFile, *copy))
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

        setJobStatus (context, {}, -1.0f);

        return [text = lines.joinIntoString ("\n"), onDone = std::move (onDone)] (JobFate)
        {
            if (onDone)
                onDone (text);
        };
    });
}

void ProjectFiles::importTrackArchive (const juce::File& archive, const juce::File& folder, std::function<void (juce::String)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.runAsync ([this, archive, folder, onDone = std::move (onDone)] (const JobStamp& launch) mutable -> JobLauncher::Completion
    {
        const auto status = TRANS ("Apro l'archivio");
        setJobStatus (context, status, 0.1f);

        // Only a regular file: a FIFO would block this thread for ever. The folder is new,
        // and whatever stops the unpack, the project's end too, takes it away again. The
        // files are made durable once, all of them, before anything is merged.
        juce::String text;
        if (! isRegularFile (archive))
        {
            text = TRANS ("Non e' un file normale: ") + archive.getFullPathName();
        }
        else
        {
            juce::ZipFile zip (archive);
            text = checkArchive (archive, zip, folder);
            if (text.isEmpty())
            {
                const auto total = (float) zip.getNumEntries();
                const auto keepGoing = [&] (int done)
                {
                    setJobStatus (context, status, 0.1f + 0.8f * (float) done / total);
                    return ! launch.stopAsked();
                };

                if (! folder.createDirectory())
                {
                    text = TRANS ("Impossibile creare ") + folder.getFullPathName();
                }
                else
                {
                    text = unpackEntries (zip, folder, keepGoing);
                    if (text.isEmpty() && ! launch.stopAsked() && ! syncFileSystem (folder))
                        text = TRANS ("Impossibile scrivere ") + folder.getFullPathName();
                    if (text.isNotEmpty() || launch.stopAsked())
                        folder.deleteRecursively();
                }
            }
        }

        setJobStatus (context, {}, -1.0f);

        return [this, folder, text, launch, onDone = std::move (onDone)] (JobFate) mutable
        {
            const auto sessionFile = folder.getChildFile ("session.qly");
            if (text.isNotEmpty() || ! sessionFile.existsAsFile())
            {
                if (text.isEmpty())
                    folder.deleteRecursively();
                if (onDone)
                    onDone (text.isNotEmpty() ? text : TRANS ("L'archivio non contiene una sessione."));
                return;
            }

            // The archive's session is read by a project of its own, never published; its
            // tracks are merged only when that read was applied.
            auto holder = std::make_shared<std::unique_ptr<Project>> (std::make_unique<Project> (context.formatManager, context.sampleRate));
            auto& temporary = **holder;
            const auto before = temporary.getGeneration();
            auto flag = context.alive;

            temporary.files().loadSession (sessionFile, [this, flag, holder, before, launch, folder, onDone] (juce::String loadText)
            {
                auto& loaded = **holder;
                const bool read = loaded.getGeneration() != before;
                const auto fate = flag->load() ? context.fateOf (launch) : JobFate::otherSession;
                const bool merge = fate == JobFate::current && read && ! loaded.session().tracks.empty();

                // What merges nothing leaves nothing unpacked behind, once the reading
                // project has let go of its files.
                juce::MessageManager::callAsync ([holder, folder, merge]
                {
                    holder->reset();
                    if (! merge)
                        folder.deleteRecursively();
                });

                if (! flag->load())
                    return;

                // Judged once the archive's session is read: the launch's session must still be there.
                if (fate == JobFate::otherSession)
                    loadText = TRANS ("Un'altra sessione e' stata aperta durante l'importazione: non ho inserito nulla.");
                else if (fate == JobFate::otherRate)
                    loadText = TRANS ("La frequenza di campionamento e' cambiata durante l'importazione.");
                else if (read && loaded.session().tracks.empty())
                    loadText = TRANS ("Il pacchetto non contiene tracce.");
                else if (merge)
                    mergeTracksFrom (loaded);

                if (onDone)
                    onDone (loadText);
            });
        };
    });
}

void ProjectFiles::mergeTracksFrom (Project& other)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (other.session().tracks.empty())
        return;

    {
        EditScope edit (context.frame);
        edit.change();

        int firstId = 0;
        for (const auto& source : other.session().tracks)
        {
            auto track = source;   // shares the live strip, which from now on is this track's
            track.group = 0;
            context.giveFreshIds (track);   // point ids too: the other project counted its own

            if (firstId == 0)
                firstId = track.id;
            context.session.tracks.push_back (std::move (track));
        }

        context.selection.currentTrack = firstId;
    }

    if (context.links.listener != nullptr)
        context.links.listener->sessionLoaded (context.session);
}

} // namespace vesk
