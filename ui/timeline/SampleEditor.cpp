/*
 * Edits the audio of one clip: the mouse selects a range, the buttons send range operations to the
 * project, audition the selection in a loop or split the clip at its attacks. Selection, anchor
 * and attack points are samples counted from the clip's start; clip->start is added when they go
 * to the transport or to sliceClip. viewStart and samplesPerPixel tie them to pixels. The clip is
 * looked up afresh through editedClip, which gives null once its session has been replaced.
 * Project changes and a 20 Hz timer repaint the view, and the timer also closes an audition that
 * was ended elsewhere.
 */
#include "ui/timeline/SampleEditor.h"

#include "engine/AudioEngine.h"
#include "processing/AttackSlices.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk
{

namespace
{
constexpr int margin = 8;
// The display begins below the two button lines (6 to 66) and the hint (70 to 88).
constexpr int areaTop = 94;
constexpr double attackSpacingSeconds = 0.08;

struct ButtonRow
{
    juce::String text;
    int line, x, width;   // line 1 or 2 of the controls
    juce::String tooltip;
};

/** The buttons' texts, lines, x, widths and tooltips, in ButtonId order. */
std::array<ButtonRow, SampleEditor::numButtons> buttonRows()
{
    // The order follows the enum and not the screen: the array index is cast to ButtonId on a
    // click, so a row moved here would run another button's action.
    return { {
        { TRANS ("SPETTROGRAMMA"), 1, 8, 118,
          TRANS ("Alterna fra forma d'onda e spettrogramma (frequenze verso l'alto, colore = livello): si vedono sibilanti, rumori e colpi di vento") },
        { TRANS ("TUTTO"), 1, 130, 52,
          TRANS ("Seleziona tutto il clip") },
        { TRANS ("ASCOLTA"), 1, 248, 70,
          TRANS ("Ascolta la selezione (o tutto il clip) in ciclo; ferma con Spazio") },
        { TRANS ("ADATTA"), 1, 186, 58,
          TRANS ("Mostra tutto il clip") },
        { TRANS ("GUADAGNO"), 2, 8, 80,
          TRANS ("Cambia il livello della selezione dei dB scritti qui accanto") },
        { TRANS ("NORMALIZZA"), 2, 142, 92,
          TRANS ("Porta il picco della selezione a -1 dBFS") },
        { TRANS ("FADE IN"), 2, 238, 62,
          TRANS ("Dissolvenza in crescendo sulla selezione") },
        { TRANS ("FADE OUT"), 2, 304, 70,
          TRANS ("Dissolvenza in calando sulla selezione") },
        { TRANS ("ATTACCHI"), 1, 338, 78,
          TRANS ("Mostra i punti di attacco (dove il suono parte all'improvviso): la barra accanto regola la sensibilita'") },
        { TRANS ("DIVIDI"), 1, 524, 62,
          TRANS ("Divide il clip nei punti di attacco mostrati: ogni sillaba o colpo diventa un clip (un solo passo di undo)") },
        { TRANS ("SILENZIO"), 2, 378, 70,
          TRANS ("Azzera la selezione (taglia un colpo di tosse, un click)") },
        { TRANS ("REVERSE"), 2, 452, 68,
          TRANS ("Inverte la selezione nel tempo") },
        { TRANS ("INVERTI"), 2, 524, 66,
          TRANS ("Inverte la polarita' della selezione") },
        { TRANS ("TOGLI DC"), 2, 594, 72,
          TRANS ("Toglie l'offset di continua dalla selezione") },
    } };
}
} // namespace

bool GainField::keyPressed (const juce::KeyPress& key)
{
    // Space is reported as not handled, so JUCE offers it to the parent components instead of
    // typing it into the field.
    return key.getKeyCode() != juce::KeyPress::spaceKey && juce::TextEditor::keyPressed (key);
}

//==============================================================================
SampleEditor::SampleEditor (Project& p, AudioEngine& e, juce::int64 id, std::function<void (const juce::String&)> s)
    : project (p), engine (e), clipId (id), generation (p.getGeneration()), status (std::move (s))
{
    // The controls are set up before setSize, which calls resized at once; that lays them out and
    // makes the first fit of the clip to the width.
    setUpControls();
    project.addChangeListener (this);
    startTimerHz (20);
    setSize (980, 480);
}

SampleEditor::~SampleEditor()
{
    // The audition goes with its editor.
    if (auditionPlays())
        engine.transport.stop();
    // This may call loopChanged, so whatever that callback uses must still exist when the editor
    // is destroyed.
    endAudition();
    project.removeChangeListener (this);
}

const Clip* SampleEditor::editedClip() const
{
    // In another generation the same id could belong to a different clip, so it is looked up only
    // in the session the editor was opened on.
    return project.getGeneration() == generation ? project.findClip (clipId) : nullptr;
}

void SampleEditor::setUpControls()
{
    scroller.addListener (this);
    addAndMakeVisible (scroller);

    const auto rows = buttonRows();
    for (int i = 0; i < numButtons; ++i)
    {
        auto& b = buttons[(size_t) i];
        b.setButtonText (rows[(size_t) i].text);
        b.setTooltip (rows[(size_t) i].tooltip);
        // A click leaves the keyboard focus where it was, so the button does not take the keys
        // that follow.
        b.setWantsKeyboardFocus (false);
        b.setMouseClickGrabsKeyboardFocus (false);
        b.onClick = [this, i] { buttonClicked ((ButtonId) i); };
        addAndMakeVisible (b);
    }
    // These two flip their state before onClick runs, so buttonClicked and recomputeAttacks read
    // the new state.
    buttons[spectrogramButton].setClickingTogglesState (true);
    buttons[attacksButton].setClickingTogglesState (true);

    gainEditor.setText ("-6", false);
    gainEditor.setJustification (juce::Justification::centred);
    gainEditor.setInputRestrictions (6, "-+0123456789.,");
    addAndMakeVisible (gainEditor);

    sensitivity.setSliderStyle (juce::Slider::LinearHorizontal);
    sensitivity.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    sensitivity.setRange (0.0, 1.0, 0.01);
    sensitivity.setValue (0.5, juce::dontSendNotification);
    sensitivity.onValueChange = [this] {
        recomputeAttacks();
        repaint();
    };
    addAndMakeVisible (sensitivity);

    hint.setText (TRANS ("Trascina per selezionare, rotellina per scorrere, Ctrl + rotellina per lo zoom. Le elaborazioni agiscono solo sulla selezione e si annullano con Modifica > Annulla."),
                  juce::dontSendNotification);
    hint.setFont (juce::Font (11.0f));
    hint.setColour (juce::Label::textColourId, theme::colourTable.dim);
    addAndMakeVisible (hint);
}

//==============================================================================
void SampleEditor::buttonClicked (ButtonId id)
{
    const auto* clip = editedClip();
    switch (id)
    {
        case spectrogramButton:
            spectrogram = buttons[spectrogramButton].getToggleState();
            spectrogramImage = {};
            repaint();
            break;
        case allButton:
            if (clip != nullptr)
            {
                selectionStart = 0;
                selectionEnd = clip->length;
                repaint();
            }
            break;
        case fitButton:
            if (clip != nullptr)
            {
                samplesPerPixel = fitSamplesPerPixel (*clip);
                viewStart = 0.0;
                updateScrollBar();
                repaint();
            }
            break;
        case listenButton:
            listen();
            break;
        case attacksButton:
            recomputeAttacks();
            repaint();
            break;
        case splitButton:
            splitAtAttacks();
            break;
        case gainButton:
            // A decimal comma is accepted: "-3,5" gives -3.5 dB.
            applyRange (ProjectClipRenders::RangeOp::Gain, gainEditor.getText().replaceCharacter (',', '.').getDoubleValue());
            break;
        case normaliseButton: applyRange (ProjectClipRenders::RangeOp::Normalize, -1.0); break;
        case fadeInButton:    applyRange (ProjectClipRenders::RangeOp::FadeIn, 0.0); break;
        case fadeOutButton:   applyRange (ProjectClipRenders::RangeOp::FadeOut, 0.0); break;
        case silenceButton:   applyRange (ProjectClipRenders::RangeOp::Silence, 0.0); break;
        case reverseButton:   applyRange (ProjectClipRenders::RangeOp::Reverse, 0.0); break;
        case invertButton:    applyRange (ProjectClipRenders::RangeOp::Invert, 0.0); break;
        case removeDcButton:  applyRange (ProjectClipRenders::RangeOp::RemoveDc, 0.0); break;
        case numButtons:
        default:
            break;
    }
}

bool SampleEditor::applyRange (ProjectClipRenders::RangeOp operation, double value)
{
    if (editedClip() == nullptr)
    {
        if (status != nullptr)
            status (TRANS ("Il clip non c'e' piu'."));
        return false;
    }

    // A plain click leaves -1 here, and a range of one sample counts as no selection. A drag to
    // the left puts the end before the start, hence the absolute difference here and the min and
    // max in the call below.
    if (selectionStart < 0 || std::abs (selectionEnd - selectionStart) <= 1)
    {
        if (status != nullptr)
            status (TRANS ("Seleziona prima una porzione di audio."));
        return false;
    }

    // The callback holds a weak reference, so an error that arrives after the editor is gone is
    // dropped. The true returned below means that the request was handed over, not that the render
    // succeeded.
    project.renders().processRange (clipId, std::min (selectionStart, selectionEnd), std::max (selectionStart, selectionEnd),
                          operation, value, project.files().mediaFolder ("Elaborati"),
                          [weak = juce::WeakReference<SampleEditor> (this)] (const juce::String& error) {
                              if (weak != nullptr && error.isNotEmpty() && weak->status != nullptr)
                                  weak->status (error);
                          });
    return true;
}

void SampleEditor::listen()
{
    // The same button stops a running audition.
    if (auditionPlays())
    {
        engine.transport.stop();
        endAudition();
        return;
    }
    // One the transport or the user has ended gives its loop back first.
    endAudition();

    const auto* clip = editedClip();
    if (clip == nullptr)
        return;

    // Without a selection the whole clip is played.
    juce::int64 from = 0, to = clip->length;
    if (selectionStart >= 0)
    {
        from = std::min (selectionStart, selectionEnd);
        to = std::max (selectionStart, selectionEnd);
    }

    auto& transport = engine.transport;
    // Must be read before setLoop replaces it, as endAudition gives it back. With the clip at
    // 480000 and a selection from 4800 to 9600, the audition loops from 484800 to 489600. An empty
    // range sets the loop switched off.
    loopBeforeAudition = loopNow();
    transport.setLoop (clip->start + from, clip->start + to, from < to);
    // Read back from the transport rather than computed, so later comparisons use what it really
    // holds.
    auditionLoop = loopNow();
    transport.locate (std::max ((juce::int64) 0, clip->start + from));
    transport.play();   // clears a timed stop: the loop plays until the user stops it
    auditioning = true;
    buttons[listenButton].setButtonText (TRANS ("STOP"));
    if (loopChanged != nullptr)
        loopChanged();
}

SampleEditor::LoopState SampleEditor::loopNow() const
{
    const auto& transport = engine.transport;
    return { transport.loopStart(), transport.loopEnd(), transport.isLooping() };
}

bool SampleEditor::auditionPlays() const
{
    // Playing is not enough: once the loop's range or switch differs from what the audition set,
    // the playback counts as the user's own and the destructor leaves it running.
    const auto now = loopNow();
    return auditioning && engine.transport.isPlaying() && now.start == auditionLoop.start
        && now.end == auditionLoop.end && now.on == auditionLoop.on;
}

void SampleEditor::endAudition()
{
    if (! auditioning)
        return;
    // Cleared before setLoop and loopChanged, so a call that comes back here through them returns
    // at once.
    auditioning = false;

    // A loop range set meanwhile stays; so does a switch the user turned.
    const auto now = loopNow();
    // If looping was off before the audition switched it on, it goes off again here; if the user
    // switched it off during the audition, it stays off even when it was on before.
    if (now.start == auditionLoop.start && now.end == auditionLoop.end)
        engine.transport.setLoop (loopBeforeAudition.start, loopBeforeAudition.end,
                                  now.on == auditionLoop.on ? loopBeforeAudition.on : now.on);
    buttons[listenButton].setButtonText (TRANS ("ASCOLTA"));
    if (loopChanged != nullptr)
        loopChanged();
}

void SampleEditor::recomputeAttacks()
{
    // Cleared first, so with the button off or the clip gone no old points remain for
    // splitAtAttacks to use.
    attackPoints.clear();
    if (buttons[attacksButton].getToggleState() && editedClip() != nullptr)
        attackPoints = clipAttacks (project, clipId, sensitivity.getValue(), attackSpacingSeconds);
}

void SampleEditor::splitAtAttacks()
{
    const auto* clip = editedClip();
    if (attackPoints.empty() || clip == nullptr)
    {
        if (status != nullptr)
            status (TRANS ("Prima mostra i punti di attacco: nessuno trovato."));
        return;
    }

    // The shift works on a copy, as attackPoints must stay relative to the clip: an attack at 2400
    // in a clip starting at 48000 is cut at 50400.
    auto positions = attackPoints;
    for (auto& p : positions)
        p += clip->start;
    project.clips().sliceClip (clipId, std::move (positions));
}

//==============================================================================
juce::Rectangle<int> SampleEditor::displayArea() const
{
    // The 140 px are the 94 above the display and 46 below it, where the scroll bar sits: at a
    // height of 480 the display ends at 434 and the bar starts at 440.
    return { margin, areaTop, std::max (0, getWidth() - 2 * margin), std::max (0, getHeight() - 140) };
}

double SampleEditor::fitSamplesPerPixel (const Clip& clip) const
{
    // A clip of 241000 samples in a 980 px wide editor gives 241000 / 964 = 250. The floor of 100
    // px avoids a division by zero before the editor has a width, and very short clips stop at
    // 0.5.
    return std::max (0.5, (double) clip.length / std::max (100, getWidth() - 2 * margin));
}

juce::int64 SampleEditor::sampleAt (float x) const
{
    // The inverse of xOf, up to rounding: at 100 samples per pixel and viewStart 2000, x = 58 is
    // sample 7000. The result can lie outside the clip, so the mouse methods clamp it.
    return (juce::int64) std::llround ((x - margin) * samplesPerPixel + viewStart);
}

float SampleEditor::xOf (double sample) const
{
    return (float) ((sample - viewStart) / samplesPerPixel + margin);
}

void SampleEditor::zoomAround (float x, double factor)
{
    const auto old = samplesPerPixel;
    // Zooming in stops at 0.02 samples per pixel, zooming out at one and a half times the fitted
    // scale.
    auto wanted = old * factor;
    if (wanted < 0.02)
        wanted = 0.02;
    else if (const auto* clip = editedClip())
        wanted = std::min (wanted, 1.5 * fitSamplesPerPixel (*clip));

    samplesPerPixel = wanted;
    // Keeps the sample under x in place: with x = 108, viewStart 0 and a step from 100 to 80
    // samples per pixel, viewStart becomes 10000 - 8000 = 2000, and x still shows sample 10000.
    // updateScrollBar may then shift the view to keep it within the clip.
    viewStart = (x - margin) * old + viewStart - (x - margin) * samplesPerPixel;
    updateScrollBar();
    repaint();
}

void SampleEditor::updateScrollBar()
{
    const auto* clip = editedClip();
    if (clip == nullptr)
        return;

    const auto length = (double) clip->length;
    const auto visible = std::max (0, getWidth() - 2 * margin) * samplesPerPixel;
    // The view may not run past the clip's end: 480000 samples with 96400 visible allow a start up
    // to 383600. When more than the clip is visible, the start is 0.
    viewStart = juce::jlimit (0.0, std::max (0.0, length - visible), viewStart);
    // No notification is sent, so setting the bar does not come back through scrollBarMoved.
    scroller.setRangeLimits (0.0, std::max (visible, length), juce::dontSendNotification);
    scroller.setCurrentRange (viewStart, visible, juce::dontSendNotification);
}

void SampleEditor::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    viewStart = newRangeStart;
    repaint();
}

//==============================================================================
void SampleEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto area = displayArea();
    // Remembered for the whole gesture: mouseDrag ignores a drag whose press fell outside the
    // display.
    pressInArea = e.x >= area.getX() && e.x < area.getRight() && e.y >= area.getY() && e.y < area.getBottom();
    if (! pressInArea)
        return;

    const auto* clip = editedClip();
    const auto length = clip != nullptr ? clip->length : (juce::int64) 0;
    // Clamped to the clip, so a press beyond its last sample anchors at its end; with no clip the
    // anchor is 0.
    anchor = juce::jlimit ((juce::int64) 0, length, sampleAt ((float) e.x));
    // A press drops the old selection, and until a drag makes a new one the clip counts as
    // unselected.
    selectionStart = selectionEnd = -1;
    if (clip != nullptr)
        engine.transport.locate (std::max ((juce::int64) 0, clip->start + anchor));
    repaint();
}

void SampleEditor::mouseDrag (const juce::MouseEvent& e)
{
    // A drag selects only from a press in the display, where the anchor was set.
    if (! pressInArea || e.getDistanceFromDragStart() <= 2)
        return;

    const auto* clip = editedClip();
    if (clip == nullptr)
        return;

    // The first 2 px of movement are ignored above, so a slightly shaky click does not become a
    // selection. Dragging left of the anchor leaves the end smaller than the start, which
    // applyRange and listen put in order.
    selectionStart = anchor;
    selectionEnd = juce::jlimit ((juce::int64) 0, clip->length, sampleAt ((float) e.x));
    repaint();
}

void SampleEditor::mouseUp (const juce::MouseEvent&) {}

void SampleEditor::setSelection (juce::int64 start, juce::int64 end)
{
    const auto* clip = editedClip();
    if (clip == nullptr)
        return;

    // Both ends are clamped but not sorted, as the methods that use the selection accept either
    // order.
    selectionStart = juce::jlimit ((juce::int64) 0, clip->length, start);
    selectionEnd = juce::jlimit ((juce::int64) 0, clip->length, end);
    repaint();
}

void SampleEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE reports the double click after its second press, which has just cleared the selection,
    // so the whole clip set here is what remains.
    if (const auto* clip = editedClip())
    {
        selectionStart = 0;
        selectionEnd = clip->length;
        repaint();
    }
}

void SampleEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCtrlDown() || e.mods.isCommandDown())
    {
        // One step in and one step out cancel each other, as 0.8 * 1.25 = 1, unless a zoom limit
        // cuts in.
        zoomAround ((float) e.x, wheel.deltaY > 0.0f ? 0.8 : 1.25);
        return;
    }

    const auto d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : -wheel.deltaY;
    // A wheel movement of 1.0 scrolls by 200 px at whatever zoom: at 100 samples per pixel, 0.1
    // moves the view by 2000 samples.
    viewStart -= d * 200.0 * samplesPerPixel;
    updateScrollBar();
    repaint();
}

void SampleEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // Spreading the fingers gives a factor above 1 and so fewer samples per pixel. The floor of
    // 0.2 avoids a division by zero and limits one step to zooming out five times.
    zoomAround ((float) e.x, 1.0 / std::max (scaleFactor, 0.2f));
}

//==============================================================================
void SampleEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Both lines shrink to nothing in a low editor instead of getting negative heights: at h = 30
    // the first is 18 px high and the second 0.
    const auto height1 = std::min (28, std::max (0, h - 12));
    const auto y2 = 6 + height1 + 4;
    const auto height2 = std::min (28, std::max (0, h - 12 - height1 - 4));

    const auto rows = buttonRows();
    for (int i = 0; i < numButtons; ++i)
    {
        const auto& row = rows[(size_t) i];
        buttons[(size_t) i].setBounds (row.x, row.line == 1 ? 6 : y2, row.width, row.line == 1 ? height1 : height2);
    }
    // These two fill gaps left in the button table: the slider lies between ATTACCHI, which ends
    // at 416, and DIVIDI at 524; the field between GUADAGNO, ending at 88, and NORMALIZZA at 142.
    sensitivity.setBounds (420, 6, 100, height1);
    gainEditor.setBounds (92, y2, 46, height2);

    spectrogramImage = {};

    // Only the first layout with a usable width fits the clip; later resizes keep the zoom the
    // user chose.
    if (! fittedOnce && w - 2 * margin > 100)
    {
        fittedOnce = true;
        if (const auto* clip = editedClip())
            samplesPerPixel = std::max (0.5, (double) clip->length / (w - 2 * margin));
    }

    hint.setBounds (margin, 70, std::max (0, w - 2 * margin), 18);
    scroller.setBounds (margin, h - 26 - 14, std::max (0, w - 2 * margin), 14);
    updateScrollBar();
}

void SampleEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The exchange empties sessionGone before calling it, so it runs at most once however many
    // messages follow.
    if (project.getGeneration() != generation && sessionGone != nullptr)
        std::exchange (sessionGone, nullptr)();

    // A change message does not say what changed, so the image and the attack points are both
    // renewed, and the scroll range follows a new clip length.
    spectrogramImage = {};
    recomputeAttacks();
    updateScrollBar();
    repaint();
}

// Runs every 50 ms, so the earlier loop and the ASCOLTA text come back shortly after playback
// stops, without a callback from the transport.
void SampleEditor::timerCallback()
{
    // Space, the transport's stop or another loop ended the audition.
    if (auditioning && ! auditionPlays())
        endAudition();
    repaint();
}

} // namespace vesk
