/*
 * Draws the play position, the device and session state and the progress of a running job from
 * what the engine and the project report at the moment of painting; nothing is kept between calls.
 * The functions take colours from the theme table and leave the colour and font of the graphics
 * context changed. The status bar fetches its device text from a separate function and sets its
 * strings left, centred and right in one strip. The job overlay dims everything already drawn in
 * the clip region, so it has to be painted last.
 */
#include "ui/main/MainPainting.h"

#include "base/Version.h"
#include "dsp/Timecode.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/main/TransportController.h"

namespace vesk
{

void paintTimecodeDisplay (juce::Graphics& g, juce::Rectangle<int> displayRect, const Project& project, const AudioEngine& engine)
{
    const auto& c = theme::colourTable;
    const bool recording = engine.recording.isRecording();
    const int x = displayRect.getX(), y = displayRect.getY(), w = displayRect.getWidth(), h = displayRect.getHeight();

    // Kept as variables because readableAt rebuilds the panel's colour from the same two ends of
    // the gradient.
    const auto top = c.bgDeep.darker (0.5f), bottom = c.bgDeep;
    drawRaisedPanel (g, displayRect.toFloat(), top, bottom);
    // A text keeps its colour where that stands out from the panel at its middle row; on a
    // light theme, whose panel is a middle grey, it is darkened just enough to be read.
    const auto readableAt = [&] (juce::Colour ink, int row) {
        // The row counts from the panel's top edge: row 30 of a panel 60 high gives 0.5, the even
        // mix of both colours. The lower bound of 1 avoids a division by zero in an empty panel.
        return theme::readableOn (ink, top.interpolatedWith (bottom, juce::jlimit (0.0f, 1.0f, (float) row / (float) juce::jmax (1, h))));
    };
    if (recording)
    {
        g.setColour (c.accent);
        g.drawRect (displayRect, 2);
    }

    const auto& format = project.timecodeFormat();
    const double seconds = (double) currentPosition (engine) / project.getSampleRate();
    // The session's start offset goes into the time code only; the seconds at the bottom count
    // from zero. With sample 480000 at 48000 Hz and a tcStart of 3600, the digits stand for 3610
    // seconds and the lower line reads 10.000 s.
    const auto text = secondsToTimecode (seconds + project.settings().tcStart, format);

    // Leaves 27 pixels for the label above and the seconds below, never going negative. At a
    // height of 60 the digits get 33 pixels, and their middle row is 14 + 16 = 30.
    const int hh = juce::jmax (0, h - 27);
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    const auto digits = readableAt (c.playhead, 14 + hh / 2);
    g.setFont (juce::Font (mono, 27.0f, juce::Font::bold));
    // A faint copy one pixel lower goes first, so the sharp digits are drawn over it.
    g.setColour (digits.withAlpha (0.18f));
    g.drawText (text, x, y + 15, w, hh, juce::Justification::centred, false);
    g.setColour (recording ? readableAt (juce::Colours::white, 14 + hh / 2) : digits);
    g.drawText (text, x, y + 14, w, hh, juce::Justification::centred, false);

    // Row 9 is the middle of the label: it starts at 3 and is 12 high.
    drawSmallBoldText (g, recording ? TRANS ("REC") : TRANS ("Timecode"), { x + 12, y + 3, juce::jmax (0, w - 12), 12 },
                       juce::Justification::centredLeft, readableAt (recording ? c.accent : c.dim, 9));
    drawSmallBoldText (g, format.label, { x, y + 3, juce::jmax (0, w - 12), 12 }, juce::Justification::centredRight,
                       readableAt (c.dim, 9));

    g.setFont (juce::Font (mono, 10.5f, juce::Font::bold));
    g.setColour (readableAt (c.dim, h - 9));
    g.drawText (juce::String (seconds, 3) + " s", x, y + h - 16, w, 15, juce::Justification::centred, false);
}

juce::String statusDeviceText (const AudioEngine& engine, const Project& project)
{
    juce::String text;
    // Without an open device the pointer is null; the latency and CPU parts below are still added.
    if (auto* device = engine.deviceManager.getCurrentAudioDevice())
    {
        text << TRANS ("Uscita: ") << device->getName() << "   " << juce::String (device->getCurrentSampleRate() / 1000.0, 1)
             << " kHz   " << device->getCurrentBufferSizeSamples() << " spl";
        if (const int inputs = engine.activeInputs(); inputs > 0)
            text << TRANS ("   Ingressi: ") << inputs;
    }
    else
    {
        text << TRANS ("Nessun dispositivo audio");
    }

    // The latency is in samples: 480 at 48000 Hz shows as 10.0 ms. Zero is left out.
    if (const int latency = engine.outputLatency(); latency > 0)
        text << TRANS ("   Latenza plug-in ") << juce::String (latency * 1000.0 / project.getSampleRate(), 1) << " ms"
             << (engine.listening.delayCompensation() ? TRANS (" (compensata)") : TRANS (" (NON compensata)"));

    // getCpuUsage gives a proportion, so 0.25 becomes 25%.
    text << "   CPU " << juce::roundToInt (engine.deviceManager.getCpuUsage() * 100.0) << "%";
    return text;
}

void paintStatusBar (juce::Graphics& g, juce::Rectangle<int> statusBarRect, int width, const AudioEngine& engine, const Project& project)
{
    const auto& c = theme::colourTable;
    g.setColour (c.panel);
    g.fillRect (statusBarRect);
    g.setColour (c.border);
    g.drawHorizontalLine (statusBarRect.getY(), 0.0f, (float) width);

    const auto box = statusBarRect.withTrimmedLeft (10).withTrimmedRight (10);
    g.setFont (juce::Font (11.0f));
    g.setColour (c.dim);
    g.drawText (statusDeviceText (engine, project), box, juce::Justification::centredRight, true);

    juce::String left;
    juce::Colour leftColour = c.dim;
    // The order sets the priority: recording hides loading, and loading hides the video name. If
    // none applies, the left side stays empty.
    if (engine.recording.isRecording())
    {
        left = TRANS ("REGISTRAZIONE IN CORSO");
        if (engine.recording.droppedWrites() > 0)
            left << TRANS ("  -  attenzione: blocchi persi");
        leftColour = c.accent;
    }
    else if (project.getPendingJobs() > 0)
    {
        left = TRANS ("Caricamento...");
        leftColour = c.yellow;
    }
    else if (project.session().video != nullptr)
    {
        left = TRANS ("Video: ") + project.session().video->file.getFileName();
    }
    g.setColour (leftColour);
    g.drawText (left, box, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (10.5f));
    g.setColour (c.dim.withAlpha (0.8f));
    g.drawText (TRANS ("Quillory ") + applicationVersion, statusBarRect, juce::Justification::centred, true);
}

void paintJobOverlay (juce::Graphics& g, juce::Rectangle<int> bounds, const Project& project)
{
    const float progress = project.getJobProgress();
    // A negative value means no job is reporting. Zero is a job that has just begun and is drawn.
    if (progress < 0.0f)
        return;

    const auto& c = theme::colourTable;
    auto status = project.getJobStatus();
    if (status.isEmpty())
        status = TRANS ("Caricamento in corso...");

    const auto b = bounds;
    // The halving is done in integers, so the centre falls on a whole pixel. The outline below is
    // inset by half a pixel to keep its one-pixel line sharp.
    const float cx = (float) (b.getX() + b.getWidth() / 2);
    const float cy = (float) (b.getY() + b.getHeight() / 2);

    g.fillAll (juce::Colours::black.withAlpha (0.45f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (cx - 230.0f, cy - 46.0f + 4.0f, 460.0f, 92.0f, 12.0f);
    g.setColour (c.panelHi);
    g.fillRoundedRectangle (cx - 230.0f, cy - 46.0f, 460.0f, 92.0f, 12.0f);
    g.setColour (c.border);
    g.drawRoundedRectangle (cx - 229.5f, cy - 45.5f, 459.0f, 91.0f, 12.0f, 1.0f);

    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.setColour (c.text);
    g.drawText (status, juce::Rectangle<float> (cx - 208.0f, cy - 34.0f, 416.0f, 24.0f), juce::Justification::centredLeft, true);

    const float p = juce::jlimit (0.0f, 1.0f, progress);
    g.setColour (c.bgDeep);
    g.fillRoundedRectangle (cx - 208.0f, cy - 2.0f, 416.0f, 14.0f, 7.0f);
    // The gradient spans the full track rather than the filled part, so a half-full bar ends in
    // the middle of the blend and reaches green only at the end.
    g.setGradientFill (juce::ColourGradient (c.blue.brighter (0.2f), cx - 208.0f, 0.0f, c.green, cx + 208.0f, 0.0f, false));
    // The width never drops below 14, twice the corner radius, so the ends stay round: at 1% the
    // true width would be about 4 pixels.
    g.fillRoundedRectangle (cx - 208.0f, cy - 2.0f, juce::jmax (14.0f, p * 416.0f), 14.0f, 7.0f);

    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    g.setColour (c.dim);
    g.drawText (juce::String (juce::roundToInt (progress * 100.0f)) + " %",
                juce::Rectangle<float> (cx - 208.0f, cy + 16.0f, 416.0f, 22.0f), juce::Justification::centredRight, false);
}

} // namespace vesk
