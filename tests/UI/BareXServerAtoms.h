#pragma once

// On an X server without a window manager (plain Xvfb) the window-manager atoms do not exist. The framework
// looks them up only if they exist, once, when it first connects, and later sets and reads window properties
// with atom 0, which the server answers with BadAtom and Xlib turns into exit(). Creating the atoms before the
// framework connects lets windows open there. The connection stays open: a plain Xvfb forgets its atoms when
// its last client leaves.
#include <dlfcn.h>
#include <initializer_list>

namespace ui_test
{
struct BareXServerAtoms
{
    BareXServerAtoms()
    {
        auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;
        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
    }
};

inline const BareXServerAtoms bareXServerAtoms;
} // namespace ui_test
