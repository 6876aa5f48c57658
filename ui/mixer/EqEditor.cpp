/*
 * Edits one strip's EQ and compressor through a graph with draggable nodes, sliders and a track
 * type box. A user's change goes from a control or mouse handler through the door into the live
 * values, and the graph is painted from those values, not from the sliders. Mouse edits, the reset
 * and the presets also call refresh() to bring the controls back in line; a moved slider already
 * shows its value. The updating flag keeps refresh() from being taken for user input. Band edits
 * end in commit(), which switches the EQ on.
 */
#include "ui/mixer/EqEditor.h"

#include "model/Project.h"
#include "model/StripFields.h"
#include "model/TrackLive.h"
#include "ui/look/Theme.h"

#include <cmath>
#include <cstring>

namespace vesk
{

namespace
{
// The graph mappings hard-code the ratio of the two frequencies, 20000 / 20 = 1000, so changing
// either limit means changing their logarithms too.
constexpr double minHz = 20.0, maxHz = 20000.0, maxDb = 18.0;
// Half of the graph's 230 px (326 - 96), so +18 dB lands on 211 - 115 = 96 and -18 dB on 326. It
// has to change together with graphTop, graphBottom and zeroDbY.
constexpr float halfGraphHeight = 115.0f;
constexpr float nodeHitRadius = 16.0f;

// Pass types are treated as having no gain: their node stays on the 0 dB line, a drag leaves the
// gain alone and the gain slider is disabled.
bool isPassType (int type)
{
    return type == TrackEq::highPass || type == TrackEq::lowPass;
}

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (10.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::colourTable.dim);
    label.setInterceptsMouseClicks (false, false);
}

void styleSlider (juce::Slider& slider, double low, double high, double step, double midPoint, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 72, 20);
    slider.setRange (low, high, step);
    // The skew is computed from the range, so the range is set first and the mid point must lie
    // strictly inside it. The ratio slider (1 to 20, mid point 4) has 4 at half its travel; a gain
    // slider's 0 is already the middle of -18 to 18, so it stays linear.
    if (midPoint > low && midPoint < high)
        slider.setSkewFactorFromMidPoint (midPoint);
    slider.setTextValueSuffix (suffix);
}

/** The compressor's sliders: range, step, skew mid point, suffix and field. */
struct CompControl
{
    double low, high, step, mid;
    const char* suffix;
    // A member pointer lets one row serve both ways: refresh() reads the live value through it,
    // and the slider's handler finds the door's field record with it.
    std::atomic<float> CompressorSettings::*field;
};

// Row i belongs to compSliders[i], compLabels[i] and caption i in buildCompressor(), so rows can
// only be added or reordered together with those.
const CompControl compControls[] = {
    { -60.0, 0.0, 0.5, -18.0, " dB", &CompressorSettings::thr },
    { 1.0, 20.0, 0.1, 4.0, " :1", &CompressorSettings::ratio },
    { 0.1, 200.0, 0.1, 20.0, " ms", &CompressorSettings::atk },
    { 5.0, 2000.0, 1.0, 200.0, " ms", &CompressorSettings::rel },
    { -12.0, 24.0, 0.1, 0.0, " dB", &CompressorSettings::makeup },
};

/** Double-click values of the band frequency and Q sliders, bands 1 to 4. */
constexpr double bandFreqDefaults[] = { 100.0, 500.0, 2500.0, 8000.0 };
constexpr double bandQDefaults[] = { 0.7, 1.0, 1.0, 0.7 };

// Finds the record that describes a level setting by comparing member pointers, since the door
// takes the record and not the pointer.
const RecordField<CompressorSettings>& compressorField (std::atomic<float> CompressorSettings::* member)
{
    for (auto& f : compressorFields)
        if (f.member.levelMember == member)
            return f;
    // The assertion acts in debug builds only; the first record is returned so that the reference
    // is valid in every build.
    jassertfalse;
    return compressorFields[0];
}

// The same search for on/off settings, compared against flagMember; the argument's type selects
// the overload.
const RecordField<CompressorSettings>& compressorField (std::atomic<bool> CompressorSettings::* member)
{
    for (auto& f : compressorFields)
        if (f.member.flagMember == member)
            return f;
    jassertfalse;
    return compressorFields[0];
}

// A name's position is its track type number. Box ids are position + 1 because JUCE reserves id 0
// for "nothing selected": "Dialoghi" is type 1 with id 2.
juce::StringArray trackTypeNames()
{
    return { TRANS ("Nessuno"), TRANS ("Dialoghi"), "M&E", TRANS ("Effetti"), TRANS ("Guida") };
}

// The order must follow the type numbers of TrackEq, because the band box stores its selected id -
// 1 directly as the type.
juce::StringArray bandTypeNames()
{
    return { TRANS ("Campana"), TRANS ("Shelf basso"), TRANS ("Shelf alto"), TRANS ("Passa-alto"), TRANS ("Passa-basso") };
}

// The division drops the remainder, so this suits whole thousands such as the grid's: 5000 gives
// "5k", 500 stays "500".
juce::String frequencyLabel (int hz)
{
    return hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
}
} // namespace

//==============================================================================
float EqEditor::xForFrequency (double hz, int width)
{
    // Clamping first keeps the logarithm defined for 0 or negative input and pins outside values
    // to the graph's ends.
    const double f = juce::jlimit (minHz, maxHz, hz);
    // Each decade takes a third of the width, as the axis spans three. At width 840 the graph is
    // 774 px wide, so 200 Hz lies at 46 + 774 / 3 = 304.
    return (float) (graphLeft + (width - graphLeft - graphRightMargin) * std::log (f / minHz) / std::log (1000.0));
}

double EqEditor::frequencyForX (float x, int width)
{
    // At least 1, so a component narrower than its margins does not divide by zero.
    const double span = juce::jmax (1, width - graphLeft - graphRightMargin);
    // Inverse of xForFrequency: x 304 at width 840 is 258 / 774 = 1/3 of the axis, so 20 *
    // 1000^(1/3) = 200 Hz. A pointer outside the graph gives the nearest end.
    return minHz * std::exp (std::log (1000.0) * juce::jlimit (0.0, 1.0, (x - graphLeft) / span));
}

float EqEditor::yForGain (double db)
{
    // Screen y grows downwards, hence the subtraction: +9 dB is half the range, so 211 - 57.5 =
    // 153.5.
    return zeroDbY - (float) (juce::jlimit (-maxDb, maxDb, db) / maxDb) * halfGraphHeight;
}

double EqEditor::gainForY (float y)
{
    // Inverse of yForGain: y 153.5 gives 57.5 / 115 * 18 = 9 dB, and a y beyond the graph gives
    // +18 or -18.
    return juce::jlimit (-maxDb, maxDb, (zeroDbY - y) / halfGraphHeight * maxDb);
}

juce::String EqEditor::typeDescription (int trackType)
{
    // The cases follow the positions in trackTypeNames(). The figures are plain text, not read
    // from the preset, so a changed preset needs its text changed here as well.
    switch (trackType)
    {
        case 1:
            return TRANS ("Passa-alto 80 Hz, -2,5 dB a 250 Hz (corpo e rimbombo), +2,5 dB a 3,5 kHz (intelligibilita'), +1,5 dB di aria sopra i 10 kHz. Compressore 3:1, soglia -20 dB, attacco 10 ms, rilascio 120 ms. Limiter a -3 dB.");
        case 2:
            return TRANS ("Musica ed effetti (M&E) senza dialoghi. Passa-alto 30 Hz, -1,5 dB a 300 Hz, -2 dB a 2,8 kHz (fa spazio ai dialoghi), +1 dB di aria. Compressore delicato 2:1, soglia -18 dB, attacco 30 ms, rilascio 200 ms. Limiter a -1 dB. Livello -6 dB.");
        case 3:
            return TRANS ("Passa-alto 40 Hz, -1,5 dB a 350 Hz, +1,5 dB a 5 kHz (presenza), +1 dB di aria. Compressore 4:1, soglia -14 dB, attacco 5 ms, rilascio 80 ms. Limiter a -2 dB. Livello -3 dB.");
        case 4:
            return TRANS ("Dialogo originale di riferimento: nessuna elaborazione, livello -6 dB, bus Guida (escluso dalle consegne).");
        default:
            return TRANS ("Nessuna elaborazione: EQ, compressore e limiter spenti, livello a 0 dB.");
    }
}

juce::Colour EqEditor::bandColour (int band)
{
    static const juce::uint32 colours[] = { 0xffff6b6bu, 0xffffc94du, 0xff4cd27au, 0xff4aa8ffu };
    // Bands count from 1 here but from 0 in the arrays, so callers pass index + 1. A number
    // outside 1 to 4 takes the nearest end's colour.
    return juce::Colour (colours[juce::jlimit (0, 3, band - 1)]);
}

//==============================================================================
EqEditor::EqEditor (Project& projectIn, std::shared_ptr<TrackLive> liveIn, std::function<double()> sampleRateIn)
    : project (projectIn),
      live (std::move (liveIn)),
      sampleRate (std::move (sampleRateIn))
{
    jassert (live != nullptr);

    eqOnButton.setButtonText (TRANS ("EQ ATTIVO"));
    eqOnButton.onClick = [this] {
        if (updating)
            return;
        // This handler does not end in commit(), which would switch the EQ straight back on after
        // the user turned it off.
        door.setEqOn (*live, stripId, eqOnButton.getToggleState());
        enableGainSliders();
        repaint();
    };
    addAndMakeVisible (eqOnButton);

    styleLabel (typeLabel, TRANS ("TIPO DI TRACCIA"));
    addAndMakeVisible (typeLabel);

    descriptionLabel.setFont (juce::Font (10.5f));
    descriptionLabel.setColour (juce::Label::textColourId, theme::colourTable.dim);
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    descriptionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (descriptionLabel);

    typeBox.addItemList (trackTypeNames(), 1);
    typeBox.setTooltip (TRANS ("Applica una catena consigliata: EQ, compressore, limiter e livello. Si puo' ritoccare tutto dopo"));
    typeBox.onChange = [this] {
        if (updating || typeBox.getSelectedId() < 1)
            return;
        // Undoes the id offset to get the track type. The preset changes live values behind the
        // controls, so refresh() has to follow.
        door.applyRolePreset (*live, stripId, typeBox.getSelectedId() - 1);
        refresh();
    };
    addAndMakeVisible (typeBox);

    buildCompressor();

    resetButton.setButtonText (TRANS ("AZZERA"));
    resetButton.setTooltip (TRANS ("Riporta tutte le bande a 0 dB"));
    resetButton.onClick = [this] {
        if (updating)
            return;
        // Every band becomes an enabled peak at 1000 Hz with 0 dB and Q 1. The four nodes then
        // share one point, where a press picks band 1 because nodeAt() keeps the first of equal
        // distances.
        for (int band = 0; band < (int) live->eq.bands.size(); ++band)
        {
            setBand (band, "freq", 1000.0);
            setBand (band, "gain", 0.0);
            setBand (band, "q", 1.0);
            setBand (band, "type", (int) TrackEq::peak);
            setBand (band, "on", 1.0);
        }
        // setBand() writes only the live values, so the controls are reloaded here; commit() then
        // also switches the EQ on if it was off.
        refresh();
        commit();
    };
    addAndMakeVisible (resetButton);

    for (int i = 0; i < (int) bands.size(); ++i)
        buildBand (i);

    refresh();
    // Setting the size triggers resized(), so it comes last, once the children exist and hold
    // their values.
    setSize (840, 650);
}

EqEditor::~EqEditor() = default;

// Compressor edits bypass commit(): they leave the EQ switch alone, and moving a slider does not
// switch the compressor on.
void EqEditor::buildCompressor()
{
    compOnButton.setButtonText (TRANS ("COMPRESSORE"));
    compOnButton.onClick = [this] {
        if (updating)
            return;
        door.setCompressor (*live, stripId, compressorField (&CompressorSettings::on), compOnButton.getToggleState() ? 1.0 : 0.0);
        repaint();
    };
    addAndMakeVisible (compOnButton);

    const juce::StringArray labelTexts { TRANS ("SOGLIA"), TRANS ("RAPPORTO"), TRANS ("ATTACCO"), TRANS ("RILASCIO"),
                                         TRANS ("GUADAGNO") };
    for (size_t i = 0; i < compSliders.size(); ++i)
    {
        const auto& c = compControls[i];
        auto& slider = compSliders[i];
        styleSlider (slider, c.low, c.high, c.step, c.mid, c.suffix);
        slider.setColour (juce::Slider::thumbColourId, theme::colourTable.blueShade);
        // The member pointer is copied into the handler, while the slider is captured by
        // reference; that holds because compSliders is a member array that lives as long as the
        // editor.
        slider.onValueChange = [this, &slider, field = c.field] {
            if (updating)
                return;
            door.setCompressor (*live, stripId, compressorField (field), slider.getValue());
            repaint();
        };
        addAndMakeVisible (slider);
        styleLabel (compLabels[i], labelTexts[(int) i]);
        addAndMakeVisible (compLabels[i]);
    }
}

// Wires one band's controls to setBand() and commit(). The handlers keep the zero-based index,
// while the colour and the visible name use index + 1.
void EqEditor::buildBand (int index)
{
    auto& controls = bands[(size_t) index];
    const auto colour = bandColour (index + 1);

    controls.typeBox.addItemList (bandTypeNames(), 1);
    controls.typeBox.onChange = [this, &controls, index] {
        if (updating || controls.typeBox.getSelectedId() < 1)
            return;
        setBand (index, "type", controls.typeBox.getSelectedId() - 1);
        // commit() also re-evaluates the gain slider, which a change to or from a pass type
        // disables or enables.
        commit();
    };

    controls.onButton.setButtonText (TRANS ("Banda ") + juce::String (index + 1));
    controls.onButton.setColour (juce::ToggleButton::tickColourId, colour);
    controls.onButton.onClick = [this, &controls, index] {
        if (updating)
            return;
        setBand (index, "on", controls.onButton.getToggleState() ? 1.0 : 0.0);
        commit();
    };

    styleSlider (controls.freqSlider, minHz, maxHz, 1.0, 1000.0, " Hz");
    controls.freqSlider.setDoubleClickReturnValue (true, bandFreqDefaults[index]);
    styleSlider (controls.gainSlider, -maxDb, maxDb, 0.1, 0.0, " dB");
    controls.gainSlider.setDoubleClickReturnValue (true, 0.0);
    styleSlider (controls.qSlider, 0.1, 10.0, 0.01, 1.0, {});
    controls.qSlider.setDoubleClickReturnValue (true, bandQDefaults[index]);

    const std::pair<juce::Slider*, const char*> sliders[] = { { &controls.freqSlider, "freq" },
                                                                { &controls.gainSlider, "gain" },
                                                                { &controls.qSlider, "q" } };
    for (auto [slider, field] : sliders)
    {
        slider->setColour (juce::Slider::thumbColourId, colour);
        slider->setColour (juce::Slider::trackColourId, colour.withAlpha (0.5f));
        // The structured bindings are copied through init captures, as C++17 does not let a lambda
        // capture them directly. The key points to a string literal, so it outlives this function.
        slider->onValueChange = [this, slider = slider, key = field, index] {
            if (updating)
                return;
            setBand (index, key, slider->getValue());
            commit();
        };
    }

    styleLabel (controls.freqLabel, "FREQ");
    styleLabel (controls.gainLabel, TRANS ("GUADAGNO"));
    styleLabel (controls.qLabel, TRANS ("Q (LARGHEZZA)"));

    for (auto* c : std::initializer_list<juce::Component*> { &controls.onButton, &controls.typeBox, &controls.freqLabel,
                                                               &controls.freqSlider, &controls.gainLabel, &controls.gainSlider,
                                                               &controls.qLabel, &controls.qSlider })
        addAndMakeVisible (c);
}

//==============================================================================
void EqEditor::refresh()
{
    // Makes the handlers return early while values are loaded. Without it a notification could
    // write a slider's value, snapped to its step, back over the exact live one. The old flag is
    // restored on leaving.
    const juce::ScopedValueSetter<bool> quiet (updating, true);

    eqOnButton.setToggleState (live->eq.enabled.load(), juce::dontSendNotification);
    typeBox.setSelectedId (live->trackType.load() + 1, juce::dontSendNotification);
    descriptionLabel.setText (typeDescription (live->trackType.load()), juce::dontSendNotification);
    compOnButton.setToggleState (live->comp.on.load(), juce::dontSendNotification);
    // The control table selects which member of live->comp belongs to slider i.
    for (size_t i = 0; i < compSliders.size(); ++i)
        compSliders[i].setValue ((live->comp.*compControls[i].field).load(), juce::dontSendNotification);

    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& band = live->eq.bands[i];
        auto& controls = bands[i];
        controls.typeBox.setSelectedId (band.type.load() + 1, juce::dontSendNotification);
        controls.onButton.setToggleState (band.on.load(), juce::dontSendNotification);
        controls.freqSlider.setValue (band.freq.load(), juce::dontSendNotification);
        controls.gainSlider.setValue (band.gain.load(), juce::dontSendNotification);
        controls.qSlider.setValue (band.q.load(), juce::dontSendNotification);
    }
    enableGainSliders();
    repaint();
}

void EqEditor::setBand (int band, const char* key, double value)
{
    // Looks the key up by content, because equal string literals need not share an address. The
    // record found tells the door which setting to write.
    for (auto& f : eqBandFields)
        if (std::strcmp (f.key, key) == 0)
            return door.setBand (*live, stripId, band, f, value);
    // An unknown key writes nothing and stops a debug build.
    jassertfalse;
}

void EqEditor::enableGainSliders()
{
    // Reads the type from the live values, so it has to run after a type change has been written.
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i].gainSlider.setEnabled (! isPassType (live->eq.bands[i].type.load()));
}

void EqEditor::commit()
{
    // Editing a band while the EQ is off would be inaudible, so the edit switches it on. The
    // button is then set under the updating guard so that its handler stays quiet.
    if (! live->eq.enabled.load())
    {
        door.setEqOn (*live, stripId, true);
        const juce::ScopedValueSetter<bool> quiet (updating, true);
        eqOnButton.setToggleState (true, juce::dontSendNotification);
    }
    enableGainSliders();
    repaint();
}

//==============================================================================
juce::Point<float> EqEditor::nodePosition (int index) const
{
    // An index outside 0 to 3 is clamped to the nearest band rather than read past the array.
    const auto& band = live->eq.bands[(size_t) juce::jlimit (0, 3, index)];
    const float x = xForFrequency (band.freq.load(), getWidth());
    return { x, isPassType (band.type.load()) ? zeroDbY : yForGain (band.gain.load()) };
}

int EqEditor::nodeAt (juce::Point<float> position) const
{
    int hit = -1;
    // Starting from the hit radius lets one comparison do two jobs: it rejects nodes 16 px or more
    // away and keeps the closest of the rest. Being strict, it leaves the earlier band in place on
    // a tie.
    float nearest = nodeHitRadius;
    for (int i = 0; i < (int) bands.size(); ++i)
    {
        const float distance = nodePosition (i).getDistanceFrom (position);
        if (distance < nearest)
        {
            nearest = distance;
            hit = i;
        }
    }
    return hit;
}

// Moves the dragged node to the pointer. The caller must have checked that draggedNode is not -1,
// since it is used as an array index.
void EqEditor::dragNodeTo (juce::Point<float> position)
{
    const auto& band = live->eq.bands[(size_t) draggedNode];
    setBand (draggedNode, "freq", (float) frequencyForX (position.x, getWidth()));
    // The gain is rounded to the slider's 0.1 dB step: 4.27 becomes 42.7, then 43, then 4.3. A
    // pass type moves sideways only.
    if (! isPassType (band.type.load()))
        setBand (draggedNode, "gain", (float) (std::round (gainForY (position.y) * 10.0) / 10.0));
    // Dragging a band that is off switches it on, so the change shows in the curve.
    setBand (draggedNode, "on", 1.0);
    refresh();
    commit();
}

void EqEditor::mouseDown (const juce::MouseEvent& e)
{
    draggedNode = nodeAt (e.position);
    // The press itself already edits: the node jumps to the pointer from up to 16 px away, even if
    // no drag follows.
    if (draggedNode >= 0)
        dragNodeTo (e.position);
}

void EqEditor::mouseDrag (const juce::MouseEvent& e)
{
    // The node chosen on the press stays selected until the release, so passing over another node
    // does not switch to it.
    if (draggedNode >= 0)
        dragNodeTo (e.position);
}

void EqEditor::mouseUp (const juce::MouseEvent&)
{
    draggedNode = -1;
}

void EqEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int node = nodeAt (e.position);
    if (node < 0)
        return;
    // There is no type check: a pass band's stored gain is zeroed too, though its node is on the 0
    // dB line anyway.
    setBand (node, "gain", 0.0);
    refresh();
    commit();
}

void EqEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int node = nodeAt (e.position);
    if (node < 0)
        return;
    const auto q = live->eq.bands[(size_t) node].q.load();
    const float direction = wheel.isReversed ? -1.0f : 1.0f;
    // Scaling by an exponential makes equal turns up and down cancel out. A deltaY of 0.1 takes Q
    // 1 to exp(0.15), about 1.16, and -0.1 brings it back. The limits match the Q slider's range.
    setBand (node, "q", juce::jlimit (0.1f, 10.0f, q * std::exp (direction * 1.5f * wheel.deltaY)));
    refresh();
    commit();
}

//==============================================================================
void EqEditor::resized()
{
    const int w = getWidth();
    // Widths are floored at 0 because the fixed margins exceed the space in a very narrow
    // component.
    auto nonNegative = [] (int v) { return juce::jmax (0, v); };

    // Header: AZZERA and EQ ATTIVO from the right, the track type after the title.
    const int resetWidth = nonNegative (juce::jmin (w - 32, 90));
    // The header is laid out from the right, then from the left into what remains. At width 840
    // the reset button starts at 734, the EQ switch at 606, the type label at 266 and its box at
    // 376.
    const int resetX = w - 16 - resetWidth;
    resetButton.setBounds (resetX, 9, resetWidth, 28);
    const int eqOnWidth = nonNegative (juce::jmin (120, resetX - 8 - 16));
    eqOnButton.setBounds (resetX - 8 - eqOnWidth, 9, eqOnWidth, 28);

    const int typeRight = eqOnButton.getX() - 8;
    const int typeLabelX = 16 + nonNegative (juce::jmin (250, typeRight - 16));
    const int typeLabelWidth = nonNegative (juce::jmin (110, typeRight - typeLabelX));
    typeLabel.setBounds (typeLabelX, 13, typeLabelWidth, 24);
    const int typeBoxX = typeLabelX + typeLabelWidth;
    typeBox.setBounds (typeBoxX, 9, nonNegative (juce::jmin (170, typeRight - typeBoxX)), 28);

    descriptionLabel.setBounds (16, 46, nonNegative (w - 32), 38);

    // Band panels.
    const int m = (w - 32) / 4;
    for (int i = 0; i < (int) bands.size(); ++i)
    {
        auto& b = bands[(size_t) i];
        // The panels are 8 px apart and their controls inset by 8 px. At width 840 the pitch m is
        // 808 / 4 = 202, giving 194 px panels with 178 px controls.
        b.area = { 16 + m * i, 354, nonNegative (m - 8), 150 };
        const int x = 24 + m * i, width = nonNegative (m - 24);
        b.onButton.setBounds (x, 360, width, 22);
        b.typeBox.setBounds (x, 382, width, 24);
        b.freqLabel.setBounds (x, 410, width, 12);
        b.freqSlider.setBounds (x, 422, width, 20);
        b.gainLabel.setBounds (x, 442, width, 12);
        b.gainSlider.setBounds (x, 454, width, 20);
        b.qLabel.setBounds (x, 474, width, 12);
        b.qSlider.setBounds (x, 486, width, 20);
    }

    // Compressor panel: five equal columns.
    compArea = { 16, 514, nonNegative (w - 32), 90 };
    compOnButton.setBounds (26, 520, nonNegative (juce::jmin (w - 52, 170)), 22);
    // Integer division leaves up to 4 px unused on the right: 788 / 5 = 157 at width 840.
    const int column = nonNegative (w - 52) / 5;
    for (int i = 0; i < (int) compSliders.size(); ++i)
    {
        const int x = 26 + column * i;
        compLabels[(size_t) i].setBounds (x + 4, 542, nonNegative (column - 8), 14);
        compSliders[(size_t) i].setBounds (x + 4, 556, nonNegative (column - 8), 22);
    }
}

void EqEditor::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    g.fillAll (colours.panel);

    g.setColour (colours.text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (TRANS ("EQ E COMPRESSORE"), juce::Rectangle<int> (16, 0, 230, 46), juce::Justification::centredLeft, true);

    // Captions and frames are painted here, underneath the child controls, which JUCE draws
    // afterwards.
    paintGraph (g);

    g.setColour (colours.dim);
    g.setFont (juce::Font (10.5f));
    g.drawText (TRANS ("Trascina i nodi: frequenza e guadagno. Rotella sul nodo: larghezza (Q). Doppio clic: guadagno a zero."),
                juce::Rectangle<int> (graphLeft, 340, juce::jmax (0, getWidth() - 66), 14), juce::Justification::centredLeft,
                true);

    paintPanels (g);
}

void EqEditor::paintGraph (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const int w = getWidth();
    const int graphWidth = juce::jmax (0, w - graphLeft - graphRightMargin);
    const juce::Rectangle<int> graph (graphLeft, graphTop, graphWidth, graphBottom - graphTop);

    g.setColour (colours.bgDeep);
    g.fillRoundedRectangle (graph.toFloat(), 6.0f);

    // Frequency grid and labels.
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    for (int hz : { 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = xForFrequency (hz, w);
        const bool major = hz == 100 || hz == 1000 || hz == 10000;
        g.setColour (colours.grid.withAlpha (major ? 0.95f : 0.55f));
        g.drawVerticalLine (juce::roundToInt (x), (float) graphTop, (float) graphBottom);
        if (hz != 30 && hz != 200 && hz != 2000)
        {
            g.setColour (colours.dim);
            g.drawText (frequencyLabel (hz), juce::Rectangle<float> (x - 18.0f, 328.0f, 36.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }

    // Gain grid and labels.
    for (int db : { -18, -12, -6, 0, 6, 12, 18 })
    {
        const float y = yForGain (db);
        g.setColour (db == 0 ? colours.grid.brighter (0.5f) : colours.grid.withAlpha (0.8f));
        g.drawHorizontalLine (juce::roundToInt (y), (float) graphLeft, (float) (graphLeft + graphWidth));
        g.setColour (colours.dim);
        g.drawText ((db > 0 ? "+" : "") + juce::String (db), juce::Rectangle<float> (8.0f, y - 6.0f, 34.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }

    // Response: the sum of the bands that are on, flat while the EQ is disabled.
    const double rate = sampleRate ? sampleRate() : 48000.0;
    const bool enabled = live->eq.enabled.load();
    juce::Path curve, fill;
    fill.startNewSubPath ((float) graphLeft, zeroDbY);
    // One response sample per pixel, both ends included. Even at graph width 0 the loop runs once,
    // so the curve has its starting point.
    for (int x = graphLeft; x <= graphLeft + graphWidth; ++x)
    {
        double db = live->eq.responseDb (frequencyForX ((float) x, w), rate);
        // jlimit lets a NaN through, so a non-finite response is replaced before it becomes a path
        // coordinate.
        if (! std::isfinite (db))
            db = 0.0;
        const float y = yForGain (db);
        if (x == graphLeft)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
        fill.lineTo ((float) x, y);
    }
    // Returning to the 0 dB line closes the shape, so boosts are tinted down to the line and cuts
    // up to it.
    fill.lineTo ((float) (graphLeft + graphWidth), zeroDbY);
    fill.closeSubPath();

    {
        // The clip cuts off the half of the 2 px stroke that would stick out at +18 or -18 dB. It
        // ends with this block, so nodes at the edges are drawn whole.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (graph);
        g.setColour ((enabled ? colours.blue : colours.dim).withAlpha (0.22f));
        g.fillPath (fill);
        g.setColour (enabled ? colours.blueShade : colours.dim);
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }

    // Nodes.
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (int i = 0; i < (int) bands.size(); ++i)
    {
        const auto p = nodePosition (i);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The shadow is 2 px larger than the node and centred 2 px lower, so it shows mostly below
        // it.
        g.fillEllipse (p.x - 9.0f, p.y - 8.0f, 18.0f, 18.0f);
        const juce::Rectangle<float> node (p.x - 8.0f, p.y - 9.0f, 16.0f, 16.0f);
        // A band that is off keeps a faint node, which can still be grabbed.
        g.setColour (bandColour (i + 1).withAlpha (live->eq.bands[(size_t) i].on.load() ? 1.0f : 0.35f));
        g.fillEllipse (node);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.drawText (juce::String (i + 1), node, juce::Justification::centred, false);
    }
}

void EqEditor::paintPanels (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    auto panel = [&g, &colours] (juce::Rectangle<int> area, juce::Colour topStrip) {
        if (area.isEmpty())
            return;
        const auto r = area.toFloat();
        g.setColour (colours.panelTop);
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (topStrip);
        // The strip is inset by the 8 px corner radius so that it does not poke out of the rounded
        // corners.
        g.fillRect (r.getX() + 8.0f, r.getY(), juce::jmax (0.0f, r.getWidth() - 16.0f), 2.0f);
        g.setColour (colours.border);
        g.drawRoundedRectangle (r, 8.0f, 1.0f);
    };

    // The frames use the areas stored by resized(); an area left empty by a narrow component is
    // skipped.
    panel (compArea, (live->comp.on.load() ? colours.blueShade : colours.dim).withAlpha (0.8f));
    for (int i = 0; i < (int) bands.size(); ++i)
        panel (bands[(size_t) i].area, bandColour (i + 1).withAlpha (0.8f));
}

} // namespace vesk
