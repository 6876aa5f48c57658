/*
 * Finds out which of the separation engine's files are missing from a folder and downloads them
 * one after the other. A file counts as present by its exact size alone; its digest is compared
 * once, on the temporary file, before that takes its final name. downloadEngine first looks
 * without a lock, then waits for DownloadLock, counts the missing bytes again and hands the
 * missing files to downloadOne, which adds to a shared byte count so that progress runs over the
 * whole download. The first failure ends the run.
 */
#include "processing/stems/EngineFiles.h"

#include "base/Settings.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <memory>
#include <mutex>

// Build settings (see cmake/StemEngine.cmake); the default build has none.
#ifndef QUILLORY_STEMS_BASE_URL
 #define QUILLORY_STEMS_BASE_URL ""
#endif
#ifndef QUILLORY_STEMS_SHA256_MODEL
 #define QUILLORY_STEMS_SHA256_MODEL ""
#endif
#ifndef QUILLORY_STEMS_SHA256_MODEL_LICENSE
 #define QUILLORY_STEMS_SHA256_MODEL_LICENSE ""
#endif
#ifndef QUILLORY_STEMS_SHA256_RUNTIME_NOTICES
 #define QUILLORY_STEMS_SHA256_RUNTIME_NOTICES ""
#endif

namespace vesk::stems
{

namespace
{
constexpr const char* downloadPath = "downloads/adr-stems/1/";
constexpr int readSize = 262144;
constexpr int partBufferSize = 16384;
// The longest one try at a lock lasts before keepWaiting is asked again, so a cancel is noticed
// after about a quarter of a second.
constexpr int lockSliceMs = 250;

// A file of the wrong size counts in full, because a download starts again from its first byte.
juce::int64 missingBytes (const EngineSetup& setup)
{
    juce::int64 total = 0;
    for (const auto& file : setup.files)
        if (! file.isInstalled (setup.folder))
            total += file.size;
    return total;
}

/** Held while one download runs: a process-wide mutex (the inter-process lock is a record
    lock, which a process does not hold against itself) and JUCE's inter-process lock. One
    name for every engine folder, so that no lock file is left per folder. Waiting can be
    cancelled. */
class DownloadLock
{
public:
    DownloadLock() : interProcess ("quillory-stems-download") {}

    // The flags tell how far acquire came: after a wait cancelled at the second lock only the
    // mutex is released. The mutex must be unlocked by the thread that locked it, so the object
    // has to be destroyed on the thread that called acquire.
    ~DownloadLock()
    {
        if (heldHere)
            interProcess.exit();
        if (heldInProcess)
            processMutex().unlock();
    }

    /** Waits for both locks; false when `keepWaiting` said to stop. */
    bool acquire (const std::function<bool()>& keepWaiting)
    {
        // The mutex comes first, so one thread of this process at a time goes on to the
        // inter-process lock.
        while (! (heldInProcess = processMutex().try_lock_for (std::chrono::milliseconds (lockSliceMs))))
            if (! keepWaiting())
                return false;
        while (! (heldHere = interProcess.enter (lockSliceMs)))
            if (! keepWaiting())
                return false;
        return true;
    }

private:
    static std::timed_mutex& processMutex()
    {
        static std::timed_mutex mutex;
        return mutex;
    }

    juce::InterProcessLock interProcess;
    bool heldInProcess = false, heldHere = false;
};

/** Fetches one file into its ".part" file and moves it into place when it is valid. */
bool downloadOne (const EngineSetup& setup, const EngineFile& file, juce::int64 total, juce::int64& done,
                  const DownloadProgress& progress, juce::String& error)
{
    const juce::URL url (setup.baseUrl + downloadPath + file.remoteName);
    std::unique_ptr<juce::InputStream> stream = url.createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (20000)
            .withNumRedirectsToFollow (5));
    if (stream == nullptr)
    {
        error = TRANS ("Non riesco a collegarmi per scaricare il motore di separazione. Controlla la connessione a internet.");
        return false;
    }

    // The part file lies in the same folder under a name isInstalled does not look for, so an
    // interrupted download does not pass for an installed file.
    const auto part = setup.folder.getChildFile (file.localName + ".part");
    // JUCE's FileOutputStream writes on at the end of an existing file, so what an earlier attempt
    // left has to go first.
    part.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (part, partBufferSize);
    if (out->failedToOpen())
    {
        error = TRANS ("Impossibile scrivere ") + part.getFullPathName();
        return false;
    }

    // Closes the stream before deleting its file, and returns false so that a caller can return
    // the result directly.
    auto discard = [&] (const juce::String& why) {
        out.reset();
        part.deleteFile();
        error = why;
        return false;
    };

    juce::HeapBlock<char> buffer (readSize);
    juce::int64 received = 0;
    while (! stream->isExhausted())
    {
        // A dropped connection ends the loop here without an error of its own; the size check
        // below then rejects the short file.
        const int got = stream->read (buffer.get(), readSize);
        if (got < 1)
            break;
        if (! out->write (buffer.get(), (size_t) got))
            return discard (TRANS ("Spazio su disco insufficiente."));
        done += got;
        received += got;
        if (progress && ! progress ((float) ((double) done / (double) std::max<juce::int64> (1, total)), file.localName))
        {
            out->flush();
            return discard (TRANS ("Annullato."));
        }
        // More than the file holds: it cannot be valid, so do not fill the disk with it.
        if (received > file.size)
            break;
    }

    // The last bytes may still sit in the stream's buffer, so a full disk can show up only with
    // this flush.
    out->flush();
    if (out->getStatus().failed())
        return discard (TRANS ("Spazio su disco insufficiente."));
    out.reset();

    // The size is compared first, which spares hashing a file that is too short or too long. The
    // stream was closed above, so both checks see the finished file.
    const bool valid = part.getSize() == file.size && sha256OfFile (part) == file.sha256;
    if (! valid)
    {
        part.deleteFile();
        error = TRANS ("Il file scaricato non e' valido (") + file.localName + TRANS ("). Riprova.");
        return false;
    }

    // A file of the wrong size may still hold the final name; it is removed only now that a valid
    // replacement is ready.
    const auto target = setup.folder.getChildFile (file.localName);
    target.deleteFile();
    if (! part.moveFileTo (target))
    {
        error = TRANS ("Impossibile salvare ") + target.getFullPathName();
        return false;
    }
    return true;
}
} // namespace

juce::File engineFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (settingsAppName)
        .getChildFile ("engine");
}

bool EngineFile::isInstalled (const juce::File& folder) const
{
    const auto file = folder.getChildFile (localName);
    return file.existsAsFile() && file.getSize() == size;
}

std::vector<EngineFile> engineFiles()
{
    // The runtime's own rows name no remote file on this platform: the install step puts
    // libonnxruntime.so.1 beside the program.
    const EngineFile table[] = {
        { modelFileName, modelFileName, QUILLORY_STEMS_SHA256_MODEL, 75172017 },
        { {}, "libonnxruntime.so.1", {}, 0 },
        { {}, "onnxruntime_providers_shared.so", {}, 0 },
        { "MODEL-LICENSE.txt", "MODEL-LICENSE.txt", QUILLORY_STEMS_SHA256_MODEL_LICENSE, 991 },
        { "onnxruntime-LICENSE-and-NOTICES.txt", "onnxruntime-LICENSE-and-NOTICES.txt",
          QUILLORY_STEMS_SHA256_RUNTIME_NOTICES, 327946 },
    };

    // Three of the five rows have a remote name, so the list comes to 75,172,017 + 991 + 327,946 =
    // 75,500,954 bytes.
    std::vector<EngineFile> files;
    for (const auto& row : table)
        if (row.remoteName.isNotEmpty())
            files.push_back (row);
    return files;
}

juce::String engineDownloadBase()
{
    return QUILLORY_STEMS_BASE_URL;
}

// Stops at the first file that is missing or of the wrong size; an empty list counts as installed.
bool engineInstalled (const EngineSetup& setup)
{
    for (const auto& file : setup.files)
        if (! file.isInstalled (setup.folder))
            return false;
    return true;
}

juce::String engineMissingNote (const EngineSetup& setup)
{
    setup.folder.createDirectory();

    juce::StringArray names;
    // Names the whole list, including files that are already in the folder.
    for (const auto& file : setup.files)
        names.add (file.localName);
    return TRANS ("Il motore di separazione non e' installato e questa versione non puo' scaricarlo. Copia questi file nella cartella")
           + " " + setup.folder.getFullPathName() + ": " + names.joinIntoString (", ") + ".";
}

juce::int64 downloadSizeMb (const EngineSetup& setup)
{
    // Whole division after adding a million: 75,500,954 missing bytes give 76,500,954 / 1,000,000
    // = 76.
    return (missingBytes (setup) + 1000000) / 1000000;
}

bool downloadEngine (const DownloadProgress& progress, juce::String& error, const EngineSetup& setup)
{
    error.clear();
    if (engineInstalled (setup))
        return true;

    if (setup.baseUrl.isEmpty())
    {
        error = engineMissingNote (setup);
        return false;
    }

    // The part files need the folder. If it cannot be made, downloadOne reports the path it could
    // not write.
    setup.folder.createDirectory();

    DownloadLock lock;
    // Asked after each time slice of the wait. While a file is missing, progress hears 0 and that
    // file's name and may cancel; once the other download has brought everything, the wait simply
    // goes on until the lock is free and the loop below finds nothing to do.
    const bool locked = lock.acquire ([&] {
        for (const auto& file : setup.files)
            if (! file.isInstalled (setup.folder))
                return ! progress || progress (0.0f, file.localName);
        return true;
    });
    if (! locked)
    {
        error = TRANS ("Annullato.");
        return false;
    }

    // Another process may have fetched files while this one waited.
    const auto total = missingBytes (setup);
    // Carried from file to file, so the fraction is measured against the total of the missing
    // files and does not start again with each.
    juce::int64 done = 0;
    for (const auto& file : setup.files)
        if (! file.isInstalled (setup.folder) && ! downloadOne (setup, file, total, done, progress, error))
            return false;
    return true;
}

juce::String sha256OfFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    return juce::SHA256 (in).toHexString();
}

} // namespace vesk::stems
