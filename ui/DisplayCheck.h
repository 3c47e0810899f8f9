#pragma once
// The start-up check for a display. Qt aborts when its platform plugin
// cannot reach a display; checking first lets the program say so in one
// line and exit cleanly. Pure functions of the platform choice and the
// environment, so they can be tested without a display.

#include <string>

namespace tarvex::ui {

// The platform Qt will use: the value after "-platform" on the command line,
// else envPlatform (QT_QPA_PLATFORM; may be null). Empty means Qt's default.
std::string chosenPlatform(int argc, char** argv, const char* envPlatform);

// True when at least one of the platforms in `platform` (Qt's
// "name[:options][;name...]" form; empty for the default) can start: xcb
// needs DISPLAY, wayland needs WAYLAND_DISPLAY, the default needs either,
// any other platform (offscreen, minimal, vnc, ...) needs neither.
bool displayAvailable(const std::string& platform, const char* display, const char* waylandDisplay);

}  // namespace tarvex::ui
