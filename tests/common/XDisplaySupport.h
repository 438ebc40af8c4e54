#pragma once

// Keeps harmless X protocol errors from ending the process; see the source.
void ignoreXErrors();

// Moves the X server's pointer, so that the framework's own look at where the mouse is agrees with the mouse
// events a test sends. Does nothing without a display.
void movePointerTo (int screenX, int screenY);

// True when the X server shows the window (mapped, with every ancestor mapped): only then can it take the input
// focus. True without a display.
bool isViewableOnServer (unsigned long window);
