#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vesk::stems
{

/** The engine folder: "VelmoraQuillory/engine" in the user's application-data folder
    (~/.config on Linux). Not created here. */
juce::File engineFolder();

/** The name of the model file in the engine folder. */
inline constexpr const char* modelFileName = "bandit-v2-multi-fp16.onnx";

/** One file of the separation engine. */
struct EngineFile
{
    juce::String remoteName;   // name on the download server
    juce::String localName;    // name in the engine folder
    juce::String sha256;       // expected digest, 64 lower-case hex digits; empty when this build has none
    juce::int64 size = 0;      // exact size in bytes

    /** True when the folder holds localName as a file of exactly `size` bytes. The digest
        is checked only right after a download. */
    bool isInstalled (const juce::File& folder) const;
};

/** The engine's files in download order: the model, then the licence of the model and the
    notices of the runtime. The runtime itself is installed beside the program, so its rows
    have no remote name and are left out. The digests come from the build settings. */
std::vector<EngineFile> engineFiles();

/** The download server's https base address from the build settings (ending in "/"),
    empty when this build cannot download the engine. */
juce::String engineDownloadBase();

/** Where the engine lives and where it comes from; the program uses the defaults. */
struct EngineSetup
{
    juce::File folder = engineFolder();
    std::vector<EngineFile> files = engineFiles();
    juce::String baseUrl = engineDownloadBase();
};

/** True when every file is installed (sizes only, cheap enough for the message thread). */
bool engineInstalled (const EngineSetup& setup = {});

/** What a build that cannot download the engine (no base address) says while the engine
    is missing: it names the engine folder and the files to copy into it. The folder is
    made here (with its parents) so that it is there to copy into. Any thread. */
juce::String engineMissingNote (const EngineSetup& setup = {});

/** Megabytes still to download: (the bytes of the files not installed + 1,000,000) /
    1,000,000, so 1 when nothing is missing. */
juce::int64 downloadSizeMb (const EngineSetup& setup = {});

/** Called with the fraction of the download done and the local name of the file under
    way; returns false to stop. */
using DownloadProgress = std::function<bool (float fraction, const juce::String& fileName)>;

/** Downloads the files not installed, in table order, each into "<name>.part" first, and
    keeps each only when its size and SHA-256 digest are right. Returns true when every
    file is installed afterwards (at once, with no connection, when nothing is missing);
    false with the error text (Italian) otherwise, engineMissingNote when the setup has no
    base address: files finished before a failure stay.
    Two processes may call it at once: the second waits for the first (the wait can be
    cancelled through progress) and then fetches only what is still missing. Blocks; a
    worker thread, never the message thread. */
bool downloadEngine (const DownloadProgress& progress, juce::String& error, const EngineSetup& setup = {});

/** The SHA-256 digest of a file's content as lower-case hex, empty when it cannot be read. */
juce::String sha256OfFile (const juce::File& file);

} // namespace vesk::stems
