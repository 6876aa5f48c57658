#pragma once

#include "processing/stems/EngineFiles.h"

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

/** An ONNX model (protobuf bytes) with the separation model's contract: input "spec"
    float [1, 1025, 751, 2], output "est" = spec times 0.5, 0.3 and 0.2, concatenated on
    axis 0 into [3, 1025, 751, 2]. */
juce::MemoryBlock scaledStemsModel();

/** The same input, but "est" is spec times 0.5 alone: a third of the expected size. */
juce::MemoryBlock singleStemModel();

/** The three stems of scaledStemsModel, but "est" in float16: the right count of values
    in half the bytes. */
juce::MemoryBlock halfPrecisionStemsModel();

} // namespace vesk::test
