// Saving the pictures into the fullflash: "save" and "save file as...", the
// questions before a file is overwritten, and the question about unsaved
// changes before they would be lost.
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/flashfile.h"
#include "editor/editorlogic.h"
#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "editor/workbench.h"
#include "ui/translation.h"

namespace editor {

namespace {

// Why a file cannot be opened for reading, in the system's words; never
// waits on a FIFO.
QString openFailure(const QString& path) {
  return QString::fromLocal8Bit(core::readFailureReason(toPath(path)));
}

// What "save file as..." and the closing question add to their warning when
// the file they would write is the opened fullflash.
const QString kIsTheFullflash = QStringLiteral(
    "\n\nThis file is the opened fullflash, your backup: Yes writes the pictures into it.");

}  // namespace

// ---------------------------------------------------------------- saving

namespace {

// The text of a path box without a file, in the source language or the
// desktop's.
bool namesNoFile(const QString& path) {
  const QString none = QString::fromLatin1(kNoFileOpened);
  return path.isEmpty() || path == none || path == ui::translatedText(none);
}

}  // namespace

bool MainForm::fullflashOpen() const { return !namesNoFile(txtFullflashFile->text()); }

bool MainForm::refuseWithoutFullflash() {
  if (fullflashOpen()) return false;
  prompter_.message(QStringLiteral("No fullflash is open: open one with \"open fullflash\" "
                                   "before saving."),
                    QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
  return true;
}

QString MainForm::proposedSaveName() const {
  return QFile::decodeName(freshSaveName(toPath(txtFullflashFile->text())).c_str());
}

bool MainForm::cmd_saveFile_Click() {
  if (busy_) return false;
  if (refuseWithoutFullflash()) return false;
  if (!askAboutWorkbenchEdits()) return false;
  return saveFileAs();
}

bool MainForm::saveFileAs() {
  const std::optional<QString> path =
      prompter_.askFile({true, kFilterBinary, {}, proposedSaveName()});
  if (!path) return false;
  txtSaveFile->setText(*path);
  return saveToPath(*path, false);
}

void MainForm::cmdSavenow_Click() {
  if (busy_) return;
  if (refuseWithoutFullflash()) return;
  if (!askAboutWorkbenchEdits()) return;
  QString path = txtSaveFile->text();
  if (namesNoFile(path)) {
    // No save file chosen yet: ask for one rather than saving under the
    // placeholder's name.
    const std::optional<QString> chosen =
        prompter_.askFile({true, kFilterBinary, {}, proposedSaveName()});
    if (!chosen) return;
    path = *chosen;
    txtSaveFile->setText(path);
  } else if (!refuseForeignSaveFile(path)) {
    return;
  }
  saveToPath(path, true);
}

bool MainForm::refuseForeignSaveFile(const QString& path) {
  // The box may name a save made from another fullflash (remembered from an
  // earlier run): a fresh copy of this one over it would destroy that work
  // behind a question that only warns about the backup.
  const Session::SaveTarget target =
      Session::saveTarget(toPath(path), toPath(txtFullflashFile->text()));
  if (!target.exists || target.isFullflash) return true;
  // A fullflash changed since its search is refused by the save itself.
  if (session_.changedSinceSearch(toPath(txtFullflashFile->text()))) return true;
  const core::Status check = session_.checkSaveOf(toPath(path), toPath(txtFullflashFile->text()));
  if (check.ok()) return true;
  if (check.code() != core::StatusCode::Refused) return true;  // unreadable: the save says why
  const QString proposed = proposedSaveName();
  if (prompter_.message(
          fromBytes(check.message()) +
              QStringLiteral("\n\nSave the opened fullflash with the pictures under a "
                             "fresh name instead?"),
          kTitleAttention, ui::Icon::Exclamation, ui::Buttons::YesNo) != ui::Answer::Yes)
    return false;
  const std::optional<QString> chosen = prompter_.askFile({true, kFilterBinary, {}, proposed});
  if (!chosen) return false;
  txtSaveFile->setText(*chosen);
  saveToPath(*chosen, true);
  return false;  // saved (or not) under the new name
}

bool MainForm::askAboutWorkbenchEdits() {
  QStringList labels;
  for (Workbench* bench : shownWorkbenches())
    if (bench->hasUnappliedEdits())
      labels << QStringLiteral("\"") + bench->windowTitle() + QStringLiteral("\"");
  if (labels.isEmpty()) return true;
  const ui::Answer answer = prompter_.message(
      QStringLiteral("The workbench of %1 has edits that are not applied, so the save would "
                     "leave them out.\n\nYes: apply them, then save.\nNo: save without them "
                     "(they stay in the workbench).\nCancel: do not save.")
          .arg(labels.join(QStringLiteral(", "))),
      kTitleSaveChanges, ui::Icon::Question, ui::Buttons::YesNoCancel);
  if (answer == ui::Answer::Cancel) return false;
  if (answer == ui::Answer::No) return true;
  for (Workbench* bench : shownWorkbenches())
    if (bench->hasUnappliedEdits() && !bench->applyAll()) {
      prompter_.message(QStringLiteral("The edits of \"") + bench->windowTitle() +
                            QStringLiteral("\" could not be applied; nothing was saved."),
                        QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
      return false;
    }
  return true;
}

bool MainForm::saveToPath(const QString& savePath, bool fromSaveButton) {
  const Session::SaveTarget target =
      Session::saveTarget(toPath(savePath), toPath(txtFullflashFile->text()));
  if (target.exists &&
      prompter_.message(QStringLiteral("Wollen Sie die Datei ") + savePath +
                            QStringLiteral(" wirklich überschreiben? Evtl. ruinieren Sie gerade "
                                           "Ihr letztes funktionierentes Full Backup!!!") +
                            (target.isFullflash ? kIsTheFullflash : QString()),
                        kTitleAttention, ui::Icon::Critical, ui::Buttons::YesNo,
                        ui::Answer::No) != ui::Answer::Yes) {
    if (fromSaveButton) txtSaveFile->setText(QString::fromLatin1(kNoFileOpened));
    return false;
  }
  return SaveFile(savePath, target.mode());
}

bool MainForm::SaveFile(const QString& strFile, SaveMode mode) {
  if (refuseWithoutFullflash()) return false;
  const QString fullflash = txtFullflashFile->text();
  // An offset beyond 32 bits comes back as an Overflow status; what still
  // throws (no memory) is reported the same way.
  std::optional<SaveResult> outcome;
  try {
    outcome.emplace(session_.save(toPath(fullflash), toPath(strFile), mode, jobStatus_));
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("SaveFile: ") + errorText(e), QString(), ui::Icon::None,
                      ui::Buttons::Ok);
    return false;
  }
  if (outcome->ok()) {
    if ((*outcome)->nothingToSave) return false;
    prompter_.message(savedMessage(toPath(strFile), (*outcome)->companionPath), QString(),
                      ui::Icon::Information, ui::Buttons::Ok);
    return true;
  }
  const core::Status& failure = outcome->status();
  switch (failure.code()) {
    case core::StatusCode::Overflow:
      prompter_.message(QStringLiteral("SaveFile: ") + fromBytes(failure.message()), QString(),
                        ui::Icon::None, ui::Buttons::Ok);
      return false;
    case core::StatusCode::NotFound: {
      // The status line says the target is missing; the box says why,
      // naming the fullflash that could not be copied.
      const QString missing = mode == SaveMode::PatchInPlace ? strFile : fullflash;
      prompter_.message(QStringLiteral("Error saving ") + strFile + QStringLiteral(": ") + missing +
                            QStringLiteral(": ") + openFailure(missing),
                        QString(), ui::Icon::Critical, ui::Buttons::Ok);
      return false;
    }
    case core::StatusCode::Refused:
      // An earlier save from another fullflash: patching it would put these
      // pictures at offsets that mean nothing to it.
      if (prompter_.message(fromBytes(failure.message()) +
                                QStringLiteral(" It is left as it was.\n\nSave a fresh "
                                               "copy of the opened fullflash with the pictures "
                                               "under another name?"),
                            kTitleSaveChanges, ui::Icon::Exclamation,
                            ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
      return saveFileAs();
    case core::StatusCode::Error:
    case core::StatusCode::NotOpened:
      break;
  }
  prompter_.message(QStringLiteral("Error saving ") + strFile + QStringLiteral(": ") +
                        fromBytes(failure.message()),
                    QString(), ui::Icon::Critical, ui::Buttons::Ok);
  return false;
}

bool MainForm::askAboutUnsavedChanges() {
  if (!session_.changed()) return true;
  const QString savePath = txtSaveFile->text();
  const Session::SaveTarget target =
      Session::saveTarget(toPath(savePath), toPath(txtFullflashFile->text()));
  // Yes saves, No lets the changes go, Cancel (Escape, the box's X) changes
  // nothing: the caller does not go on.
  if (target.exists) {
    const ui::Answer answer = prompter_.message(
        QStringLiteral("Änderungen in ") + savePath + QStringLiteral(" speichen?") +
            (target.isFullflash ? kIsTheFullflash : QString()),
        kTitleSaveChanges, ui::Icon::Question, ui::Buttons::YesNoCancel, ui::Answer::No);
    if (answer != ui::Answer::Yes) return answer == ui::Answer::No;
    if (!askAboutWorkbenchEdits()) return false;
    // The existing save file gets the pictures written in place, once it has
    // been seen to be a save of the opened fullflash.
    return SaveFile(savePath, SaveMode::PatchInPlace);
  }
  const ui::Answer answer =
      prompter_.message(QStringLiteral("Die geänderten Bilder sind noch nicht gespeichert. Mit "
                                       "\"save file as...\" in eine Datei speichern?"),
                        kTitleSaveChanges, ui::Icon::Question, ui::Buttons::YesNoCancel);
  if (answer != ui::Answer::Yes) return answer == ui::Answer::No;
  if (!askAboutWorkbenchEdits()) return false;
  return !refuseWithoutFullflash() && saveFileAs();
}

}  // namespace editor
