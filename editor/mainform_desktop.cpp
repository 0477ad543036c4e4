// Files from the desktop: a fullflash or a detect file dropped onto the
// window opens as its open button would after the dialog, and the path boxes
// offer the recent files of their kind in their context menu. While a long
// operation runs the open buttons are disabled, and so is all of this.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>

#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "ui/desktopfiles.h"

namespace editor {

void MainForm::setUpDesktopFiles() {
  // The preview keeps its own drops (a picture for "..."); the rest of the
  // window takes files to open.
  setAcceptDrops(true);
  recentFlashes_.read(settings_);
  recentDetectFiles_.read(settings_);
  const auto idle = [this] { return !busy_; };
  ui::attachRecentFilesMenu(
      txtFullflashFile, [this] { return ui::recentPaths(recentFlashes_); }, idle,
      [this](const QString& path) {
        if (!busy_) openFullflash(path, isChecked(chkAutoScan));
      });
  ui::attachRecentFilesMenu(
      txtErkennfile, [this] { return ui::recentPaths(recentDetectFiles_); }, idle,
      [this](const QString& path) {
        if (!busy_) openDetectFile(path, isChecked(chkAutoScan));
      });
}

void MainForm::rememberRecentFile(core::RecentFiles& list, const QString& path) {
  list.add(path.toStdString());
}

void MainForm::writeRecentFiles() {
  // Only a list that changed is written, so a run that opened nothing
  // leaves the settings as the other values have them.
  if (recentFlashes_.changed()) (void)recentFlashes_.write(settings_);
  if (recentDetectFiles_.changed()) (void)recentDetectFiles_.write(settings_);
}

bool MainForm::overPreview(const QPointF& at) const {
  // The preview's files are pictures for "..."; one it does not take now
  // (no element shown) is not opened as a fullflash instead.
  return frmPreview->isVisible() &&
         frmPreview->rect().contains(frmPreview->mapFrom(this, at.toPoint()));
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!busy_ && ui::offersFiles(event->mimeData()) && !overPreview(event->position()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void MainForm::dropEvent(QDropEvent* event) {
  if (busy_ || !ui::offersFiles(event->mimeData()) || overPreview(event->position())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Opened once the drop has ended, so that the program the files came from
  // is not kept waiting by a question or a search.
  const ui::DroppedFiles files = ui::droppedFiles(event->mimeData());
  QMetaObject::invokeMethod(
      this, [this, files] { openDroppedFiles(files); }, Qt::QueuedConnection);
}

void MainForm::openDroppedFiles(const ui::DroppedFiles& files) {
  if (busy_) return;
  if (!files.refusal.isEmpty()) {
    prompter_.message(files.refusal, QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
    return;
  }
  // Both at once: the fullflash first, then the detect file, which the
  // autoscan then searches in it, once.
  const bool autoscan = isChecked(chkAutoScan);
  if (!files.fullflash.isEmpty())
    openFullflash(files.fullflash, autoscan && files.detectFile.isEmpty());
  if (!files.detectFile.isEmpty() && !busy_ && !jobGuard_.stopped())
    openDetectFile(files.detectFile, autoscan);
}

}  // namespace editor
