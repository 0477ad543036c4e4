#include "export_import.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli.h"
#include "detectfile.h"
#include "editorlogic.h"
#include "elementsearch.h"
#include "elementtable.h"
#include "flashfile.h"
#include "mathconv.h"
#include "session.h"
#include "surface.h"

namespace cli {

namespace {

// The status line as a stream of lines: a line is printed once it is
// complete, that is when the next text overwrites it, or at the end.
class PrintedStatusLine : public core::StatusSink {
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

std::string asFolder(std::string folder) {
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

// Reads the detect file and searches every element in the fullflash, as the
// window's open and search buttons do. False (with the reason on stderr)
// when either file cannot be used.
bool openAndSearch(const std::string& fullflash, const std::string& detectFile,
                   editor::Session& session, PrintedStatusLine& status) {
  // Both are looked at before anything opens them: a FIFO would make the
  // open wait for a writer.
  for (const std::string* path : {&fullflash, &detectFile}) {
    if (const std::string reason = core::unreadableReason(*path); !reason.empty()) {
      std::cerr << "Error: cannot read " << *path << ": " << reason << '\n';
      return false;
    }
  }
  const core::Status read = session.openDetectFile(detectFile);
  if (core::notOpened(read)) {
    std::cerr << "Error: cannot read " << detectFile << ": " << core::readFailureReason(detectFile)
              << '\n';
    return false;
  }
  if (!read.ok()) {
    // A half-read detect file would export or save only some pictures.
    std::cerr << core::kDetectErrorPrefix << read.message() << '\n';
    return false;
  }
  const core::SearchResult searched = session.multiSearchElements(fullflash, status);
  if (!searched) {
    // Offsets found in a file that changed meanwhile describe no file.
    std::cerr << "sorvane-cli: " << searched.status().message() << '\n';
    return false;
  }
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

  editor::Session session;
  PrintedStatusLine status;
  if (!openAndSearch(fullflash, detectFile, session, status)) return 1;

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    status.flush();
    std::cerr << "SaveAll: " << folder << ": " << ec.message() << '\n';
    return 1;
  }
  core::Surface picSave;
  const core::Status saved = session.saveAll(folder, detectFile, /*fast=*/true, picSave, status);
  status.flush();
  if (!saved.ok()) {
    std::cerr << "SaveAll: " << saved.message() << '\n';
    return 1;
  }
  return 0;
}

int runImport(int argc, char** argv) {
  constexpr std::string_view kFlags[] = {"--in-place", "--force"};
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const core::Result<ParsedArgs> parsedArgs = parseArgs(args, kFlags);
  if (!parsedArgs.ok() || parsedArgs->operands.size() != 4) {
    std::cerr << "sorvane-cli import: "
              << (parsedArgs.ok() ? "expects FULLFLASH DETECTFILE FOLDER OUTFILE"
                                  : parsedArgs.status().message())
              << "\nusage: sorvane-cli import [--in-place] [--force] FULLFLASH DETECTFILE FOLDER "
                 "OUTFILE\n";
    return kExitUsage;
  }
  const ParsedArgs& parsed = *parsedArgs;
  const std::string fullflash(parsed.operands[0]);
  const std::string detectFile(parsed.operands[1]);
  const std::string folder = asFolder(std::string(parsed.operands[2]));
  const std::string outFile(parsed.operands[3]);

  // The fullflash is the user's backup, and an existing OUTFILE may be
  // another one: neither is written unless the command line says so.
  if (editor::Session::saveTarget(outFile, fullflash).isFullflash) {
    if (!parsed.has("--in-place")) {
      printError(outFile + " is the fullflash " + fullflash +
                 " itself; patching it would change the backup (give --in-place to do so)");
      return kExitUsage;
    }
  } else if (core::pathTaken(outFile)) {
    if (!parsed.has("--force")) {
      printError(outFile + " exists; give --force to replace it");
      return kExitUsage;
    }
  }

  ApplicationScope app;
  // An empty file has no picture to patch; a copy of it would pass for a
  // saved fullflash.
  if (const std::optional<uint64_t> length = core::fileLength(fullflash); length) {
    if (*length == 0) {
      printError(fullflash + ": the fullflash is empty (0 bytes); nothing to patch");
      return kExitFailed;
    }
    if (editor::Session::sizeNeedsQuestion(length))
      printError(fullflash + ": unknown Fullflash File, open anyway?");
  }

  editor::Session session;
  PrintedStatusLine status;
  if (!openAndSearch(fullflash, detectFile, session, status)) return 1;

  // A mistyped folder would otherwise give a plain copy of the fullflash.
  if (struct stat st; ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const int cause = errno == ENOENT ? ENOENT : ENOTDIR;
    status.flush();
    std::cerr << "LoadAll: " << folder << ": " << core::errnoText(cause) << '\n';
    return 1;
  }
  core::Surface picSave;
  const editor::LoadAllReport loaded = session.loadAll(folder, picSave, status);
  status.addStatus(editor::loadAllSummary(loaded), true);
  status.flush();
  // A bitmap that is there but was not taken would leave its old picture in
  // the copy while the user believes it changed: nothing is saved.
  if (const int refused = loaded.count(core::StatusCode::Refused); refused > 0) {
    for (const editor::LoadAllItem& item : loaded.items) {
      if (!item.status.ok() && item.status.code() == core::StatusCode::Refused)
        printError(item.path + " (" + item.label + "): " + item.status.message());
    }
    printError(std::to_string(refused) + (refused == 1 ? " picture was" : " pictures were") +
               " refused; " + outFile + " is not written");
    return kExitFailed;
  }

  const editor::SaveResult outcome =
      editor::saveFlash(fullflash, outFile, session.table(), session.tree(), status);
  status.flush();
  if (!outcome.ok()) {
    std::cerr << "SaveFile: " << outcome.status().message() << '\n';
    return 1;
  }
  if (outcome->nothingToSave) return 0;
  std::string message = editor::savedMessage(outFile, outcome->companionPath).toStdString();
  if (size_t cr = message.find("\r\n"); cr != std::string::npos) message.replace(cr, 2, "\n");
  std::cout << message << '\n';
  return 0;
}

}  // namespace cli
