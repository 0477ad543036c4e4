// Opening the two files of the "Files" frame, the fullflash and the detect
// file, and searching the detect file's elements in the fullflash, by button
// or at once after opening (Autoscan).
#include <QCheckBox>
#include <QLineEdit>
#include <QUndoStack>
#include <optional>

#include "core/detectfile.h"
#include "core/flashfile.h"
#include "core/textprobe.h"
#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "editor/workbench.h"

namespace editor {

// ---------------------------------------------------------------- opening

bool MainForm::refuseBinaryDetectFile(const QString& path) {
  // A fullflash or a picture chosen by mistake would read as garbage records
  // and replace the tree; it is turned away before anything changes.
  if (!core::hasBinaryData(toPath(path))) return false;
  prompter_.message(path + QStringLiteral(" is not a detect file: it holds binary data (a NUL "
                                          "byte in its first 4 KiB). Detect files are text."),
                    QString(), ui::Icon::Critical, ui::Buttons::Ok);
  return true;
}

void MainForm::openErkennFile(const QString& strFilename) {
  // Every way to a read comes here: the dialog, start-up, the re-read after
  // "open fullflash" (the file may have been replaced since).
  if (refuseBinaryDetectFile(strFilename)) return;
  const core::Status result = session_.openDetectFile(toPath(strFilename));
  if (core::notOpened(result)) return;
  closeWorkbenches();
  rebuildTree();
  if (!result.ok())
    prompter_.message(QString::fromUtf8(core::kDetectErrorPrefix.data(),
                                        qsizetype(core::kDetectErrorPrefix.size())) +
                          fromBytes(result.message()),
                      QString(), ui::Icon::None, ui::Buttons::Ok);
}

void MainForm::cmd_open_Click() {
  if (busy_) return;
  // The dialog proposes the open fullflash, never a file of another kind.
  const QString open = txtFullflashFile->text();
  const std::optional<QString> path =
      prompter_.askFile({false, kFilterBinary, {}, existFile(open) ? open : QString()});
  if (!path) return;
  openFullflash(*path, isChecked(chkAutoScan));
}

void MainForm::openFullflash(const QString& path, bool autoscan) {
  if (!existFile(path)) return;
  const bool rereadsDetectFile = existFile(txtErkennfile->text());
  // The table is read again: the workbenches of the old one ask first.
  if (rereadsDetectFile && (!closeWorkbenchesAsking() || !askAboutUnsavedChanges())) return;

  bool accepted = !Session::sizeNeedsQuestion(core::fileLength(toPath(path)));
  if (!accepted)
    accepted = prompter_.message(QStringLiteral("unknown Fullflash File, open anyway?"),
                                 QStringLiteral("Warning"), ui::Icon::Exclamation,
                                 ui::Buttons::YesNo) == ui::Answer::Yes;
  if (accepted) {
    txtFullflashFile->setText(path);
    rememberRecentFile(recentFlashes_, path);
    addStatus(path + QStringLiteral(" loaded"), true);
  } else {
    addStatus(QStringLiteral("ungültige Datei, nicht's geladen."), true);
    prompter_.message(QStringLiteral("Ungültige Datei"), QStringLiteral("Fehler"),
                      ui::Icon::Critical, ui::Buttons::Ok);
  }

  if (!rereadsDetectFile || !existFile(txtErkennfile->text())) return;
  openErkennFile(txtErkennfile->text());
  session_.markUnchanged();  // the changes were saved or let go after the question
  if (autoscan) SearchElements(txtFullflashFile->text());
}

void MainForm::cmd_openErkennfile_Click() {
  if (busy_) return;
  const QString open = txtErkennfile->text();
  const std::optional<QString> path =
      prompter_.askFile({false, kFilterText, {}, existFile(open) ? open : QString()});
  if (!path) return;
  openDetectFile(*path, isChecked(chkAutoScan));
}

void MainForm::openDetectFile(const QString& path, bool autoscan) {
  if (!existFile(path)) return;
  // Before the question about unsaved changes: nothing is to be read.
  if (refuseBinaryDetectFile(path)) return;
  if (!closeWorkbenchesAsking() || !askAboutUnsavedChanges()) return;
  txtErkennfile->setText(path);
  rememberRecentFile(recentDetectFiles_, path);
  openErkennFile(path);
  session_.markUnchanged();
  if (!existFile(txtFullflashFile->text()) || !autoscan) return;
  SearchElements(txtFullflashFile->text());
}

// ---------------------------------------------------------------- searches

void MainForm::SearchElements(const QString& strFilename) {
  if (busy_) return;
  // The inverse retry runs only while its check box is enabled on the form.
  const bool invers = chkSearchInvers->isEnabled() && isChecked(chkSearchInvers);
  BusyScope busy(*this);
  nearUndo_->clear();  // the search finds the near matches anew
  // The status line says how the search went, a changed file too.
  static_cast<void>(
      session_.searchElements(toPath(strFilename), invers, jobStatus_, jobStatus_.progress()));
  syncTreePictures();
  markChangedNodes();
  workbenchesFollowSearch();
}

void MainForm::MultiSearchElements(const QString& strFilename) {
  if (busy_) return;
  BusyScope busy(*this);
  nearUndo_->clear();
  static_cast<void>(
      session_.multiSearchElements(toPath(strFilename), jobStatus_, jobStatus_.progress()));
  syncTreePictures();
  markChangedNodes();
  workbenchesFollowSearch();
}

bool MainForm::refuseSearchWithoutFiles() {
  // Said before any question, so that nothing is asked for a search that
  // cannot run.
  if (session_.tree().count() == 0) {
    addStatus(QStringLiteral("no elements known"), true);
    prompter_.message(QStringLiteral("No detect file is open: open one with \"open detect file\" "
                                     "before searching."),
                      QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
    return true;
  }
  if (!fullflashOpen() || !existFile(txtFullflashFile->text())) {
    prompter_.message(QStringLiteral("No fullflash is open: open one with \"open fullflash\" "
                                     "before searching."),
                      QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
    return true;
  }
  return false;
}

// A search looks for each element's current bytes, so a changed picture
// comes out not found and saving would pass it by: unsaved changes are saved
// or let go first, as before opening another file.
void MainForm::cmd_Search_Click() {
  if (busy_ || refuseSearchWithoutFiles() || !askAboutUnsavedChanges()) return;
  SearchElements(txtFullflashFile->text());
  session_.markUnchanged();  // the changes were saved or let go after the question
}

void MainForm::cmdMultiSearch_Click() {
  if (busy_ || refuseSearchWithoutFiles() || !askAboutUnsavedChanges()) return;
  MultiSearchElements(txtFullflashFile->text());
  session_.markUnchanged();  // the changes were saved or let go after the question
  intLastShownNode_ = -1;
  TreeView1_Click();
}

}  // namespace editor
