#include "export_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "detectfile.h"
#include "editorlogic.h"
#include "elementsearch.h"
#include "elementtable.h"
#include "flashfile.h"
#include "mathconv.h"
#include "surface.h"

namespace cli {

namespace {

// The status line as a stream of lines: a line is printed once it is
// complete, that is when the next text overwrites it, or at the end.
class PrintedStatusLine : public core::SearchObserver {
 public:
  ~PrintedStatusLine() override { flush(); }
  void addStatus(const std::string& text, bool overwrite) override {
    if (overwrite) {
      flush();
      line_ = text;
    } else {
      line_ += text;
    }
    pending_ = true;
  }
  void showProgress(int64_t) override {}
  void setProgress(int64_t) override {}
  void hideProgress() override {}
  bool pumpEvents() override { return true; }
  void flush() {
    if (!pending_) return;
    std::cout << line_ << '\n' << std::flush;
    pending_ = false;
  }

 private:
  std::string line_;
  bool pending_ = false;
};

// Picture plugins are found through the application object; a caller that
// made none gets one for the length of the job.
class ApplicationScope {
 public:
  ApplicationScope() {
    if (QCoreApplication::instance() == nullptr)
      app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "sorvane-cli";
  static inline char* argv_[] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Why a file cannot be opened for reading, in the system's words.
std::string readFailure(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return std::strerror(folder ? EISDIR : EACCES);
}

std::string asFolder(std::string folder) {
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

// Reads the detect file and searches every element in the fullflash, as the
// window's open and search buttons do. False (with the reason on stderr)
// when either file cannot be used.
bool openAndSearch(const std::string& fullflash, const std::string& detectFile,
                   core::ElementTable& table, core::NodeTree& tree, PrintedStatusLine& status) {
  if (!core::existFile(fullflash)) {
    std::cerr << "Error: cannot read " << fullflash << ": " << readFailure(fullflash) << '\n';
    return false;
  }
  const core::DetectReadResult read =
      core::openErkennFile(detectFile, core::DetectVariant::Editor, table, tree);
  if (!read.opened) {
    std::cerr << "Error: cannot read " << detectFile << ": " << readFailure(detectFile) << '\n';
    return false;
  }
  if (read.failed()) {
    // A half-read detect file would export or save only some pictures.
    std::cerr << core::kDetectErrorPrefix << read.error << '\n';
    return false;
  }
  core::MultiSearchElements(table, tree, fullflash, status);
  return true;
}

}  // namespace

int runExport(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: sorvane-cli export FULLFLASH DETECTFILE FOLDER\n";
    return 2;
  }
  ApplicationScope app;
  const std::string fullflash = argv[1];
  const std::string detectFile = argv[2];
  const std::string folder = asFolder(argv[3]);

  core::ElementTable table;
  core::NodeTree tree;
  PrintedStatusLine status;
  if (!openAndSearch(fullflash, detectFile, table, tree, status)) return 1;

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    status.flush();
    std::cerr << "SaveAll: " << folder << ": " << ec.message() << '\n';
    return 1;
  }
  core::Surface picSave;
  const core::Status saved =
      editor::saveAll(folder, detectFile, table, tree, /*fast=*/true, picSave, status);
  status.flush();
  if (!saved.ok()) {
    std::cerr << "SaveAll: " << saved.message() << '\n';
    return 1;
  }
  return 0;
}

int runImport(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: sorvane-cli import FULLFLASH DETECTFILE FOLDER OUTFILE\n";
    return 2;
  }
  ApplicationScope app;
  const std::string fullflash = argv[1];
  const std::string detectFile = argv[2];
  const std::string folder = asFolder(argv[3]);
  const std::string outFile = argv[4];

  core::ElementTable table;
  core::NodeTree tree;
  PrintedStatusLine status;
  if (!openAndSearch(fullflash, detectFile, table, tree, status)) return 1;

  // A mistyped folder would otherwise give a plain copy of the fullflash.
  if (struct stat st; ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const int cause = errno == ENOENT ? ENOENT : ENOTDIR;
    status.flush();
    std::cerr << "LoadAll: " << folder << ": " << std::strerror(cause) << '\n';
    return 1;
  }
  core::Surface picSave;
  const editor::LoadAllResult loaded = editor::loadAll(folder, table, tree, picSave, status);
  if (!loaded.status.ok()) {
    status.flush();
    std::cerr << "LoadAll: " << loaded.status.message() << '\n';
    return 1;
  }

  editor::SaveOutcome outcome;
  try {
    outcome = editor::saveFlash(fullflash, outFile, table, tree, status);
  } catch (const core::MathError& e) {
    status.flush();
    std::cerr << "SaveFile: " << e.what() << '\n';
    return 1;
  }
  status.flush();
  switch (outcome.kind) {
    case editor::SaveOutcome::Saved: {
      std::string message = editor::savedMessage(outFile, outcome.companionPath).toStdString();
      if (size_t cr = message.find("\r\n"); cr != std::string::npos) message.replace(cr, 2, "\n");
      std::cout << message << '\n';
      return 0;
    }
    case editor::SaveOutcome::NothingToSave:
      return 0;
    case editor::SaveOutcome::TargetMissing:
    case editor::SaveOutcome::Failed:
      std::cerr << "SaveFile: " << outcome.message << '\n';
      return 1;
  }
  return 1;
}

}  // namespace cli
