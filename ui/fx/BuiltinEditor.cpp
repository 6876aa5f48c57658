// The built-in effect's editor: section table, layout of the knobs, painting of the header,
// sections, meters and the filter's response curve, and the 30 Hz poll of the meters.

#include "ui/fx/BuiltinEditor.h"

#include "model/TrackColours.h"
#include "ui/look/Theme.h"

#include <cmath>

namespace vesk
{

namespace
{
// Used by the filter kind alone, whose sections start 140 pixels lower: this height plus
// sectionGap.
constexpr int responseHeight = 130;
constexpr int margin = 14;
constexpr int sectionGap = 10;

// The description: beside the badge under the name when it fits on one line, else wrapped
// from below the BYPASS button to the right margin.
constexpr int descriptionLeft = 62;
constexpr int wrappedDescriptionTop = 46;
constexpr float descriptionLeading = 2.5f;

// Shared by the measuring in layOutDescription() and the drawing in paintHeader(); with two
// different fonts the header could be too low for its text.
juce::Font descriptionFont()
{
    return juce::Font (11.5f, juce::Font::plain);
}

// Wraps the text to the box's width. The height of the box is not used, so layOutDescription() can
// pass a box of height 0 and measure the result.
juce::GlyphArrangement descriptionLines (const juce::String& text, juce::Rectangle<int> box)
{
    const auto font = descriptionFont();
    juce::GlyphArrangement lines;
    // addJustifiedText() takes the baseline of the first line, so the ascent is added to put the
    // top of the text at the top of the box.
    lines.addJustifiedText (font, text, (float) box.getX(), (float) box.getY() + font.getAscent(), (float) box.getWidth(),
                            juce::Justification::left, descriptionLeading);
    return lines;
}

constexpr float meterFallPerTick = 0.9f;   // dB: 27 dB a second at 30 Hz

// Palette index of each kind's colour, in kind order.
constexpr int kindColourIndex[BuiltinFx::numKinds] = { 4, 1, 3, 5, 6, 2, 0, 7 };

// Without a meter the 24 is 12 pixels on each side of the knobs. With one, the 54 is 12 before the
// knobs, a gap of 12, the meter's 18 and 12 after it, matching the offsets in layOutSections().
int sectionWidth (const BuiltinSection& s)
{
    return (int) s.knobs.size() * BuiltinEditor::knobWidth + (s.meter >= 0 ? 54 : 24);
}

// The switch of a boolean parameter: reads ON or OFF whatever changed its state (a click,
// the attachment following the parameter).
class OnOffButton : public juce::TextButton
{
public:
    void buttonStateChanged() override { setButtonText (getToggleState() ? TRANS ("ON") : TRANS ("OFF")); }
};

// Response curve axes: 20 Hz .. 20 kHz logarithmic, +6 dB .. -36 dB.
constexpr double minHz = 20.0, maxHz = 20000.0;
constexpr double topDb = 6.0, bottomDb = -36.0;
} // namespace

// The layout as data, one entry a section: title, knobs as parameter id and label, meter index
// into the effect's gain reductions (-1 for none), and whether the section must start a new row.
// The ids have to match the effect's parameters, as layOutSections() leaves out a knob whose id is
// not found. The texts are translated at each call.
std::vector<BuiltinSection> builtinSections (BuiltinFx::Kind kind)
{
    using Kind = BuiltinFx::Kind;
    // juce::String expects plain ASCII from a char literal, so the accented letter goes in as
    // explicit UTF-8.
    const juce::String depth (juce::CharPointer_UTF8 ("Profondit\xc3\xa0"));   // the same in every language

    switch (kind)
    {
        case Kind::filter:
            return { { TRANS ("Filtro"), { { "hp", TRANS ("Passa-alto") }, { "lp", TRANS ("Passa-basso") } }, -1, false } };

        case Kind::deesser:
            return { { TRANS ("De-esser"),
                       { { "freq", TRANS ("Frequenza") }, { "thr", TRANS ("Soglia") }, { "max", TRANS ("Riduzione max") } },
                       0, false } };

        case Kind::gate:
            return { { TRANS ("Soglia"), { { "thr", TRANS ("Soglia") }, { "range", TRANS ("Attenuazione") } }, 0, false },
                     { TRANS ("Tempi"), { { "att", TRANS ("Attacco") }, { "rel", TRANS ("Rilascio") } }, -1, false } };

        case Kind::multiband:
        {
            std::vector<BuiltinSection> sections {
                { TRANS ("Crossover"), { { "xo1", TRANS ("Bassi / medi") }, { "xo2", TRANS ("Medi / alti") } }, -1, false },
                { TRANS ("Tempi e uscita"),
                  { { "att", TRANS ("Attacco") }, { "rel", TRANS ("Rilascio") }, { "out", TRANS ("Uscita") } }, -1, false },
            };
            const char* ids[] = { "low", "mid", "high" };
            const juce::String titles[] = { TRANS ("Bassi"), TRANS ("Medi"), TRANS ("Alti") };
            // Builds ids such as lowThr, midRatio and highGain. The band number is also the meter
            // index, and only the low band forces a new row, so the three bands start below the
            // two general sections.
            for (int band = 0; band < 3; ++band)
            {
                const juce::String id (ids[band]);
                sections.push_back ({ titles[band],
                                      { { id + "Thr", TRANS ("Soglia") }, { id + "Ratio", TRANS ("Rapporto") },
                                        { id + "Gain", TRANS ("Guadagno") } },
                                      band, band == 0 });
            }
            return sections;
        }

        case Kind::reverb:
            return { { TRANS ("Ambiente"),
                       { { "size", TRANS ("Dimensione") }, { "damp", TRANS ("Smorzamento") }, { "width", TRANS ("Larghezza") } },
                       -1, false },
                     { TRANS ("Uscita"), { { "mix", TRANS ("Mix") } }, -1, false } };

        case Kind::delay:
            return { { TRANS ("Eco"), { { "time", TRANS ("Tempo") }, { "fb", TRANS ("Feedback") }, { "mix", TRANS ("Mix") } },
                       -1, false },
                     { TRANS ("Stereo"), { { "pingpong", TRANS ("Ping-pong") } }, -1, false } };

        case Kind::saturator:
            return { { TRANS ("Saturazione"), { { "drive", TRANS ("Drive") }, { "tone", TRANS ("Tono") } }, -1, false },
                     { TRANS ("Uscita"), { { "mix", TRANS ("Mix") }, { "out", TRANS ("Livello") } }, -1, false } };

        case Kind::chorus:
            return { { TRANS ("Modulazione"), { { "rate", TRANS ("Frequenza") }, { "depth", depth } }, -1, false },
                     { TRANS ("Uscita"), { { "mix", TRANS ("Mix") } }, -1, false } };
    }
    // Reached only by a kind value outside the cases above; the table is then empty.
    return {};
}

//==============================================================================
BuiltinEditor::BuiltinEditor (BuiltinFx& fx, const std::atomic<bool>& bypassFlag, std::function<void (bool)> setBypassIn)
    : juce::AudioProcessorEditor (fx),
      effect (fx),
      bypass (bypassFlag),
      setBypass (std::move (setBypassIn))
{
    const auto& colours = theme::colourTable;

    bypassButton.setButtonText (TRANS ("BYPASS"));
    bypassButton.setClickingTogglesState (true);
    // Takes over the current flag without a notification, so opening the editor does not call
    // setBypass.
    bypassButton.setToggleState (bypass.load(), juce::dontSendNotification);
    bypassButton.setColour (juce::TextButton::buttonOnColourId, colours.soloCol.darker (0.35f));
    bypassButton.setTooltip (TRANS ("Esclude l'effetto senza rimuoverlo dalla catena"));
    bypassButton.onClick = [this]
    {
        // The button has already toggled itself by now, so its state is the wanted value and not
        // the old one.
        if (setBypass)
            setBypass (bypassButton.getToggleState());
        bypassButton.setToggleState (bypass.load(), juce::dontSendNotification);   // as the slot now is
        repaint();
    };
    addAndMakeVisible (bypassButton);

    // Comes after the bypass button is set up, because the setSize() inside it leads to resized(),
    // which places that button.
    layOutSections();
    setResizable (false, false);
    startTimerHz (30);
}

BuiltinEditor::~BuiltinEditor()
{
    // Ends the poll before the sections and meter values it reads are destroyed.
    stopTimer();
}

// Works in two passes: first every section gets a column and a row, which gives the window's
// width, then the header's height is known and the section views and knobs are made at their final
// positions. It appends to sections without clearing them, so it is meant to run once, from the
// constructor.
void BuiltinEditor::layOutSections()
{
    const bool filter = kind() == BuiltinFx::Kind::filter;
    // The largest x a section may reach before it wraps, left margin included.
    const int rowLimit = kind() == BuiltinFx::Kind::multiband ? 880 : 520;
    const auto table = builtinSections (kind());

    // Columns and rows first: the width decides how tall the header's description is, and
    // that where the rows start.
    std::vector<juce::Point<int>> places;   // x, row
    int x = margin, row = 0, right = 0;
    for (const auto& section : table)
    {
        const int width = sectionWidth (section);
        // The first section stays on row 0 whatever its width or newRow flag, so there is no empty
        // row at the top.
        if (! places.empty() && (section.newRow || x + width > rowLimit))
        {
            x = margin;
            ++row;
        }
        places.push_back ({ x, row });
        right = juce::jmax (right, x + width);
        x += width + sectionGap;
    }
    // Gives the response curve a useful width even when the filter's sections are narrower.
    if (filter)
        right = juce::jmax (right, 500);

    // right is an x coordinate that already holds the left margin. With the filter's minimum of
    // 500 the window is 528 wide, and the curve box, as wide as right, runs from 14 to 514 and
    // leaves 14 on its right.
    const int width = right + 28;
    descriptionBounds = layOutDescription (width);
    // A description beside the badge ends at y 50 and needs 58; a wrapped one can push the header,
    // and all rows with it, further down.
    const int header = juce::jmax (headerHeight, descriptionBounds.getBottom() + 8);
    const int firstRowY = header + margin;
    const int rowsY = filter ? firstRowY + responseHeight + sectionGap : firstRowY;

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& section = table[i];
        const int sx = places[i].x, y = rowsY + places[i].y * (sectionHeight + sectionGap);

        auto view = std::make_unique<SectionView>();
        view->section = section;
        view->bounds = { sx, y, sectionWidth (section), sectionHeight };
        // Placed from the number of knobs in the table, like sectionWidth(), so the meter stays
        // inside the section even if a knob is left out.
        if (section.meter >= 0)
            view->meterBounds = { sx + (int) section.knobs.size() * knobWidth + 24, y + 44, 18, 74 };

        int knobX = sx + 12;
        for (auto& [id, text] : section.knobs)
        {
            // addKnob() dereferences the parameter without a test, so this check is what it relies
            // on. knobX does not advance for a missing one, so the next knob takes its place.
            if (effect.findParameter (id) == nullptr)
                continue;
            addKnob (*view, id, text, knobX);
            knobX += knobWidth;
        }

        sections.push_back (std::move (view));
    }

    if (filter)
        responseBounds = { margin, firstRowY, right, responseHeight };

    // row is the index of the last row, so there are row + 1 heights and one gap fewer: two rows
    // take two section heights, one gap of 10 and the bottom margin. headerBounds can be set
    // afterwards because resized() does not read it, only the painting does.
    setSize (width, rowsY + (row + 1) * (sectionHeight + sectionGap) - sectionGap + margin);
    headerBounds = { 0, 0, width, header };
}

// Decides between one line beside the badge and wrapped lines lower down, and returns the box for
// it. paintHeader() draws into that box, and its bottom sets the header's height.
juce::Rectangle<int> BuiltinEditor::layOutDescription (int width) const
{
    const auto text = BuiltinFx::kindDescription (kind());
    // 182 is the left edge of 62 plus 120 kept for the bypass button. In a window 528 wide the
    // line may run from 62 to 408, and the button starts at 422.
    const juce::Rectangle<int> beside (descriptionLeft, 32, juce::jmax (0, width - 182), 18);
    if (descriptionFont().getStringWidthFloat (text) <= (float) beside.getWidth())
        return beside;

    const juce::Rectangle<int> below (descriptionLeft, wrappedDescriptionTop, juce::jmax (0, width - descriptionLeft - margin), 0);
    // -1 takes in all glyphs from the first on, so this is the bottom of the last wrapped line.
    const auto bottom = descriptionLines (text, below).getBoundingBox (0, -1, true).getBottom();
    // Rounded up so that a fraction of a pixel of the last line is not cut off.
    return below.withBottom (juce::jmax (below.getY(), (int) std::ceil (bottom)));
}

// Makes the label and the control for one parameter, ties the control to the parameter and hands
// them to the view. The parameter must exist. Everything is placed relative to the section's top
// and the given x.
void BuiltinEditor::addKnob (SectionView& view, const juce::String& parameterId, const juce::String& text, int x)
{
    const auto& colours = theme::colourTable;
    auto& parameter = *effect.findParameter (parameterId);
    const int y = view.bounds.getY();

    auto knob = std::make_unique<SectionView::Knob>();
    knob->parameterId = parameterId;
    knob->label.setText (text, juce::dontSendNotification);
    knob->label.setJustificationType (juce::Justification::centred);
    knob->label.setFont (juce::Font (11.0f, juce::Font::bold));
    knob->label.setColour (juce::Label::textColourId, colours.dim);
    knob->label.setBounds (x, y + 24, knobWidth, 16);
    addAndMakeVisible (knob->label);

    // The parameter's type chooses the control, not its id: a boolean gets a switch, anything else
    // a rotary slider.
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        knob->button = std::make_unique<OnOffButton>();
        auto& button = *knob->button;
        button.setClickingTogglesState (true);
        button.setColour (juce::TextButton::buttonOnColourId, colours.blue);
        button.setBounds (x + 8, y + 64, 68, 30);
        addAndMakeVisible (button);
        knob->buttonAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameter, button);
        // Set by hand because a parameter that is off leaves the new button's state as it was, so
        // buttonStateChanged() may not have run and the button would have no text.
        button.setButtonText (button.getToggleState() ? TRANS ("ON") : TRANS ("OFF"));
    }
    else
    {
        knob->slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        auto& slider = *knob->slider;
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 76, 18);
        // Angles run clockwise from the top: 225 degrees is lower left and 495 is lower right, a
        // sweep of 270 degrees with the gap at the bottom.
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        slider.setColour (juce::Slider::textBoxTextColourId, colours.text);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, colours.bg);
        slider.setColour (juce::Slider::textBoxOutlineColourId, colours.border);
        slider.setMouseDragSensitivity (180);
        slider.setTooltip (TRANS ("Trascina per regolare, doppio clic per il valore iniziale, rotellina per i passi fini"));

        const auto range = parameter.getNormalisableRange();
        auto& properties = slider.getProperties();
        properties.set ("ticks", 9);
        properties.set ("majorEvery", 4);
        // Both tests are strict: a range from -12 to 12 is marked as centred, one from 0 to 100 or
        // from -60 to 0 is not.
        if (range.start < 0.0f && range.end > 0.0f)
            properties.set ("centered", true);

        slider.setBounds (x, y + 40, knobWidth, 90);
        addAndMakeVisible (slider);

        knob->sliderAttachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider);
        // After the attachment, which installs JUCE's own text conversions.
        slider.textFromValueFunction = [&parameter] (double v)
        {
            // The slider works in real units while getText() takes a value from 0 to 1, hence the
            // conversion. The label is joined without a space.
            return parameter.getText (parameter.convertTo0to1 ((float) v), 0) + parameter.getLabel();
        };
        slider.valueFromTextFunction = [] (const juce::String& typed) { return valueFromText (typed); };
        // getDefaultValue() is normalised too and is converted to the slider's units. A single
        // click with Alt held also resets the knob.
        slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()),
                                          juce::ModifierKeys::altModifier);
        // The attachment has already filled the text box through its own conversion, so the text
        // is made again with the functions set here.
        slider.updateText();
    }

    view.knobs.push_back (std::move (knob));
}

// Searches every section in turn. The result is null for an id that has no knob, including one
// left out of the layout; the section view keeps ownership of the knob.
BuiltinEditor::SectionView::Knob* BuiltinEditor::findKnob (const juce::String& parameterId) const
{
    for (auto& view : sections)
        for (auto& knob : view->knobs)
            if (knob->parameterId == parameterId)
                return knob.get();
    return nullptr;
}

// Drops units and other letters, so the text a knob shows can be typed back: "-12.5 dB" gives
// -12.5. Text without a number gives 0.
double BuiltinEditor::valueFromText (const juce::String& text)
{
    return text.retainCharacters ("0123456789.-").getDoubleValue();
}

juce::Colour BuiltinEditor::kindColour() const
{
    // The clamp keeps the table lookup in range for an odd kind number. Kind 0 takes palette entry
    // 4 and kind 1 takes entry 1.
    const int k = juce::jlimit (0, BuiltinFx::numKinds - 1, effect.kind);
    return theme::trackColours[(size_t) kindColourIndex[k]];
}

void BuiltinEditor::resized()
{
    // Centred in the constant headerHeight and not in headerBounds, so the button stays level with
    // the badge when a wrapped description makes the header taller. Everything else was placed by
    // layOutSections().
    bypassButton.setBounds (getWidth() - 106, (headerHeight - 28) / 2, 92, 28);
}

//==============================================================================
void BuiltinEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
    paintHeader (g);

    // layOutSections() sets these bounds for the filter only, so empty bounds mean there is no
    // curve.
    if (! responseBounds.isEmpty())
        paintResponse (g);

    for (auto& view : sections)
        paintSection (g, *view);
}

void BuiltinEditor::paintHeader (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const int width = getWidth();

    g.setGradientFill (juce::ColourGradient (colours.panelHi, 0.0f, 0.0f, colours.panelTop, 0.0f, (float) headerBounds.getHeight(), false));
    g.fillRect (headerBounds);
    g.setColour (colours.border);
    g.fillRect (0, headerBounds.getBottom() - 1, width, 1);

    const juce::Rectangle<float> badge (14.0f, (headerHeight - 36) / 2.0f, 36.0f, 36.0f);
    g.setColour (kindColour().withAlpha (0.9f));
    g.fillRoundedRectangle (badge, 9.0f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (BuiltinFx::kindTag (kind()), badge, juce::Justification::centred, false);

    g.setColour (colours.text);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (BuiltinFx::kindName (kind()), 62, 10, width - 182, 22, juce::Justification::centredLeft, true);
    g.setColour (colours.dim);
    g.setFont (descriptionFont());
    const auto description = BuiltinFx::kindDescription (kind());
    // Also true for a text too long for the space beside the badge that fits the wider row below:
    // at a window width of 528, a text of 400 pixels exceeds 346 but not 452, and is drawn as a
    // single line there.
    if (descriptionFont().getStringWidthFloat (description) <= (float) descriptionBounds.getWidth())
        g.drawText (description, descriptionBounds, juce::Justification::centredLeft, true);
    else
        descriptionLines (description, descriptionBounds).draw (g);
}

void BuiltinEditor::paintSection (juce::Graphics& g, const SectionView& view)
{
    const auto& colours = theme::colourTable;
    const auto b = view.bounds.toFloat();

    g.setColour (colours.panelTop);
    g.fillRoundedRectangle (b, 8.0f);
    g.setColour (colours.border);
    // Half a pixel inwards keeps the whole one-pixel outline inside the section's bounds.
    g.drawRoundedRectangle (b.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (kindColour().withAlpha (0.85f));
    g.fillRoundedRectangle (b.getX() + 12.0f, b.getY() + 10.0f, 3.0f, 11.0f, 1.5f);

    g.setColour (colours.dim);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (view.section.title.toUpperCase(), view.bounds.getX() + 20, view.bounds.getY() + 6,
                view.bounds.getWidth() - 30, 18, juce::Justification::centredLeft, true);

    if (view.section.meter >= 0)
        paintMeter (g, view);
}

// Draws the bar from the top down, since it shows how far the level is pulled down. It reads the
// smoothed values kept by timerCallback() and not the effect's, so a repaint for another reason
// does not make the meter jump.
void BuiltinEditor::paintMeter (juce::Graphics& g, const SectionView& view)
{
    const auto& colours = theme::colourTable;
    const float value = shownReduction[(size_t) juce::jlimit (0, 2, view.section.meter)];
    // The gate gets a longer scale than the other kinds: a reduction of 9 dB fills half the bar on
    // the 18 dB scale, but under a quarter of it for the gate.
    const float fullScale = kind() == BuiltinFx::Kind::gate ? 40.0f : 18.0f;
    const auto m = view.meterBounds.toFloat();

    g.setColour (colours.bg);
    g.fillRoundedRectangle (m, 3.0f);
    if (value > 0.0f)
    {
        // The gradient spans the whole meter and not the filled part, so a given depth has the
        // same colour whatever the value.
        g.setGradientFill (juce::ColourGradient (colours.accent, 0.0f, m.getY(), colours.yellow, 0.0f, m.getBottom(), false));
        // Past full scale the bar stays full, while the number below it still shows the actual
        // value.
        g.fillRoundedRectangle (m.withHeight (m.getHeight() * juce::jlimit (0.0f, 1.0f, value / fullScale)), 3.0f);
    }
    g.setColour (colours.border);
    g.drawRoundedRectangle (m, 3.0f, 1.0f);

    g.setColour (colours.dim.withAlpha (0.7f));
    for (float db : { 6.0f, 12.0f })
    {
        // On the 18 dB scale 6 dB is a third of the way down; on the gate's 40 dB scale it is 15
        // percent.
        const float y = m.getY() + db * m.getHeight() / fullScale;
        g.drawLine (m.getX() - 3.0f, y, m.getX(), y);
    }

    const auto& mb = view.meterBounds;
    g.setColour (value > 0.1f ? colours.yellow : colours.dim);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::bold));
    g.drawText (juce::String (value, 1), mb.getX() - 10, mb.getBottom() + 2, mb.getWidth() + 20, 12,
                juce::Justification::centred, false);

    g.setColour (colours.dim);
    g.setFont (juce::Font (8.5f, juce::Font::bold));
    g.drawText (TRANS ("GR dB"), mb.getX() - 10, mb.getY() - 12, mb.getWidth() + 20, 11, juce::Justification::centred, false);
}

// Draws the grid, then the curve from the effect's own response, sampled anew at each paint.
void BuiltinEditor::paintResponse (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const auto r = responseBounds.toFloat();

    g.setColour (colours.bg);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (colours.border);
    g.drawRoundedRectangle (r, 8.0f, 1.0f);

    // The plot lies inside the box, with 34 pixels at each side for the dB labels and 14 above and
    // below, where the frequency labels go. A box 500 wide leaves a plot of 432 by 102.
    const float left = r.getX() + 34.0f;
    const float width = juce::jmax (0.0f, r.getWidth() - 68.0f);
    const float top = r.getY() + 14.0f;
    const float height = juce::jmax (0.0f, r.getHeight() - 28.0f);
    const float bottom = top + height;

    const auto xOf = [&] (double hz)
    {
        // Equal frequency ratios get equal widths: 200 Hz is one decade of three above 20 Hz, so
        // it lies a third of the way across, 144 pixels into a plot of 432.
        return left + width * (float) ((std::log (hz) - std::log (minHz)) / (std::log (maxHz) - std::log (minHz)));
    };
    const auto yOf = [&] (double db)
    {
        // Clamped, so a response below -36 dB runs along the bottom edge instead of leaving the
        // box. 0 dB lies 6/42, a seventh, of the way down.
        return top + height * (float) ((topDb - juce::jlimit (bottomDb, topDb, db)) / (topDb - bottomDb));
    };

    g.setFont (juce::Font (9.0f, juce::Font::bold));
    for (int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = xOf (hz);
        g.setColour (colours.grid);
        g.drawVerticalLine ((int) std::round (x), top, bottom);
        g.setColour (colours.dim);
        const auto text = hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
        g.drawText (text, juce::Rectangle<float> (x - 15.0f, bottom + 1.0f, 30.0f, 11.0f), juce::Justification::centred, false);
    }

    for (int db : { 0, -12, -24 })
    {
        const float y = yOf (db);
        g.setColour (db == 0 ? colours.border.brighter (0.2f) : colours.grid);
        g.drawHorizontalLine ((int) std::round (y), left, left + width);
        g.setColour (colours.dim);
        g.drawText (juce::String (db), juce::Rectangle<float> (r.getX() + 4.0f, y - 6.0f, 26.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }

    constexpr int steps = 200;
    juce::Path curve;
    for (int i = 0; i <= steps; ++i)
    {
        // Steps evenly in log frequency, the same scale as xOf, so x can simply be proportional to
        // i. Step 100 of 200 is about 632 Hz, the geometric middle.
        const double hz = std::exp (std::log (minHz) + (std::log (maxHz) - std::log (minHz)) * i / steps);
        const float x = left + width * (float) i / (float) steps;
        const float y = yOf (effect.filterResponseDb (hz));
        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }

    // The fill needs a shape closed along the bottom, but the stroke must follow the response
    // alone, so the corners are added to a copy.
    auto area = curve;
    area.lineTo (left + width, bottom);
    area.lineTo (left, bottom);
    area.closeSubPath();
    g.setColour (kindColour().withAlpha (0.18f));
    g.fillPath (area);
    g.setColour (kindColour());
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void BuiltinEditor::paintOverChildren (juce::Graphics& g)
{
    // Runs after the child components are painted, so the veil also dims the knobs. It is paint
    // only: the controls beneath still take the mouse.
    if (! bypass.load())
        return;

    const auto& colours = theme::colourTable;
    // The header is left clear, so the bypass button that ends this state stays fully readable.
    const auto below = getLocalBounds().withTrimmedTop (headerBounds.getHeight());
    g.setColour (colours.bg.withAlpha (0.55f));
    g.fillRect (below);

    const auto box = juce::Rectangle<float> (170.0f, 30.0f).withCentre (below.toFloat().getCentre());
    g.setColour (colours.panel);
    g.fillRoundedRectangle (box, 15.0f);
    g.setColour (colours.yellow);
    g.drawRoundedRectangle (box, 15.0f, 1.0f);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (TRANS ("EFFETTO ESCLUSO"), box, juce::Justification::centred, false);
}

//==============================================================================
void BuiltinEditor::timerCallback()
{
    // The flag also changes from the mixer's insert menu.
    if (bypassButton.getToggleState() != bypass.load())
    {
        // No notification, so following a change made elsewhere does not send it back through
        // setBypass. The full repaint adds or removes the veil.
        bypassButton.setToggleState (bypass.load(), juce::dontSendNotification);
        repaint();
    }

    for (auto& view : sections)
    {
        const int meter = view->section.meter;
        // -1 marks a section without a meter; the limit of 2 matches the three values the meters
        // use.
        if (meter < 0 || meter > 2)
            continue;

        auto& shown = shownReduction[(size_t) meter];
        const float target = effect.gainReduction[meter].load();
        // Rises at once and falls slowly, never below the target: from 6 dB with the target at 0
        // it shows 5.1, then 4.2, and reaches 0 after 7 ticks, about a quarter of a second.
        const float next = target > shown ? target : juce::jmax (target, shown - meterFallPerTick);
        // Skips repaints for changes too small to see. shown is then left as it was, so a slow
        // drift adds up and appears once it passes 0.05 dB.
        if (std::abs (next - shown) > 0.05f)
        {
            shown = next;
            // 16 pixels above and below take in the caption and the number as well as the bar.
            repaint (view->meterBounds.expanded (6, 16));
        }
    }

    // Nothing here listens for parameter changes, so redrawing the curve at every tick is what
    // makes it follow the knobs and automation.
    if (! responseBounds.isEmpty())
        repaint (responseBounds);
}

} // namespace vesk
