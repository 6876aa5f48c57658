/*
 * Sets up the controls of the toolbar band, places them and paints what lies behind them. Controls
 * are registered by slot in an array of plain pointers, which layout and painting both read.
 * setUp() registers the toolbar's own controls, and put() adds those owned elsewhere. layout()
 * then turns the window's size into rectangles and keeps the ones paint() needs, so it has to run
 * before the first paint and again after a control is added or the size changes.
 */
#include "ui/main/MainToolbar.h"

#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

namespace vesk
{

MainToolbar::MainToolbar (std::function<juce::File()> sessionFolder)
    : addTrackButton (TRANS ("+ TRACCIA")), resourceMonitor (std::move (sessionFolder))
{
}

MainToolbar::~MainToolbar() = default;

void MainToolbar::put (ToolbarLayout::Slot slot, juce::Component& control)
{
    // Keeps only the address: the control must live as long as the toolbar uses it, and a second
    // control for the same slot replaces the first. It gets its bounds at the next layout().
    controls[(size_t) slot] = &control;
}

void MainToolbar::setUp (juce::Component& window)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &loopButton, &snapButton, &followButton, &monitorButton,
                                                                      &preRollButton, &addTrackButton })
    {
        // Without this a click would move the keyboard focus to the button and away from the
        // window, where the shortcuts named in the tool tips are expected.
        c->setWantsKeyboardFocus (false);
        window.addAndMakeVisible (c);
    }
    put (ToolbarLayout::loop, loopButton);
    put (ToolbarLayout::snap, snapButton);
    put (ToolbarLayout::follow, followButton);
    put (ToolbarLayout::monitor, monitorButton);
    put (ToolbarLayout::preRoll, preRollButton);
    put (ToolbarLayout::addTrack, addTrackButton);

    loopButton.setButtonText (TRANS ("LOOP"));
    followButton.setButtonText (TRANS ("SEGUI"));
    for (auto* b : { &loopButton, &snapButton, &followButton, &monitorButton, &preRollButton })
        b->setClickingTogglesState (true);
    // Snapping and following start on, as the timeline does.
    for (auto* b : { &snapButton, &followButton })
        b->setToggleState (true, juce::dontSendNotification);
    loopButton.setTooltip (TRANS ("Loop (L). Maiusc + trascina sul righello per definire la regione"));
    snapButton.setTooltip (TRANS ("Aggancio ai bordi dei clip, alla testina e ai fotogrammi (N)"));
    followButton.setTooltip (TRANS ("La vista segue la testina durante la riproduzione (F)"));
    monitorButton.setTooltip (TRANS ("Ascolta in cuffia l'ingresso delle tracce armate (I). Si puo' scegliere per traccia con il tasto I nell'intestazione. Usa le cuffie per evitare il feedback"));
    preRollButton.setTooltip (TRANS ("Preroll nella registrazione libera: premendo Rec la testina torna indietro della durata del preroll (Impostazioni sessione) e parte il conto alla rovescia; si registra dal punto della testina"));
    addTrackButton.setTooltip (TRANS ("Aggiunge una traccia (Maiusc + Ctrl + T)"));

    inputMeter.setTooltip (TRANS ("Livello dell'ingresso audio"));
    window.addAndMakeVisible (inputMeter);
    put (ToolbarLayout::inputMeter, inputMeter);

    exportButton.setButtonText (TRANS ("ESPORTA"));
    exportButton.setTooltip (TRANS ("Esporta il mixdown in WAV, AIFF, FLAC o MP3 (Ctrl + E)"));
    importButton.setButtonText (TRANS ("IMPORTA"));
    importButton.setTooltip (TRANS ("Importa file audio (Ctrl + I)"));
    for (auto* b : { &exportButton, &importButton })
    {
        b->setWantsKeyboardFocus (false);
        window.addAndMakeVisible (b);
    }
    put (ToolbarLayout::exportSlot, exportButton);
    put (ToolbarLayout::import, importButton);

    quitButton.setButtonText (TRANS ("ESCI"));
    quitButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4a2523));
    quitButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff8a7d));
    quitButton.setTooltip (TRANS ("Esci dal programma (chiede se salvare le modifiche)"));
    quitButton.setWantsKeyboardFocus (false);
    window.addAndMakeVisible (quitButton);
    put (ToolbarLayout::quit, quitButton);

    // Added hidden, unlike the others: layout() shows it once its rectangle is known.
    window.addChildComponent (resourceMonitor);
}

void MainToolbar::layout (int width, int height)
{
    const auto toolbar = layoutToolbar (width, height);
    groupRects.assign (toolbar.groups.begin(), toolbar.groups.end());
    displayRect = toolbar.display;
    resourceMonitorRect = toolbar.resourceMonitor;
    resourceMonitor.setBounds (resourceMonitorRect);
    // An empty rectangle means the band has no room at this width, and the monitor is hidden.
    // paint() reads the same visibility to decide on its panel.
    resourceMonitor.setVisible (! resourceMonitorRect.isEmpty());
    // Controls and rectangles share the slot as their index. Slots without a control are skipped,
    // so the layout works before every pane has put its button in.
    for (size_t slot = 0; slot < controls.size(); ++slot)
        if (auto* control = controls[slot])
            control->setBounds (toolbar.slots[slot]);
}

void MainToolbar::paint (juce::Graphics& g, int width) const
{
    // Draws only the background; the controls are child components of the window, and JUCE paints
    // those over their parent.
    const auto& c = theme::colourTable;
    g.setGradientFill (juce::ColourGradient (c.panelTop, 0.0f, 0.0f, c.panel, 0.0f, (float) ToolbarLayout::height, false));
    g.fillRect (0, 0, width, ToolbarLayout::height);
    g.setColour (c.border);
    // The border takes the band's last row of pixels, inside its height, so it doesn't reach into
    // the content below.
    g.drawHorizontalLine (ToolbarLayout::height - 1, 0.0f, (float) width);

    // A group is painted once it holds a control.
    for (size_t i = 0; i < groupRects.size(); ++i)
    {
        // One registered control is enough for the group's panel. The index in groupRects has to
        // be the number that groupOf() returns, as nothing else links a slot to its panel.
        bool holdsControl = false;
        for (int slot = 0; slot < ToolbarLayout::numSlots; ++slot)
            holdsControl = holdsControl || (controls[(size_t) slot] != nullptr
                                            && ToolbarLayout::groupOf ((ToolbarLayout::Slot) slot) == (int) i);
        if (holdsControl)
            drawRaisedPanel (g, groupRects[i].toFloat(), c.bgDeep.darker (0.3f), c.bgDeep);
    }
    if (resourceMonitor.isVisible())
        drawRaisedPanel (g, resourceMonitorRect.toFloat(), c.bgDeep.darker (0.5f), c.bgDeep);
}

} // namespace vesk
