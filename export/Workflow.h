#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{
class Project;
}

namespace vesk::workflow
{

/** One stage of the dubbing job: its title, a line of state with counts, whether it counts
    as done, and the action (1 to 7) its button asks for, with the button's label. */
struct Step
{
    juce::String title;
    juce::String status;
    bool done = false;
    int action = 0;
    juce::String buttonLabel;
};

/** The seven stages from the picture to the delivery, read from the session as it is now
    and from the main window's two flags (session checked, delivery exported). Message
    thread. */
std::vector<Step> build (const Project& project, bool sessionChecked, bool deliveryExported);

} // namespace vesk::workflow
