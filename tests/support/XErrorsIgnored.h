#pragma once

#include <dlfcn.h>

/** JUCE installs its X error handler only inside a JUCEApplication. A test binary that puts a
    window on the desktop (an AlertWindow, a pop-up menu) under Xvfb without a window manager
    would otherwise be ended by Xlib's default handler on the first harmless error (JUCE asks
    for the WM_STATE property, an atom that only a window manager creates). Like JUCE's own
    handler, this one ignores X errors. Call before creating a window; calling again is harmless. */
inline void ignoreXErrorsLikeJuceApplications()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
