// The options of the --separate mode, read from the words after the switch.

#include "app/AnalysisModes.h"

#include <gtest/gtest.h>

TEST (SeparateMode, OptionsFromTheWords)
{
    struct Case { const char* words; bool high; float threshold; float sharpness; };
    const Case cases[] = {
        { "in.wav out", false, -50.0f, 3.0f },
        { "in.wav out alta soglia=-40 nitidezza=2", true, -40.0f, 2.0f },
        { "in.wav out nitidezza=1.5 soglia=-60 nitidezza=4", false, -60.0f, 4.0f },   // the last one wins
        { "in.wav out ALTA alta2 soglia=forte nitidezza=", false, 0.0f, 0.0f },       // not numbers read as 0
        { "alta out", true, -50.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        const auto options = commandLine::separationOptions (juce::StringArray::fromTokens (c.words, false));
        EXPECT_EQ (options.highQuality, c.high) << c.words;
        EXPECT_EQ (options.expanderThresholdDb, c.threshold) << c.words;
        EXPECT_EQ (options.maskSharpness, c.sharpness) << c.words;
        EXPECT_EQ (options.threads, 1) << c.words;
    }
}
