#pragma once

#include "ui/main/CommandIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk
{

namespace commands
{

constexpr int firstId = 12288;
constexpr int lastId = 12446;

/** A default key press: a key code and its modifiers. */
struct Key
{
    int code;
    int modifiers;
};

/** One row of the command table: its id, category, short name (Italian, UTF-8) and up
    to two default key presses in the order they are added. */
struct Command
{
    int id;
    const char* category;
    const char* name;
    std::vector<Key> keys;
};

/** The whole table in id order. */
const std::vector<Command>& table();

/** The row of an id, or nullptr outside the table. */
const Command* find (int id);

/** The ids in registration order: 12288..12294, 12445, 12295..12304, 12446, then the
    rest in ascending order. */
std::vector<int> registrationOrder();

/** The default key presses of a row as JUCE key presses. */
juce::Array<juce::KeyPress> defaultKeys (const Command& command);

} // namespace commands
} // namespace vesk
