// The manual input page (" Manual Input   "): verify, split, view and clear
// of the typed hex text. The rules live in manualinput.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "imaging/raster.h"
#include "search/mainform.h"
#include "search/manualinput.h"
#include "search/visualsearch.h"
#include "ui/surfacewidget.h"

namespace quendal {

void MainForm::txtInput_Change() { lblLen2->setText(QString::number(boxText(txtInput).size())); }

void MainForm::cmdCleartxtInput_Click() { setBoxText(txtInput, QString()); }

// On an error the box keeps what was typed, so the user can correct it; only a successful check
// replaces the text.
void MainForm::cmdVerify_Click() {
  const core::Result<ManualEdit> edit =
      verifyInput(boxText(txtInput), txtZeilenumbruchManuell->text());
  if (!edit.ok()) {
    showMessage(QString::fromStdString(edit.status().message()));
    return;
  }
  setBoxText(txtInput, edit->text);
}

void MainForm::cmdSplit_Click() {
  const core::Result<ManualEdit> edit =
      splitInput(boxText(txtInput), txtZeilenumbruchManuell->text(), txtSplitParts->text());
  if (!edit.ok()) {
    showMessage(QString::fromStdString(edit.status().message()));
    return;
  }
  // Other events can run while a message is open. After each one run.gone() is asked, and if it is
  // true the function returns without touching another member.
  const ui::JobGuard::Run run = jobGuard_.run();
  for (int i = 0; i < edit->rowsRemoved; ++i) {
    // One message for each removed row, all before the text changes. The length is passed
    // explicitly.
    showMessage(QString::fromUtf8(kRowRemovedMessage.data(),
                                  static_cast<qsizetype>(kRowRemovedMessage.size())));
    if (run.gone()) return;
  }
  setBoxText(txtInput, edit->text);
}

void MainForm::cmdView_Click() {
  const core::Result<ManualView> view =
      viewInput(boxText(txtInput), txtZeilenumbruchManuell->text());
  if (!view.ok()) {
    showMessage(QString::fromStdString(view.status().message()));
    return;
  }
  // Reached only with valid input, so a refused view leaves the old picture standing.
  core::Surface& strip = outPic->surface();
  strip.clear(core::kWhite);
  previewKey_.clear();  // the strip shows the typed pattern now
  clearRowOffsets();
  for (size_t i = 0; i < view->rows.size(); ++i) {
    // Rows are drawn one below the other from firstPixelRow: if that is 2, the third row lands on
    // y = 4.
    const int y = view->firstPixelRow + static_cast<int>(i);
    core::PutLine(view->rows[i], static_cast<int16_t>(y), strip, kStripBackground);
  }
  // Drawing changes only the surface; update asks the widget to show it.
  outPic->update();
}

}  // namespace quendal
