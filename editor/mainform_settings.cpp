// Sorvane's settings: what the window keeps from one run to the next (the
// three files, the check boxes, the window's size, the recent files), and
// the start-up's reopening of the remembered detect file.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "core/nearsearch.h"
#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "imaging/settingsstore.h"
#include "ui/growlayout.h"

namespace editor {

void MainForm::SaveINI() {
  auto put = [this](const char* name, const QString& value) {
    settings_.write(name, value.toStdString());
  };
  auto putState = [&](const char* name, const QCheckBox* box) {
    put(name, QString::number(stateNumber(box)));
  };
  put("cright", captionWithVersion());
  put("Backupfile", txtFullflashFile->text());
  put("ErkennFile", txtErkennfile->text());
  put("SaveFile", txtSaveFile->text());
  putState("SearchInvers", chkSearchInvers);
  putState("AutoScan", chkAutoScan);
  putState("ViewHexData", chkHexData);
  putState("ShowStatus", chkShowStatus);
  putState("chkZoomPreview", chkZoomPreview);
  putState("chkFastPrint", chkFastPrint);
  growLayout_->saveSize(settings_, ui::kWindowWidthKey, ui::kWindowHeightKey);
  writeRecentFiles();
  // A store that cannot be written is skipped without a message.
  (void)settings_.sync();
}

void MainForm::RestoreINI() {
  auto readBox = [this](const char* name, QLineEdit* box) {
    if (std::optional<std::string> value = settings_.read(name))
      box->setText(QString::fromStdString(*value));
  };
  auto readState = [this](const char* name, QCheckBox* box, int fallback) {
    const std::optional<int> state = core::checkStateFromText(settings_.read(name));
    setStateNumber(box, state ? *state : fallback);
  };
  readBox("Backupfile", txtFullflashFile);
  readBox("ErkennFile", txtErkennfile);
  readBox("SaveFile", txtSaveFile);
  readState("ShowStatus", chkShowStatus, 1);
  readState("chkZoomPreview", chkZoomPreview, 1);
  readState("chkFastPrint", chkFastPrint, 1);
  chkZoomPreview_Click();
  setStateNumber(chkSearchInvers, 0);
  readState("AutoScan", chkAutoScan, 0);
  readState("ViewHexData", chkHexData, 0);
  if (std::optional<std::string> share = settings_.read("NearShare")) {
    // A whole percentage; anything else keeps the default.
    bool ok = false;
    const int percent = QString::fromStdString(*share).trimmed().toInt(&ok);
    if (ok) session_.setNearShare(std::clamp(percent, 0, core::kNearShareMax));
  }

  if (!existFile(txtFullflashFile->text()))
    txtFullflashFile->setText(QString::fromLatin1(kNoFileOpened));
  if (!existFile(txtSaveFile->text())) txtSaveFile->setText(QString::fromLatin1(kNoFileOpened));
  if (existFile(txtErkennfile->text()) && !refuseBinaryDetectFile(txtErkennfile->text())) {
    addStatus(QStringLiteral("loading..."), true);
    openErkennFile(txtErkennfile->text());
    if (restoreSearches_ && existFile(txtFullflashFile->text()) && isChecked(chkAutoScan))
      SearchElements(txtFullflashFile->text());
    addStatus(QStringLiteral("ok"), false);
  } else {
    // A remembered detect file that is gone, or has become binary data, is
    // forgotten.
    txtErkennfile->setText(QString::fromLatin1(kNoFileOpened));
  }
  lbl_temp->setVisible(isChecked(chkHexData));
}

}  // namespace editor
