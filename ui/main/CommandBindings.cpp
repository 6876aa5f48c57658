#include "ui/main/CommandBindings.h"

#include "ui/main/MainComponent.h"

#include <algorithm>

namespace vesk::commands
{

namespace
{
using C = CommandIds;
using Main = MainComponent;

void hasMarkers (const Status& s, CommandState& c) { c.active = s.hasMarkers; }
void joinable (const Status& s, CommandState& c) { c.active = s.joinableTracks > 0; }
void hasVideo (const Status& s, CommandState& c) { c.active = s.hasVideo; }
} // namespace

const std::vector<Binding>& bindings()
{
    static const std::vector<Binding> list {
        { C::exportVideoWithMix, [] (Main& m) { m.exportVideoDialog(); }, hasVideo },
        { C::exportMarkersCsv, [] (Main& m) { m.exportMarkersCsv(); }, hasMarkers },
        { C::collectMedia, [] (Main& m) { m.collectMedia(); } },
        { C::joinSelectedClips, [] (Main& m) { m.joinSelected(); }, joinable },
        { C::exportClipPackage, [] (Main& m) { m.exportPackageDialog (false); } },
        { C::exportTrackArchive, [] (Main& m) { m.exportPackageDialog (true); } },
    };
    return list;
}

std::vector<Command> withBindings (std::vector<Command> rows)
{
    for (const auto& binding : bindings())
    {
        const auto it = std::find_if (rows.begin(), rows.end(), [&] (const Command& row) { return row.id == binding.id; });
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
