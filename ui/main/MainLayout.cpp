/*
 * Places everything in the main window and switches between layout presets and transport strip
 * positions. resized() lays out the toolbar and hands the rest to layoutContent(), which cuts one
 * shrinking rectangle into bars, mixer, video and timeline, so the order of the cuts decides what
 * lies where. setStripPos() moves the strip between the window and a floating one and then calls
 * layoutContent(), while setLayout() changes the global scale and the shared widths before it
 * calls resized(). The chosen position and preset are written to the settings.
 */
#include "ui/main/MainComponent.h"

#include "base/Settings.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/mixer/MixerView.h"
#include "ui/timeline/HeaderWidth.h"

namespace vesk
{

// The index in this array is the preset number used by setLayout and the layout menu. setLayout
// clamps it to 0..2, so adding an entry means widening that clamp as well. The id is what goes
// into the settings, while the label is only translated for display.
const std::array<MainComponent::LayoutPreset, 3> MainComponent::layoutPresets { {
    { "compact", "Compatto", 232, 96, 60, 0.85 },
    { "standard", "Standard", 264, 108, 96, 1.0 },
    { "large", "Ampio", 320, 136, 150, 1.15 },
} };

void MainComponent::resized()
{
    const auto toolbar = layoutToolbar (getWidth(), getHeight());
    groupRects.assign (toolbar.groups.begin(), toolbar.groups.end());
    displayRect = toolbar.display;
    resourceMonitorRect = toolbar.resourceMonitor;
    // Slots whose control has not been set up yet are null and simply stay empty.
    for (size_t slot = 0; slot < toolbarControls.size(); ++slot)
        if (auto* control = toolbarControls[slot])
            control->setBounds (toolbar.slots[slot]);

    layoutContent();
    repaint (0, 0, getWidth(), ToolbarLayout::height);
}

void MainComponent::layoutContent()
{
    // Each cut is limited to what remains, so in a very small window the later parts shrink to
    // nothing instead of getting negative sizes.
    auto area = getLocalBounds();
    area.removeFromTop (juce::jmin (ToolbarLayout::height, area.getHeight()));
    statusBarRect = area.removeFromBottom (juce::jmin (24, area.getHeight()));
    updateTransportFields (false);

    // Position 0 is cut from the bottom before the mixer and so lies below it; position 1 is cut
    // after the mixer and lies above it. Position 3 matches no branch because the strip then
    // belongs to its own window.
    if (stripPos == 0)
        transportStrip.setBounds (area.removeFromBottom (juce::jmin (stripHeight, area.getHeight())));
    else if (stripPos == 2)
        transportStrip.setBounds (area.removeFromTop (juce::jmin (stripHeight, area.getHeight())));
    layoutMixer (area);
    if (stripPos == 1)
        transportStrip.setBounds (area.removeFromBottom (juce::jmin (stripHeight, area.getHeight())));

    layoutVideo (area);

    if (editBar != nullptr)
        editBar->setBounds (area.removeFromTop (juce::jmin (40, area.getHeight())));

    if (timeline != nullptr)
    {
        timeline->setBounds (area);
        // Waits for a timeline taller than 120 pixels, so an early layout without a real size does
        // not use up this one-time fit. The flag falls before the fit, so a layout triggered by it
        // cannot start it again.
        if (fitHeightsPending && timeline->getHeight() > 120)
        {
            fitHeightsPending = false;
            if (! project->session.tracks.empty())   // fitting no track would only mark the session modified
                timeline->fitTrackHeights();
        }
    }

    repaint();
}

// Centres a row of controls 634 pixels wide and keeps it clear of the menu button at the right
// edge. Below a strip width of 684 the row stays at the left margin of 8.
void MainComponent::layoutTransportStrip()
{
    const auto bounds = transportStrip.getLocalBounds();
    const int rowY = bounds.getY() + 4;
    const int rowH = juce::jmax (bounds.getHeight() - 8, 0);

    auto menuArea = bounds.withTrimmedRight (juce::jmin (8, bounds.getWidth()));
    const int menuWidth = juce::jmin (26, menuArea.getWidth());
    stripMenuButton.setBounds (menuArea.getRight() - menuWidth, rowY, menuWidth, rowH);

    const int freeWidth = juce::jmax (bounds.getWidth() - 16, 0) - menuWidth;
    const int lowest = bounds.getX() + 8;
    // In a strip 700 wide the menu button starts at 666 and highest is 24, so the row ends at 658
    // and leaves a gap of 8. The jmax keeps highest from falling below lowest, which jlimit
    // requires.
    const int highest = juce::jmax (lowest, bounds.getX() + freeWidth - juce::jmin (freeWidth, 8) - 626);
    // Half of 634 is 317. A strip 1000 wide gives 183, which is within the limits, so the row
    // spans 183 to 817.
    const int wanted = bounds.getWidth() / 2 - 317;
    const int x0 = wanted < lowest ? lowest : juce::jlimit (lowest, highest, wanted);

    auto place = [&] (int offset, int width) { return juce::Rectangle<int> (x0 + offset, rowY, width, rowH); };
    homeButton.setBounds (place (0, 32));
    playButton.setBounds (place (36, 38));
    pauseButton.setBounds (place (78, 32));
    stopButton.setBounds (place (114, 32));
    recordButton.setBounds (place (150, 38));
    timecodeCaptionRect = place (204, 66);
    timecodeEntry.setBounds (place (270, 130));
    markerCaptionRect = place (416, 56);
    prevMarkerButton.setBounds (place (472, 26));
    markerEntry.setBounds (place (502, 44));
    nextMarkerButton.setBounds (place (550, 26));
    markerCountRect = place (584, 50);
}

//==============================================================================
void MainComponent::setStripPos (int position)
{
    position = juce::jlimit (0, 3, position);

    if (position == 3 && stripWindow == nullptr)
    {
        juce::Component::SafePointer<MainComponent> safe (this);
        stripWindow = std::make_unique<BoothWindow> (TRANS ("Trasporto - Quillory"), [safe] {
            // Deferred because setStripPos (0) destroys the window that owns this callback, which
            // must not happen while the callback is still running.
            juce::MessageManager::callAsync ([safe] {
                if (safe != nullptr)
                    safe->setStripPos (0);
            });
        });

        removeChildComponent (&transportStrip);
        // The strip is a member of this component, so the window shows it without taking
        // ownership.
        stripWindow->setContentNonOwned (&transportStrip, false);
        stripWindow->setResizable (true, false);
        stripWindow->setAlwaysOnTop (true);
        // Lets the command shortcuts work while the floating window has the keyboard focus.
        stripWindow->addKeyListener (commandManager.getKeyMappings());
        stripWindow->setContentComponentSize (stripContentWidth, stripHeight);

        const auto mainOnScreen = getScreenBounds();
        stripWindow->setTopLeftPosition (mainOnScreen.getCentreX() - stripWindow->getWidth() / 2,
                                         mainOnScreen.getBottom() - 80 - stripWindow->getHeight());
        stripWindow->setVisible (true);

        const auto border = stripWindow->getContentComponentBorder();
        const auto frame = stripWindow->getBorderThickness();
        const int minW = stripContentWidth + border.getLeftAndRight() + frame.getLeftAndRight();
        const int minH = stripHeight + border.getTopAndBottom() + frame.getTopAndBottom();
        // The smallest and largest heights are equal, so the user can widen the window up to 4000
        // but not change its height.
        stripWindow->setResizeLimits (minW, minH, 4000, minH);
        stripWindow->setContentComponentSize (stripContentWidth, stripHeight);
    }
    else if (position < 3 && stripWindow != nullptr)
    {
        // The window lets go of the strip before it is destroyed; only then does the strip become
        // a child of this component again.
        stripWindow->clearContentComponent();
        stripWindow.reset();
        addAndMakeVisible (transportStrip);
    }

    stripPos = position;
    settings::write (settings::transportPos, position);
    layoutContent();
    transportStrip.repaint();
}

void MainComponent::stripMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Posizione della barra"));
    menu.addItem (1, TRANS ("Sotto il mixer"), true, stripPos == 0);
    menu.addItem (2, TRANS ("Sopra il mixer"), true, stripPos == 1);
    menu.addItem (3, TRANS ("In alto"), true, stripPos == 2);
    menu.addItem (4, TRANS ("Staccata (finestra sempre in primo piano)"), true, stripPos == 3);

    juce::Component::SafePointer<MainComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&stripMenuButton), [safe] (int result) {
        // Item ids are the position plus one, because JUCE reports 0 when a menu is dismissed: id
        // 4 means position 3.
        if (result >= 1 && safe != nullptr)
            safe->setStripPos (result - 1);
    });
}

//==============================================================================
void MainComponent::setLayout (int preset, bool applyTrackHeight)
{
    preset = juce::jlimit (0, 2, preset);
    layoutPreset = preset;
    const auto& p = layoutPresets[(size_t) preset];

    auto& desktop = juce::Desktop::getInstance();
    const double current = desktop.getGlobalScaleFactor();
    double scale = p.scale;
    if (const auto* display = desktop.getDisplays().getPrimaryDisplay())
    {
        const auto area = display->userArea;
        // The user area is in scaled units, so multiplying by the current factor gives unscaled
        // ones. The limits leave room for 1400 by 700 units: an area of 1200 by 650 at factor 1.0
        // cuts a preset of 1.15 down to about 0.857. The floor of 0.7 below wins over this limit.
        scale = juce::jmin (scale, area.getHeight() * current / 700.0, area.getWidth() * current / 1400.0);
    }
    scale = juce::jmax (scale, 0.7);

    if (std::abs (scale - current) > 0.001)
    {
        desktop.setGlobalScaleFactor ((float) scale);
        // Resizing by the inverse ratio keeps the window the same size on screen: 1400 wide at
        // factor 1.0 becomes 1750 at 0.8.
        if (auto* top = getTopLevelComponent(); top != this && top->getWidth() > 0 && top->getHeight() > 0)
            top->setSize (juce::roundToInt (top->getWidth() * current / scale),
                          juce::roundToInt (top->getHeight() * current / scale));
    }

    trackHeaderWidth = p.trackHeaderWidth;
    mixerStripWidth = p.mixerStripWidth;

    if (timeline != nullptr && applyTrackHeight)
        timeline->setAllTrackHeights (p.trackHeight);

    settings::write (settings::layout, juce::String (p.id));
    resized();
    // JUCE calls resized() only when a component's size changes, so views that kept their bounds
    // must be told explicitly to use the new widths.
    if (timeline != nullptr)
        timeline->resized();
    if (mixer != nullptr)
        mixer->resized();
    repaint();
}

juce::PopupMenu MainComponent::buildLayoutMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < (int) layoutPresets.size(); ++i)
    {
        menuCallbacks.push_back ([this, i] { setLayout (i, true); });
        // The id is 100000 plus the index of the callback just added, so with three callbacks
        // already stored the next item gets 100003.
        menu.addItem (100000 + (int) menuCallbacks.size() - 1, TRANS (layoutPresets[(size_t) i].label), true, layoutPreset == i);
    }
    return menu;
}

} // namespace vesk
