// Fault injection for the saves of both programs. Every case runs in a forked
// child: the child prepares its files, optionally mounts a small tmpfs over
// the target's folder (a real full disk), drops to the unprivileged user
// "nobody" (root would ignore the permission bits), creates its own
// QApplication, drives the window, and sends what it saw back through a pipe.
// The parent never creates a QApplication, so forking stays safe.
//
// The faults that strike between opening and saving (a deleted or shortened
// fullflash, a file size limit, a write that fails part way through the
// elements) are applied by Child::strike(), which also records the folder as
// it was just before the save.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "testing/scriptedprompter.h"
#include "ui/prompter.h"

namespace faults {

enum class Fault {
  ReadOnlyFolder,     // the target's folder is not writable
  ReadOnlyFile,       // the target exists and is not writable
  FileSizeLimit,      // RLIMIT_FSIZE with SIGXFSZ ignored: a write fails part way
  FullDisk,           // a tmpfs over the target's folder with little room left
  FlashDeleted,       // the opened fullflash is removed before the save
  FlashShortened,     // the opened fullflash is replaced by a shorter file
  ElementWriteFails,  // the write of the second element's bytes fails (EIO)
};

std::string faultName(Fault fault);
// The cause a message must name for the fault (strerror text), empty where
// no fixed wording exists (a shortened fullflash).
QString causeOf(Fault fault);

// Every file of a folder (hidden ones too: a temporary file shows up here)
// with the SHA-256 of its bytes.
struct FolderState {
  QMap<QString, QByteArray> files;  // name -> hash; folders get an empty hash
  QStringList names() const { return files.keys(); }
  QString describe() const;
};
FolderState folderState(const QString& folder);
QByteArray hashOf(const QString& path);  // empty when unreadable

// A message box the window showed.
struct Box {
  QString text;
  ui::Icon icon = ui::Icon::None;
  ui::Buttons buttons = ui::Buttons::Ok;
};

// What the child reports.
struct Seen {
  bool skipped = false;  // the fault cannot be made here (no tmpfs mount)
  QString skipReason;
  QStringList problems;  // set-up steps that did not go as planned
  std::vector<Box> boxes;
  QString status;        // the editor's status line after the save
  bool changed = false;  // the editor's boolChanged after the save
  FolderState before;    // the target's folder just before the save
  FolderState after;     // and after it
  QString describe() const;
};

struct Plan {
  Fault fault = Fault::ReadOnlyFolder;
  QString root;                    // the case's folder: fixtures live here
  QString folder;                  // the target's folder, below root
  QString target;                  // the file that must keep its bytes
  qint64 sizeLimit = 64 * 1024;    // FileSizeLimit: largest file the save may write
  qint64 headroom = 64 * 1024;     // FullDisk: free bytes left on the tmpfs
  QString flash;                   // FlashDeleted / FlashShortened
  qint64 shortenedSize = 0x10000;  // FlashShortened: the new file's length
};

// Handed to the body inside the child.
class Child {
 public:
  explicit Child(const Plan& plan, Seen& seen) : plan_(plan), seen_(seen) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  const Plan& plan() const { return plan_; }
  // A set-up step that went wrong; the parent fails the test with it.
  void problem(const QString& what) { seen_.problems << what; }
  bool check(bool ok, const QString& what) {
    if (!ok) problem(what);
    return ok;
  }
  // Applies the fault of the moment before a save and records the folder.
  void strike();
  // Records the folder after the save and what the window showed.
  void finish(const ui::ScriptedPrompter& prompter, const QString& status, bool changed);

 private:
  const Plan& plan_;
  Seen& seen_;
};

// Runs one case. prepare writes the fixture files (as root, inside the
// tmpfs when there is one); the faults that hold from the start
// (read-only folder or file, full disk) are put in place after it; body
// then runs as nobody with a QApplication and must call strike() before its
// save and finish() after it.
Seen runCase(const Plan& plan, const std::function<void(const Plan&)>& prepare,
             const std::function<void(Child&)>& body);

// Writes bytes to path (replacing it); false on any failure.
bool writeBytes(const QString& path, const QByteArray& bytes);

}  // namespace faults
