#pragma once

#include "engine/mtc/Sync.h"
#include "engine/surface/Surface.h"
#include "ui/main/BoothWindow.h"
#include "ui/main/ToolWindow.h"

#include <functional>
#include <memory>

namespace vesk
{

class AudioEngine;
class Project;

/** The main window's MIDI devices and their windows: the time-code chase, made at the
    first opening of its window, and the control surface, made by ensureSurface. Both
    outlive their windows and go with this object. Each toggle opens its window centred on
    the main window, or closes it when open; the close button deletes it on a posted
    message. Every opening and closing refreshes the commands' ticks. Message thread. */
class MidiWindows
{
public:
    /** surfaceCallbacks gives what the surface's buttons do when the surface is made. */
    MidiWindows (Project& project, AudioEngine& engine, juce::Component& mainWindow, juce::ApplicationCommandManager& commands,
                 std::function<surface::Callbacks()> surfaceCallbacks);
    ~MidiWindows();

    /** "Sincronia esterna (MTC) - Quillory", on the one chase (made now when missing). */
    void toggleMtcWindow();
    /** "Controller MIDI (mixer) - Quillory", on the one surface (made now when missing). */
    void toggleSurfaceWindow();
    /** Makes the surface when there is none; opens no input. */
    void ensureSurface();

    /** The chase exists and is switched on. */
    bool mtcChasing() const noexcept { return mtcSync != nullptr && mtcSync->isEnabled(); }
    /** The surface exists and listens to at least one input. */
    bool surfaceListening() const noexcept { return surface != nullptr && surface->isOpen(); }

    /** The main window's teardown: the MTC window, the chase, the surface window, the
        surface. */
    void closeAll();

    ToolWindow<BoothWindow> mtcWindow, surfaceWindow;
    std::unique_ptr<mtc::Sync> mtcSync;
    std::unique_ptr<surface::Surface> surface;

private:
    void open (ToolWindow<BoothWindow>& slot, const juce::String& title, juce::Component* content, int width, int height);

    Project& project;
    AudioEngine& engine;
    juce::Component& mainWindow;
    juce::ApplicationCommandManager& commands;
    std::function<surface::Callbacks()> surfaceCallbacks;

    JUCE_DECLARE_NON_COPYABLE (MidiWindows)
};

} // namespace vesk
