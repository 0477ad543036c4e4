#include "settingsstore.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace core {

std::optional<std::string> MemorySettingsStore::read(const std::string& name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

bool MemorySettingsStore::write(const std::string& name, const std::string& value) {
  values[name] = value;
  return true;
}

namespace {

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore(const std::string& organization, const std::string& application)
      : settings_(QSettings::NativeFormat, QSettings::UserScope,
                  QString::fromStdString(organization), QString::fromStdString(application)) {}

  std::optional<std::string> read(const std::string& name) override {
    const QString key = QString::fromStdString(name);
    if (!settings_.contains(key)) return std::nullopt;
    const QVariant value = settings_.value(key);
    // A hand-edited file can hold "a, b", which the format reads as a list.
    if (value.typeId() == QMetaType::QStringList)
      return value.toStringList().join(", ").toStdString();
    if (!value.canConvert<QString>()) return std::nullopt;
    return value.toString().toStdString();
  }

  bool write(const std::string& name, const std::string& value) override {
    if (!settings_.isWritable()) {
      lostWrite_ = true;
      return false;
    }
    settings_.setValue(QString::fromStdString(name), QString::fromStdString(value));
    settings_.sync();
    if (settings_.status() == QSettings::NoError) return true;
    lostWrite_ = true;
    return false;
  }

  // QSettings reports a failed write only once; a value that did not reach
  // the file keeps this store from claiming that everything is durable.
  bool sync() override {
    settings_.sync();
    return settings_.status() == QSettings::NoError && !lostWrite_;
  }

 private:
  QSettings settings_;
  bool lostWrite_ = false;
};

}  // namespace

std::unique_ptr<SettingsStore> openUserSettings(const std::string& organization,
                                                const std::string& application) {
  return std::make_unique<QtSettingsStore>(organization, application);
}

std::optional<int> checkStateFromText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  size_t end = s.find_last_not_of(" \t") + 1;
  int value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
    if (value > 2) return std::nullopt;  // also keeps long digit runs from overflowing
  }
  return value;
}

}  // namespace core
