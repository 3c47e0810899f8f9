#pragma once
// The start-up check for a display. Qt aborts when its platform plugin
// cannot reach a display; checking first lets the program say so in one
// line and exit cleanly. Pure functions of the platform choice, the
// environment and Qt's messages, so they can be tested without a display.
// A display that is named but cannot be reached is only found out by Qt
// itself; PlatformStartGuard.h catches that.

#include <string>
#include <string_view>

namespace tarvex::ui {

// The platform Qt will use: the value after "-platform" on the command line,
// else envPlatform (QT_QPA_PLATFORM; may be null). Empty means Qt's default.
std::string chosenPlatform(int argc, char** argv, const char* envPlatform);

// True when at least one of the platforms in `platform` (Qt's
// "name[:options][;name...]" form; empty for the default) can start: xcb
// needs DISPLAY, wayland needs WAYLAND_DISPLAY, the default needs either,
// any other platform (offscreen, minimal, vnc, ...) needs neither.
bool displayAvailable(const std::string& platform, const char* display, const char* waylandDisplay);

// The one line the program ends with when no display can be reached.
inline constexpr char kNoDisplayMessage[] =
    "tarvex: no display available (set DISPLAY or use -platform offscreen)\n";

// True when a message Qt logs while its platform plugin starts says the
// display could not be reached (X11: no server at DISPLAY; Wayland: no
// compositor at WAYLAND_DISPLAY).
bool saysDisplayUnreachable(std::string_view message);

}  // namespace tarvex::ui
