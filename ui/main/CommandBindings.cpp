/*
 * Supplies the action, and for some the state rule, of command rows that the table lists with only
 * their id, texts and keys. The table passes its rows through withBindings while it is being
 * built, so nothing here may ask for the table in turn. Rows are matched by id, not by position.
 */
#include "ui/main/CommandBindings.h"

#include "ui/main/CommandContext.h"
#include "ui/main/CommandIds.h"
#include "ui/main/EditActions.h"
#include "ui/main/ExportActions.h"
#include "ui/main/PackageActions.h"

#include <algorithm>

namespace vesk::commands
{

namespace
{
using C = CommandIds;
using Main = CommandContext;

void hasMarkers (const Status& s, CommandState& c) { c.active = s.hasMarkers; }
void joinable (const Status& s, CommandState& c) { c.active = s.joinableTracks > 0; }
void hasVideo (const Status& s, CommandState& c) { c.active = s.hasVideo; }
} // namespace

const std::vector<Binding>& bindings()
{
    static const std::vector<Binding> list {
        { C::exportVideoWithMix, [] (Main& m) { m.exports.exportVideoDialog(); }, hasVideo },
        { C::exportMarkersCsv, [] (Main& m) { m.packages.exportMarkersCsv(); }, hasMarkers },
        { C::collectMedia, [] (Main& m) { m.packages.collectMedia(); } },
        { C::joinSelectedClips, [] (Main& m) { m.edits.joinSelected(); }, joinable },
        { C::exportClipPackage, [] (Main& m) { m.packages.exportPackageDialog (false); } },
        { C::exportTrackArchive, [] (Main& m) { m.packages.exportPackageDialog (true); } },
    };
    return list;
}

std::vector<Command> withBindings (std::vector<Command> rows)
{
    for (const auto& binding : bindings())
    {
        const auto it = std::find_if (rows.begin(), rows.end(), [&] (const Command& row) { return row.id == binding.id; });
        // In a debug build this stops on a binding whose row is missing or already has an action.
        // Otherwise a missing row is skipped and an existing action replaced.
        jassert (it != rows.end() && it->run == nullptr);
        if (it != rows.end())
        {
            it->run = binding.run;
            it->rule = binding.rule;
        }
    }
    return rows;
}

} // namespace vesk::commands
