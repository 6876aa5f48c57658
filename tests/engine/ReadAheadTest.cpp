// The read-ahead's helper thread: the pages of what plays next come into memory (after the
// loop's end, its start), what lies behind goes, and the engine's callback, playing
// mapped audio in real time, never waits for a page.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "engine/ReadAhead.h"
#include "media/AssetCache.h"
#include "media/AssetLoader.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/PageResidency.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr int rate = 48000;

std::shared_ptr<Asset> mappedAsset (const juce::String& name, int seconds)
{
    const auto file = scratchFolder().getChildFile (name + ".wav");
    if (! writeAudioFile (file, rate, 2, (juce::int64) seconds * rate, sine (440.0, rate, 0.25f), 16))
        return nullptr;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    auto asset = loadAsset (formats, file, rate, error, {}, file.getParentDirectory().getChildFile ("cache"));
    EXPECT_NE (asset, nullptr) << error;
    EXPECT_TRUE (asset == nullptr || asset->cache != nullptr);
    return asset;
}

/** Whether every page of seconds [from, to) of both channels is mapped. */
bool allMapped (const Asset& asset, double from, double to)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* data = asset.buffer.getReadPointer (ch);
        const auto a = (juce::int64) (from * rate), n = (juce::int64) ((to - from) * rate);
        if (mappedPages (data, a, n) != pagesOf (data, a, n))
            return false;
    }
    return true;
}

/** Whether no page of seconds [from, to) of either channel is mapped. */
bool noneMapped (const Asset& asset, double from, double to)
{
    for (int ch = 0; ch < 2; ++ch)
        if (mappedPages (asset.buffer.getReadPointer (ch), (juce::int64) (from * rate), (juce::int64) ((to - from) * rate)) != 0)
            return false;
    return true;
}

long faultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}
} // namespace

TEST (ReadAhead, TouchesWhatPlaysNextAndLetsGoOfWhatLiesBehind)
{
    const auto clips = mappedAsset ("dialoghi", 90);
    const auto frozen = mappedAsset ("congelata", 90);
    ASSERT_TRUE (clips != nullptr && frozen != nullptr);

    // A clip from 10 s that plays its file from 25 s, and a frozen track.
    Session session;
    session.sampleRate = rate;
    addTrack (session, clips, 10 * rate);
    session.tracks[0].clips[0].offset = 25 * rate;
    session.tracks[0].clips[0].length = 40 * rate;
    addTrack (session, levelAsset (rate, 0.1f)).frozen = frozen;

    std::atomic<juce::int64> position { 12 * rate }, loopStart { 0 }, loopEnd { 0 };
    std::atomic<bool> loopOn { false };
    ReadAhead readAhead (position, loopOn, loopStart, loopEnd);
    readAhead.setSession (session);

    // The system maps a page together with those around it that it holds in one piece of
    // its cache (up to 2 MB, 11 s of a channel here): "far" below means farther than that.
    // Played at 12 s: the clip's file from 27 s, the frozen render from 12 s.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return allMapped (*clips, 27.0, 28.5) && allMapped (*frozen, 12.0, 13.5); }, 30000))
        << "the helper thread did not touch what plays next";
    EXPECT_TRUE (noneMapped (*clips, 40.0, 90.0) && noneMapped (*frozen, 25.0, 90.0)) << "far ahead stays on disk";

    // A render reads the whole file; within a second all but the window goes again. (The
    // helper may let go of the start while the read goes on: its end is what is checked.)
    double sum = 0.0;
    for (int i = 0; i < clips->buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            sum += clips->buffer.getSample (ch, i);
    EXPECT_TRUE (allMapped (*clips, 80.0, 90.0)) << sum;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return noneMapped (*clips, 0.0, 14.0) && noneMapped (*clips, 40.0, 90.0); }, 30000))
        << "what lies far from the window was not let go";
    EXPECT_TRUE (allMapped (*clips, 26.0, 28.5)) << "a second behind and what plays next are kept";

    // At 19.5 s in a loop of 15 to 20 s, the loop's start plays within the window too.
    loopStart = 15 * rate;
    loopEnd = 20 * rate;
    loopOn = true;
    position = (juce::int64) (19.5 * rate);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return allMapped (*clips, 34.5, 35.0) && allMapped (*clips, 30.0, 31.0); }, 30000))
        << "the loop's start was not read ahead";

    // A session without the frozen track: its file is no longer looked after. A pass begun
    // with the old session may still touch it; a pass that maps the clip's window again
    // after a second release began after that one ended.
    session.tracks.pop_back();
    readAhead.setSession (session);
    const auto aPassRan = [&]
    {
        clips->cache->releaseOutside ({});
        return runMessageLoopUntil ([&] { return allMapped (*clips, 34.5, 35.0); }, 3000);
    };
    ASSERT_TRUE (aPassRan() && aPassRan());
    frozen->cache->releaseOutside ({});
    ASSERT_TRUE (aPassRan() && aPassRan());
    EXPECT_TRUE (noneMapped (*frozen, 0.0, 90.0));
}

TEST (ReadAhead, TheEngineCallbackFindsWhatItPlaysInMemory)
{
    const auto asset = mappedAsset ("guida", 60);
    ASSERT_NE (asset, nullptr);

    // The count sees a page fault: reading pages let go faults on this thread.
    asset->cache->releaseOutside ({});
    const auto before = faultsOfThisThread();
    float sum = 0.0f;
    for (int i = 40 * rate; i < 50 * rate; i += rate / 2)
        sum += asset->buffer.getSample (0, i);
    EXPECT_GT (faultsOfThisThread() - before, 0) << sum;
    asset->cache->releaseOutside ({});

    auto session = std::make_shared<Session>();
    addTrack (*session, asset);

    AudioEngine engine;
    SyntheticDevice device (rate, 512, 0, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (session);
    engine.transport.locate (20 * rate);
    engine.transport.play();

    // Driven at the device's pace, as a real device would: half a second to settle, then
    // two seconds counted.
    juce::AudioBuffer<float> out (2, 512);
    long settling = 0, counted = 0;
    float peak = 0.0f;
    auto next = juce::Time::getMillisecondCounterHiRes();
    const auto drive = [&] (int blocks, long& faults)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = faultsOfThisThread();
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
            faults += faultsOfThisThread() - start;
            peak = juce::jmax (peak, out.getMagnitude (0, 0, 512));
            next += 512.0 * 1000.0 / rate;
            juce::Time::waitForMillisecondCounter ((juce::uint32) next);
        }
    };
    drive (48, settling);
    drive (190, counted);

    EXPECT_GT (peak, 0.2f) << "the clip does not play";
    EXPECT_EQ (counted, 0) << "page faults in the callback while playing mapped audio";
    engine.shutdown();
}
