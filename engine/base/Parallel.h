#pragma once
// inParallel: the engine's one way to spread work over the cores. Runs
// work(part) for every part 0 .. parts-1: part 0 on the calling thread, each
// other part on a helper thread of its own. When the system refuses a
// thread, the calling thread runs the parts it could not hand out itself,
// so the work is done either way, only slower. Returns once every part has
// run. `work` must not throw: a part's failure is the work's to record.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvex {

template <class Work>
void inParallel(std::size_t parts, Work&& work) {
  if (parts == 0) return;
  std::vector<std::thread> helpers;
  helpers.reserve(parts - 1);  // no growing, so nothing throws past a started thread
  std::size_t handedOut = 1;
  for (; handedOut < parts; ++handedOut) {
    try {
      helpers.emplace_back([&work, part = handedOut] { work(part); });
    } catch (const std::system_error&) {
      break;  // the system refuses more threads; this one does the rest
    }
  }
  work(std::size_t{0});
  for (std::size_t part = handedOut; part < parts; ++part) work(part);
  for (std::thread& helper : helpers) helper.join();
}

// How many parts `size` bytes make at `bytesPerPart` each: at least one, at
// most one per core.
inline std::size_t partsFor(std::size_t size, std::size_t bytesPerPart) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(size / bytesPerPart, 1, cores);
}

}  // namespace tarvex
