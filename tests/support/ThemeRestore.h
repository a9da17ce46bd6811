#pragma once

#include "kit/Theme.h"

/** Leaves the kit theme as it found it: takes the theme flag and the accent pair when made and
    puts both back when destroyed, also when a test stops at a failed assertion. A fixture holds
    one as its first member, so the theme comes back after the components it painted are gone;
    a plain TEST makes one first. Message thread. */
class ScopedThemeRestore
{
public:
    ScopedThemeRestore() = default;

    ~ScopedThemeRestore()
    {
        zel::isLightTheme = savedFlag;
        zel::getAccentColours() = savedAccents;
    }

    ScopedThemeRestore (const ScopedThemeRestore&) = delete;
    ScopedThemeRestore& operator= (const ScopedThemeRestore&) = delete;

private:
    bool savedFlag = zel::isLightTheme.load();
    zel::AccentColours savedAccents = zel::getAccentColours();
};
