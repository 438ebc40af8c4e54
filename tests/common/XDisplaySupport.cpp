#include "XDisplaySupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
int ignore (Display*, XErrorEvent*) { return 0; }

// A connection of the test's own, apart from the framework's.
Display* testDisplay()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

bool hasTestExtension (Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}
} // namespace

// The framework installs its own X error handler only inside an application object. A test binary has none, so
// Xlib's default handler would end the process on the first harmless error (asking a bare X server without a
// window manager for a property it never set), exactly as a host's own handler would not.
void ignoreXErrors() { XSetErrorHandler (ignore); }

void movePointerTo (int screenX, int screenY)
{
    auto* display = testDisplay();
    if (display == nullptr)
        return;
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenX, screenY);
    // Wait until the server has moved it: the framework asks its own connection where the pointer is, and a
    // busy server could still answer with the old place.
    XSync (display, False);
}

bool pressKeyOnServer (unsigned long keySym)
{
    auto* display = testDisplay();
    if (! hasTestExtension (display))
        return false;
    const auto keyCode = XKeysymToKeycode (display, keySym);
    if (keyCode == 0)
        return false;
    XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent (display, keyCode, False, CurrentTime);
    XSync (display, False);
    return true;
}

bool clickOnServer (int screenX, int screenY)
{
    auto* display = testDisplay();
    if (! hasTestExtension (display))
        return false;
    XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    XSync (display, False);
    return true;
}

unsigned long focusedXWindow()
{
    auto* display = testDisplay();
    if (display == nullptr)
        return 0;
    Window focused = None;
    int revertTo = 0;
    XGetInputFocus (display, &focused, &revertTo);
    return focused;
}

bool isXWindowWithin (unsigned long window, unsigned long ancestor)
{
    auto* display = testDisplay();
    if (display == nullptr || window <= PointerRoot || ancestor == 0)
        return false;
    for (Window current = window;;)
    {
        if (current == ancestor)
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (parent == 0 || parent == root)
            return parent == ancestor;
        current = parent;
    }
}
