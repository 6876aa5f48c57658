/*
 * Asks the X server directly how it sees a component's window, so that a test can check the result
 * against what JUCE believes. readServerWindow fetches the libX11 functions and a connection once,
 * then reads the window's attributes, its position on the root, its size hints and the properties
 * set by the window manager into a ServerWindow. What could not be read stays at its default or an
 * empty optional, and the ServerWindow methods treat such a gap as no limit, no frame or "none".
 */
#include "support/ServerWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <vector>

namespace vesk::test
{

namespace
{
/** libX11's functions this reader calls; JUCE loads the library at run time and the test
    binaries do not link it. */
struct Xlib
{
    Xlib()
    {
        // The handle is not closed, because the function pointers found here point into the
        // library and are used for the rest of the process.
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (library == nullptr)
            return;
        // The pointer type to cast to comes from the member passed in; decay strips the reference
        // from decltype so that the cast names a plain function pointer.
        const auto find = [library] (auto& function, const char* name) { function = (std::decay_t<decltype (function)>) dlsym (library, name); };
        find (open, "XOpenDisplay");
        find (attributes, "XGetWindowAttributes");
        find (translate, "XTranslateCoordinates");
        find (normalHints, "XGetWMNormalHints");
        find (atom, "XInternAtom");
        find (property, "XGetWindowProperty");
        find (release, "XFree");
    }

    bool usable() const
    {
        // Without the library the constructor returns early and the pointers keep their null
        // defaults, so this one check covers both a missing library and a missing function.
        return open != nullptr && attributes != nullptr && translate != nullptr && normalHints != nullptr
               && atom != nullptr && property != nullptr && release != nullptr;
    }

    Display* (*open) (const char*) = nullptr;
    Status (*attributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Bool (*translate) (Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    Status (*normalHints) (Display*, Window, XSizeHints*, long*) = nullptr;
    Atom (*atom) (Display*, const char*, Bool) = nullptr;
    int (*property) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*release) (void*) = nullptr;
};
} // namespace

bool ServerWindow::hintsAllow (juce::Point<int> size) const
{
    // A bound that was not given allows any size, and the bounds themselves are allowed. Both
    // dimensions must fit: with a minimum of 400 by 300, 400 by 299 is refused.
    return (! minimum || (size.x >= minimum->x && size.y >= minimum->y)) && (! maximum || (size.x <= maximum->x && size.y <= maximum->y));
}

juce::Rectangle<int> ServerWindow::framed() const
{
    // A client at 100, 100 of 400 by 300 with borders of 2 left, right and bottom and 24 on top
    // becomes 98, 76 of 404 by 326.
    return frame ? frame->addedTo (area) : area;
}

juce::String ServerWindow::describe() const
{
    if (! found)
        return "no such window on the X server";
    auto text = "client " + area.toString() + (viewable ? ", viewable" : ", not viewable");
    text << ", frame " << (frame ? juce::String (frame->getLeft()) + " " + juce::String (frame->getRight()) + " " + juce::String (frame->getTop()) + " "
                                       + juce::String (frame->getBottom())
                                 : juce::String ("none"));
    text << ", hints min " << (minimum ? minimum->toString() : juce::String ("none")) << " max "
         << (maximum ? maximum->toString() : juce::String ("none"));
    text << ", work area " << (workArea ? workArea->toString() : juce::String ("none"));
    return text;
}

ServerWindow readServerWindow (const juce::Component& window)
{
    // A window gone between two reads is an X error, which the tests' handler ignores
    // (TestMain.cpp): the read then finds nothing.
    // A connection of the test's own, kept for the process.
    static const Xlib x;
    // Opened once, after x is ready. A failed open is remembered too, so later calls then return a
    // ServerWindow with found false.
    static auto* display = x.usable() ? x.open (nullptr) : nullptr;
    ServerWindow read;
    auto* peer = window.getPeer();
    if (peer == nullptr || display == nullptr)
        return read;
    const auto id = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    XWindowAttributes attributes {};
    if (x.attributes (display, id, &attributes) != 0)
    {
        int left = 0, top = 0;
        Window child = 0;
        // The position in the attributes is relative to the parent, which may be the window
        // manager's frame, so the client's own origin is translated to root coordinates instead.
        read.found = x.translate (display, id, attributes.root, 0, 0, &left, &top, &child) != 0;
        read.area = { left, top, attributes.width, attributes.height };
        read.viewable = attributes.map_state == IsViewable;

        XSizeHints hints {};
        long supplied = 0;
        if (x.normalHints (display, id, &hints, &supplied) != 0)
        {
            // The flags tell which fields were supplied; without this test an unset minimum would
            // be taken for a real limit of 0 by 0.
            if ((hints.flags & PMinSize) != 0)
                read.minimum = juce::Point<int> (hints.min_width, hints.min_height);
            if ((hints.flags & PMaxSize) != 0)
                read.maximum = juce::Point<int> (hints.max_width, hints.max_height);
        }

        // A property of 32-bit cardinals, which Xlib hands over as longs; empty when unset.
        const auto cardinals = [&] (Window of, const char* name, long count) {
            std::vector<long> values;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // The False after count leaves the property in place. If its type is not XA_CARDINAL,
            // Xlib succeeds with no items, and the result is empty.
            if (x.property (display, of, x.atom (display, name, False), 0, count, False, XA_CARDINAL, &type, &format, &items,
                            &after, &data)
                    == Success
                && data != nullptr)
            {
                // items counts values and not bytes, so it can be added to the long pointer
                // directly. The values are copied before Xlib's buffer is released.
                if (format == 32)
                    values.assign (reinterpret_cast<const long*> (data), reinterpret_cast<const long*> (data) + items);
                x.release (data);
            }
            return values;
        };

        // BorderSize takes top, left, bottom, right, hence the reordering: extents 1, 2, 30, 4
        // become BorderSize (30, 1, 4, 2).
        if (const auto extents = cardinals (id, "_NET_FRAME_EXTENTS", 4); extents.size() == 4)   // left, right, top, bottom
            read.frame = juce::BorderSize<int> ((int) extents[2], (int) extents[0], (int) extents[3], (int) extents[1]);

        // x, y, width, height for each desktop, in order.
        const auto desktop = cardinals (attributes.root, "_NET_CURRENT_DESKTOP", 1);
        // Without a current desktop property the first desktop's area is used.
        const auto current = desktop.size() == 1 ? (size_t) desktop[0] : 0;
        // Desktop 2 needs at least 12 values and reads those at 8 to 11; a shorter list leaves
        // workArea empty.
        if (const auto areas = cardinals (attributes.root, "_NET_WORKAREA", 1024); areas.size() >= 4 * (current + 1))
            read.workArea = juce::Rectangle<int> ((int) areas[4 * current], (int) areas[4 * current + 1], (int) areas[4 * current + 2],
                                                  (int) areas[4 * current + 3]);
    }
    return read;
}

} // namespace vesk::test
