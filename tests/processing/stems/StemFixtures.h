#pragma once

#include "processing/stems/EngineFiles.h"
#include "support/OnnxModels.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::test
{

/** An HTTP server on 127.0.0.1 (a port the system chooses) on a thread of this process:
    it answers GET requests for the files it was given with their bytes, anything else with
    404, and counts the requests. Stopped when destroyed. */
class LocalHttpServer : private juce::Thread
{
public:
    LocalHttpServer();
    ~LocalHttpServer() override;

    bool listening() const { return socket.isConnected(); }
    /** "http://127.0.0.1:<port>/" */
    juce::String baseUrl() const;

    /** Serves `bytes` under the path (for example "/downloads/adr-stems/1/x.onnx"). */
    void serve (const juce::String& path, const juce::MemoryBlock& bytes);
    /** The paths requested, in order. */
    std::vector<juce::String> requests() const;

private:
    void run() override;
    void answer (juce::StreamingSocket& client);

    juce::StreamingSocket socket;
    mutable std::mutex lock;
    std::map<juce::String, juce::MemoryBlock> files;
    std::vector<juce::String> requested;
};

/** A base address where nothing listens (a port that was just free). */
juce::String deadBaseUrl();

/** The server path of an engine file. */
juce::String enginePath (const juce::String& remoteName);

/** Deterministic bytes of the given size, different for each seed. */
juce::MemoryBlock bytesOf (int size, int seed);

/** A table row for the content: its digest and size. */
stems::EngineFile rowFor (const juce::String& name, const juce::MemoryBlock& content);

/** An engine folder in the test's HOME holding a model and the two licence files, with the
    table of their sizes and digests (and no download server). Removed when destroyed. */
struct ModelFolder
{
    explicit ModelFolder (const juce::MemoryBlock& model);
    ~ModelFolder();

    juce::File folder;
    stems::EngineSetup setup;
};

} // namespace vesk::test
