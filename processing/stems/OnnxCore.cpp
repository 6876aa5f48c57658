#include "processing/stems/OnnxCore.h"

#include "processing/stems/FftPlan.h"

#include <cstring>

namespace vesk::stems
{

namespace
{
constexpr uint32_t apiVersion = 23;
constexpr int64_t inputShape[] = { 1, binCount, frameCount, 2 };
constexpr const char* inputNames[] = { "spec" };
constexpr const char* outputNames[] = { "est" };
} // namespace

juce::File installedRuntime()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("libonnxruntime.so.1");
}

OnnxCore::OnnxCore (EngineSetup engine, juce::File runtimeLibrary)
    : setup (std::move (engine)), runtime (std::move (runtimeLibrary))
{
}

OnnxCore::~OnnxCore()
{
    if (api != nullptr)
    {
        if (session != nullptr)
            calls.releaseSession (session);
        if (sessionOptions != nullptr)
            calls.releaseSessionOptions (sessionOptions);
        if (memoryInfo != nullptr)
            calls.releaseMemoryInfo (memoryInfo);
        if (env != nullptr)
            calls.releaseEnv (env);
    }
    library.close();
}

bool OnnxCore::succeeded (ort::Status* status, juce::String& error) const
{
    if (status == nullptr)
        return true;
    error = juce::String::fromUTF8 (calls.getErrorMessage (status));
    calls.releaseStatus (status);
    return false;
}

bool OnnxCore::load (juce::String& error)
{
    if (! engineInstalled (setup))
    {
        error = TRANS ("Il motore di separazione non e' ancora stato scaricato.");
        return false;
    }

    if (! library.open (runtime.getFullPathName()))
    {
        error = TRANS ("Non riesco a caricare ONNX Runtime.");
        return false;
    }

    const auto getApiBase = reinterpret_cast<ort::GetApiBase> (library.getFunction (ort::getApiBaseSymbol));
    const ort::ApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
    if (base == nullptr)
    {
        error = TRANS ("ONNX Runtime non valido.");
        return false;
    }

    const ort::ApiTable* table = base->getApi (apiVersion);
    if (table == nullptr)
    {
        error = TRANS ("Versione di ONNX Runtime non compatibile.");
        return false;
    }
    api = table;
    calls = ort::bind (table);

    if (! succeeded (calls.createEnv (ort::loggingLevelWarning, "quillory", &env), error)
        || ! succeeded (calls.createSessionOptions (&sessionOptions), error))
        return false;

    // Their failure changes nothing that matters (the defaults run the model too); only
    // their statuses must not leak.
    juce::String ignored;
    succeeded (calls.setIntraOpNumThreads (sessionOptions, 1), ignored);
    succeeded (calls.setSessionGraphOptimizationLevel (sessionOptions, ort::enableAllOptimizations), ignored);

    const auto model = setup.folder.getChildFile (modelFileName).getFullPathName();
    return succeeded (calls.createSession (env, model.toRawUTF8(), sessionOptions, &session), error)
        && succeeded (calls.createCpuMemoryInfo (ort::arenaAllocator, ort::memTypeDefault, &memoryInfo), error);
}

ModelFn OnnxCore::fn()
{
    return [this] (const float* spectrum, float* stems, juce::String& error) { return run (spectrum, stems, error); };
}

bool OnnxCore::run (const float* spectrum, float* stems, juce::String& error) const
{
    jassert (session != nullptr && memoryInfo != nullptr);
    if (session == nullptr || memoryInfo == nullptr)
    {
        error = TRANS ("Il motore di separazione non e' ancora stato scaricato.");
        return false;
    }

    // The input wraps the caller's spectrum: the runtime reads it and writes nothing there.
    ort::Value* input = nullptr;
    if (! succeeded (calls.createTensorWithDataAsOrtValue (memoryInfo, const_cast<float*> (spectrum),
                                                           (size_t) spectrumFloats * sizeof (float), inputShape, 4,
                                                           ort::elementTypeFloat, &input),
                     error))
        return false;

    ort::Value* output = nullptr;
    auto* status = calls.run (session, nullptr, inputNames, &input, 1, outputNames, 1, &output);
    calls.releaseValue (input);

    auto fail = [&] {
        if (output != nullptr)
            calls.releaseValue (output);
        return false;
    };
    if (! succeeded (status, error))
        return fail();

    // Only an output of exactly three float spectra may be copied into the caller's room.
    ort::TensorTypeAndShapeInfo* info = nullptr;
    if (! succeeded (calls.getTensorTypeAndShape (output, &info), error))
        return fail();
    size_t count = 0;
    int elementType = 0;
    status = calls.getTensorShapeElementCount (info, &count);
    if (status == nullptr)
        status = calls.getTensorElementType (info, &elementType);
    calls.releaseTensorTypeAndShapeInfo (info);
    if (! succeeded (status, error))
        return fail();
    if (count != (size_t) stemsFloats || elementType != ort::elementTypeFloat)
    {
        error = TRANS ("Il modello ha restituito un risultato di dimensione inattesa.");
        return fail();
    }

    void* data = nullptr;
    if (! succeeded (calls.getTensorMutableData (output, &data), error))
        return fail();
    std::memcpy (stems, data, (size_t) stemsFloats * sizeof (float));
    calls.releaseValue (output);
    return true;
}

} // namespace vesk::stems
