#include "ui/fx/PluginWindow.h"

#include "ui/fx/BuiltinEditor.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
/** Room above a window's content for the title bar the window manager adds. */
constexpr int titleBarRoom = 32;

/** The window that holds the program's menu bar, if one is on the desktop. */
const juce::DocumentWindow* menuWindow (const juce::Component* except)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window != except && window->isOnDesktop() && window->getMenuBarComponent() != nullptr
                && window->getMenuBarComponent()->isShowing())
                return window;
    return nullptr;
}

/** Where a window of that size opens: centred over the main window below its menu bar (on
    the screen's work area without one), never over that menu bar and with its title bar
    inside the work area. */
juce::Rectangle<int> placement (juce::Point<int> size, const juce::DocumentWindow* mainWindow)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::Rectangle<int> menu, over;
    if (mainWindow != nullptr && mainWindow->getMenuBarComponent() != nullptr)
    {
        menu = mainWindow->getMenuBarComponent()->getScreenBounds();
        over = mainWindow->getScreenBounds().withTop (menu.getBottom());
    }

    const auto* display = over.isEmpty() ? displays.getPrimaryDisplay() : displays.getDisplayForRect (over);
    const auto work = display != nullptr ? display->userArea : juce::Rectangle<int> (size.x, size.y);
    auto r = juce::Rectangle<int> (size.x, size.y).withCentre (over.isEmpty() ? work.getCentre() : over.getCentre());

    // Within the work area with its title bar, below the menu bar, or above the main window
    // when there is no room below.
    const auto keepIn = [&] (juce::Rectangle<int> b)
    {
        return b.withPosition (juce::jlimit (work.getX(), juce::jmax (work.getX(), work.getRight() - b.getWidth()), b.getX()),
                               juce::jlimit (work.getY() + titleBarRoom, juce::jmax (work.getY() + titleBarRoom, work.getBottom() - b.getHeight()),
                                             b.getY()));
    };
    if (! menu.isEmpty())
        r.setY (juce::jmax (r.getY(), menu.getBottom() + titleBarRoom));
    r = keepIn (r);
    if (! menu.isEmpty() && r.withTop (r.getY() - titleBarRoom).intersects (menu) && menu.getY() - r.getHeight() >= work.getY() + titleBarRoom)
        r.setY (menu.getY() - r.getHeight());
    return r;
}
} // namespace

PluginWindow::PluginWindow (std::shared_ptr<InsertSlot> insert, const juce::String& title,
                            std::function<void (PluginWindow*)> closed, std::function<void (bool)> setBypass)
    : theme::Window (title, theme::colourTable.bg,
                     juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      slot (std::move (insert)),
      onClose (std::move (closed))
{
    setUsingNativeTitleBar (true);

    auto& processor = *slot->processor;
    juce::AudioProcessorEditor* editor = nullptr;
    bool generic = false;

    if (auto* builtin = dynamic_cast<BuiltinFx*> (&processor))
        editor = new BuiltinEditor (*builtin, slot->bypass, std::move (setBypass));
    else if (processor.hasEditor())
        editor = processor.createEditorIfNeeded();

    if (editor == nullptr)
    {
        editor = new juce::GenericAudioProcessorEditor (processor);
        generic = true;
    }

    setContentOwned (editor, true);

    if (generic || editor->isResizable())
    {
        setResizable (true, false);
        if (generic)
            setResizeLimits (genericMinWidth, genericMinHeight, genericMaxWidth, genericMaxHeight);
    }
    else
    {
        setResizable (false, false);
    }

    setBounds (placement ({ getWidth(), getHeight() }, menuWindow (this)));
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The editor refers to the processor that the slot keeps alive: it goes first.
    clearContentComponent();
}

void PluginWindow::closeButtonPressed()
{
    if (onClose)
        onClose (this);
}

} // namespace vesk
