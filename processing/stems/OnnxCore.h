#pragma once

#include "processing/stems/EngineFiles.h"
#include "processing/stems/OrtApi.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk::stems
{

/** The separation model's call: the mixture spectrum (spectrumFloats, the layout of stft)
    in, three spectra of the same layout out (stemsFloats: dialogue, music, effects). False
    with the error text when the model fails. Called from several threads at once. */
using ModelFn = std::function<bool (const float* spectrum, float* stems, juce::String& error)>;

/** ONNX Runtime's library as the install step places it: beside the program. */
juce::File installedRuntime();

/** The separation model run by ONNX Runtime through its C API. The runtime library is
    loaded at run time (API version 23 is required); one inference session on the engine
    folder's model serves every call. One core lives for one separation run: load and
    destruction on the run's thread, the model function from any number of threads. */
class OnnxCore
{
public:
    explicit OnnxCore (EngineSetup setup = {}, juce::File runtime = installedRuntime());
    ~OnnxCore();

    /** Checks the engine files, opens the runtime and the model. False with the reason
        (Italian, or the runtime's own message) otherwise; the core then holds what was
        created so far until it is destroyed. A runtime file cut short, or not a regular
        file, is refused unopened ("ONNX Runtime non valido."): loading it would fault. */
    bool load (juce::String& error);

    /** The model call; it keeps a pointer to this core, which must outlive it. Valid only
        after a successful load. The runtime allows concurrent runs of one session (with one
        set of run options), and each call makes and releases its own values, so no lock is
        taken. */
    ModelFn fn();

    /** Ends the model calls under way at their next step, and makes every later call fail
        at once, with the runtime's message: for a cancel, so that no chunk waits for a
        whole inference. Any thread; nothing happens before a successful load. */
    void terminate();

private:
    bool run (const float* spectrum, float* stems, juce::String& error) const;
    bool succeeded (ort::Status* status, juce::String& error) const;

    EngineSetup setup;
    juce::File runtime;

    juce::DynamicLibrary library;
    const ort::ApiTable* api = nullptr;
    ort::Functions calls {};
    ort::Env* env = nullptr;
    ort::SessionOptions* sessionOptions = nullptr;
    ort::Session* session = nullptr;
    ort::MemoryInfo* memoryInfo = nullptr;
    ort::RunOptions* runOptions = nullptr;   // shared by every call, so that terminate reaches them all

    JUCE_DECLARE_NON_COPYABLE (OnnxCore)
};

} // namespace vesk::stems
