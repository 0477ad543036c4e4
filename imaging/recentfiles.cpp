#include "imaging/recentfiles.h"

#include <algorithm>
#include <optional>

namespace core {

void RecentFiles::read(SettingsStore& settings) {
  paths_.clear();
  for (int place = 1; place <= kRecentFilesKept; ++place) {
    const std::optional<std::string> value = settings.read(key(place));
    if (!value || value->empty()) continue;
    if (std::find(paths_.begin(), paths_.end(), *value) == paths_.end()) paths_.push_back(*value);
  }
  changed_ = false;
}

bool RecentFiles::write(SettingsStore& settings) const {
  bool written = true;
  for (int place = 1; place <= kRecentFilesKept; ++place) {
    const size_t at = static_cast<size_t>(place - 1);
    written =
        settings.write(key(place), at < paths_.size() ? paths_[at] : std::string()) && written;
  }
  changed_ = false;
  return written;
}

void RecentFiles::add(const std::string& path) {
  if (path.empty()) return;
  const auto old = std::find(paths_.begin(), paths_.end(), path);
  if (old != paths_.end() && old == paths_.begin()) return;  // already the newest
  if (old != paths_.end()) paths_.erase(old);
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > static_cast<size_t>(kRecentFilesKept))
    paths_.resize(static_cast<size_t>(kRecentFilesKept));
  changed_ = true;
}

}  // namespace core
