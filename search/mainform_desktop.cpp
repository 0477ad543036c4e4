// Files from the desktop: a fullflash or a detect file dropped onto the
// window opens as its open button would after the dialog, and the two path
// boxes offer the recent files of their kind in their context menu. The
// detect file editor's tree keeps its own drops (elements dragged between
// groups). While a job runs, none of this opens anything.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>

#include "search/mainform.h"
#include "ui/desktopfiles.h"
#include "ui/prompter.h"

namespace quendal {

void MainForm::setUpDesktopFiles() {
  setAcceptDrops(true);
  recentFlashes_.read(settings_);
  recentDetectFiles_.read(settings_);
  const auto idle = [this] { return job_ == Job::None; };
  ui::attachRecentFilesMenu(
      txtOpendFile, [this] { return ui::recentPaths(recentFlashes_); }, idle,
      [this](const QString& path) {
        if (job_ == Job::None) openFullflash(path);
      });
  ui::attachRecentFilesMenu(
      txtErkennFile, [this] { return ui::recentPaths(recentDetectFiles_); }, idle,
      [this](const QString& path) {
        if (job_ == Job::None) openDetectFile(path);
      });
}

void MainForm::writeRecentFiles() {
  if (recentFlashes_.changed()) (void)recentFlashes_.write(settings_);
  if (recentDetectFiles_.changed()) (void)recentDetectFiles_.write(settings_);
}

namespace {

// Files are only read: a drop is taken as a copy, never as a move (after
// which the program they came from could delete them), and refused when the
// source does not offer a copy.
bool takeAsCopy(QDropEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction)) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

void MainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (job_ != Job::None || !ui::offersFiles(event->mimeData()) || !takeAsCopy(event))
    event->ignore();
}

void MainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (job_ != Job::None || !ui::offersFiles(event->mimeData()) || !takeAsCopy(event))
    event->ignore();
}

void MainForm::dropEvent(QDropEvent* event) {
  if (job_ != Job::None || !ui::offersFiles(event->mimeData()) || !takeAsCopy(event)) {
    event->ignore();
    return;
  }
  // Opened once the drop has ended, so that the program the files came from
  // is not kept waiting by a question.
  const ui::DroppedFiles files = ui::droppedFiles(event->mimeData());
  QMetaObject::invokeMethod(
      this, [this, files] { openDroppedFiles(files); }, Qt::QueuedConnection);
}

void MainForm::openDroppedFiles(const ui::DroppedFiles& files) {
  if (job_ != Job::None) return;
  if (!files.refusal.isEmpty()) {
    showMessage(files.refusal);
    return;
  }
  // In the command line's order: the detect file first, then the fullflash.
  if (!files.detectFile.isEmpty()) openDetectFile(files.detectFile);
  if (!files.fullflash.isEmpty()) openFullflash(files.fullflash);
}

}  // namespace quendal
