/*
 * Sends key and button events through the X server's test extension on a connection of its own, so
 * they arrive as real input would, and reads back where the focus is. keyOnServer and
 * buttonOnServer each send one half and wait on XSync; pressKeyOnServer and clickOnServer pair the
 * halves. Without a display, every call reports failure, 0 or false.
 */
#include "XServerInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
// A connection of the caller's own, apart from the framework's.
Display* inputDisplay()
{
    // Opened once: if no server answers, every later call gets the same null without trying again.
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

Display* displayWithTestExtension()
{
    auto* display = inputDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) ? display
                                                                                                       : nullptr;
}
} // namespace

bool keyOnServer (unsigned long keySym, bool down)
{
    auto* display = displayWithTestExtension();
    // 0 when there is no display or the server's keymap has no key for this keysym.
    const auto keyCode = display != nullptr ? XKeysymToKeycode (display, keySym) : 0;
    if (keyCode == 0)
        return false;
    // A key held while the receiver catches up must not repeat (a busy machine takes longer than the server's
    // repeat delay): the display is the test's own, so its repeat is switched off for good.
    XAutoRepeatOff (display);
    XTestFakeKeyEvent (display, keyCode, down ? True : False, CurrentTime);
    XSync (display, False);
    return true;
}

bool buttonOnServer (int screenX, int screenY, bool down)
{
    auto* display = displayWithTestExtension();
    if (display == nullptr)
        return false;
    // Only the press moves the pointer; -1 picks the screen the pointer is on, and the release
    // lands wherever the press left it.
    if (down)
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent (display, Button1, down ? True : False, CurrentTime);
    XSync (display, False);
    return true;
}

bool pressKeyOnServer (unsigned long keySym, bool withShift)
{
    const auto shift = keySymNamed ("Shift_L");
    if (withShift && ! keyOnServer (shift, true))
        return false;
    const auto pressed = keyOnServer (keySym, true) && keyOnServer (keySym, false);
    // Shift is released whenever it was pressed, even when the key itself failed; a key whose
    // press failed gets no release.
    return (! withShift || keyOnServer (shift, false)) && pressed;
}

bool clickOnServer (int screenX, int screenY)
{
    return buttonOnServer (screenX, screenY, true) && buttonOnServer (screenX, screenY, false);
}

unsigned long keySymNamed (const char* name) { return XStringToKeysym (name); }

unsigned long focusedXWindow()
{
    auto* display = inputDisplay();
    if (display == nullptr)
        return 0;
    Window focused = None;
    int revertTo = 0;
    XGetInputFocus (display, &focused, &revertTo);
    return focused;
}

bool isXWindowWithin (unsigned long window, unsigned long ancestor)
{
    auto* display = inputDisplay();
    // 0 (None) and 1 (PointerRoot) are what focusedXWindow reports when no window has the focus,
    // so neither lies within anything.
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
        // The walk stops below the root: a top-level window is within `ancestor` only when that is
        // its parent, the root included.
        if (parent == 0 || parent == root)
            return parent == ancestor;
        current = parent;
    }
}
