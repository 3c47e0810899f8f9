#pragma once
// A moment inside a save that nothing outside can reach: the new content of a
// regular target is written, flushed and closed to its writer, and is about
// to take the target's place. Tests set the hook to change the file system
// just then (another program removing the folder); the programs never do.
// Set it before the save starts and clear it afterwards, with no other save
// running meanwhile.

#include <functional>

namespace tarvex::platform {

extern std::function<void()> beforeReplacingTarget;

}  // namespace tarvex::platform
