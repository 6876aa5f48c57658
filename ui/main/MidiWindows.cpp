/*
 * Toggles one window for the time-code chase and one for the control surface, and owns both
 * devices. Opening makes the device if it is missing, then puts a window with a panel on it into
 * the slot; closing leaves the device running, so it keeps its state for the next opening. The
 * panels refer to the devices, so closeAll destroys each window before its device.
 */
#include "ui/main/MidiWindows.h"

#include "model/Project.h"
#include "ui/dialogs/MtcPanel.h"
#include "ui/dialogs/SurfacePanel.h"

namespace vesk
{

MidiWindows::MidiWindows (Project& p, AudioEngine& e, juce::Component& main, juce::ApplicationCommandManager& c,
                          std::function<surface::Callbacks()> callbacks)
    : project (p), engine (e), mainWindow (main), commands (c), surfaceCallbacks (std::move (callbacks))
{
    const auto statusChanged = [this] { commands.commandStatusChanged(); };
    mtcWindow.afterClose = statusChanged;
    surfaceWindow.afterClose = statusChanged;
}

MidiWindows::~MidiWindows()
{
    // Needed although the members clean up themselves: they are destroyed in reverse order of
    // declaration, which would delete the devices before the windows whose panels use them.
    closeAll();
}

void MidiWindows::closeAll()
{
    mtcWindow.destroy();
    mtcSync.reset();
    surfaceWindow.destroy();
    surface.reset();
}

void MidiWindows::open (ToolWindow<BoothWindow>& slot, const juce::String& title, juce::Component* content, int width, int height)
{
    auto& window = slot.hold (std::make_unique<BoothWindow> (title, nullptr));
    window.setContentOwned (content, false);
    window.setResizable (false, false);
    window.addKeyListener (commands.getKeyMappings());
    window.centreAroundComponent (&mainWindow, width, height);
    window.setVisible (true);
    commands.commandStatusChanged();
}

void MidiWindows::toggleMtcWindow()
{
    if (mtcWindow.isOpen())
        return mtcWindow.close();

    // The lambda reads tcStart at each call, so a later change of the setting reaches the existing
    // chase.
    if (mtcSync == nullptr)
        mtcSync = std::make_unique<mtc::Sync> (engine, [this] { return project.settings().tcStart; });

    open (mtcWindow, TRANS ("Sincronia esterna (MTC) - Quillory"), new mtc::Panel (*mtcSync), 520, 330);
}

void MidiWindows::toggleSurfaceWindow()
{
    if (surfaceWindow.isOpen())
        return surfaceWindow.close();

    ensureSurface();
    open (surfaceWindow, TRANS ("Controller MIDI (mixer) - Quillory"), new surface::Panel (*surface), 520, 300);
}

void MidiWindows::ensureSurface()
{
    // The callbacks are requested once, when the surface is made; an empty function gives default
    // ones instead of throwing.
    if (surface == nullptr)
        surface = std::make_unique<surface::Surface> (project, surfaceCallbacks != nullptr ? surfaceCallbacks() : surface::Callbacks {});
}

} // namespace vesk
