#include "XDisplaySupport.h"

#include <X11/Xlib.h>

namespace
{
int ignore (Display*, XErrorEvent*) { return 0; }

// A connection of our own, apart from the framework's.
Display* ownDisplay()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

// The framework installs its own X error handler only inside an application object. A test binary has none, so
// Xlib's default handler would end the process on the first harmless error (asking a bare X server without a
// window manager for a property it never set), exactly as a host's own handler would not.
void ignoreXErrors() { XSetErrorHandler (ignore); }

void movePointerTo (int screenX, int screenY)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return;
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenX, screenY);
    // Wait until the server has moved it: the framework asks its own connection where the pointer is, and a
    // busy server could still answer with the old place.
    XSync (display, False);
}

bool isViewableOnServer (unsigned long window)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return true;
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
