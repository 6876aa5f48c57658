/*
 * Prints what a MIDI surface receives until a tick limit ends the run. MidiListen builds the
 * session and surface, and once the surface opens it hands both to the monitor, whose timer polls
 * the last command text. The monitor holds references only, so its owner must keep them alive.
 */
#include "app/MidiListen.h"

namespace commandLine
{

MidiListenMonitor::MidiListenMonitor (const vesk::surface::Surface& s, const vesk::Project& p, std::ostream& o,
                                      bool testRun, std::function<void (int)> done)
    : surface (s), project (p), out (o), tickLimit (testRun ? 200 : 2400), finished (std::move (done))
{
}

void MidiListenMonitor::timerCallback()
{
    if (const auto text = surface.lastCommandText(); text != lastText)
    {
        lastText = text;
        out << "ricevuto: " << text << std::endl;
    }

    // The text is read before this count, so the closing tick still reports a change. With a limit
    // of 200, ticks 1 to 200 return here and the 201st ends the run.
    if (++ticks <= tickLimit)
        return;

    stopTimer();
    const auto& tracks = project.session().tracks;
    const bool muted = ! tracks.empty() && tracks.front().live->mute.load();
    out << "mute traccia 1: " << (muted ? 1 : 0) << std::endl;
    out << "fine" << std::endl;
    if (finished != nullptr)
        finished (0);
}

MidiListen::MidiListen()
{
    formats.registerBasicFormats();
    project = std::make_unique<vesk::Project> (formats, 48000.0);
    while (project->session().tracks.size() < 8)
        project->tracks().addTrack();
    surface = std::make_unique<vesk::surface::Surface> (*project, vesk::surface::Callbacks {});
}

bool MidiListen::start (std::ostream& out, bool testRun, std::function<void (int)> finished)
{
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        out << "ingresso MIDI: " << input.name << std::endl;

    const auto error = surface->open ("*");
    out << "apertura: " << (error.isEmpty() ? juce::String ("ok") : error) << std::endl;
    if (error.isNotEmpty())
        return false;

    // Declared last in the struct, the monitor is destroyed before the surface and project it
    // refers to.
    monitor = std::make_unique<MidiListenMonitor> (*surface, *project, out, testRun, std::move (finished));
    monitor->startTimer (50);
    return true;
}

} // namespace commandLine
