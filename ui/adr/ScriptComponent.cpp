/*
 * Shows the script as a prompter: the current cue in large type with its countdown, a progress bar
 * and the next two cues. A timer polls the transport 25 times a second, works out the script
 * position and repaints only when something it tracks has changed. paint works out the same
 * position afresh from the cues sorted by time, lays out the screen and leaves the current cue to
 * paintCue. The text size is shared by the drawing, the two buttons and the mouse wheel, and is
 * kept in the settings.
 */
#include "ui/adr/ScriptComponent.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/look/Theme.h"

#include <algorithm>

namespace vesk
{

ScriptComponent::ScriptComponent (Project& p, AudioEngine& e)
    : project (p), engine (e), textSize (settings::read (settings::scriptSize))
{
    smallerButton.setTooltip (TRANS ("Testo piu' piccolo (o rotellina del mouse con Ctrl)"));
    largerButton.setTooltip (TRANS ("Testo piu' grande"));
    smallerButton.onClick = [this] { setTextSize (textSize - 6); };
    largerButton.onClick = [this] { setTextSize (textSize + 6); };
    addAndMakeVisible (smallerButton);
    addAndMakeVisible (largerButton);
    startTimerHz (25);
}

ScriptComponent::~ScriptComponent()
{
    stopTimer();
}

// A locate still waiting to be carried out wins over the transport's position, so the view jumps
// to the target at once. A negative value means none is waiting.
juce::int64 ScriptComponent::playPosition() const
{
    const auto pending = engine.transport.pendingLocate();
    return pending >= 0 ? pending : engine.transport.playPosition();
}

// Every size change passes through here, so textSize stays inside the setting's range and the
// stored value matches what is shown.
void ScriptComponent::setTextSize (int size)
{
    textSize = juce::jlimit (settings::scriptSize.minimum, settings::scriptSize.maximum, size);
    settings::write (settings::scriptSize, textSize);
    repaint();
}

void ScriptComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.mods.isCtrlDown())
        setTextSize (textSize + (wheel.deltaY > 0.0f ? 4 : -4));
}

void ScriptComponent::timerCallback()
{
    const auto position = playPosition();
    const auto shown = scriptPosition (cuesByTime (project.session().adrCues), position, project.session().sampleRate, readyWindow);
    // The cue index is compared as well as the position, because editing cue times can change the
    // current cue while the transport stands still. Timecode format and start are included since
    // they alter the clock text at an unchanged position.
    if (position != shownPosition || shown.cueIndex != shownCueIndex || shown.ready != shownReady
        || project.settings().tcFormat != shownFormat || project.settings().tcStart != shownStart)
    {
        shownPosition = position;
        shownCueIndex = shown.cueIndex;
        shownReady = shown.ready;
        shownFormat = project.settings().tcFormat;
        shownStart = project.settings().tcStart;
        repaint();
    }
}

void ScriptComponent::resized()
{
    const int h = std::min (28, getHeight());
    // Placed from the right edge: in a width of 600 the larger button starts at 544 and the
    // smaller one at 494.
    largerButton.setBounds (getWidth() - 12 - 44, 8, 44, h);
    smallerButton.setBounds (largerButton.getX() - 6 - 44, 8, 44, h);
}

//==============================================================================
ScriptComponent::Line ScriptComponent::statusLine (const ScriptPosition& position)
{
    const auto& colours = theme::colourTable;
    // Below 0.05 s the one-decimal text would read "0.0 s", so the wait ends there and the line
    // goes on to the cue's own state. Once progress reaches 1 an empty line is returned and
    // paintCue draws nothing for it.
    if (position.secondsToIn > 0.05)
    {
        const auto seconds = juce::String (position.secondsToIn, 1) + " s";
        if (position.ready)
            return { TRANS ("PRONTO... ") + seconds, colours.yellow };
        return { TRANS ("tra ") + seconds, colours.dim };
    }
    if (position.progress < 1.0)
        return { TRANS ("ORA"), colours.green };
    return {};
}

// The bar empties before the cue and fills during it. With an inner width of 600, 1.5 s before a
// ready cue gives 300 yellow pixels, and a progress of 0.25 gives 150 blue ones. More than 3 s
// ahead it is full if ready and empty if not.
std::pair<int, juce::Colour> ScriptComponent::progressFill (const ScriptPosition& position, int innerWidth)
{
    const auto& colours = theme::colourTable;
    if (position.secondsToIn > 0.0)
    {
        if (! position.ready)
            return { 0, colours.yellow };
        return { juce::roundToInt (innerWidth * std::min (3.0, position.secondsToIn) / 3.0), colours.yellow };
    }
    return { juce::roundToInt (innerWidth * position.progress), position.progress < 1.0 ? colours.blue : colours.green };
}

// Hashes the name's UTF-8 bytes in the FNV-1a manner, with the unsigned product wrapping at 64
// bits. The colour depends on the name alone, so a character keeps it across sessions; two names
// may share one, upper and lower case count as different, and changing the palette's size
// reassigns the colours.
juce::Colour ScriptComponent::characterColour (const juce::String& name)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (auto* byte = name.toRawUTF8(); *byte != 0; ++byte)
    {
        hash ^= (juce::uint8) *byte;
        hash *= 1099511628211ull;
    }
    return theme::trackColours[(size_t) (hash % theme::trackColours.size())];
}

//==============================================================================
void ScriptComponent::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    g.fillAll (colours.bg);

    const auto cues = cuesByTime (project.session().adrCues);
    const double rate = project.session().sampleRate;
    const auto position = playPosition();
    const auto shown = scriptPosition (cues, position, rate, readyWindow);

    // Each slice below is limited to the height that is left, so a very small window gives empty
    // rectangles rather than negative ones. At a height of 600, inner has 572, and after the
    // header, bar, gaps and next cues paintCue receives 380.
    const juce::Rectangle<int> inner (22, 14, std::max (0, getWidth() - 44), std::max (0, getHeight() - 28));
    auto area = inner;
    const auto header = area.removeFromTop (std::min (34, inner.getHeight()));
    const int clockWidth = std::min (200, inner.getWidth());

    g.setColour (colours.dim);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 20.0f, juce::Font::bold));
    g.drawText (project.formatTimecode ((double) position / rate), header.withWidth (clockWidth),
                juce::Justification::centredLeft, false);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // This number is the cue's place in time order, counted from 1; the "#" numbers further down
    // are the cues' own. The 110 pixels trimmed on the right keep the text clear of the size
    // buttons.
    g.drawText (shown.found ? "CUE " + juce::String (shown.cueIndex + 1) + " / " + juce::String ((int) cues.size())
                            : TRANS ("NESSUN CUE"),
                header.withTrimmedLeft (clockWidth).withTrimmedRight (110), juce::Justification::centredRight, true);

    if (! shown.found)
    {
        g.setFont (juce::Font (24.0f));
        g.drawFittedText (TRANS ("Importa un copione (ZEV > Importa cue...) o aggiungi dei cue per vederli qui."),
                          getLocalBounds().reduced (60), juce::Justification::centred, 3);
        // Without a cue there is no valid index, and both the next-cue loop and paintCue rely on
        // one.
        return;
    }

    // From the bottom up: the progress bar, a gap, the next cues; the current cue above.
    const auto bar = area.removeFromBottom (std::min (14, area.getHeight()));
    g.setColour (colours.panelHi);
    g.fillRoundedRectangle (bar.toFloat(), 7.0f);
    const auto [fillWidth, fillColour] = progressFill (shown, inner.getWidth());
    if (fillWidth > 0)
    {
        g.setColour (fillColour);
        g.fillRoundedRectangle (bar.withWidth (fillWidth).toFloat(), 7.0f);
    }
    area.removeFromBottom (std::min (10, area.getHeight()));

    // The next cues get a third of the remaining height but at most 120 pixels, so the current cue
    // keeps the larger share.
    const auto next = area.removeFromBottom (std::min (area.getHeight() / 3, 120));
    g.setColour (colours.border);
    g.fillRect (inner.getX(), next.getY(), inner.getWidth(), 1);
    {
        juce::Graphics::ScopedSaveState clip (g);
        // The lines grow with the text size while this strip does not, so the clip cuts off what
        // would run into the progress bar.
        g.reduceClipRegion (next);
        g.setColour (colours.dim);
        g.setFont (juce::Font ((float) std::max (14, textSize / 3)));
        // Stops early near the end of the list, so the last cue shows nothing below it. At text
        // size 60 the two lines are 28 pixels high and start 8 and 38 pixels below the strip's
        // top.
        for (int i = 1; i <= 2 && shown.cueIndex + i < (int) cues.size(); ++i)
        {
            const auto& cue = cues[(size_t) (shown.cueIndex + i)];
            g.drawText ("#" + juce::String (cue.number) + "  " + cue.character + ":  " + cue.dialogue,
                        inner.getX(), next.getY() + 8 + (i - 1) * (textSize / 3 + 10), inner.getWidth(), textSize / 3 + 8,
                        juce::Justification::centredLeft, true);
        }
    }

    area.removeFromTop (std::min (14, area.getHeight()));
    paintCue (g, area, cues, shown);
}

// Requires shown.cueIndex to be a valid index into cues, in the same time order that
// scriptPosition was given. Takes its slices from its own copy of the area, from the top down:
// name and place, status, then the dialogue in all that remains.
void ScriptComponent::paintCue (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<AdrCue>& cues,
                                const ScriptPosition& shown)
{
    const auto& colours = theme::colourTable;
    const auto& cue = cues[(size_t) shown.cueIndex];
    const float size = (float) textSize;
    const bool afterLast = shown.progress >= 1.0;

    // Heights and fonts follow the text size, with minimums for small ones. At size 60 the line is
    // 60 pixels high, the name is drawn at 48 and the scene and reel at 24; at size 30 the line
    // stays at 40 and the scene text at 16.
    auto characterLine = area.removeFromTop (std::min (std::max (40, textSize), area.getHeight()));
    const auto nameBox = characterLine.removeFromLeft (characterLine.getWidth() * 2 / 3);
    g.setColour (characterColour (cue.character));
    g.setFont (juce::Font (size * 0.8f, juce::Font::bold));
    g.drawText (cue.character.isEmpty() ? TRANS ("(senza personaggio)") : cue.character.toUpperCase(), nameBox,
                juce::Justification::centredLeft, true);

    juce::String where;
    if (cue.scene.isNotEmpty())
        where << TRANS ("Scena ") << cue.scene;
    if (cue.reel.isNotEmpty())
        where << "   " << TRANS ("Bobina ") << cue.reel;
    where << "   #" << cue.number;
    g.setColour (colours.dim);
    g.setFont (juce::Font (std::max (size / 2.5f, 16.0f)));
    g.drawText (where, characterLine, juce::Justification::centredRight, true);

    // The status keeps its height even when there is no text for it, so the dialogue does not jump
    // as the countdown comes and goes.
    const auto statusBox = area.removeFromTop (std::min (std::max (26, textSize / 2), area.getHeight()));
    const auto status = statusLine (shown);
    if (status.text.isNotEmpty())
    {
        g.setColour (status.colour);
        g.setFont (juce::Font (size * 0.45f, juce::Font::bold));
        g.drawText (status.text, statusBox, juce::Justification::centredLeft, true);
    }

    area.removeFromTop (std::min (8, area.getHeight()));
    juce::AttributedString dialogue;
    // A cue without dialogue shows dots instead of an empty space. The text is dimmed once the cue
    // has run out and is still the one shown.
    dialogue.append (cue.dialogue.isEmpty() ? juce::String ("...") : cue.dialogue, juce::Font (size, juce::Font::bold),
                     afterLast ? colours.dim : colours.text);
    dialogue.setJustification (juce::Justification::centredLeft);
    dialogue.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // The layout is given a width but no height, so long dialogue can be taller than the area.
    layout.createLayout (dialogue, (float) area.getWidth());
    juce::Graphics::ScopedSaveState clip (g);
    // Cuts off dialogue that does not fit, so it cannot cover the next cues or the status line.
    // The saved state brings the old clip back on return.
    g.reduceClipRegion (area);
    layout.draw (g, area.toFloat());
}

} // namespace vesk
