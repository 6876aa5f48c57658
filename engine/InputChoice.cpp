/*
 * Decodes a numeric input choice into channels, then fits them to the device.
 */
#include "engine/InputChoice.h"

namespace vesk
{

std::pair<int, int> resolveInputChoice (int choice, int defaultChoice, int numInputs) noexcept
{
    if (choice < 0)
        choice = defaultChoice < 0 ? 0 : defaultChoice;

    int left = 0, right = -1;

    if (choice == 1)
        left = 1;
    else if (choice == 2)
        right = 1;
    else if (choice >= 10 && choice < 50)
        left = choice - 10;
    else if (choice >= 50)
    {
        left = choice - 50;
        right = left + 1;
    }

    // A count of 0 skips the fit. With 2 inputs, choice 51 decodes to { 1, 2 } and ends as { 1, -1
    // }.
    if (numInputs > 0)
    {
        if (left >= numInputs)
            return { 0, -1 };
        if (right >= numInputs)
            right = -1;
    }

    return { left, right };
}

} // namespace vesk
