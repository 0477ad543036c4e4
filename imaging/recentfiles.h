// A short list of the files a window opened last, newest first and each
// path once, kept in the program's settings from one run to the next under
// numbered names of its own ("<prefix>1" to "<prefix>8"). Paths are kept as
// given; a missing file stays in the list (the menu shows it disabled), so
// that a file on a drive that is not mounted comes back when the drive does.
#pragma once

#include <string>
#include <vector>

#include "imaging/settingskeys.h"
#include "imaging/settingsstore.h"

namespace core {

inline constexpr int kRecentFilesKept = 8;

class RecentFiles {
 public:
  explicit RecentFiles(std::string keyPrefix) : prefix_(std::move(keyPrefix)) {}

  // Replaces the list by the stored one; values that cannot be read or are
  // empty are passed over, a repeated path is taken once.
  void read(SettingsStore& settings);
  // Stores the list, emptying the names of the places it does not fill;
  // false when a value could not be written.
  bool write(SettingsStore& settings) const;

  // Puts path at the front; an empty path is not kept.
  void add(const std::string& path);

  const std::vector<std::string>& paths() const { return paths_; }
  // True after a change since the last read or write.
  bool changed() const { return changed_; }

 private:
  std::string key(int place) const { return prefix_ + std::to_string(place); }

  std::string prefix_;
  std::vector<std::string> paths_;
  mutable bool changed_ = false;
};

}  // namespace core
