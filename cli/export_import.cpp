#include "cli/export_import.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/batch_commands.h"
#include "cli/cli.h"
#include "cli/common/inputs.h"
#include "core/detectfile.h"
#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "editor/editorlogic.h"
#include "editor/session.h"
#include "imaging/surface.h"

namespace cli {

namespace {

// The status line as a stream of lines on standard error, where progress
// goes: a line is printed once it is complete, that is when the next text
// overwrites it, or at the end. Standard output keeps the results only, so
// that a reader that stops early cannot end the job half way.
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
    const std::string text = core::terminalText(line_) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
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
  if (!checkReadable(fullflash) || !checkReadable(detectFile)) return false;
  const core::Status read = session.openDetectFile(detectFile);
  if (core::notOpened(read)) {
    printFileError(detectFile, core::readFailureReason(detectFile));
    return false;
  }
  if (!read.ok()) {
    // A half-read detect file would export or save only some pictures.
    printDetectError(detectFile, read);
    return false;
  }
  session.setNearShare(0);  // export and import work on the elements found byte for byte
  const core::SearchResult searched = session.multiSearchElements(fullflash, status);
  if (!searched) {
    // Offsets found in a file that changed meanwhile describe no file.
    status.flush();
    printError(searched.status().message());
    return false;
  }
  return true;
}

// The folder without the trailing slashes that asFolder adds ("/" stays).
std::string withoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The folder that holds path (no trailing slash), "." for a bare name.
std::string parentOf(const std::string& path) {
  const std::string bare = withoutSlash(path);
  const size_t slash = bare.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return withoutSlash(bare.substr(0, slash));
}

// Makes the export folder when it is missing, but never a folder above it:
// a mistyped parent (or one run as root) would otherwise leave a trail of
// new folders. False after saying why.
bool makeFolder(const std::string& folder) {
  const std::string bare = withoutSlash(folder);
  struct stat st {};
  if (::stat(bare.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    printFileError(bare, core::errnoText(ENOTDIR));
    return false;
  }
  if (errno != ENOENT && errno != ENOTDIR) {
    printFileError(bare, core::errnoText(errno));
    return false;
  }
  // mkdir fails with ENOENT or ENOTDIR when the parent is missing or no
  // folder: the message names the parent, which is what the user must fix.
  if (::mkdir(bare.c_str(), 0777) == 0) return true;
  const int cause = errno;
  if (cause == ENOENT || cause == ENOTDIR) {
    printFileError(parentOf(bare), core::errnoText(cause) + " (only the folder " + bare +
                                       " itself is made, not the folders above it)");
    return false;
  }
  printFileError(bare, core::errnoText(cause));
  return false;
}

// The files Save All would write into folder that are there already.
std::vector<std::string> existingOutputs(const std::string& folder,
                                         const editor::Session& session) {
  std::vector<std::string> taken;
  const core::NodeTree& tree = session.tree();
  for (int n = 1; n <= tree.count(); ++n) {
    const int picture = tree.node(n).picture;
    if (picture != core::kPictureFound && picture != core::kPictureNotFound) continue;
    const int row = core::rowOfNode(tree, n, core::DetectVariant::Editor);
    if (row < 1 || row > core::kMaxRows) continue;
    const std::string path = folder + std::to_string(n) + ".bmp";
    if (core::pathTaken(path)) taken.push_back(path);
  }
  if (const std::string copy = folder + "erkennfile.txt"; core::pathTaken(copy))
    taken.push_back(copy);
  return taken;
}

// The most files a refused export names one by one.
constexpr size_t kNamedFiles = 10;

}  // namespace

int runExport(int argc, char** argv) {
  // Also when it runs without the program, as the editor's tests run it.
  setProgramName(kProgram);
  constexpr std::string_view kFlags[] = {"--force"};
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<ParsedArgs> parsedArgs = parseArgs(args, kFlags);
  if (!parsedArgs.ok()) return usageError(kExportCommand, parsedArgs.status().message());
  if (parsedArgs->operands.size() != 3)
    return usageError(kExportCommand, "expects FULLFLASH DETECTFILE FOLDER");
  const ParsedArgs& parsed = *parsedArgs;
  ApplicationScope app;
  const std::string fullflash(parsed.operands[0]);
  const std::string detectFile(parsed.operands[1]);
  const std::string folder = asFolder(std::string(parsed.operands[2]));

  editor::Session session;
  PrintedStatusLine status;
  if (!openAndSearch(fullflash, detectFile, session, status)) return kExitFailed;
  status.flush();

  // Made first: a new folder holds nothing to refuse.
  if (!makeFolder(folder)) return kExitFailed;
  // Bitmaps already in the folder may be the user's edits since the last
  // export: the window asks before it replaces them, a script says --force.
  if (!parsed.has("--force")) {
    const std::vector<std::string> taken = existingOutputs(folder, session);
    for (size_t i = 0; i < taken.size() && i < kNamedFiles; ++i)
      printFileError(taken[i], "exists; give --force to replace it");
    if (!taken.empty()) {
      if (taken.size() > kNamedFiles)
        printError(std::to_string(taken.size() - kNamedFiles) + " other files are there as well");
      printError(std::to_string(taken.size()) + (taken.size() == 1 ? " file" : " files") +
                 " would be replaced; nothing written (give --force to replace them)");
      return kExitUsage;
    }
  }
  core::Surface picSave;
  const core::Status saved = session.saveAll(folder, detectFile, /*fast=*/true, picSave, status);
  status.flush();
  if (!saved.ok()) {
    printError(saved.message());
    return kExitFailed;
  }
  return kExitOk;
}

namespace {

// The fullflash is the user's backup, and an existing OUTFILE may be another
// one: neither is written unless the command line says so. kExitOk, or
// kExitUsage after saying why not.
int checkOutFile(const ParsedArgs& parsed, const std::string& outFile,
                 const std::string& fullflash) {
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
  return kExitOk;
}

// An empty file has no picture to patch; a copy of it would pass for a
// saved fullflash. False after saying so; a size the window would ask about
// is only warned of.
bool checkFullflashSize(const std::string& fullflash) {
  if (const std::optional<uint64_t> length = core::fileLength(fullflash); length) {
    if (*length == 0) {
      printError(fullflash + ": the fullflash is empty (0 bytes); nothing to patch");
      return false;
    }
    if (editor::Session::sizeNeedsQuestion(length))
      printError(fullflash + ": unknown Fullflash File, open anyway?");
  }
  return true;
}

// Load All from the folder. False, after saying why, when the folder is none
// or a bitmap in it was refused: a bitmap that is there but was not taken
// would leave its old picture in the copy while the user believes it
// changed, so nothing is saved then.
bool loadBitmaps(editor::Session& session, const std::string& folder, const std::string& outFile,
                 PrintedStatusLine& status) {
  // A mistyped folder would otherwise give a plain copy of the fullflash.
  if (struct stat st; ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const int cause = errno == ENOENT ? ENOENT : ENOTDIR;
    status.flush();
    printFileError(withoutSlash(folder), core::errnoText(cause));
    return false;
  }
  core::Surface picSave;
  const editor::LoadAllReport loaded = session.loadAll(folder, picSave, status);
  status.addStatus(editor::loadAllSummary(loaded), true);
  status.flush();
  if (const int refused = loaded.count(core::StatusCode::Refused); refused > 0) {
    for (const editor::LoadAllItem& item : loaded.items) {
      if (!item.status.ok() && item.status.code() == core::StatusCode::Refused)
        printError(item.path + " (" + item.label + "): " + item.status.message());
    }
    printError(std::to_string(refused) + (refused == 1 ? " picture was" : " pictures were") +
               " refused; " + outFile + " is not written");
    return false;
  }
  return true;
}

}  // namespace

int runImport(int argc, char** argv) {
  // Also when it runs without the program, as the editor's tests run it.
  setProgramName(kProgram);
  constexpr std::string_view kFlags[] = {"--in-place", "--force"};
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<ParsedArgs> parsedArgs = parseArgs(args, kFlags);
  if (!parsedArgs.ok()) return usageError(kImportCommand, parsedArgs.status().message());
  if (parsedArgs->operands.size() != 4)
    return usageError(kImportCommand, "expects FULLFLASH DETECTFILE FOLDER OUTFILE");
  const ParsedArgs& parsed = *parsedArgs;
  const std::string fullflash(parsed.operands[0]);
  const std::string detectFile(parsed.operands[1]);
  const std::string folder = asFolder(std::string(parsed.operands[2]));
  const std::string outFile(parsed.operands[3]);
  if (const int status = checkOutFile(parsed, outFile, fullflash); status != kExitOk) return status;

  ApplicationScope app;
  if (!checkFullflashSize(fullflash)) return kExitFailed;
  editor::Session session;
  PrintedStatusLine status;
  if (!openAndSearch(fullflash, detectFile, session, status)) return kExitFailed;
  if (!loadBitmaps(session, folder, outFile, status)) return kExitFailed;

  const editor::SaveResult outcome =
      editor::saveFlash(fullflash, outFile, session.table(), session.tree(), status);
  status.flush();
  if (!outcome.ok()) {
    printError(outcome.status().message());
    return kExitFailed;
  }
  if (outcome->nothingToSave) return kExitOk;
  std::string message = editor::savedMessage(outFile, outcome->companionPath).toStdString();
  if (size_t cr = message.find("\r\n"); cr != std::string::npos) message.replace(cr, 2, "\n");
  return writeOut(message + "\n") ? kExitOk : kExitFailed;
}

}  // namespace cli
