// The one way a long job reports: it calls report(done, total) every so often
// (every chunk, element, row), and stops as soon as the answer is false. A
// window shows the progress and pumps its events in it; a command line passes
// an empty Progress, which means "keep going".
#pragma once

#include <cstdint>
#include <functional>

namespace core {

using Progress = std::function<bool(uint64_t done, uint64_t total)>;

// Asks progress whether to go on; an empty one always goes on.
inline bool keepGoing(const Progress& progress, uint64_t done, uint64_t total) {
  return !progress || progress(done, total);
}

}  // namespace core
