#pragma once

#include "ui/main/CommandRow.h"

#include <vector>

namespace vesk::commands
{

/** The action and state rule of a table row that are kept outside the table: the export
    and processing commands that hand their work to a room of the main window. */
struct Binding
{
    int id;
    Action run;
    Rule rule = nullptr;
};

/** The bindings, in id order. */
const std::vector<Binding>& bindings();

/** The rows with each binding's action and rule put on the row of its id. */
std::vector<Command> withBindings (std::vector<Command> rows);

} // namespace vesk::commands
