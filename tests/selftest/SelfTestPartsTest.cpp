// The pieces of the self-test that can be checked on their own: the delay processor the
// delay-compensation steps rely on, and how the command line is cut into file names.

#include "selftest/DelayTestProcessor.h"
#include "selftest/SelfTest.h"

#include <gtest/gtest.h>

TEST (DelayTestProcessor, AnImpulseLeavesExactlyLatencySamplesLater)
{
    constexpr int latency = 480, total = 6000, at = 1234;
    // Block sizes below, equal to and above the latency. The last list adds up to 4000, so it
    // starts over to fill 6000 samples, and its final 2500 is cut to 500.
    const std::vector<std::vector<int>> splits = { { 1 }, { 63 }, { 480 }, { 2048 }, { 1, 479, 17, 1000, 3, 2500 } };

    DelayTestProcessor processor (latency);
    EXPECT_EQ (processor.getLatencySamples(), latency);
    EXPECT_EQ (processor.getName(), "DelayTest");

    auto renderWith = [&] (const std::vector<int>& blocks)
    {
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        out.setSample (0, at, 1.0f);
        out.setSample (1, at, -0.5f);
        juce::MidiBuffer midi;
        for (int start = 0, k = 0; start < total; ++k)
        {
            const auto n = std::min (blocks[(size_t) k % blocks.size()], total - start);
            // This buffer refers to the memory of `out` instead of copying it, so processBlock()
            // works in place and its result stays in `out`.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
            processor.processBlock (block, midi);
            start += n;
        }
        return out;
    };

    for (auto& blocks : splits)
    {
        // Each split starts from a cleared delay, so its result cannot depend on the split before
        // it.
        processor.reset();
        const auto first = renderWith (blocks);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                // The impulse at 1234 must appear at 1234 + 480 = 1714 and nowhere else. The two
                // channels carry different values, so swapped or mixed channels would show.
                const float expected = i == at + latency ? (ch == 0 ? 1.0f : -0.5f) : 0.0f;
                ASSERT_EQ (first.getSample (ch, i), expected) << "blocks of " << blocks.front() << ", channel " << ch << ", sample " << i;
            }

        // After a reset the same input gives the same output.
        processor.reset();
        const auto second = renderWith (blocks);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (second.getSample (ch, i), first.getSample (ch, i)) << ch << " " << i;
    }
}

TEST (SelfTest, CommandLineTokens)
{
    // Spaces, tabs and line ends separate names, runs of them count once, quotes keep inner
    // spaces, and an empty pair of quotes gives no token.
    const struct { const char* text; juce::StringArray tokens; } cases[] = {
        { "", {} },
        { " a.wav\tb.wav\r\nc.wav ", { "a.wav", "b.wav", "c.wav" } },
        { " \"/tmp/file di prova/voce.wav\" x.vst3", { "/tmp/file di prova/voce.wav", "x.vst3" } },
        { "\"\" a.wav", { "a.wav" } },
    };
    for (auto& c : cases)
        EXPECT_EQ (SelfTest::tokenise (c.text), c.tokens) << c.text;
}

TEST (DelayTestProcessor, TheSlotsMakerMakesTheSameDelayForAnOfflineRender)
{
    const auto slot = delayTestSlot (480, 48000.0, 2048);
    // A fatal check, because the lines below dereference the slot's processor.
    ASSERT_TRUE (slot->sounding());
    EXPECT_EQ (slot->description.name, "DelayTest");
    EXPECT_EQ (slot->processor->getLatencySamples(), 480);

    juce::String error;
    // The processor under test here comes from the maker, given only the slot's description, rate
    // and block size, not from the slot's own processor.
    const auto made = slot->maker->make (slot->description, {}, 48000.0, 2048, true, error);
    ASSERT_NE (made, nullptr) << error;
    EXPECT_EQ (made->getLatencySamples(), 480);

    juce::AudioBuffer<float> block (2, 2048);
    block.clear();
    block.setSample (0, 10, 1.0f);
    juce::MidiBuffer midi;
    made->processBlock (block, midi);
    // The impulse leaves at 10 + 480 = 490, inside the same block, and its old place must be
    // silent: the input is delayed, not mixed with a delayed copy.
    EXPECT_EQ (block.getSample (0, 490), 1.0f);
    EXPECT_EQ (block.getSample (0, 10), 0.0f);
}
