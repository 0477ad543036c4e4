// Named string values that a program keeps from one run to the next. The
// interface lets tests use a store in memory; the real one sits on QSettings
// in the user's scope (~/.config/<organization>/...).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace core {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The value's text, or nothing when it cannot be read.
  virtual std::optional<std::string> read(const std::string& name) = 0;
  // Stores the text; false when it could not be written.
  virtual bool write(const std::string& name, const std::string& value) = 0;
  // Makes the writes durable; false when that failed.
  virtual bool sync() { return true; }
};

class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> read(const std::string& name) override;
  bool write(const std::string& name, const std::string& value) override;
  std::map<std::string, std::string> values;
};

// The user's settings of one program, organization e.g. "Halvex".
std::unique_ptr<SettingsStore> openUserSettings(const std::string& organization,
                                                const std::string& application);

// A check box state from a stored text: 0, 1 or 2, or nothing when the text is
// not one of those numbers.
std::optional<int> checkStateFromText(const std::optional<std::string>& text);

}  // namespace core
