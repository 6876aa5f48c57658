/*
 * Asks the X server itself whether a window is shown, over a connection of its own. The first
 * query loads libX11, looks up three functions and opens the display; later queries reuse that
 * connection. If any part of this setup fails, the display stays null and every query answers
 * false, with no second attempt.
 */
#include "ui/look/MappedWindow.h"

#include <X11/Xlib.h>
#include <cstdint>
#include <dlfcn.h>

namespace vesk::theme
{

namespace
{
/** One connection to the display for the process, through the libX11 that JUCE loads at
    run time too. */
class Server
{
public:
    static Server& get()
    {
        static Server server;
        return server;
    }

    bool isViewable (::Window window) const
    {
        XWindowAttributes attributes {};
        // IsViewable needs the window and all its ancestors mapped, so a mapped window inside an
        // unmapped parent gives false.
        return display != nullptr && window != 0 && getAttributes (display, window, &attributes) != 0
               && attributes.map_state == IsViewable;
    }

private:
    Server()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (library == nullptr)
            return;
        using OpenDisplay = Display* (*) (const char*);
        const auto open = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        getAttributes = reinterpret_cast<GetAttributes> (dlsym (library, "XGetWindowAttributes"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
        // Opened only when all three functions were found, so an open display can also be queried
        // and closed. A null name makes Xlib use the DISPLAY environment variable.
        if (open != nullptr && getAttributes != nullptr && closeDisplay != nullptr)
            display = open (nullptr);
    }

    ~Server()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    using GetAttributes = Status (*) (Display*, ::Window, XWindowAttributes*);
    using CloseDisplay = int (*) (Display*);

    void* library = nullptr;
    Display* display = nullptr;
    GetAttributes getAttributes = nullptr;
    CloseDisplay closeDisplay = nullptr;
};
} // namespace

bool isMappedOnServer (void* nativeWindow)
{
    return Server::get().isViewable ((::Window) reinterpret_cast<uintptr_t> (nativeWindow));
}

} // namespace vesk::theme
