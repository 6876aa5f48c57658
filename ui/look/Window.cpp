#include "ui/look/Window.h"

#include "ui/look/MappedWindow.h"

#include <cmath>
#include <vector>

namespace vesk::theme
{

namespace
{
class HandsFocusUp : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};
} // namespace

std::unique_ptr<juce::ComponentTraverser> makeFocusHandedUp()
{
    return std::make_unique<HandsFocusUp>();
}

bool tabIntoWindow (juce::Component& window, const juce::KeyPress& key)
{
    const bool forwards = key == juce::KeyPress (juce::KeyPress::tabKey);
    const bool backwards = key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    if ((! forwards && ! backwards) || juce::Component::getCurrentlyFocusedComponent() != &window)
        return false;

    auto traverser = window.createKeyboardFocusTraverser();
    const auto stops = traverser != nullptr ? traverser->getAllComponents (&window) : std::vector<juce::Component*>();
    if (stops.empty())
        return false;
    auto* stop = forwards ? stops.front() : stops.back();
    stop->grabKeyboardFocus();
    return stop->hasKeyboardFocus (true);
}

namespace
{
/** The frame the manager draws around the program's windows with the system's title bar, as
    another such window that it has framed knows it; none while none knows it. */
juce::BorderSize<int> frameOfOthers (const juce::Component& window)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* other = juce::TopLevelWindow::getTopLevelWindow (i);
            other != &window && other->isOnDesktop() && other->isUsingNativeTitleBar() && other->getPeer() != nullptr)
            if (const auto frame = other->getPeer()->getFrameSizeIfPresent(); frame && ! frame->isEmpty())
                return *frame;
    return {};
}
} // namespace

/** The window's own limits, held in the base with the manager's frame added: JUCE's X11
    peer tells the manager the base's limits less that frame. Bounds are checked against
    the own limits. */
class WindowLimits::Limits : public juce::ComponentBoundsConstrainer
{
public:
    struct Sizes
    {
        int minWidth, minHeight, maxWidth, maxHeight;
    };

    void setOwn (Sizes sizes)
    {
        own = sizes;
        holdWithFrame();
    }

    /** False when the frame is the one already counted. */
    bool setFrame (juce::Point<int> extra)
    {
        if (extra == frame)
            return false;
        frame = extra;
        holdWithFrame();
        return true;
    }

    /** The size within the own limits nearest to size. */
    juce::Point<int> within (juce::Point<int> size) const
    {
        return { juce::jlimit (own.minWidth, juce::jmax (own.minWidth, own.maxWidth), size.x),
                 juce::jlimit (own.minHeight, juce::jmax (own.minHeight, own.maxHeight), size.y) };
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override
    {
        setSizeLimits (own.minWidth, own.minHeight, own.maxWidth, own.maxHeight);
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                       stretchingBottom, stretchingRight);
        holdWithFrame();
    }

private:
    void holdWithFrame()
    {
        setSizeLimits (own.minWidth + frame.x, own.minHeight + frame.y, own.maxWidth + frame.x, own.maxHeight + frame.y);
    }

    Sizes own {};
    juce::Point<int> frame;
};

WindowLimits::WindowLimits() : limits (std::make_unique<Limits>()) {}

WindowLimits::~WindowLimits() = default;

Window::Window (const juce::String& title, juce::Colour background, int requiredButtons, bool addToDesktop)
    : juce::DocumentWindow (title, background, requiredButtons, false),
      desktopWhenShown (addToDesktop)
{
    // The limits DocumentWindow starts with, and ResizableWindow's rule that keeps part of a
    // dragged window on the screen.
    const auto* first = getConstrainer();
    limits->setOwn ({ first->getMinimumWidth(), first->getMinimumHeight(), first->getMaximumWidth(), first->getMaximumHeight() });
    limits->setMinimumOnscreenAmounts (0x10000, 16, 24, 16);
    setConstrainer (limits.get());
}

void Window::setResizeLimits (int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight) noexcept
{
    limits->setOwn ({ minimumWidth, minimumHeight, maximumWidth, maximumHeight });
    setBoundsConstrained (getBounds());
}

void Window::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible && desktopWhenShown && ! isOnDesktop())
    {
        setBounds (withinWorkArea (getBounds()));
        addToDesktop();
        awaitingMap = true;
        followMapping();
    }
    else if (shouldBeVisible && ! isVisible() && isOnDesktop() && ! isFullScreen())
    {
        awaitingMap = true;
        placeAgain();
    }
    else if (! shouldBeVisible && isVisible())
        hiddenAt = getBounds();

    // Showing brings the window to the front at once, before the manager has shown it.
    const juce::ScopedValueSetter<bool> showing (beingShown, shouldBeVisible);
    juce::DocumentWindow::setVisible (shouldBeVisible);
}

void Window::placeAgain()
{
    // A window manager places a window shown again anew (in a corner) unless the window
    // names its place, which the peer does only with bounds that change: the place the
    // window was hidden at, reached through a step beside it.
    stepTo (withinWorkArea (hiddenAt.isEmpty() ? getBounds() : hiddenAt));
}

void Window::stepTo (juce::Rectangle<int> place)
{
    // The peer tells the manager the place (and, with its limits, those) only with bounds
    // that change: a step beside the place first.
    setBounds (place.translated (0, 1));
    setBounds (place);
}

juce::Rectangle<int> Window::withinWorkArea (juce::Rectangle<int> place) const
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (place);
    if (display == nullptr)
        return place;

    // The manager puts its frame's corner at the place a window names while the peer does
    // not know the frame yet (a window going on the desktop), and its frame around the
    // window once the peer knows it; all the program's windows with the system's title bar
    // get the same frame.
    auto* peer = isOnDesktop() ? getPeer() : nullptr;
    const auto known = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    const auto frame = known ? *known : (isUsingNativeTitleBar() ? frameOfOthers (*this) : juce::BorderSize<int>());
    const auto framed = known ? frame.addedTo (place)
                              : place.withSize (place.getWidth() + frame.getLeftAndRight(), place.getHeight() + frame.getTopAndBottom());

    // Along a side the frame is longer than the area, the window stays where it was put.
    const auto within = [] (int start, int length, int areaStart, int areaLength) {
        return length > areaLength ? start : juce::jlimit (areaStart, areaStart + areaLength - length, start);
    };
    const auto area = display->userArea;
    return place.translated (within (framed.getX(), framed.getWidth(), area.getX(), area.getWidth()) - framed.getX(),
                             within (framed.getY(), framed.getHeight(), area.getY(), area.getHeight()) - framed.getY());
}

void Window::followMapping()
{
    auto* peer = awaitingMap && isOnDesktop() ? getPeer() : nullptr;
    if (peer == nullptr)
        return;

    // ResizableWindow gives the peer its limits again on every move and resize.
    if (beingShown || ! isVisible() || ! isMappedOnServer (peer->getNativeHandle()))
    {
        peer->setConstrainer (nullptr);
        return;
    }

    // The manager has taken the window at its place: the limits go back, and a step there
    // and back makes the peer tell them (a full-screen window tells none).
    awaitingMap = false;
    peer->setConstrainer (limits.get());
    if (! isFullScreen() && ! isMinimised())
        stepTo (getBounds());
}

std::unique_ptr<juce::ComponentTraverser> Window::createKeyboardFocusTraverser()
{
    return makeFocusHandedUp();
}

bool Window::keyPressed (const juce::KeyPress& key)
{
    return tabIntoWindow (*this, key) || juce::DocumentWindow::keyPressed (key);
}

void Window::moved()
{
    juce::DocumentWindow::moved();
    followFrame();
    followMapping();
}

void Window::resized()
{
    juce::DocumentWindow::resized();
    followFrame();
    followMapping();
}

void Window::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    followFrame();
    followMapping();
}

void Window::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    followFrame();
    followMapping();
}

void Window::broughtToFront()
{
    // The peer's map notice comes here too.
    juce::DocumentWindow::broughtToFront();
    followMapping();
}

void Window::followFrame()
{
    auto* peer = isOnDesktop() ? getPeer() : nullptr;
    const auto known = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    const auto frame = known ? *known : juce::BorderSize<int>();
    // The peer tells the manager its scale times the limits, less the frame.
    const auto scale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
    const juce::Point<int> extra ((int) std::ceil (frame.getLeftAndRight() / scale), (int) std::ceil (frame.getTopAndBottom() / scale));
    if (! limits->setFrame (extra) || isFullScreen() || isMinimised() || ! isShowing())
        return;

    // Limits told before the frame was known may have let the manager give another size.
    const auto size = limits->within ({ getWidth(), getHeight() });
    if (size != juce::Point<int> (getWidth(), getHeight()))
        setSize (size.x, size.y);
}

} // namespace vesk::theme
