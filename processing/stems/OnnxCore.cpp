/*
 * Loads ONNX Runtime from a shared library at run time and runs the separation model with it. load
 * checks the files, opens the library, binds its function table and creates the handles that run
 * needs; run then wraps one spectrum as a tensor, calls the model and copies the three resulting
 * spectra out. Calls into the runtime that can fail report through a status, which succeeded turns
 * into a bool and an error text. terminate reaches calls in flight through the run options they
 * share, and the destructor releases whatever load managed to create.
 */
#include "processing/stems/OnnxCore.h"

#include "base/RegularFile.h"
#include "processing/stems/FftPlan.h"

#include <cstring>
#include <vector>

namespace vesk::stems
{

namespace
{
// The runtime answers null for an API version it does not know, which load reports as an
// incompatible version.
constexpr uint32_t apiVersion = 23;
// One batch of bins x frames x (real, imaginary): 1 * 1025 * 751 * 2 = 1,539,550 floats, the
// layout stft writes.
constexpr int64_t inputShape[] = { 1, binCount, frameCount, 2 };
constexpr const char* inputNames[] = { "spec" };
constexpr const char* outputNames[] = { "est" };

/** What the library file at path looks like before it is opened. */
enum class LibraryFile
{
    unknown,    // missing or no 64-bit ELF file: dlopen says what it is
    whole,      // every part its headers place in the file is there
    damaged     // not a regular file, or an ELF file cut short
};

// A library cut short (a copy or download that stopped) passes dlopen's first checks and
// then faults with SIGBUS when its missing pages are touched, so the ELF headers are read
// first: the program headers, every loaded segment and the section headers must lie
// within the file.
LibraryFile examineLibrary (const juce::File& file)
{
    if (! file.exists())
        return LibraryFile::unknown;
    if (! isRegularFile (file))
        return LibraryFile::damaged;

    juce::FileInputStream in (file);
    const auto size = (juce::uint64) file.getSize();
    unsigned char header[64] {};
    // The four magic bytes are read on their own, so that a short file of another kind is unknown,
    // while an ELF file that ends within its 64-byte header is damaged.
    if (! in.openedOk() || in.read (header, 4) != 4 || std::memcmp (header, "\x7f" "ELF", 4) != 0)
        return LibraryFile::unknown;
    if (in.read (header + 4, 60) != 60)
        return LibraryFile::damaged;
    // The field offsets used below hold for the 64-bit layout only.
    if (header[4] != 2 || header[5] != 1)   // 64-bit little-endian only
        return LibraryFile::unknown;

    const auto u16 = [] (const unsigned char* p) { return (juce::uint64) juce::ByteOrder::littleEndianShort (p); };
    const auto u64 = [] (const unsigned char* p) { return (juce::uint64) juce::ByteOrder::littleEndianInt64 (p); };
    // Subtracts instead of adding, because offset + length from a damaged header could wrap
    // around. With a size of 100, offset 90 and length 20 fail, since 20 is more than 10.
    const auto within = [size] (juce::uint64 offset, juce::uint64 length) { return offset <= size && length <= size - offset; };

    const auto programOffset = u64 (header + 32), sectionOffset = u64 (header + 40);
    const auto programEntry = u16 (header + 54), programCount = u16 (header + 56);
    const auto sectionEntry = u16 (header + 58), sectionCount = u16 (header + 60);
    constexpr juce::uint64 programHeaderSize = 56;
    // A section offset of 0 means that the file has no section table, so there is nothing to
    // check. The products of two 16-bit fields cannot overflow 64 bits.
    if (programCount == 0 || programEntry != programHeaderSize || ! within (programOffset, programCount * programEntry)
        || (sectionOffset != 0 && ! within (sectionOffset, sectionCount * sectionEntry)))
        return LibraryFile::damaged;

    // At most 65,535 * 56 = 3,669,960 bytes, so the size fits the int that read takes.
    std::vector<unsigned char> programs ((size_t) (programCount * programEntry));
    if (! in.setPosition ((juce::int64) programOffset) || in.read (programs.data(), (int) programs.size()) != (int) programs.size())
        return LibraryFile::damaged;
    for (juce::uint64 i = 0; i < programCount; ++i)
    {
        const auto* entry = programs.data() + i * programEntry;
        constexpr juce::uint32 loadable = 1;
        // Offset 8 holds the segment's place in the file and offset 32 its size there. Its size in
        // memory may be larger (zeroed data) and says nothing about the file.
        if (juce::ByteOrder::littleEndianInt (entry) == loadable && ! within (u64 (entry + 8), u64 (entry + 32)))
            return LibraryFile::damaged;
    }
    return LibraryFile::whole;
}
} // namespace

juce::File installedRuntime()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("libonnxruntime.so.1");
}

OnnxCore::OnnxCore (EngineSetup engine, juce::File runtimeLibrary)
    : setup (std::move (engine)), runtime (std::move (runtimeLibrary))
{
}

// The session goes before the environment it was created in, and the library is closed last
// because the release functions live in it. No run may still be under way. After a load that
// stopped halfway the null checks skip what was not created.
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
        if (runOptions != nullptr)
            calls.releaseRunOptions (runOptions);
        if (env != nullptr)
            calls.releaseEnv (env);
    }
    library.close();
}

// ONNX Runtime returns a null status for success. Any other status belongs to the caller, so it is
// released here, after its message has been copied; a status must not be used again once it has
// been passed in.
bool OnnxCore::succeeded (ort::Status* status, juce::String& error) const
{
    if (status == nullptr)
        return true;
    error = juce::String::fromUTF8 (calls.getErrorMessage (status));
    calls.releaseStatus (status);
    return false;
}

// Call once per object, before run: each step needs the ones before it, and handles created before
// a failure stay for the destructor to release.
bool OnnxCore::load (juce::String& error)
{
    if (! engineInstalled (setup))
    {
        error = TRANS ("Il motore di separazione non e' ancora stato scaricato.");
        return false;
    }

    // Only a damaged file is refused here; an unknown one goes on to library.open, whose failure
    // gives the message below.
    if (examineLibrary (runtime) == LibraryFile::damaged)
    {
        error = TRANS ("ONNX Runtime non valido.");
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
    // A non-null api tells the destructor that calls is bound, so the two are set together.
    api = table;
    calls = ort::bind (table);

    if (! succeeded (calls.createEnv (ort::loggingLevelWarning, "quillory", &env), error)
        || ! succeeded (calls.createSessionOptions (&sessionOptions), error))
        return false;

    // Their failure changes nothing that matters (the defaults run the model too); only
    // their statuses must not leak.
    juce::String ignored;
    // The chunk threads already call the model side by side, so one thread within each call keeps
    // the two levels from multiplying.
    succeeded (calls.setIntraOpNumThreads (sessionOptions, 1), ignored);
    succeeded (calls.setSessionGraphOptimizationLevel (sessionOptions, ort::enableAllOptimizations), ignored);

    const auto model = setup.folder.getChildFile (modelFileName).getFullPathName();
    // Stops at the first failure, leaving its text in error.
    return succeeded (calls.createSession (env, model.toRawUTF8(), sessionOptions, &session), error)
        && succeeded (calls.createCpuMemoryInfo (ort::arenaAllocator, ort::memTypeDefault, &memoryInfo), error)
        && succeeded (calls.createRunOptions (&runOptions), error);
}

// The flag sits in the run options that the calls share: it ends those in flight with an error and
// stays set for later ones until it is cleared. Before load has made the options this does
// nothing.
void OnnxCore::terminate()
{
    if (runOptions != nullptr)
    {
        juce::String ignored;
        succeeded (calls.runOptionsSetTerminate (runOptions), ignored);
    }
}

// The function holds a plain pointer to this object, which must stay in place for as long as the
// function may be called.
ModelFn OnnxCore::fn()
{
    return [this] (const float* spectrum, float* stems, juce::String& error) { return run (spectrum, stems, error); };
}

bool OnnxCore::run (const float* spectrum, float* stems, juce::String& error) const
{
    // Stops a debug build at a run without a successful load; a release build goes on to return
    // the error.
    jassert (session != nullptr && memoryInfo != nullptr && runOptions != nullptr);
    if (session == nullptr || memoryInfo == nullptr || runOptions == nullptr)
    {
        error = TRANS ("Il motore di separazione non e' ancora stato scaricato.");
        return false;
    }

    // The input wraps the caller's spectrum: the runtime reads it and writes nothing there.
    ort::Value* input = nullptr;
    // The length is in bytes (1,539,550 * 4 = 6,158,200). The tensor does not copy the samples, so
    // the spectrum must stay valid until the run has ended.
    if (! succeeded (calls.createTensorWithDataAsOrtValue (memoryInfo, const_cast<float*> (spectrum),
                                                           (size_t) spectrumFloats * sizeof (float), inputShape, 4,
                                                           ort::elementTypeFloat, &input),
                     error))
        return false;

    ort::Value* output = nullptr;
    // A null output asks the runtime to allocate the result, which then has to be released here.
    auto* status = calls.run (session, runOptions, inputNames, &input, 1, outputNames, 1, &output);
    // Released before the status is looked at, so that success and failure both pass through it.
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
    // Asks for the type only if the count succeeded, so there is a single status to hand on, and
    // info can be released before it is judged.
    if (status == nullptr)
        status = calls.getTensorElementType (info, &elementType);
    calls.releaseTensorTypeAndShapeInfo (info);
    if (! succeeded (status, error))
        return fail();
    // 3 * 1,539,550 = 4,618,650 floats, the room the caller provides.
    if (count != (size_t) stemsFloats || elementType != ort::elementTypeFloat)
    {
        error = TRANS ("Il modello ha restituito un risultato di dimensione inattesa.");
        return fail();
    }

    void* data = nullptr;
    if (! succeeded (calls.getTensorMutableData (output, &data), error))
        return fail();
    // data points into the output, so the copy has to come before the release.
    std::memcpy (stems, data, (size_t) stemsFloats * sizeof (float));
    calls.releaseValue (output);
    return true;
}

} // namespace vesk::stems
