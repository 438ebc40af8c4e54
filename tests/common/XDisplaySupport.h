#pragma once

// Keeps harmless X protocol errors from ending the process; see the source.
void ignoreXErrors();

// Moves the X server's pointer, so that the framework's own look at where the mouse is agrees with the mouse
// events a test sends. Does nothing without a display.
void movePointerTo (int screenX, int screenY);

// Input made by the X server itself (its test extension), delivered as a real keyboard's or mouse's is: a key goes
// to the window that has the X input focus, a click to the window under the pointer. Returns false when the
// server cannot do it. The events still have to be read by the framework's message loop.
bool pressKeyOnServer (unsigned long keySym);
bool clickOnServer (int screenX, int screenY);

// The window that has the X input focus: 0 for none, 1 for the pointer's root.
unsigned long focusedXWindow();

// True when `window` is `ancestor` or lies inside it.
bool isXWindowWithin (unsigned long window, unsigned long ancestor);
