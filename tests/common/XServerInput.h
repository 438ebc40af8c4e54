#pragma once

// Input made by the X server itself (its test extension), delivered as a real keyboard's or mouse's is: a key goes
// to the window that has the X input focus, a click to the window under the pointer. Each returns false when the
// server cannot do it; the events still have to be read by the receiving program's message loop.
bool pressKeyOnServer (unsigned long keySym, bool withShift = false);
bool clickOnServer (int screenX, int screenY);

// One half of either (down, or up; a press moves the pointer there first), for a caller that waits until the
// receiver has read each half before it makes the next.
bool keyOnServer (unsigned long keySym, bool down);
bool buttonOnServer (int screenX, int screenY, bool down);

// The key called so by X ("Escape", "Down", "a"); 0 for none.
unsigned long keySymNamed (const char* name);

// The window that has the X input focus: 0 for none, 1 for the pointer's root.
unsigned long focusedXWindow();

// True when `window` is `ancestor` or lies inside it.
bool isXWindowWithin (unsigned long window, unsigned long ancestor);
