#pragma once

#include "ui/main/CommandIds.h"
#include "ui/main/CommandRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk
{

namespace commands
{

constexpr int firstId = 12288;
constexpr int lastId = 12446;

/** The whole table in id order. */
const std::vector<Command>& table();

/** The row of an id, or nullptr outside the table. */
const Command* find (int id);

/** The row has an action. */
bool isBound (int id);

/** The state the row's rule gives for the status (the default state without a rule). */
CommandState stateOf (const Command& command, const Status& status);

/** The ids in registration order: 12288..12294, 12445, 12295..12304, 12446, then the
    rest in ascending order. */
std::vector<int> registrationOrder();

/** The default key presses of a row as JUCE key presses. */
juce::Array<juce::KeyPress> defaultKeys (const Command& command);

} // namespace commands
} // namespace vesk
