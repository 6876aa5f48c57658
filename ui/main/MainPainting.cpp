#include "ui/main/MainComponent.h"

#include "base/Version.h"
#include "dsp/Timecode.h"
#include "model/Project.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
const TimecodeFormat& formatOf (const Project& project)
{
    return timecodeFormats[(size_t) juce::jlimit (0, 7, project.tcFormat)];
}
} // namespace

void MainComponent::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const int w = getWidth();

    g.fillAll (c.bg);
    g.setGradientFill (juce::ColourGradient (c.panelTop, 0.0f, 0.0f, c.panel, 0.0f, (float) ToolbarLayout::height, false));
    g.fillRect (0, 0, w, ToolbarLayout::height);
    g.setColour (c.border);
    g.drawHorizontalLine (ToolbarLayout::height - 1, 0.0f, (float) w);

    // A group is painted once it holds a control.
    for (size_t i = 0; i < groupRects.size(); ++i)
    {
        bool holdsControl = false;
        for (int slot = 0; slot < ToolbarLayout::numSlots; ++slot)
            holdsControl = holdsControl || (toolbarControls[(size_t) slot] != nullptr
                                            && ToolbarLayout::groupOf ((ToolbarLayout::Slot) slot) == (int) i);
        if (holdsControl)
            drawRaisedPanel (g, groupRects[i].toFloat(), c.bgDeep.darker (0.3f), c.bgDeep);
    }

    paintDisplay (g);
    paintStatusBar (g);
}

void MainComponent::paintDisplay (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const bool recording = engine.recording.isRecording();

    drawRaisedPanel (g, displayRect.toFloat(), c.bgDeep.darker (0.5f), c.bgDeep);
    if (recording)
    {
        g.setColour (c.accent);
        g.drawRect (displayRect, 2);
    }

    const auto& format = formatOf (*project);
    const double seconds = (double) currentPosition() / project->sampleRate;
    const auto text = secondsToTimecode (seconds + project->tcStart, format);

    const int x = displayRect.getX(), y = displayRect.getY(), w = displayRect.getWidth(), h = displayRect.getHeight();
    const int hh = juce::jmax (0, h - 27);
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    g.setFont (juce::Font (mono, 27.0f, juce::Font::bold));
    g.setColour (c.playhead.withAlpha (0.18f));
    g.drawText (text, x, y + 15, w, hh, juce::Justification::centred, false);
    g.setColour (recording ? juce::Colours::white : c.playhead);
    g.drawText (text, x, y + 14, w, hh, juce::Justification::centred, false);

    drawSmallBoldText (g, recording ? TRANS ("REC") : TRANS ("Timecode"), { x + 12, y + 3, juce::jmax (0, w - 12), 12 },
                       juce::Justification::centredLeft, recording ? c.accent : c.dim);
    drawSmallBoldText (g, format.label, { x, y + 3, juce::jmax (0, w - 12), 12 }, juce::Justification::centredRight, c.dim);

    g.setFont (juce::Font (mono, 10.5f, juce::Font::bold));
    g.setColour (c.dim);
    g.drawText (juce::String (seconds, 3) + " s", x, y + h - 16, w, 15, juce::Justification::centred, false);
}

juce::String MainComponent::statusDeviceText()
{
    juce::String text;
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

    if (const int latency = engine.outputLatency(); latency > 0)
        text << TRANS ("   Latenza plug-in ") << juce::String (latency * 1000.0 / project->sampleRate, 1) << " ms"
             << (engine.listening.delayCompensation() ? TRANS (" (compensata)") : TRANS (" (NON compensata)"));

    text << "   CPU " << juce::roundToInt (engine.deviceManager.getCpuUsage() * 100.0) << "%";
    return text;
}

void MainComponent::paintStatusBar (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    g.setColour (c.panel);
    g.fillRect (statusBarRect);
    g.setColour (c.border);
    g.drawHorizontalLine (statusBarRect.getY(), 0.0f, (float) getWidth());

    const auto box = statusBarRect.withTrimmedLeft (10).withTrimmedRight (10);
    g.setFont (juce::Font (11.0f));
    g.setColour (c.dim);
    g.drawText (statusDeviceText(), box, juce::Justification::centredRight, true);

    juce::String left;
    juce::Colour leftColour = c.dim;
    if (engine.recording.isRecording())
    {
        left = TRANS ("REGISTRAZIONE IN CORSO");
        if (engine.recording.droppedWrites() > 0)
            left << TRANS ("  -  attenzione: blocchi persi");
        leftColour = c.accent;
    }
    else if (project->pendingJobs.load() > 0)
    {
        left = TRANS ("Caricamento...");
        leftColour = c.yellow;
    }
    else if (project->session.video != nullptr)
    {
        left = TRANS ("Video: ") + project->session.video->file.getFileName();
    }
    g.setColour (leftColour);
    g.drawText (left, box, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (10.5f));
    g.setColour (c.dim.withAlpha (0.8f));
    g.drawText (TRANS ("Quillory ") + applicationVersion, statusBarRect, juce::Justification::centred, true);
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    const float progress = project->jobProgress.load();
    if (progress < 0.0f)
        return;

    const auto& c = theme::colourTable;
    auto status = project->getJobStatus();
    if (status.isEmpty())
        status = TRANS ("Caricamento in corso...");

    const auto b = getLocalBounds();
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
    g.setGradientFill (juce::ColourGradient (c.blue.brighter (0.2f), cx - 208.0f, 0.0f, c.green, cx + 208.0f, 0.0f, false));
    g.fillRoundedRectangle (cx - 208.0f, cy - 2.0f, juce::jmax (14.0f, p * 416.0f), 14.0f, 7.0f);

    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    g.setColour (c.dim);
    g.drawText (juce::String (juce::roundToInt (progress * 100.0f)) + " %",
                juce::Rectangle<float> (cx - 208.0f, cy + 16.0f, 416.0f, 22.0f), juce::Justification::centredRight, false);
}

void MainComponent::paintTransportStrip (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    g.fillAll (c.panelHi);
    if (stripPos != 3)
    {
        g.setColour (c.border);
        g.drawHorizontalLine (0, 0.0f, (float) transportStrip.getWidth());
        g.drawHorizontalLine (transportStrip.getHeight() - 1, 0.0f, (float) transportStrip.getWidth());
    }

    drawSmallBoldText (g, TRANS ("TIMECODE"), timecodeCaptionRect, juce::Justification::centredLeft, c.dim);
    drawSmallBoldText (g, TRANS ("MARKER"), markerCaptionRect, juce::Justification::centredLeft, c.dim);
    drawSmallBoldText (g, markerCountCaption(), markerCountRect, juce::Justification::centredLeft, c.dim);
}

juce::String MainComponent::markerCountCaption() const
{
    const auto count = project->session.markers.size();
    return count > 0 ? TRANS ("di ") + juce::String ((int) count) : TRANS ("nessuno");
}

//==============================================================================
std::vector<juce::int64> MainComponent::markerPositions() const
{
    std::vector<juce::int64> positions;
    for (const auto& marker : project->session.markers)
        positions.push_back (marker.pos);
    std::sort (positions.begin(), positions.end());
    return positions;
}

void MainComponent::updateTransportFields (bool repaintStrip)
{
    const auto position = currentPosition();

    if (! timecodeEntry.hasKeyboardFocus (true))
        timecodeEntry.setText (secondsToTimecode ((double) position / project->sampleRate + project->tcStart, formatOf (*project)),
                               juce::dontSendNotification);

    if (! markerEntry.hasKeyboardFocus (true))
    {
        const auto positions = markerPositions();
        const auto n = std::count_if (positions.begin(), positions.end(), [position] (auto p) { return p <= position; });
        markerEntry.setText (n >= 1 ? juce::String ((int) n) : juce::String(), juce::dontSendNotification);
    }

    if (repaintStrip)
        transportStrip.repaint();
}

void MainComponent::entryFailed (juce::TextEditor& entry)
{
    getLookAndFeel().playAlertSound();
    entry.selectAll();
}

void MainComponent::timecodeEntered()
{
    auto text = timecodeEntry.getText().trim();
    if (text.containsOnly ("0123456789") && text.length() <= 8)
    {
        text = text.paddedLeft ('0', 8);
        text = text.substring (0, 2) + ":" + text.substring (2, 4) + ":" + text.substring (4, 6) + ":" + text.substring (6);
    }

    const auto& format = formatOf (*project);
    juce::int64 frames = 0;
    if (! parseTimecode (text, format, frames))
    {
        entryFailed (timecodeEntry);
        return;
    }

    const double seconds = juce::jmax (0.0, (double) frames / format.fps - project->tcStart);
    engine.transport.locate ((juce::int64) std::llround (seconds * project->sampleRate));
    returnFocus();
    updateTransportFields (true);
    repaint (displayRect);
}

void MainComponent::markerNumberEntered()
{
    const int n = markerEntry.getText().getIntValue();
    const auto positions = markerPositions();
    if (n < 1 || n > (int) positions.size())
    {
        entryFailed (markerEntry);
        return;
    }

    engine.transport.locate (positions[(size_t) n - 1]);
    returnFocus();
    updateTransportFields (true);
    repaint (displayRect);
}

} // namespace vesk
