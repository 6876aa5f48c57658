// The inference core on the real ONNX Runtime (the npm package's library beside this test)
// with models written by the test, and on libraries it must refuse.

#include "StemFixtures.h"

#include "processing/stems/FftPlan.h"
#include "processing/stems/OnnxCore.h"
#include "support/TestEnvironment.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <random>
#include <thread>

using namespace vesk;
using namespace vesk::stems;
using namespace vesk::test;

namespace
{
// Both paths come from preprocessor macros, so this compiles only where the build defines them.
const juce::File noEntryRuntime { QUILLORY_FAKE_ORT_NO_ENTRY };
const juce::File oldApiRuntime { QUILLORY_FAKE_ORT_OLD_API };

// RTLD_NOLOAD makes dlopen return a handle only when the library is already in the process, so the
// question itself never loads it.
bool isLoaded (const juce::File& library)
{
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    // A successful probe also adds a reference. Without this dlclose the probe would keep the
    // library loaded, and later checks would report true.
    if (handle != nullptr)
        dlclose (handle);
    return handle != nullptr;
}

// A fixed seed gives the same values in each run, between -10 and 10, so a failure can be
// repeated. Different seeds give spectra that cannot be mistaken for each other.
std::vector<float> randomSpectrum (int seed)
{
    std::mt19937 random ((unsigned) seed);
    std::uniform_real_distribution<float> any (-10.0f, 10.0f);
    std::vector<float> v (spectrumFloats);
    for (auto& x : v)
        x = any (random);
    return v;
}
} // namespace

TEST (OnnxCore, TheRuntimeIsInstalledBesideTheProgram)
{
    ASSERT_TRUE (installedRuntime().existsAsFile()) << "run scripts/install-deps.sh: " << installedRuntime().getFullPathName();
    EXPECT_EQ (installedRuntime().getFileName(), "libonnxruntime.so.1");
}

TEST (OnnxCore, TwoThreadsAtOnceEachGetTheirOwnStems)
{
    ModelFolder engine (scaledStemsModel());
    OnnxCore core (engine.setup);
    juce::String error;
    ASSERT_TRUE (core.load (error)) << error;
    const auto model = core.fn();

    struct Call
    {
        // The stems start at -1, so a part the call leaves unwritten fails the comparison with the
        // scaled input.
        std::vector<float> spectrum, stems = std::vector<float> (stemsFloats, -1.0f);
        bool ok = false;
        juce::String error;
    };
    // Each thread has its own input, output and error; only the function is shared. The two seeds
    // differ, so stems delivered to the wrong caller would not match.
    Call calls[2] = { { randomSpectrum (1) }, { randomSpectrum (2) } };
    std::thread first ([&] { calls[0].ok = model (calls[0].spectrum.data(), calls[0].stems.data(), calls[0].error); });
    std::thread second ([&] { calls[1].ok = model (calls[1].spectrum.data(), calls[1].stems.data(), calls[1].error); });
    // Both joins come before the results are read: ok and error are plain fields, and the join is
    // what makes the threads' writes visible here.
    first.join();
    second.join();

    for (const auto& call : calls)
    {
        ASSERT_TRUE (call.ok) << call.error;
        const float gains[] = { 0.5f, 0.3f, 0.2f };
        // The stems lie one after another, each spectrumFloats long. An input value of 2.0 at
        // index i must come back as 1.0 at i, 0.6 at spectrumFloats + i and 0.4 at 2 *
        // spectrumFloats + i.
        for (int stem = 0; stem < 3; ++stem)
            for (int i = 0; i < spectrumFloats; ++i)
                ASSERT_NEAR (call.stems[(size_t) (stem * spectrumFloats + i)], gains[stem] * call.spectrum[(size_t) i], 1e-5)
                    << "stem " << stem << ", value " << i;
    }
}

TEST (OnnxCore, AnOutputOfAnotherSizeIsRefused)
{
    // A third of the values, or all of them in half the bytes: nothing is copied.
    for (const auto& [name, bytes] : { std::pair { "one stem", singleStemModel() }, std::pair { "float16", halfPrecisionStemsModel() } })
    {
        SCOPED_TRACE (name);
        ModelFolder engine (bytes);
        OnnxCore core (engine.setup);
        juce::String error;
        // Loading has to succeed with these models; the mismatch is reported by the call.
        ASSERT_TRUE (core.load (error)) << error;

        const auto spectrum = randomSpectrum (3);
        // The 7s are a marker: if even one of them changes, the refused call wrote into the
        // caller's buffer.
        std::vector<float> stems (stemsFloats, 7.0f);
        EXPECT_FALSE (core.fn() (spectrum.data(), stems.data(), error));
        EXPECT_EQ (error, "Il modello ha restituito un risultato di dimensione inattesa.");
        EXPECT_TRUE (std::all_of (stems.begin(), stems.end(), [] (float v) { return v == 7.0f; }));
    }
}

TEST (OnnxCore, ADamagedModelFailsWithTheRuntimesText)
{
    auto damaged = scaledStemsModel();
    // Only the last 40 bytes go, so the data still begins like a working model.
    damaged.setSize (damaged.getSize() - 40);
    for (const auto& model : { damaged, bytesOf (223, 4) })
    {
        ModelFolder engine (model);
        OnnxCore core (engine.setup);
        juce::String error;
        EXPECT_FALSE (core.load (error));
        EXPECT_TRUE (error.contains (modelFileName)) << error;
        EXPECT_TRUE (error.contains ("failed")) << error;
    }
}

TEST (OnnxCore, RefusesWhatItCannotUse)
{
    // This folder holds a working model, so in the cases that use it the refusal must come from
    // the runtime.
    ModelFolder engine (scaledStemsModel());
    juce::TemporaryFile text;
    text.getFile().replaceWithText ("not a library");

    // The real runtime cut short: loading it faulted with SIGBUS inside dlopen.
    ASSERT_TRUE (installedRuntime().existsAsFile());
    const auto wholeSize = installedRuntime().getSize();
    // Each length gets a folder of its own, such as cut40, because the file name has to stay the
    // same. Cut a length only once per test home: juce::FileOutputStream appends to a file that
    // exists.
    const auto cut = [] (juce::int64 bytes) {
        const auto file = testHome().getChildFile ("cut" + juce::String (bytes)).getChildFile ("libonnxruntime.so.1");
        file.getParentDirectory().createDirectory();
        juce::FileInputStream in (installedRuntime());
        juce::FileOutputStream out (file);
        out.writeFromInputStream (in, bytes);
        out.flush();
        return file;
    };
    test::TestFifo fifo (testHome().getChildFile ("fifo").getChildFile ("libonnxruntime.so.1"));
    ASSERT_TRUE (fifo.made);

    struct Case { const char* name; bool emptyFolder; juce::File runtime; const char* error; };
    // The first case pairs the empty folder with a runtime that has its own error in the last
    // case, so its message shows that the folder is checked first.
    const Case cases[] = {
        { "empty engine folder", true, oldApiRuntime, "Il motore di separazione non e' ancora stato scaricato." },
        { "no runtime", false, engine.folder.getChildFile ("libonnxruntime.so.1"), "Non riesco a caricare ONNX Runtime." },
        { "not a library", false, text.getFile(), "Non riesco a caricare ONNX Runtime." },
        { "no entry point", false, noEntryRuntime, "ONNX Runtime non valido." },
        { "cut to 4 MB", false, cut (4 << 20), "ONNX Runtime non valido." },
        { "cut by one byte", false, cut (wholeSize - 1), "ONNX Runtime non valido." },
        { "cut within its header", false, cut (40), "ONNX Runtime non valido." },
        { "only older API versions", false, oldApiRuntime, "Versione di ONNX Runtime non compatibile." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy for each case, so the empty folder of one does not carry over to the next.
        auto setup = engine.setup;
        if (c.emptyFolder)
            setup.folder = testHome().getChildFile ("empty");
        juce::String error;
        {
            // The inner block destroys the core before the last check of the case, which would
            // otherwise find a library the core still holds.
            OnnxCore core (setup, c.runtime);
            EXPECT_FALSE (core.load (error));
            EXPECT_EQ (error, c.error);
            if (c.emptyFolder)
                EXPECT_FALSE (isLoaded (c.runtime));   // refused before any library is opened
        }
        EXPECT_FALSE (isLoaded (c.runtime));            // and closed with the core
    }

    // A FIFO is never opened (dlopen would wait for a writer for ever).
    {
        // The FIFO stays out of the table above because isLoaded passes each path to dlopen.
        OnnxCore core (engine.setup, fifo.file);
        juce::String error;
        EXPECT_FALSE (core.load (error));
        EXPECT_EQ (error, "ONNX Runtime non valido.");
    }
    EXPECT_TRUE (fifo.stillAFifo());

    // The old runtime was asked for version 23 and nothing of its older table was called,
    // not even a release at destruction.
    void* handle = dlopen (oldApiRuntime.getFullPathName().toRawUTF8(), RTLD_NOW);
    // This handle keeps the library loaded after the core is gone, so its counters can still be
    // read. A null handle must stop the test here, since dlsym would take it as a search through
    // the global symbols.
    ASSERT_NE (handle, nullptr);
    {
        // The core is destroyed before the counters are read, so a call made by its destructor
        // would be counted too.
        OnnxCore core (engine.setup, oldApiRuntime);
        juce::String error;
        EXPECT_FALSE (core.load (error));
    }
    // The compiler cannot check these casts: the signatures must match the functions in the fake
    // library.
    const auto askedVersion = reinterpret_cast<uint32_t (*)()> (dlsym (handle, "quilloryFakeOrtAskedVersion"));
    const auto tableCalls = reinterpret_cast<int (*)()> (dlsym (handle, "quilloryFakeOrtTableCalls"));
    ASSERT_TRUE (askedVersion != nullptr && tableCalls != nullptr);
    EXPECT_EQ (askedVersion(), 23u);
    EXPECT_EQ (tableCalls(), 0);
    // Closed last, as both function pointers point into the library.
    dlclose (handle);
}

// A cancel ends the runs under way at their next step, and the calls after it at once.
TEST (OnnxCore, TerminateEndsTheRunsUnderWay)
{
    ModelFolder engine (slowModel());
    OnnxCore core (engine.setup);
    juce::String error;
    ASSERT_TRUE (core.load (error)) << error;
    const auto model = core.fn();

    struct Call
    {
        std::vector<float> spectrum = randomSpectrum (5), stems = std::vector<float> (stemsFloats);
        // ok starts as true, so a false must come from the call. returned is atomic because the
        // test reads it while the threads are still running.
        std::atomic<bool> ok { true }, returned { false };
        juce::String error;
    };
    // The threads hold references to these elements, so the array must outlive them and stay in
    // place.
    Call calls[2];
    std::vector<std::thread> threads;
    for (auto& call : calls)
        threads.emplace_back ([&call, &model] {
            call.ok = model (call.spectrum.data(), call.stems.data(), call.error);
            call.returned = true;
        });
    std::this_thread::sleep_for (std::chrono::milliseconds (500));   // by design: time in which it must not end
    ASSERT_FALSE (calls[0].returned || calls[1].returned) << "the slow model ended by itself";

    // Left alone, the model would end after minutes with an output of the wrong size.
    core.terminate();
    // If terminate had no effect, the test would hang here until the model ended.
    for (auto& thread : threads)
        thread.join();
    for (const auto& call : calls)
    {
        EXPECT_FALSE (call.ok);
        // A false alone proves little, since an output of the wrong size fails as well; the text
        // tells the two apart.
        EXPECT_TRUE (call.error.containsIgnoreCase ("terminate")) << call.error;
    }

    // The same function is called again after both runs have ended: the cancel must still hold for
    // a call that starts later.
    Call later;
    EXPECT_FALSE (model (later.spectrum.data(), later.stems.data(), later.error));
    EXPECT_TRUE (later.error.containsIgnoreCase ("terminate")) << later.error;
}
