#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The slot of one floating tool window of the main window: empty while the window is
    closed. Every tool window of the main window lives in one (the booth's windows, the
    ZEV window, the session notes, the theme editor, the floating transport strip and the
    detached video).

    The window's close button runs closeButton, by default close(); it runs on a posted
    message, so that no window is deleted inside its own handler, unless atOnce is set
    (the window type then runs its callback from a copy). close() runs beforeClose while
    the window still exists (to take back content it does not own, or to keep what the
    window holds), deletes it and then runs afterClose. Window is a DocumentWindow with a
    public `std::function<void()> onClose` that its close button calls. Message thread. */
template <typename Window>
class ToolWindow
{
public:
    ToolWindow() = default;
    ~ToolWindow() = default;

    std::function<void()> beforeClose, afterClose, closeButton;
    bool closeButtonAtOnce = false;

    bool isOpen() const noexcept { return window != nullptr; }
    Window* get() const noexcept { return window.get(); }
    Window* operator->() const noexcept { return window.get(); }

    /** Puts a new window into the slot (closing the one it held) and returns it. */
    Window& hold (std::unique_ptr<Window> made)
    {
        if (window != nullptr)
            close();
        window = std::move (made);
        juce::Component::SafePointer<Window> safe (window.get());
        window->onClose = [this, safe] {
            if (closeButtonAtOnce)
            {
                pressed();
                return;
            }
            // The slot owns the window: while the window exists, so does the slot.
            juce::MessageManager::callAsync ([this, safe] {
                if (safe != nullptr)
                    pressed();
            });
        };
        return *window;
    }

    /** Closes the open window (nothing when closed). */
    void close()
    {
        if (window == nullptr)
            return;
        destroy();
        if (afterClose != nullptr)
            afterClose();
    }

    /** The main window's teardown: the window goes with beforeClose only. */
    void destroy()
    {
        if (window == nullptr)
            return;
        if (beforeClose != nullptr)
            beforeClose();
        window.reset();
    }

    /** Brings the open window to the front; false when closed. */
    bool toFront()
    {
        if (window == nullptr)
            return false;
        window->toFront (true);
        return true;
    }

private:
    void pressed()
    {
        if (closeButton != nullptr)
            closeButton();
        else
            close();
    }

    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (ToolWindow)
};

} // namespace vesk
