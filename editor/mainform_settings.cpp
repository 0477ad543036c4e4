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
#include "imaging/settingskeys.h"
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
  put(core::kBannerKey, captionWithVersion());
  put(core::kFullflashKey, txtFullflashFile->text());
  put(core::kDetectFileKey, txtErkennfile->text());
  put(core::kSaveFileKey, txtSaveFile->text());
  putState(core::kSearchInversKey, chkSearchInvers);
  putState(core::kAutoScanKey, chkAutoScan);
  putState(core::kViewHexDataKey, chkHexData);
  putState(core::kShowStatusKey, chkShowStatus);
  putState(core::kZoomPreviewKey, chkZoomPreview);
  putState(core::kFastPrintKey, chkFastPrint);
  growLayout_->saveSize(settings_, core::kWindowWidthKey, core::kWindowHeightKey);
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
  readBox(core::kFullflashKey, txtFullflashFile);
  readBox(core::kDetectFileKey, txtErkennfile);
  readBox(core::kSaveFileKey, txtSaveFile);
  readState(core::kShowStatusKey, chkShowStatus, 1);
  readState(core::kZoomPreviewKey, chkZoomPreview, 1);
  readState(core::kFastPrintKey, chkFastPrint, 1);
  chkZoomPreview_Click();
  setStateNumber(chkSearchInvers, 0);
  readState(core::kAutoScanKey, chkAutoScan, 0);
  readState(core::kViewHexDataKey, chkHexData, 0);
  if (std::optional<std::string> share = settings_.read(core::kNearShareKey)) {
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
