/*
 * Puts a table of choices through resolveInputChoice and compares the left and right device
 * channels it returns, where -1 on the right means mono.
 */
#include "engine/InputChoice.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (InputChoice, ResolvesToDeviceChannels)
{
    // Choice -1 takes the fallback, so 51 gives channels 1 and 2. With 0 inputs no range applies:
    // 60 keeps 10 and 11.
    struct Case { int choice, fallback, inputs, left, right; };
    const Case cases[] = {
        { -1, 51, 8, 1, 2 },  { -1, -3, 8, 0, -1 }, { 0, 0, 8, 0, -1 },  { 5, 0, 8, 0, -1 },
        { 1, 0, 8, 1, -1 },   { 2, 0, 8, 0, 1 },    { 12, 0, 8, 2, -1 }, { 49, 0, 0, 39, -1 },
        { 50, 0, 8, 0, 1 },   { 56, 0, 8, 6, 7 },
        // beyond the device: a left channel past it falls back to input 1, a right one to mono
        { 14, 0, 4, 0, -1 },  { 53, 0, 4, 3, -1 },  { 60, 0, 4, 0, -1 }, { 60, 0, 0, 10, 11 },
    };
    for (auto& c : cases)
    {
        const auto [left, right] = resolveInputChoice (c.choice, c.fallback, c.inputs);
        EXPECT_EQ (left, c.left) << "choice " << c.choice << " with " << c.inputs << " inputs";
        EXPECT_EQ (right, c.right) << "choice " << c.choice << " with " << c.inputs << " inputs";
    }
}
