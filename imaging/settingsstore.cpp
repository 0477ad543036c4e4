#include "imaging/settingsstore.h"

#include "core/flashfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "core/atomicfile.h"
#include "core/posixfile.h"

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

// A settings file holds a few paths and check box states. One larger than
// this is not ours; QSettings would read it into memory whole, so it is
// treated as damaged without being read.
constexpr off_t kMaxSettingsFileBytes = off_t{16} * 1024 * 1024;

// How many copies of damaged files are kept beside the settings file.
constexpr int kMaxBackups = 99;

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The file QSettings keeps (organization, application) in. It is asked of a
// store under another application name, so that the real file is not read
// before its kind and size are known.
QString settingsFileName(const QString& organization, const QString& application) {
  const QString probeSuffix = QStringLiteral(".size-probe");
  QSettings probe(QSettings::NativeFormat, QSettings::UserScope, organization,
                  application + probeSuffix);
  QString name = probe.fileName();
  const QString tail = probeSuffix + QStringLiteral(".conf");
  if (name.endsWith(tail)) {
    name.chop(tail.size());
    name += QStringLiteral(".conf");
  }
  return name;
}

// "<file>.corrupt", or the first free "<file>.corrupt.N", so that the copy of
// an earlier damaged file is not lost to a later one.
std::string backupName(const std::string& file) {
  std::string base = file + ".corrupt";
  if (!pathTaken(base)) return base;
  for (int n = 2; n < kMaxBackups; ++n) {
    std::string name = base + "." + std::to_string(n);
    if (!pathTaken(name)) return name;
  }
  return base + "." + std::to_string(kMaxBackups);
}

// An empty file beside another, removed when the object goes. Its name is
// that of AtomicFile's temporary files, so that one left by a process that
// was killed is cleared away by a later save of the same file.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& beside) {
    const size_t slash = beside.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : beside.substr(0, slash);
    const std::string name = slash == std::string::npos ? beside : beside.substr(slash + 1);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    if (FileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC)).valid()) path_ = std::move(pattern);
  }
  ~ScratchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool created() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// QSettings keeps what it parsed of a file for the whole process and reads
// it again only when the file changes, reporting the format error to the
// first reader alone. The damaged files seen so far are therefore noted here,
// with the file's identity at the time, so that a later store of the same
// run still knows to keep a copy before writing.
using core::FileStamp;
using core::stampOf;

class DamagedFiles {
 public:
  static void note(const std::string& path) {
    std::lock_guard lock(mutex());
    if (auto stamp = stampOf(path)) files()[path] = *stamp;
  }
  static void forget(const std::string& path) {
    std::lock_guard lock(mutex());
    files().erase(path);
  }
  // True while the file is the one found damaged: unchanged since.
  static bool known(const std::string& path) {
    std::lock_guard lock(mutex());
    auto it = files().find(path);
    if (it == files().end()) return false;
    if (stampOf(path) == it->second) return true;
    files().erase(it);
    return false;
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, FileStamp>& files() {
    static std::map<std::string, FileStamp> f;
    return f;
  }
};

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore(const std::string& organization, const std::string& application)
      : organization_(QString::fromStdString(organization)),
        application_(QString::fromStdString(application)) {
    path_ = settingsFileName(organization_, application_);
    struct stat st {};
    if (::stat(localPath(path_).c_str(), &st) == 0) {
      // Reading a FIFO would wait for a writer for ever, and replacing a
      // device or a folder is not ours to do: such a file is left alone.
      if (!S_ISREG(st.st_mode)) {
        state_ = State::Unusable;
        return;
      }
      if (st.st_size > kMaxSettingsFileBytes) {
        state_ = State::Damaged;
        return;
      }
    }
    openSettings();
  }

  std::optional<std::string> read(const std::string& name) override {
    if (!settings_) return std::nullopt;
    const QString key = QString::fromStdString(name);
    if (!settings_->contains(key)) return std::nullopt;
    const QVariant value = settings_->value(key);
    // A hand-edited file can hold "a, b", which the format reads as a list.
    if (value.typeId() == QMetaType::QStringList)
      return value.toStringList().join(", ").toStdString();
    if (!value.canConvert<QString>()) return std::nullopt;
    return value.toString().toStdString();
  }

  bool write(const std::string& name, const std::string& value) override {
    if (state_ == State::Unusable) return lose();
    // The damaged file is copied aside before the first write; a file that
    // cannot be copied is not written over either.
    if (state_ == State::Damaged && !replaceDamagedFile()) return lose();
    if (!settings_ || !settings_->isWritable()) return lose();
    settings_->setValue(QString::fromStdString(name), QString::fromStdString(value));
    settings_->sync();
    if (settings_->status() == QSettings::NoError) return true;
    return lose();
  }

  // QSettings reports a failed write only once; a value that did not reach
  // the file keeps this store from claiming that everything is durable. A
  // damaged file that nothing was written to is no failure: it stays as is.
  bool sync() override {
    if (settings_ && state_ == State::Clean) {
      settings_->sync();
      if (settings_->status() != QSettings::NoError) lostWrite_ = true;
    }
    return !lostWrite_;
  }

 private:
  enum class State {
    Clean,     // read without error (or no file yet)
    Damaged,   // could not be parsed, or too large to read: defaults until replaced
    Unusable,  // not a regular file, or unreadable: never written
  };

  bool lose() {
    lostWrite_ = true;
    return false;
  }

  void openSettings() {
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            organization_, application_);
    path_ = settings_->fileName();
    // The file is parsed on first use, and only then is a format error known.
    (void)settings_->allKeys();
    const std::string file = localPath(path_);
    switch (settings_->status()) {
      case QSettings::NoError:
        state_ = DamagedFiles::known(file) ? State::Damaged : State::Clean;
        break;
      case QSettings::FormatError:
        DamagedFiles::note(file);
        state_ = State::Damaged;
        break;
      case QSettings::AccessError:
        // Writing would replace bytes that could not even be read.
        state_ = State::Unusable;
        break;
    }
  }

  // Copies the damaged file to a backup, then puts a clean file with every
  // value QSettings could make out of it in its place. QSettings keeps the
  // format error of the first read for the life of the object, so the clean
  // file is written through a store of its own and then read anew.
  bool replaceDamagedFile() {
    std::string target = localPath(path_);
    // A settings file that is a link stays one: the file it names is replaced.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    if (!pathTaken(target)) {
      // Gone since it was read: there is nothing left to keep.
      openSettings();
      return state_ == State::Clean;
    }
    // A file the user made read-only stays as it is, damaged or not.
    if (::access(target.c_str(), W_OK) != 0) return false;
    if (!copyFileAtomically(target, backupName(target)).ok()) return false;

    QList<std::pair<QString, QVariant>> salvaged;
    if (settings_) {
      settings_->setFallbacksEnabled(false);
      for (const QString& key : settings_->allKeys()) {
        if (!key.isEmpty()) salvaged.append({key, settings_->value(key)});
      }
    }
    settings_.reset();

    // QSettings writes only to a file of its own naming: the clean file goes
    // to a scratch file first and is copied into place through AtomicFile,
    // which keeps the file's mode and owner and leaves the old one on failure.
    const ScratchFile scratch(target);
    bool ok = scratch.created();
    if (ok) {
      QSettings clean(QFile::decodeName(scratch.path().c_str()), QSettings::IniFormat);
      for (const auto& [key, value] : salvaged) clean.setValue(key, value);
      clean.sync();
      ok = clean.status() == QSettings::NoError;
    }
    if (ok) ok = copyFileAtomically(scratch.path(), target).ok();
    if (ok) DamagedFiles::forget(localPath(path_));

    openSettings();
    return ok && state_ == State::Clean;
  }

  QString organization_;
  QString application_;
  QString path_;
  std::unique_ptr<QSettings> settings_;  // none while the file is too large or unusable
  State state_ = State::Clean;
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
