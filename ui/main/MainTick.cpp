/*
 * Brings the window up to date with the engine and the project, one short tick at a time. tick()
 * reads the position and the playing state, then passes them through a fixed series of steps that
 * drive the display, the controllers and the autosave. Some steps remember what was last shown and
 * redraw only on a change; others count ticks to run less often, taking 30 ticks as one second.
 * The end of a recording cuts the tick short, and the remaining steps wait for the next one.
 * Buffer advice is a question put to the user, whose answer arrives later.
 */
#include "ui/main/MainTick.h"

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/main/MainUi.h"
#include "ui/main/RecordingController.h"
#include "ui/main/SessionLifecycle.h"
#include "ui/main/TransportController.h"

namespace vesk
{

MainTick::MainTick (Project& p, AudioEngine& e, MainUi& u, Display& d, RecordingController& r, TransportController& t,
                    SessionLifecycle& s)
    : project (p), engine (e), ui (u), display (d), recording (r), transport (t), session (s)
{
}

void MainTick::tick()
{
    followDirectorMix();
    watchPlaybackTrouble();

    const auto position = currentPosition (engine);
    followPosition (position);

    // Read once, so the steps below agree even if the engine stops in the middle of the tick.
    const bool playing = engine.transport.isPlaying();
    endFieldTyping (playing);
    followPicture();
    followCueOverlay (playing);
    feedInputMeter();
    watchStalledInput (position, playing);
    // Finishing a recording can leave position and playing out of date, so the steps that follow
    // are skipped until the next tick reads them again. The autosave and status counters do not
    // advance on this tick either.
    if (endRecording (position, playing))
        return;
    endAudition (position, playing);
    followTransport (playing);
    followJobProgress();
    countAutosave();
    countStatusBar();
}

//==============================================================================
// 1. The director's headphone mix.
void MainTick::followDirectorMix()
{
    engine.cue.setSeparateMix (project.settings().directorMix);
}

// 2. Audio trouble with external plug-ins, once a second.
void MainTick::watchPlaybackTrouble()
{
    if (++troubleWatch.ticks < 30)
        return;
    troubleWatch.ticks = 0;

    auto* device = engine.deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    const int xruns = device->getXRunCount();
    // Rising means at least three new dropouts since the last check: from 4 to 7 counts, from 4 to
    // 6 does not. A negative lastXruns means there is no earlier reading to compare with, and a
    // device that cannot count reports -1, which the first test excludes.
    const bool rising = xruns >= 1 && troubleWatch.lastXruns >= 0 && xruns - troubleWatch.lastXruns >= 3;
    troubleWatch.lastXruns = xruns;
    const double cpu = engine.deviceManager.getCpuUsage();
    if (engine.transport.isPlaying() && (rising || cpu > 0.95) && project.session().hasExternalInserts())
    {
        // Trouble must be seen at two checks in a row, about two seconds, so a single hiccup gives
        // no advice.
        if (++troubleWatch.streak >= 2)
            adviseBuffer (true);
    }
    else
    {
        troubleWatch.streak = 0;
    }
}

// 3. The play position, and the time code's format and start it is shown in.
void MainTick::followPosition (juce::int64 position)
{
    // A changed format or start must redraw the position even when the transport stands still,
    // because the same position then reads differently.
    const bool formatChanged = project.settings().tcFormat != shownFormat || project.settings().tcStart != shownStart;
    if (position == shownPosition && ! formatChanged)
        return;

    shownPosition = position;
    display.showPosition();
    if (formatChanged)
    {
        shownFormat = project.settings().tcFormat;
        shownStart = project.settings().tcStart;
        display.showTimecodeFormat();
    }
}

// 4. Typing in the strip's fields ends when the transport runs.
void MainTick::endFieldTyping (bool playing)
{
    if (playing || engine.recording.isRecording())
        display.endFieldTyping();
}

// 5. The picture.
void MainTick::followPicture()
{
    display.showPicture();
}

// 6. The cue overlay, every tick while playing and once after a stop; while stopped it
// follows the current cue and the cues' edits (a choice in the ZEV table, a click on the
// timeline, an undo), compared as numbers.
void MainTick::followCueOverlay (bool playing)
{
    const ShownCues now { project.selection().currentCue, project.revisions().cues(), project.getGeneration() };
    // wasPlaying still holds the previous tick's state here, which gives the one extra refresh
    // after a stop. It must be updated only after this test.
    if (playing || wasPlaying || ! (now == shownCues))
        display.showCueOverlay();
    shownCues = now;
    wasPlaying = playing;
}

// 7. The input meter: the peaks since the previous tick.
void MainTick::feedInputMeter()
{
    const auto peaks = engine.takeInputPeaks();
    display.showInputLevels (peaks.first, peaks.second);
}

// 8. An input that stopped delivering blocks stops the transport: close it once.
void MainTick::watchStalledInput (juce::int64 position, bool playing)
{
    // The count covers only playback with an open input and no recording; leaving that state
    // starts it again from zero.
    if (! playing || engine.recording.isRecording() || engine.activeInputs() <= 0)
    {
        stallTicks = 0;
        return;
    }

    if (position != stallWatchPosition)
    {
        stallWatchPosition = position;
        stallTicks = 0;
        return;
    }

    // Tested with == so that the input is closed once per stall: the count goes on past 45 without
    // acting again. At 30 ticks a second this is 1.5 seconds without movement.
    if (++stallTicks == 45)
    {
        const auto name = engine.closeInput();
        if (name.isNotEmpty())
            ui.warn (TRANS ("L'ingresso audio ") + "\"" + name + "\""
                     + TRANS (" non risponde e ferma la riproduzione: l'ho disattivato. Si riapre da solo quando registri; se serve un altro ingresso sceglilo in File > Impostazioni audio."));
    }
}

// 9. The end of a recording; the tick ends with it.
bool MainTick::endRecording (juce::int64 position, bool playing)
{
    if (! recording.shouldEnd (position, playing))
        return false;
    recording.finishRecording();
    return true;
}

// 10. The end of an audition: the ZEV panel's listen buttons read again.
void MainTick::endAudition (juce::int64 position, bool playing)
{
    if (! transport.auditionOver (position, playing))
        return;
    // The qualifier is needed because the member function of the same name hides the free one.
    vesk::endAudition (engine);
    ui.auditionChanged();
}

// 11. The transport buttons.
void MainTick::followTransport (bool playing)
{
    const bool recordingNow = engine.recording.isRecording();
    // The pause is cleared before isPaused is read below, so the buttons are right within the same
    // tick.
    if (playing || recordingNow)
        transport.clearPause();
    display.showTransport (recordingNow, playing, transport.isPaused());
}

// 12. The job overlay follows the progress in whole percent.
void MainTick::followJobProgress()
{
    const float progress = project.getJobProgress();
    // A negative progress becomes -1, which keeps it distinct from a job at 0 percent. Progress
    // 0.426 and 0.434 both round to 43, so the second causes no redraw.
    const int percent = progress < 0.0f ? -1 : (int) std::lround (progress * 100.0f);
    if (percent == lastProgressPercent)
        return;
    lastProgressPercent = percent;
    display.showJobProgress();
}

// 13. The autosave, every 3600 ticks (two minutes).
void MainTick::countAutosave()
{
    if (++autosaveTicks < 30)
        return;
    autosaveTicks = 0;
    if (++autosaveSeconds >= 120)
    {
        // Reset before the call and whatever its outcome, so the next attempt comes a full two
        // minutes later.
        autosaveSeconds = 0;
        session.autosave();
    }
}

// 14. The status bar, twice a second.
void MainTick::countStatusBar()
{
    if (++statusTicks < 15)
        return;
    statusTicks = 0;
    display.showStatusBar();
}

//==============================================================================
void MainTick::adviseBuffer (bool playbackTrouble)
{
    // Each kind of advice, playback trouble or a small buffer with an external plug-in, has its
    // own flag, so giving one does not silence the other.
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    const size_t kind = playbackTrouble ? 1 : 0;
    if (device == nullptr || bufferAdviceGiven[kind])
        return;

    const int current = device->getCurrentBufferSizeSamples();
    // During trouble the advice stops at 2048 samples. Otherwise it is given only below 256 and
    // with an external insert in the session.
    if (playbackTrouble ? current >= 2048 : (current >= 256 || ! project.session().hasExternalInserts()))
        return;

    // Aims for twice the current size and at least 512, then takes the first size the device
    // offers from there up. A buffer of 128 asks for 512; one of 480 asks for 960 and gets 1024 if
    // that is the next size listed.
    int proposed = juce::jmax (512, 2 * current);
    for (const int size : device->getAvailableBufferSizes())
        if (size >= proposed)
        {
            proposed = size;
            break;
        }
    // Set before the question opens, since ticks go on while it waits and would otherwise ask
    // again.
    bufferAdviceGiven[kind] = true;

    // The floor of 1 avoids a division by zero. At 48000 Hz, 512 samples read as 10.7 ms.
    const double rate = juce::jmax (device->getCurrentSampleRate(), 1.0);
    const auto ms = [rate] (int n) { return juce::String (n * 1000.0 / rate, 1); };
    const auto message = (playbackTrouble ? TRANS ("La riproduzione salta: il computer non fa in tempo a calcolare i plug-in con il buffer audio attuale")
                                          : TRANS ("Hai inserito un plug-in esterno ma il buffer audio e' molto piccolo"))
                         + " (" + juce::String (current) + TRANS (" campioni, ") + ms (current) + " ms" + ").\n\n"
                         + TRANS ("I plug-in pesanti (per esempio quelli di pulizia della voce) con un buffer piccolo suonano distorti e a scatti. Con ")
                         + juce::String (proposed) + TRANS (" campioni il ritardo diventa ") + ms (proposed) + " ms"
                         + TRANS (": va bene per ascolto e mix; per registrare con l'attore in cuffia puoi tornare a un valore basso in File > Impostazioni > Audio.");

    dialogs::Question question;
    question.icon = juce::MessageBoxIconType::WarningIcon;
    question.title = TRANS ("Buffer audio");
    question.message = message;
    question.buttons = { TRANS ("Usa ") + juce::String (proposed) + TRANS (" campioni"), TRANS ("Lascia cosi'") };

    ui.ask (question, [weak = juce::WeakReference<MainTick> (this), proposed] (int answer) {
        if (weak == nullptr || answer != 0)
            return;
        auto& deviceManager = weak->engine.deviceManager;
        // The setup is read when the answer arrives, so other device changes made in the meantime
        // are kept and only the buffer size is replaced.
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.bufferSize = proposed;
        if (const auto error = deviceManager.setAudioDeviceSetup (setup, true); error.isNotEmpty())
            weak->ui.warn (error);
    }, true);
}

} // namespace vesk
