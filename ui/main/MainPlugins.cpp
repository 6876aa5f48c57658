// The commands that open the add-effect dialog for the current track or the master.

#include "ui/main/MainComponent.h"

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/fx/InsertWindows.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk::commands
{

namespace
{
// Looks the track up afresh on each call, so no pointer is kept to a track that may since have
// been removed. Null means there is no current track.
Track* currentTrack (MainComponent& m)
{
    return m.project->findTrack (m.project->currentTrack);
}
} // namespace

const BindingList& pluginBindings()
{
    static const BindingList list {
        { CommandIds::addTrackPlugin,
          [] (MainComponent& m) {
              // Tested again here, apart from the state function below, so running the command
              // without a current track does nothing.
              if (auto* track = currentTrack (m))
                  m.insertWindows->pickAndAdd (track->live, &m);
          },
          [] (MainComponent& m, CommandState& s) { s.active = currentTrack (m) != nullptr; } },
        { CommandIds::addMasterPlugin, [] (MainComponent& m) { m.insertWindows->pickAndAdd (m.project->session.master, &m); } },
    };
    return list;
}

} // namespace vesk::commands
