/*
 * Keeps a film in step with a transport: each setTime call turns transport time into film time by
 * subtracting the asset's offset, then seeks, plays or pauses the player. setVideo swaps the film
 * and loads it asynchronously; until that load succeeds, setTime still refreshes the timecode and
 * overlays but neither seeks nor plays. Offset edits go out through onOffsetChanged, and the field
 * is then read back from the asset, which holds the value. A countdown number floats over the
 * picture in a desktop window of its own.
 */
#include "ui/video/VideoViewer.h"
#include "ui/look/Theme.h"

#include <cmath>

namespace vesk
{

namespace
{
constexpr int nudgeFirstRepeatMs = 450;
// After the first delay a held button fires about 22 times a second, so a 1 ms nudge moves the
// offset by roughly 22 ms per second held.
constexpr int nudgeRepeatMs = 45;
}

VideoViewer::VideoViewer()
    : detachButton (TRANS ("STACCA")), fullScreenButton (TRANS ("TUTTO SCHERMO")),
      frameEarlierButton ("-F"), msEarlierButton ("-"), msLaterButton ("+"), frameLaterButton ("+F"),
      resetButton ("0")
{
    detachButton.setTooltip (TRANS ("Apre il video in una finestra separata (spostabile su un altro schermo)"));
    fullScreenButton.setTooltip (TRANS ("Video a tutto schermo (Esc per uscire)"));
    frameEarlierButton.setTooltip (TRANS ("Anticipa il video di un fotogramma"));
    msEarlierButton.setTooltip (TRANS ("Anticipa il video di 1 ms (tieni premuto per ripetere)"));
    msLaterButton.setTooltip (TRANS ("Ritarda il video di 1 ms (tieni premuto per ripetere)"));
    frameLaterButton.setTooltip (TRANS ("Ritarda il video di un fotogramma"));
    resetButton.setTooltip (TRANS ("Azzera l'offset del video"));
    offsetField.setTooltip (TRANS ("Offset del video in millisecondi: positivo = video in ritardo rispetto all'audio. Doppio clic per scrivere un valore."));

    detachButton.onClick = [this] {
        if (onToggleDetached != nullptr)
            onToggleDetached();
    };
    fullScreenButton.onClick = [this] {
        if (onToggleFullScreen != nullptr)
            onToggleFullScreen();
    };

    // Read at each click, not once here, so that every repeat of a held button builds on the
    // offset the asset holds by then.
    auto offsetNow = [this] { return video != nullptr ? video->offset.load() : 0.0; };
    frameEarlierButton.onClick = [this, offsetNow] { changeOffset (offsetNow() - frameLength()); };
    msEarlierButton.onClick = [this, offsetNow] { changeOffset (offsetNow() - 0.001); };
    msLaterButton.onClick = [this, offsetNow] { changeOffset (offsetNow() + 0.001); };
    frameLaterButton.onClick = [this, offsetNow] { changeOffset (offsetNow() + frameLength()); };
    resetButton.onClick = [this] { changeOffset (0.0); };

    for (auto* nudge : { &frameEarlierButton, &msEarlierButton, &msLaterButton, &frameLaterButton })
        nudge->setRepeatSpeed (nudgeFirstRepeatMs, nudgeRepeatMs);

    for (auto* button : { &detachButton, &fullScreenButton, &frameEarlierButton, &msEarlierButton, &msLaterButton,
                          &frameLaterButton, &resetButton })
    {
        // Clicking a control leaves the keyboard focus where it was.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    const auto& c = theme::colourTable;
    // Edits on a double click only; losing the focus keeps the typed text instead of discarding
    // it.
    offsetField.setEditable (false, true, false);
    offsetField.setJustificationType (juce::Justification::centred);
    offsetField.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::bold));
    offsetField.setColour (juce::Label::backgroundColourId, c.bgDeep);
    offsetField.setColour (juce::Label::outlineColourId, c.border);
    offsetField.setColour (juce::Label::textColourId, c.text);
    offsetField.setWantsKeyboardFocus (false);
    offsetField.setMouseClickGrabsKeyboardFocus (false);
    offsetField.onTextChange = [this] { commitOffsetText(); };
    addAndMakeVisible (offsetField);

    // Double-clicks on the picture reach the viewer (full screen).
    player.setInterceptsMouseClicks (false, false);
    // Added hidden: setVideo's load callback makes it visible once there is a film to show.
    addChildComponent (player);

    updateOffsetLabel();
}

VideoViewer::~VideoViewer()
{
    // The overlay is a desktop window rather than a child component, so it is taken down
    // explicitly.
    overlay.reset();
    player.close();
}

//==============================================================================
void VideoViewer::setVideo (std::shared_ptr<VideoAsset> asset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool sameVideo = video != nullptr && asset != nullptr && video->file == asset->file;
    // The comparison above needs the old asset, so it has to come before this move. Even for the
    // same file the new asset replaces the old one, since offset, rate and size are read from it.
    video = std::move (asset);
    updateOffsetLabel();

    if (sameVideo)
    {
        repaint();
        return;
    }

    videoReady = false;
    // Film positions sent to the player are never negative, so -1 differs from any of them and
    // forces the next paused setTime to seek.
    lastPausedSeek = -1.0;
    // A new film starts from the next call: while the transport plays it is told to play.
    playerPlaying = false;
    player.setVisible (false);
    player.close();

    if (video != nullptr)
    {
        // The load may finish after the viewer is gone; the weak reference then yields null and
        // the callback does nothing.
        juce::WeakReference<VideoViewer> weak (this);
        player.loadAsync (juce::URL (video->file), [weak] (const juce::URL&, juce::Result result) {
            auto* viewer = weak.get();
            if (viewer == nullptr || result.failed())
                return;   // the pane keeps saying that it loads
            viewer->videoReady = true;
            viewer->player.setVisible (true);
            // The picture area follows the film's aspect ratio, so the player's bounds are
            // recomputed for the new film.
            viewer->resized();
            viewer->player.seek (0.0);
        });
    }
    repaint();
}

// Called with the transport's position in seconds. Overlays and timecode come first because they
// do not depend on the film being loaded; only the last part drives the player.
void VideoViewer::setTime (double seconds, bool playing)
{
    JUCE_ASSERT_MESSAGE_THREAD

    time = seconds;
    // Both fields must be set before updateCountOverlay runs, because remainingCountdown reads
    // them.
    transportPlaying = playing;

    if (countdownTarget >= 0.0)
    {
        repaint (0, 0, getWidth(), headerHeight);
        updateCountOverlay();
    }

    if (showCueOverlay)
    {
        repaint (cueBandArea());
        if (recordingCue)
        {
            const int aboveBar = juce::jmax (0, getHeight() - bottomBarHeight);
            // Only 6-pixel strips along the top and both sides are invalidated, which spares a
            // repaint of the whole pane on each tick.
            repaint (0, 0, getWidth(), 6);
            repaint (0, 0, 6, aboveBar);
            repaint (getWidth() - 6, 0, 6, aboveBar);
        }
    }

    if (video == nullptr)
        return;

    const double duration = video->duration;
    const double offset = video->offset.load();
    const double d = seconds - offset;
    // Held between the first frame and the start of the last one. With offset 0.5, a 10 s film and
    // 25 fps, transport 2.0 gives 1.5, 0.2 gives 0, and 12.0 gives 9.96.
    const double target = d < 0.0 ? 0.0 : juce::jmin (d, juce::jmax (0.0, duration - frameLength()));

    // The loop is set in transport time and shifted like the position: 10 to 14 with offset 2
    // becomes 8 to 12 in the film. A loop that is empty or reaches outside the film is passed as
    // 0, 0.
    const double loopIn = loopStart - offset, loopOut = loopEnd - offset;
    const bool insideFilm = loopIn >= 0.0 && loopOut <= duration && loopIn < loopOut;
    player.setLoop (insideFilm ? loopIn : 0.0, insideFilm ? loopOut : 0.0);

    if (std::abs (seconds - lastTimeShown) > 0.0001)
    {
        // The text is formatted again only when the time has moved by more than 0.1 ms, so a
        // standing transport costs no repaint of the bar.
        lastTimeShown = seconds;
        shownTimecode = formatTime != nullptr ? formatTime (juce::jmax (seconds, 0.0))
                                              : defaultTimecode (seconds, video->fps);
        repaint (bottomBarArea());
    }

    if (! videoReady)
        return;

    // Outside the film's span a running transport falls through to the paused branch, which holds
    // the first or the last frame.
    if (playing && d >= 0.0 && d < duration)
    {
        player.seek (target);
        // The position is sent on every call, but play only on the change from paused to playing.
        if (! playerPlaying)
        {
            player.play();
            playerPlaying = true;
        }
        return;
    }

    if (playerPlaying)
    {
        player.pause();
        playerPlaying = false;
        // Makes the check below seek even if the target equals the last paused position, as the
        // player has moved since.
        lastPausedSeek = -1.0;
    }
    if (std::abs (target - lastPausedSeek) > 0.0005)
    {
        player.seek (target);
        lastPausedSeek = target;
    }
}

// Counts whole frames at the rounded rate, so 29.97 fps is counted as 30. At 25 fps, 3661.5 s is
// frame 91537, shown as 01:01:01:12. The small added term keeps a product just under a whole frame
// from dropping to the one before.
juce::String VideoViewer::defaultTimecode (double seconds, double fps)
{
    const juce::int64 n = juce::jmax ((juce::int64) 1, (juce::int64) std::llround (fps));
    const auto f = (juce::int64) std::floor ((double) n * juce::jmax (seconds, 0.0) + 0.000001);
    const auto s = f / n;
    return juce::String::formatted ("%02d:%02d:%02d:%02d", (int) (s / 3600), (int) ((s / 60) % 60), (int) (s % 60),
                                    (int) (f % n));
}

// A negative target means no countdown; at least one beep is counted.
void VideoViewer::setCountdown (double target, int beeps)
{
    countdownTarget = target;
    countdownBeeps = juce::jmax (1, beeps);
    updateCountOverlay();
    repaint();
}

// Gives the number to show, or 0 for none. With target 10 and 3 beeps, 7.0 gives 3, 8.5 gives 2,
// 9.99 gives 1, and 10.0 gives 0.
int VideoViewer::remainingCountdown() const
{
    if (! transportPlaying || countdownTarget < 0.0 || time < countdownTarget - countdownBeeps || time >= countdownTarget)
        return 0;
    return (int) std::ceil (countdownTarget - time);
}

void VideoViewer::updateCountOverlay()
{
    const int n = remainingCountdown();
    // Hiding the viewer does not hide a separate window, hence the isShowing check.
    if (video == nullptr || ! isShowing() || n <= 0)
    {
        if (overlay != nullptr)
            overlay->setVisible (false);
        return;
    }

    if (overlay == nullptr)
    {
        overlay = std::make_unique<CountOverlay>();
        overlay->setOpaque (false);
        overlay->setInterceptsMouseClicks (false, false);
    }

    const auto picture = pictureArea();
    const int side = juce::jmin (200, picture.getWidth(), picture.getHeight());
    // A desktop window is placed in screen coordinates, so this is redone on each update and
    // follows the viewer when it moves.
    overlay->setBounds (localAreaToGlobal (juce::Rectangle<int> (side, side).withCentre (picture.getCentre())));
    if (! overlay->isOnDesktop())
        overlay->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    // Redrawn only when the number changes, not on every tick.
    if (overlay->number != n)
    {
        overlay->number = n;
        overlay->repaint();
    }
    overlay->setVisible (true);
    overlay->setAlwaysOnTop (true);
}

void VideoViewer::CountOverlay::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (area);
    g.setColour (juce::Colour (0xffffc94du));
    g.setFont (juce::Font (area.getHeight() * 0.6f, juce::Font::bold));
    g.drawText (juce::String (number), area, juce::Justification::centred, false);
}

// Only records the state and relabels the button; the button's click goes out through
// onToggleDetached.
void VideoViewer::setDetached (bool shouldBeDetached)
{
    detached = shouldBeDetached;
    detachButton.setButtonText (detached ? TRANS ("AGGANCIA") : TRANS ("STACCA"));
    detachButton.setTooltip (detached ? TRANS ("Riporta il video nella finestra principale")
                                      : TRANS ("Apre il video in una finestra separata (spostabile su un altro schermo)"));
    repaint();
}

//==============================================================================
double VideoViewer::frameLength() const
{
    // Assumes 25 fps without a film, and counts rates below 1 as 1 so that the division is always
    // defined.
    return 1.0 / juce::jmax (video != nullptr ? video->fps : 25.0, 1.0);
}

juce::String VideoViewer::offsetText (double seconds)
{
    const auto ms = std::llround (seconds * 1000.0);
    return (ms > 0 ? "+" : "") + juce::String (ms) + " ms";
}

void VideoViewer::updateOffsetLabel()
{
    // Sent without notification, otherwise setting the text would come back through
    // commitOffsetText as an edit.
    offsetField.setText (offsetText (video != nullptr ? video->offset.load() : 0.0), juce::dontSendNotification);
    for (juce::Component* control : { static_cast<juce::Component*> (&frameEarlierButton), static_cast<juce::Component*> (&msEarlierButton),
                                      static_cast<juce::Component*> (&msLaterButton), static_cast<juce::Component*> (&frameLaterButton),
                                      static_cast<juce::Component*> (&resetButton), static_cast<juce::Component*> (&offsetField) })
        control->setEnabled (video != nullptr);
}

// Does not store the offset itself: the handler is given the value, and the field then shows what
// the asset holds, whether or not it was taken as given.
void VideoViewer::changeOffset (double newOffset)
{
    if (video == nullptr || onOffsetChanged == nullptr)
        return;
    onOffsetChanged (newOffset);
    updateOffsetLabel();
}

void VideoViewer::commitOffsetText()
{
    if (video == nullptr || onOffsetChanged == nullptr)
        return;
    // Drops the unit and accepts a decimal comma: "+12,5 ms" becomes "+12.5", then 0.0125 s. Text
    // without digits counts as 0.
    const auto typed = offsetField.getText().retainCharacters ("-+0123456789.,").replaceCharacter (',', '.');
    changeOffset (typed.getDoubleValue() / 1000.0);
}

void VideoViewer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (video != nullptr && onToggleFullScreen != nullptr && pictureArea().contains (e.getPosition()))
        onToggleFullScreen();
}

//==============================================================================
int VideoViewer::cueBandHeight (int fontPx)
{
    // Two lines at 1.3 times the font size plus 44 pixels: a font of 20 gives 52 + 44 = 96.
    return (int) std::lround (fontPx * 1.3 * 2.0) + 44;
}

int VideoViewer::leastHeight() const
{
    // The 2 * 8 matches the vertical margins that pictureArea takes off; change them together.
    return headerHeight + bottomBarHeight + (showCueOverlay ? cueBandHeight (dialogueFontPx) : 0) + 2 * 8 + leastPictureHeight;
}

juce::Rectangle<int> VideoViewer::bottomBarArea() const
{
    return getLocalBounds().removeFromBottom (bottomBarHeight);
}

juce::Rectangle<int> VideoViewer::cueBandArea() const
{
    if (! showCueOverlay)
        return {};
    auto above = getLocalBounds().withTrimmedBottom (bottomBarHeight);
    return above.removeFromBottom (juce::jmin (cueBandHeight (dialogueFontPx), above.getHeight()));
}

juce::Rectangle<int> VideoViewer::pictureArea() const
{
    auto area = getLocalBounds();
    area.removeFromTop (headerHeight);
    area.removeFromBottom (bottomBarHeight);
    if (showCueOverlay)
        area.removeFromBottom (cueBandHeight (dialogueFontPx));
    // Margins shrink with a small pane so that the area never turns negative.
    area = area.reduced (juce::jmin (10, area.getWidth() / 2), juce::jmin (8, area.getHeight() / 2));

    if (video == nullptr || video->width <= 0 || video->height <= 0)
        return area;

    const double aspect = (double) video->width / video->height;
    int w = area.getWidth(), h = (int) std::lround (w / aspect);
    // Fits the width first, then the height if that is too tall: a 16:9 film in 800 x 400 would
    // need 450 rows, so it becomes 711 x 400.
    if (h > area.getHeight())
    {
        h = area.getHeight();
        w = (int) std::lround (h * aspect);
    }
    return juce::Rectangle<int> (juce::jmax (1, w), juce::jmax (1, h)).withCentre (area.getCentre());
}

void VideoViewer::resized()
{
    player.setBounds (pictureArea());

    auto header = juce::Rectangle<int> (0, 5, getWidth(), 24).withTrimmedRight (juce::jmin (8, getWidth()));
    fullScreenButton.setBounds (header.removeFromRight (juce::jmin (112, header.getWidth())));
    header.removeFromRight (juce::jmin (6, header.getWidth()));
    detachButton.setBounds (header.removeFromRight (juce::jmin (86, header.getWidth())));

    const auto bar = bottomBarArea();
    auto row = juce::Rectangle<int> (0, bar.getY() + 22, getWidth(), juce::jmax (0, bar.getHeight() - 30));
    row.removeFromRight (juce::jmin (12, row.getWidth()));
    // Places controls from right to left, each width capped at what remains, so in a narrow pane
    // the leftmost ones shrink to nothing first.
    auto next = [&row] (int width) { return row.removeFromRight (juce::jmin (width, row.getWidth())); };
    resetButton.setBounds (next (30));
    next (6);
    frameLaterButton.setBounds (next (34));
    msLaterButton.setBounds (next (30));
    offsetField.setBounds (next (84));
    msEarlierButton.setBounds (next (30));
    frameEarlierButton.setBounds (next (34));
}

} // namespace vesk
