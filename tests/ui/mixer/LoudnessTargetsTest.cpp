#include "model/Project.h"
#include "ui/mixer/LoudnessTargets.h"

#include <gtest/gtest.h>

#include <string>

// Session files store the index of the chosen row, so the order of the rows is part of
// the file format; a new project starts on EBU R128.
TEST (LoudnessTargets, RowsKeepTheirStoredIndicesAndNewProjectsUseEbuR128)
{
    const char* names[] = { "Nessuno", "EBU R128 - TV e radio Europa", "ATSC A/85 - TV USA",
                            "ARIB TR-B32 - TV Giappone", "Netflix - dialoghi", "Podcast - Apple / Amazon",
                            "Streaming - Spotify, YouTube", "Audiolibri - ACX / Audible" };
    const auto& rows = vesk::loudnessTargets();
    ASSERT_EQ (rows.size(), std::size (names));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (std::string (rows[i].name), names[i]) << "row " << i;

    juce::AudioFormatManager formats;
    vesk::Project project (formats, 48000.0);
    const auto& chosen = rows.at ((size_t) project.settings().loudnessStandard);
    EXPECT_EQ (chosen.target, -23.0);
    EXPECT_EQ (chosen.maxTruePeak, -1.0);
    EXPECT_EQ (chosen.tolerance, 0.5);
    EXPECT_EQ (&vesk::loudnessTargets(), &rows) << "the table is built once";
}
