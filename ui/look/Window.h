#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk::theme
{

/** JUCE's order for Tab and Shift+Tab, with no component to fall back on: a container given
    the focus passes it up to its parent until one takes it itself. The traverser of every
    window and dialog of the program. */
std::unique_ptr<juce::ComponentTraverser> makeFocusHandedUp();

/** Tab or Shift+Tab while the window itself holds the focus (as it does when it opens and
    after a click on its background): gives the focus to the first or the last component Tab
    stops at in the window, since JUCE moves it only from a component inside. True when the
    key was such a Tab and a component took the focus. */
bool tabIntoWindow (juce::Component& window, const juce::KeyPress& key);

/** Holds a window's size limits: a base made before the window and gone after it, since
    JUCE's peer reads the limits until the window has left the desktop. */
class WindowLimits
{
protected:
    WindowLimits();
    ~WindowLimits();

    class Limits;
    std::unique_ptr<Limits> limits;
};

/** A window of the program: the main window and every floating window derive from it, so
    that the keyboard focus and the window's size follow one rule in all of them.

    Focus: JUCE hands the focus of a part that takes none itself (a panel's or a strip's
    background clicked, a meter, a read-out, a focused field that went away) to the first
    component inside the part's container that takes it, often a button, whose Return then
    presses it. Here it goes up instead, to the nearest enclosing component that takes the
    focus itself (the main component, a table, the window): no button, toggle, combo box or
    slider comes to hold the focus unless the user moved it there with Tab, and Return and
    Space reach the window's commands. Tab and Shift+Tab still go through every control, and
    start at the first or last one while the window itself holds the focus; a click on a
    control keeps no focus (ClickFocus).

    Size: under a window manager the window keeps the size and place its opener gave it and
    its limits, whatever frame the manager draws around it.
    - A window made for the desktop goes there when it is first shown, at the size and place
      it has by then: the display never sees the sizes it passed through while it was being
      made (JUCE's first 128 x 128 in the top-left corner), which a busy window manager could
      still be applying when the window showed.
    - setResizeLimits sets the limits of the window itself, its client area under the
      system's title bar. JUCE's X11 peer takes the manager's frame off the constrainer's
      limits before it tells the manager; the constrainer here holds them with that frame
      added, and checks the window's bounds against the limits themselves. A window given a
      size before the manager's frame was known is brought back within its limits.
    - A window hidden and shown again is shown where it was, not where the manager would
      place it anew.
    - A window opens wholly inside the display's work area, with the frame the manager draws
      around it: moved up or left, or down or right, from the place its opener gave it when
      that place would cut it.
    - A window is shown where it was put: JUCE's peer names the window's place to the
      manager with its bounds, and takes the name back with the size limits it writes on
      handling a configure event, so a manager slower than the program could take the window
      with no place and put it where it likes (a corner, the bottom edge). Until the server
      shows the window, its peer holds no limits, so the name stays; then it holds them again
      and tells the manager.
    Message thread. */
class Window : private WindowLimits, public juce::DocumentWindow
{
public:
    /** As DocumentWindow's; addToDesktop puts the window on the desktop when first shown. */
    Window (const juce::String& title, juce::Colour background, int requiredButtons, bool addToDesktop = true);

    /** The least and largest size of the window itself, as ResizableWindow's (which this
        hides: call it on the window's own type). */
    void setResizeLimits (int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight) noexcept;

    void setVisible (bool shouldBeVisible) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    /** Tab and Shift+Tab start at the first and last stop while the window holds the focus. */
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    void moved() override;
    void resized() override;
    void visibilityChanged() override;
    void activeWindowStatusChanged() override;
    void broughtToFront() override;

private:
    void followFrame();
    void placeAgain();
    void stepTo (juce::Rectangle<int> place);
    void followMapping();
    juce::Rectangle<int> withinWorkArea (juce::Rectangle<int> place) const;

    const bool desktopWhenShown;
    juce::Rectangle<int> hiddenAt;
    bool awaitingMap = false;   // shown, and not yet shown by the server
    bool beingShown = false;    // inside setVisible (true)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};

} // namespace vesk::theme
