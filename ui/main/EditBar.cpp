/*
 * Draws and lays out the strip of tool buttons, edit commands and view sliders above the timeline.
 * A click on a tool or a slider move leaves through the callbacks onToolSelected, onTrackHeight,
 * onZoom and onFitHeights, while command buttons go through the application's command manager.
 * State comes back in through setActiveTool, setEditModeText, showTrackHeight and showZoom, which
 * change the controls without notifying, so the two directions cannot chase each other. resized()
 * shares out the width from one running budget and records the separator and label positions that
 * paint() then uses.
 */
#include "ui/main/EditBar.h"

#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/main/CommandIds.h"

#include <cmath>

namespace vesk
{

namespace
{

// The text is looked up when a button is built, so it stays in the language active at that moment.
// The switch has no default, which lets a compiler warn when a new tool lacks its text.
juce::String translatedToolTip (Tool tool)
{
    switch (tool)
    {
        case Tool::select: return TRANS ("Selezione (V): seleziona, sposta e rifila i clip. Ctrl + trascina su una traccia: seleziona la porzione e la mette in loop");
        case Tool::blade: return TRANS ("Lama (B): clic su un clip per dividerlo. Maiusc: divide tutte le tracce");
        case Tool::slip: return TRANS ("Slip (Y): trascina per scorrere il contenuto dentro il clip senza spostarlo");
        case Tool::hand: return TRANS ("Mano (H): trascina per spostare la vista");
        case Tool::zoom: return TRANS ("Zoom (Z): clic per ingrandire, Alt + clic per ridurre, trascina per zoomare su un'area");
        case Tool::automation: return TRANS ("Automazione (U): clic su una traccia per aggiungere un punto alla curva mostrata (VOL, PAN, SEND A o SEND B: si cambia dal pulsante nell'intestazione della traccia), trascina per spostarlo, clic destro per eliminarlo");
        case Tool::stretch: return TRANS ("Stretch (E): trascina il bordo di un clip per allungarlo o accorciarlo; l'audio si adatta senza cambiare il tono e il bordo si aggancia ai cue");
        case Tool::range: return TRANS ("Range (X): trascina per scegliere un intervallo di tempo su una o piu' tracce. Poi Modifica > Range: dividi, elimina, rimuovi (chiude il vuoto), tieni solo il range");
        case Tool::mute: return TRANS ("Mute (K): clic su un clip per silenziarlo o riattivarlo (su un take ZEV lo rende quello attivo)");
        case Tool::erase: return TRANS ("Gomma (G): clic su un clip per eliminarlo. In modalita' Ripple o Shuffle il vuoto si chiude");
        case Tool::comp: return TRANS ("Comp (C): su un clip di una traccia con piu' take sovrapposti trascina un intervallo: quel take diventa quello che suona li', gli altri si silenziano");
        case Tool::timeWarp: return TRANS ("Time Warp (O): clic su un clip per mettere un punto sulla parola, trascinalo dove deve arrivare. Invio applica (il resto si adatta senza cambiare il tono), Esc annulla, Alt + clic toglie un punto");
        case Tool::scrub: return TRANS ("Scrub (J): trascina sulle tracce per ascoltare a scatti la posizione, come muovendo il nastro a mano. Anche Alt + trascina sul righello");
        case Tool::clipEnvelope: return TRANS ("Inviluppo del clip (D): clic su un clip per mettere un punto di guadagno (in alto +12 dB, la riga chiara e' 0 dB), trascina per spostarlo, Alt + clic lo toglie. Serve per abbassare un respiro o un colpo di vento solo in quel punto");
    }
    return {};
}

// The order on the bar, which is independent of the order in the enum. The first entry is the tool
// lit at the start.
constexpr Tool displayOrder[] { Tool::select, Tool::blade, Tool::slip, Tool::stretch, Tool::hand,
                                Tool::zoom, Tool::range, Tool::mute, Tool::erase, Tool::comp,
                                Tool::timeWarp, Tool::clipEnvelope, Tool::scrub, Tool::automation };

} // namespace

//==============================================================================
ToolButton::ToolButton (Tool toolToShow)
    : juce::Button ({}), tool (toolToShow)
{
    // The shared group keeps one tool lit at a time: clicking a button lights it and JUCE switches
    // the others off.
    setRadioGroupId (radioGroup);
    setClickingTogglesState (true);
    // Together with the next line this leaves the keyboard focus where it was, so single-key
    // shortcuts keep reaching the component in use.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTooltip (translatedToolTip (tool));
}

void ToolButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& c = theme::colourTable;
    const auto lit = getToggleState();
    auto face = lit ? c.blue : c.panelHi;
    // The hover tint is dropped while the button is pressed, leaving that look to the pressed
    // face.
    if (highlighted && ! down)
        face = face.brighter (0.1f);

    // paintButtonFace returns the area left inside the face, and the icon is centred in that area
    // rather than in the full bounds.
    const auto inner = theme::paintButtonFace (g, getLocalBounds().toFloat(), face, 6.0f, lit, down, c.blue.brighter (0.5f));
    // The icon is a square 56 percent as high as the inner area: 25 pixels of height give one of
    // 14.
    const auto side = inner.getHeight() * 0.56f;
    paintIcon (g, tool, juce::Rectangle<float> (side, side).withCentre (inner.getCentre()), lit ? juce::Colours::white : c.text);
}

// The shapes are given as fractions of s, with 0, 0 at its top left and 1, 1 at its bottom right,
// so one set of numbers serves all sizes.
void ToolButton::paintIcon (juce::Graphics& g, Tool tool, juce::Rectangle<float> s, juce::Colour colour)
{
    const auto w = s.getWidth();
    // Both fractions are multiplied by the width, so s has to be square for the icon to fill it
    // without spilling over.
    const auto at = [s, w] (float fx, float fy) { return juce::Point<float> (s.getX() + fx * w, s.getY() + fy * w); };
    // Lines get 9 percent of the width but at least 1.2 pixels, so they stay visible in icons
    // narrower than about 13 pixels.
    const auto stroke = std::max (1.2f, w * 0.09f);
    const auto line = [&] (float x1, float y1, float x2, float y2) {
        g.drawLine ({ at (x1, y1), at (x2, y2) }, stroke);
    };
    const auto dot = [&] (float fx, float fy, float r) {
        const auto p = at (fx, fy);
        g.fillEllipse (p.x - r * w, p.y - r * w, 2.0f * r * w, 2.0f * r * w);
    };
    // Joins the corners in order and leaves the path open. The list needs at least one point,
    // since the first is read without a check.
    const auto pathThrough = [] (std::initializer_list<juce::Point<float>> corners) {
        juce::Path shape;
        shape.startNewSubPath (*corners.begin());
        for (auto corner = corners.begin() + 1; corner != corners.end(); ++corner)
            shape.lineTo (*corner);
        return shape;
    };
    // Closes and fills the outline, while polyline below strokes it and leaves the ends open.
    const auto polygon = [&] (std::initializer_list<juce::Point<float>> corners) {
        auto shape = pathThrough (corners);
        shape.closeSubPath();
        g.fillPath (shape);
    };
    const auto polyline = [&] (std::initializer_list<juce::Point<float>> corners) {
        g.strokePath (pathThrough (corners), juce::PathStrokeType (stroke));
    };
    const auto triangle = [&] (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c) { polygon ({ a, b, c }); };

    // Set once for all the cases, as the helpers draw with the current colour.
    g.setColour (colour);

    switch (tool)
    {
        case Tool::select:
            polygon ({ at (0.22f, 0.05f), at (0.22f, 0.85f), at (0.42f, 0.66f), at (0.56f, 0.95f), at (0.68f, 0.89f),
                       at (0.54f, 0.61f), at (0.80f, 0.59f) });
            break;
        case Tool::blade:
            line (0.5f, 0.2f, 0.5f, 1.0f);
            // The two triangles meet at 0.5, 0.22, just over the top of the line, so handle and
            // blades join without a gap.
            triangle (at (0.2f, 0.0f), at (0.5f, 0.22f), at (0.2f, 0.44f));
            triangle (at (0.8f, 0.0f), at (0.5f, 0.22f), at (0.8f, 0.44f));
            break;
        case Tool::slip:
            g.fillRect (juce::Rectangle<float> (at (0.0f, 0.1f), at (0.14f, 0.9f)));
            g.fillRect (juce::Rectangle<float> (at (0.86f, 0.1f), at (1.0f, 0.9f)));
            line (0.3f, 0.5f, 0.7f, 0.5f);
            triangle (at (0.22f, 0.5f), at (0.36f, 0.36f), at (0.36f, 0.64f));
            triangle (at (0.78f, 0.5f), at (0.64f, 0.36f), at (0.64f, 0.64f));
            break;
        case Tool::hand:
            // Four fingers 0.14 wide start at 0.16, 0.34, 0.52 and 0.70; the two outer ones begin
            // 0.1 lower, which makes them shorter.
            for (int i = 0; i < 4; ++i)
                g.fillRoundedRectangle (juce::Rectangle<float> (at (0.16f + 0.18f * (float) i, 0.05f + (i == 0 || i == 3 ? 0.1f : 0.0f)),
                                                                at (0.30f + 0.18f * (float) i, 0.6f)),
                                        0.07f * w);
            // The palm starts at 0.45, above the finger ends at 0.6, so the shapes overlap and
            // read as one hand.
            g.fillRoundedRectangle (juce::Rectangle<float> (at (0.14f, 0.45f), at (0.86f, 1.0f)), 0.18f * w);
            break;
        case Tool::zoom:
            g.drawEllipse (juce::Rectangle<float> (at (0.05f, 0.05f), at (0.7f, 0.7f)), stroke);
            line (0.62f, 0.62f, 0.95f, 0.95f);
            line (0.22f, 0.375f, 0.53f, 0.375f);
            line (0.375f, 0.22f, 0.375f, 0.53f);
            break;
        case Tool::automation:
        {
            polyline ({ at (0.05f, 0.8f), at (0.35f, 0.3f), at (0.65f, 0.55f), at (0.95f, 0.15f) });
            // The same four points as the polyline above; the two lists have to change together or
            // the dots leave the curve.
            for (auto [fx, fy] : { std::pair { 0.05f, 0.8f }, { 0.35f, 0.3f }, { 0.65f, 0.55f }, { 0.95f, 0.15f } })
                dot (fx, fy, 0.09f);
            break;
        }
        case Tool::stretch:
        {
            g.fillRect (juce::Rectangle<float> (at (0.0f, 0.1f), at (0.12f, 0.9f)));
            g.fillRect (juce::Rectangle<float> (at (0.88f, 0.1f), at (1.0f, 0.9f)));
            juce::Path wave;
            wave.startNewSubPath (at (0.2f, 0.3f));
            // Twelve steps run from 0.2 to 0.8 across. A step turns the sine by 1.6 radians, about
            // a quarter of a cycle, so roughly three waves fit, swinging 0.12 around the height
            // 0.3.
            for (int i = 1; i <= 12; ++i)
            {
                const auto fx = 0.2f + 0.6f * (float) i / 12.0f;
                wave.lineTo (at (fx, 0.3f + 0.12f * std::sin ((float) i * 1.6f)));
            }
            g.strokePath (wave, juce::PathStrokeType (stroke * 0.8f));
            line (0.25f, 0.72f, 0.75f, 0.72f);
            triangle (at (0.18f, 0.72f), at (0.32f, 0.6f), at (0.32f, 0.84f));
            triangle (at (0.82f, 0.72f), at (0.68f, 0.6f), at (0.68f, 0.84f));
            break;
        }
        case Tool::range:
        {
            juce::Path rect;
            rect.addRectangle (juce::Rectangle<float> (at (0.05f, 0.2f), at (0.95f, 0.8f)));
            juce::Path dashed;
            // Dash and gap scale with the icon, so the pattern looks alike at any size.
            const float dashes[] { 0.12f * w, 0.08f * w };
            // The dashed result is already an outline of the dashes, which is why it is filled and
            // not stroked again.
            juce::PathStrokeType (stroke).createDashedStroke (dashed, rect, dashes, 2);
            g.fillPath (dashed);
            break;
        }
        case Tool::mute:
            g.setFont (juce::Font (w, juce::Font::bold));
            // The letter is as tall as the icon and the diagonal afterwards crosses it out, so the
            // drawing order matters.
            g.drawText ("M", s, juce::Justification::centred, false);
            line (0.0f, 1.0f, 1.0f, 0.0f);
            break;
        case Tool::erase:
            polygon ({ at (0.35f, 0.1f), at (0.9f, 0.1f), at (0.65f, 0.8f), at (0.1f, 0.8f) });
            line (0.0f, 0.95f, 1.0f, 0.95f);
            break;
        case Tool::comp:
            // Three overlapping takes: each bar lies 0.1 further right and 0.32 lower than the one
            // before, with tops at 0.08, 0.40 and 0.72 and a height of 0.2.
            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (juce::Rectangle<float> (at (0.05f + 0.1f * (float) i, 0.08f + 0.32f * (float) i),
                                                                at (0.75f + 0.1f * (float) i, 0.28f + 0.32f * (float) i)),
                                        0.05f * w);
            break;
        case Tool::timeWarp:
        {
            polyline ({ at (0.05f, 0.75f), at (0.35f, 0.75f), at (0.35f, 0.35f), at (0.65f, 0.35f), at (0.65f, 0.15f),
                        at (0.95f, 0.15f) });
            // The dots sit halfway up the two risers: 0.55 lies between 0.75 and 0.35, and 0.25
            // between 0.35 and 0.15.
            dot (0.35f, 0.55f, 0.09f);
            dot (0.65f, 0.25f, 0.09f);
            line (0.0f, 0.95f, 1.0f, 0.95f);
            break;
        }
        case Tool::scrub:
            line (0.5f, 0.15f, 0.5f, 1.0f);
            triangle (at (0.32f, 0.0f), at (0.68f, 0.0f), at (0.5f, 0.22f));
            // Three pairs of ticks leave the middle free for the play head line.
            for (auto fy : { 0.4f, 0.6f, 0.8f })
            {
                line (0.12f, fy, 0.32f, fy);
                line (0.68f, fy, 0.88f, fy);
            }
            break;
        case Tool::clipEnvelope:
            line (0.0f, 0.7f, 0.35f, 0.3f);
            line (0.35f, 0.3f, 0.65f, 0.6f);
            line (0.65f, 0.6f, 1.0f, 0.35f);
            // The dots cover the joints of the three segments, so their positions must match the
            // shared end points above.
            dot (0.35f, 0.3f, 0.11f);
            dot (0.65f, 0.6f, 0.11f);
            break;
    }
}

//==============================================================================
EditBar::EditBar (juce::ApplicationCommandManager& commands)
    : commandManager (commands),
      heightSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      zoomSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      fitButton (TRANS ("ADATTA"))
{
    // Builds the tools in display order. The vector owns the buttons through unique pointers, so
    // the raw pointer each click handler captures stays valid when the vector grows.
    for (auto tool : displayOrder)
    {
        auto button = std::make_unique<ToolButton> (tool);
        // The radio group switches the other buttons off with a click message of their
        // own: only the button that ends up lit chooses its tool.
        button->onClick = [this, tool, b = button.get()] {
            if (b->getToggleState() && onToolSelected)
                onToolSelected (tool);
        };
        addAndMakeVisible (*button);
        toolButtons.push_back (std::move (button));
    }
    // Lights the first tool without a notification, so onToolSelected is not called for the
    // initial choice.
    toolButtons.front()->setToggleState (true, juce::dontSendNotification);

    // Text, fixed width in pixels, command and tooltip of each button. The order also sets who
    // gets space first in resized(), and the edit mode row has to stay last because the
    // constructor picks it out by position.
    const struct
    {
        juce::String text;
        int width;
        int commandId;
        juce::String tip;
    } commandTable[] {
        { TRANS ("DIVIDI"), 62, CommandIds::splitAtPlayhead, TRANS ("Divide i clip alla testina (S)") },
        { TRANS ("DUPLICA"), 68, CommandIds::duplicateSelection, TRANS ("Duplica i clip selezionati (Ctrl + D)") },
        { TRANS ("ELIMINA"), 68, CommandIds::deleteSelection, TRANS ("Elimina i clip selezionati (Canc)") },
        { TRANS ("RIPPLE"), 62, CommandIds::rippleDelete,
          TRANS ("Elimina i clip selezionati chiudendo il vuoto sulla traccia (Maiusc + Canc)") },
        { TRANS ("TAGLIA IN"), 76, CommandIds::trimStartToPlayhead, TRANS ("Taglia l'inizio dei clip alla testina (Q)") },
        { TRANS ("TAGLIA OUT"), 84, CommandIds::trimEndToPlayhead, TRANS ("Taglia la fine dei clip alla testina (W)") },
        { TRANS ("NORMALE"), 82, CommandIds::cycleEditMode,
          TRANS ("Modalita' di modifica: Normale, Ripple (eliminare chiude il vuoto) o Shuffle (anche gli spostamenti: i clip vicini scivolano). Clic per cambiare") },
    };

    for (auto& row : commandTable)
    {
        CommandButton entry;
        entry.button = std::make_unique<juce::TextButton> (row.text);
        entry.button->setTooltip (row.tip);
        entry.button->setWantsKeyboardFocus (false);
        entry.width = row.width;
        entry.commandId = row.commandId;
        // The id is copied because the table is gone once the constructor returns. The true asks
        // for asynchronous invocation, so the command runs after the click handler has finished.
        entry.button->onClick = [this, id = row.commandId] { commandManager.invokeDirectly (id, true); };
        addAndMakeVisible (*entry.button);
        commandButtons.push_back (std::move (entry));
    }
    // Points at the edit mode button, whose text changes later. The button lives on the heap, so
    // moving its entry leaves this pointer valid.
    editModeButton = commandButtons.back().button.get();

    // Track heights go from 48 to 240 pixels in whole steps. The starting value is set silently,
    // before any callback is attached.
    heightSlider.setRange (48.0, 240.0, 1.0);
    heightSlider.setValue (96.0, juce::dontSendNotification);
    heightSlider.setTooltip (TRANS ("Altezza delle tracce (si puo' anche trascinare il bordo di ogni traccia)"));
    heightSlider.onValueChange = [this] {
        if (onTrackHeight)
            onTrackHeight ((int) heightSlider.getValue());
    };

    // The slider holds a position from 0 to 1, not a zoom; zoomForSlider does the conversion.
    zoomSlider.setRange (0.0, 1.0);
    zoomSlider.setValue (0.5, juce::dontSendNotification);
    zoomSlider.setTooltip (TRANS ("Zoom orizzontale della timeline (anche Ctrl + rotella, pizzico sul trackpad, tasti + e -)"));
    zoomSlider.onValueChange = [this] {
        // The callback receives samples per pixel, the same unit showZoom takes.
        if (onZoom)
            onZoom (zoomForSlider (zoomSlider.getValue()));
    };

    fitButton.setTooltip (TRANS ("Adatta l'altezza delle tracce alla finestra (Maiusc + F)"));
    fitButton.setWantsKeyboardFocus (false);
    fitButton.onClick = [this] {
        if (onFitHeights)
            onFitHeights();
    };

    // Added hidden, because resized() decides whether there is room to show them.
    for (auto* child : std::initializer_list<juce::Component*> { &heightSlider, &zoomSlider, &fitButton })
    {
        child->setWantsKeyboardFocus (false);
        addChildComponent (*child);
    }
}

EditBar::~EditBar() = default;

// A geometric scale: 0 gives zoomMostOut, 1 gives zoomMostIn and 0.5 the square root of their
// product. Equal slider moves therefore multiply the zoom by equal factors, which a linear scale
// would not do.
double EditBar::zoomForSlider (double position)
{
    return zoomMostOut * std::pow (zoomMostIn / zoomMostOut, position);
}

// For a tool chosen elsewhere, such as by a shortcut. No notification is sent, so the buttons'
// click handlers do not report the tool back.
void EditBar::setActiveTool (Tool tool)
{
    for (auto& button : toolButtons)
        button->setToggleState (button->tool == tool, juce::dontSendNotification);
}

// Just the text changes; the width stays at the one given in the command table.
void EditBar::setEditModeText (const juce::String& text)
{
    if (editModeButton != nullptr)
        editModeButton->setButtonText (text);
}

// The slider itself limits the value to its range, so a height of 300 shows as 240.
void EditBar::showTrackHeight (int px)
{
    heightSlider.setValue ((double) px, juce::dontSendNotification);
}

// The inverse of zoomForSlider: the position is the distance from zoomMostOut measured in
// logarithms. With limits of 10000 and 1, for example, 100 samples per pixel would give (4 - 2) /
// (4 - 0) = 0.5.
void EditBar::showZoom (double samplesPerPixel)
{
    // Limiting first keeps the position between 0 and 1 and keeps a zero or negative zoom away
    // from the logarithm.
    const auto spp = juce::jlimit (zoomMostIn, zoomMostOut, samplesPerPixel);
    const auto position = (std::log (zoomMostOut) - std::log (spp)) / (std::log (zoomMostOut) - std::log (zoomMostIn));
    // Differences this small come from rounding on the way through the logarithm and are not worth
    // moving the slider for.
    if (std::abs (position - zoomSlider.getValue()) > 0.0001)
        zoomSlider.setValue (position, juce::dontSendNotification);
}

//==============================================================================
void EditBar::resized()
{
    const auto width = getWidth();
    // Leaves 5 pixels above and below, and stops at zero when the bar is lower than that.
    const auto childHeight = std::max (0, getHeight() - 10);
    const auto place = [childHeight] (juce::Component& c, int x, int w) { c.setBounds (x, 5, w, childHeight); };

    auto x = 10;
    // left is the width still to be given out, after 10 pixels of margin at each end. The tools,
    // the right-hand group and the commands all draw on it, which is what keeps them from
    // overlapping.
    auto left = std::max (0, width - 20);
    // Grants at most what remains, so left cannot fall below zero: asking for 32 with 20 left
    // gives 20, and the next request gets 0.
    const auto take = [&left] (int wanted) {
        const auto got = std::min (left, wanted);
        left -= got;
        return got;
    };

    // A tool uses 32 pixels and a gap of 4, so the fourteen take 504. On a narrower bar the last
    // ones shrink, down to no width.
    for (auto& button : toolButtons)
    {
        const auto w = take (32);
        place (*button, x, w);
        x += w + take (4);
    }

    // The separator has 6 pixels before it and 12 after. With all tools at full width it stands at
    // 520 and the commands start at 532.
    separatorX = x + take (6);
    auto commandX = separatorX + take (12);

    // Zero tells paint() to leave the labels out, which covers the case where the group is hidden.
    heightLabelX = zoomLabelX = 0;
    // The margins, tools and separator use 542 pixels in all, so the group appears on bars wider
    // than 1502.
    const auto groupShown = left > 960;
    for (auto* child : std::initializer_list<juce::Component*> { &heightSlider, &zoomSlider, &fitButton })
        child->setVisible (groupShown);

    if (groupShown)
    {
        auto right = width - 10;
        // Moves the right edge leftwards and returns it, which is the left end of the piece just
        // taken. The pieces are therefore placed from right to left, and the order of the calls is
        // the layout.
        const auto fromRight = [&right, &take] (int wanted) {
            const auto got = take (wanted);
            right -= got;
            return right;
        };
        place (fitButton, fromRight (64), 64);
        fromRight (8);
        const auto heightWidth = std::min (120, left);
        place (heightSlider, fromRight (heightWidth), heightWidth);
        fromRight (6);
        heightLabelX = fromRight (50);
        fromRight (6 + 14);
        const auto zoomWidth = std::min (120, left);
        place (zoomSlider, fromRight (zoomWidth), zoomWidth);
        fromRight (6);
        // On a bar 1600 wide the zoom label lands at 1160. The group has then used 436 pixels,
        // leaving 622 of 1058 for the commands.
        zoomLabelX = fromRight (36);
        fromRight (6);
    }

    for (auto& entry : commandButtons)
    {
        // A button that does not fit is hidden rather than squeezed, and the loop goes on because
        // a narrower one may still fit. With 133 pixels DIVIDI leaves 65, so DUPLICA and ELIMINA
        // at 68 are hidden and RIPPLE at 62 is shown.
        if (left < entry.width)
        {
            entry.button->setVisible (false);
            continue;
        }
        // Needed because an earlier, narrower layout may have hidden the button.
        entry.button->setVisible (true);
        place (*entry.button, commandX, take (entry.width));
        commandX += entry.width + take (6);
    }
}

void EditBar::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto h = getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (c.panelTop, 0.0f, c.panel, (float) h));
    g.fillAll();

    g.setColour (c.border);
    g.fillRect (0, h - 1, getWidth(), 1);
    // The separator keeps 8 pixels from top and bottom, so a bar of 16 or less has no height left
    // for it.
    if (h > 16)
        g.fillRect (separatorX, 8, 1, h - 16);

    if (heightLabelX > 0)
        drawSmallBoldText (g, TRANS ("Altezza"), { heightLabelX, 0, 50, h }, juce::Justification::centredLeft, c.dim);
    // The text may run 40 pixels wide although 36 were reserved; the 6 pixel gap before the slider
    // takes up the rest.
    if (zoomLabelX > 0)
        drawSmallBoldText (g, TRANS ("Zoom"), { zoomLabelX, 0, 40, h }, juce::Justification::centredLeft, c.dim);
}

} // namespace vesk
