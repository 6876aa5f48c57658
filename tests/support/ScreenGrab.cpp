/*
 * Copies a rectangle of the X server's root window into a JUCE image. The functions are looked up
 * in libX11 by name, a connection is opened for this one call, and the fetched pixels are
 * converted one at a time through the colour masks the server's image carries. Failure at any
 * checked step yields an invalid image.
 */
#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace vesk::test
{

juce::Image grabScreen (juce::Rectangle<int> area)
{
    // libX11 is loaded by JUCE at run time; the test binaries do not link it.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr || area.isEmpty())
        return {};
    auto open = (Display* (*) (const char*)) dlsym (x11, "XOpenDisplay");
    auto close = (int (*) (Display*)) dlsym (x11, "XCloseDisplay");
    auto root = (Window (*) (Display*)) dlsym (x11, "XDefaultRootWindow");
    auto get = (XImage* (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)) dlsym (x11, "XGetImage");
    if (open == nullptr || close == nullptr || root == nullptr || get == nullptr)
        return {};

    auto* display = open (nullptr);
    if (display == nullptr)
        return {};
    juce::Image picture;
    if (auto* image = get (display, root (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                           (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        auto channel = [] (unsigned long pixel, unsigned long mask) {
            // Shifts the masked bits down to the lowest position: pixel 0x336699 with mask
            // 0xff0000 gives 0x33. A zero mask is caught first because __builtin_ctzl is undefined
            // for zero.
            return (juce::uint8) (mask == 0 ? 0 : (pixel & mask) >> __builtin_ctzl (mask));
        };
        // Left uncleared, since the loops below write each pixel.
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                picture.setPixelAt (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                        channel (pixel, image->blue_mask)));
            }
        // XDestroyImage and XGetPixel are macros that call through pointers in the image itself,
        // so neither needs a dlsym lookup.
        XDestroyImage (image);
    }
    close (display);
    return picture;
}

} // namespace vesk::test
