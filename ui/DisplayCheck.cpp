/*
 * Decides from strings alone whether a Qt platform can start: chosenPlatform() yields the platform
 * list, and displayAvailable() tries its entries in order until one has the display variable it
 * needs.
 */
#include "ui/DisplayCheck.h"

#include <cstring>
#include <string_view>

namespace tarvex::ui {

namespace {

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string chosenPlatform(int argc, char** argv, const char* envPlatform) {
  // The bound i + 1 < argc leaves out an option that ends the command line, so argv[i + 1] is a
  // real argument.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return argv[i + 1];
    }
  }
  return isSet(envPlatform) ? envPlatform : "";
}

bool displayAvailable(const std::string& platform, const char* display, const char* waylandDisplay) {
  const bool x11 = isSet(display);
  const bool wayland = isSet(waylandDisplay);
  if (platform.empty()) return x11 || wayland;
  std::string_view rest = platform;
  while (true) {
    // With "wayland;xcb" and only DISPLAY set, the first pass finds no Wayland display, the prefix
    // is dropped, and "xcb" returns true.
    const std::size_t end = rest.find(';');
    std::string_view candidate = rest.substr(0, end);
    const std::string_view name = candidate.substr(0, candidate.find(':'));
    if (name.empty()) {
      if (x11 || wayland) return true;
    } else if (name == "xcb") {
      if (x11) return true;
    } else if (name.substr(0, 7) == "wayland") {
      // Matching seven letters also takes in longer names such as "wayland-egl".
      if (wayland) return true;
    } else {
      return true;
    }
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

bool saysDisplayUnreachable(std::string_view message) {
  return message.find("could not connect to display") != std::string_view::npos ||
         message.find("Failed to create wl_display") != std::string_view::npos;
}

}  // namespace tarvex::ui
