// The main window's 30 Hz poll of the engine, the cue overlay it keeps up to date, the
// one-time buffer advice and the audio settings window.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

namespace vesk
{

// The position read in step 3 and the playing flag read in step 4 serve the rest of the tick, so
// later steps compare against one snapshot. Step 9 may return early, and the counters of steps 13
// and 14 then miss that tick.
void MainComponent::timerCallback()
{
    // 1. The director's headphone mix.
    engine.cue.setSeparateMix (project->directorMix);

    // 2. Audio trouble with external plug-ins, once a second.
    if (++troubleWatch.ticks >= 30)
    {
        troubleWatch.ticks = 0;
        if (auto* device = engine.deviceManager.getCurrentAudioDevice())
        {
            const int xruns = device->getXRunCount();
            // Needs an earlier reading and at least three new dropouts since it: a count going
            // from 4 to 7 is rising, from 4 to 6 is not. JUCE gives -1 where the device can't
            // count, which the first test rules out.
            const bool rising = xruns >= 1 && troubleWatch.lastXruns >= 0 && xruns - troubleWatch.lastXruns >= 3;
            troubleWatch.lastXruns = xruns;
            const double cpu = engine.deviceManager.getCpuUsage();
            if (engine.transport.isPlaying() && (rising || cpu > 0.95) && project->session.hasExternalInserts())
            {
                // Two bad seconds in a row are needed, so a single spike, such as a plug-in
                // loading, gives no advice. One good second starts the count again.
                if (++troubleWatch.streak >= 2)
                    adviseBuffer (true);
            }
            else
            {
                troubleWatch.streak = 0;
            }
        }
    }

    // 3. The play position.
    const auto pos = currentPosition();
    if (pos != lastShownPosition)
    {
        lastShownPosition = pos;
        repaint (displayRect);
        updateTransportFields (false);
    }

    // 4. Typing in the strip's fields ends when the transport runs.
    const bool playing = engine.transport.isPlaying();
    if ((playing || engine.recording.isRecording()) && (timecodeEntry.hasKeyboardFocus (false) || markerEntry.hasKeyboardFocus (false)))
        grabKeyboardFocus();

    // 5. The picture.
    updateVideoTime();

    // 6. The cue overlay, every tick while playing and once after a stop.
    if (playing || wasPlaying)
        updateCueOverlay();
    // Stored after the test above, so the first tick after a stop still sees true and refreshes
    // the overlay once more. That pass changes it from the cue under the playhead to the project's
    // current cue.
    wasPlaying = playing;

    // 7. The input meter: the peaks since the previous tick.
    const auto inputPeaks = engine.takeInputPeaks();
    inputMeter.setLevels (inputPeaks.first, inputPeaks.second);

    // 8. An input that stopped delivering blocks stops the transport: close it once.
    if (playing && ! engine.recording.isRecording() && engine.activeInputs() > 0)
    {
        if (pos == stallWatchPosition)
        {
            // At 30 ticks a second, 45 ticks without movement are 1.5 seconds. The test is for
            // equality because the count runs on past 45 while the position stands still, and the
            // input must be closed and the warning shown just once.
            if (++stallTicks == 45)
            {
                const auto name = engine.closeInput();
                if (name.isNotEmpty())
                    showWarning (TRANS ("L'ingresso audio ") + "\"" + name + "\""
                                 + TRANS (" non risponde e ferma la riproduzione: l'ho disattivato. Si riapre da solo quando registri; se serve un altro ingresso sceglilo in File > Impostazioni audio."));
            }
        }
        else
        {
            // Any movement gives a new reference position and a fresh count.
            stallWatchPosition = pos;
            stallTicks = 0;
        }
    }
    else
    {
        stallTicks = 0;
    }

    // 9. The end of a recording.
    if ((engine.recording.isRecording() && ! playing) || (recordingCueId != 0 && engine.recording.isRecording() && pos >= stopPoint))
    {
        // This stops the transport, so the playing flag read above is out of date afterwards; the
        // return keeps the remaining steps from using it. A free recording has no cue id and ends
        // here only when the transport has stopped, while a cue also ends at its stop point.
        finishRecording();
        return;
    }

    // 10. The end of an audition.
    if (engine.listening.auditionedClip() != 0 && (! playing || pos >= auditionEnd))
        endAudition();

    // 11. The transport buttons.
    const bool recording = engine.recording.isRecording();
    if (recordButton.getToggleState() != recording)
    {
        recordButton.setToggleable (false);
        // The buttons' own toggle states serve as the memory of what was last shown, so the
        // repaints below come only with a change. No notification is sent, or the button would act
        // as if it had been clicked.
        recordButton.setToggleState (recording, juce::dontSendNotification);
        repaint (0, 0, getWidth(), ToolbarLayout::height);
        repaint (statusBarRect);
    }
    // A pause lasts only while the transport stands still; any start, from wherever it came, ends
    // it.
    if (playing || recording)
        paused = false;
    if (playButton.getToggleState() != playing)
    {
        playButton.setToggleable (false);
        playButton.setToggleState (playing, juce::dontSendNotification);
    }
    if (pauseButton.getToggleState() != paused)
    {
        pauseButton.setToggleable (false);
        pauseButton.setToggleState (paused, juce::dontSendNotification);
    }

    // 12. The job overlay follows the progress in whole percent.
    const float progress = project->jobProgress.load();
    // Each negative value becomes -1, which differs from 0 percent, so the start of a job repaints
    // too. 0.426 and 0.428 both give 43 and cause one repaint between them.
    const int percent = progress < 0.0f ? -1 : (int) std::lround (progress * 100.0f);
    if (percent != lastProgressPercent)
    {
        lastProgressPercent = percent;
        repaint();
    }

    // 13. The autosave, every 3600 ticks (two minutes).
    if (++tickCounters[1] >= 30)
    {
        // Slot 1 counts ticks up to one second and slot 2 counts those seconds up to 120; slot 0
        // belongs to the status bar below.
        tickCounters[1] = 0;
        if (++tickCounters[2] >= 120)
        {
            tickCounters[2] = 0;
            autosave();
        }
    }

    // 14. The status bar, twice a second.
    if (++tickCounters[0] >= 15)
    {
        tickCounters[0] = 0;
        repaint (statusBarRect);
    }
}

//==============================================================================
int MainComponent::cueAtPlayhead() const
{
    // Taking off the output latency gives the sample being heard now: at position 96000 with a
    // latency of 480 it is 95520.
    const auto now = currentPosition() - engine.outputLatency();
    // The margin is one second per beep, and zero beeps count as three, so at 48 kHz it is then
    // 144000 samples. startRecording() uses the same fallback for its countdown.
    const int beeps = project->adrBeeps > 0 ? project->adrBeeps : 3;
    return cueAtPosition (project->session.adrCues, now, (juce::int64) (beeps * project->sampleRate));
}

void MainComponent::updateCueOverlay()
{
    // Only plain playback follows the playhead. While a cue is recorded or a clip auditioned, the
    // overlay stays on the project's current cue.
    const bool followPlayhead = engine.transport.isPlaying() && recordingCueId == 0 && engine.listening.auditionedClip() == 0;
    const int cueId = followPlayhead ? cueAtPlayhead() : project->currentCue;
    const auto values = cueOverlayFor (*project, cueId, recordingCueId);
    const auto signature = values.signature();
    // An equal signature means the viewer already shows these values. This makes the call cheap
    // enough for every tick of playback.
    if (signature == overlaySignature)
        return;

    overlaySignature = signature;
    cueOverlay = values;

    viewer.showCueOverlay = values.visible;
    viewer.recordingCue = values.recording;
    viewer.showStreamer = values.streamer;
    viewer.streamerSeconds = values.beeps;
    viewer.cueHeader = values.header;
    viewer.cueDialogue = values.line;
    viewer.cueInSeconds = values.in;
    viewer.cueOutSeconds = values.out;
    viewer.dialogueFontPx = values.lineSize;
    // Called by hand because the viewer's size has not changed, and JUCE calls it by itself only
    // for a new size.
    viewer.resized();
    viewer.repaint();
}

//==============================================================================
void MainComponent::adviseBuffer (bool playbackTrouble)
{
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    // Each kind of advice has its own flag, so advice given after inserting a plug-in doesn't
    // silence the one for playback trouble.
    const size_t kind = playbackTrouble ? 1 : 0;
    if (device == nullptr || bufferAdviceGiven[kind])
        return;

    const int current = device->getCurrentBufferSizeSamples();
    if (playbackTrouble ? current >= 2048 : (current >= 256 || ! project->session.hasExternalInserts()))
        return;

    // Doubles the buffer but never goes below 512, then takes the first size in the device's list
    // that is at least that. From 480 samples it aims at 960, and a list of 512, 1024 and 2048
    // gives 1024.
    int proposed = juce::jmax (512, 2 * current);
    for (const int size : device->getAvailableBufferSizes())
        if (size >= proposed)
        {
            proposed = size;
            break;
        }
    // Set before the question is asked, so a refusal also counts and a later tick can't open a
    // second one. The early returns above leave the flag alone, and the advice can still come
    // later.
    bufferAdviceGiven[kind] = true;

    // The lower limit of 1 avoids a division by zero. 512 samples at 48 kHz are written as 10.7
    // ms.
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

    // The answer may come after the window has been destroyed; the safe pointer is then null.
    juce::Component::SafePointer<MainComponent> safe (this);
    dialogs::ask (question, this, [safe, proposed] (int answer) {
        if (safe == nullptr || answer != 0)
            return;
        // The setup is read when the answer arrives, so only the buffer size changes and the
        // device chosen by then is kept. JUCE returns an empty text on success.
        auto setup = safe->engine.deviceManager.getAudioDeviceSetup();
        setup.bufferSize = proposed;
        if (const auto error = safe->engine.deviceManager.setAudioDeviceSetup (setup, true); error.isNotEmpty())
            showWarning (error);
    });
}

void MainComponent::showAudioSettings()
{
    // One settings window at a time: a second request brings the open one to the front.
    if (auto* open = audioSettingsDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    // Up to 8 inputs and 2 outputs, with no minimum, so the program can also run without an input.
    // The MIDI choices are hidden and the channels are listed as stereo pairs.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.deviceManager, 0, 8, 0, 2, false, false, true, false);
    selector->setSize (520, 440);

    audioSettingsDialog = dialogs::launchWindow (std::move (selector), TRANS ("Impostazioni audio"), this);
}

} // namespace vesk
