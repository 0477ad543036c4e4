// The visual search: the fullflash drawn as an endless strip of 1-bit rows
// in outPic, read row by row inside the Click of cmdOpen. A VisualSearchRun
// does the stepping; the loop here paints each row it gives and pumps the
// window's events after every row, so Start (as the pause toggle), Stop,
// reverse, the scroll bar, the other pages and closing all act on the flags
// it reads at its next step.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <algorithm>

#include "core/flashfile.h"
#include "imaging/raster.h"
#include "imaging/surface.h"
#include "search/finderview.h"
#include "search/finderwindow.h"
#include "search/mainform.h"
#include "search/visualsearch.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace quendal {

namespace {

// How long a paused loop sleeps between two event pumps.
constexpr unsigned long kPausePumpMs = 5;

// What Start reads from the setup boxes.
struct SearchInputs {
  int16_t rowWidth = 0;
  int32_t startOffset = 0;
  int16_t pauseTenths = 0;  // 0 unless the pause is checked
};

// The row width, the offset and (only while the pause is checked) the pause
// time, or the message of the first box that refuses its text.
core::Result<SearchInputs> readSearchInputs(const QString& rowWidthText, const QString& offsetText,
                                            bool pauseChecked, const QString& pauseText) {
  const core::Result<int16_t> rowWidth = parseRowWidth(rowWidthText);
  if (!rowWidth.ok()) return rowWidth.status();
  const core::Result<int32_t> startOffset = parseOffset(offsetText);
  if (!startOffset.ok()) return startOffset.status();
  SearchInputs inputs{*rowWidth, *startOffset, 0};
  if (pauseChecked) {
    const core::Result<int16_t> pause = parsePauseTenths(pauseText);
    if (!pause.ok()) return pause.status();
    inputs.pauseTenths = *pause;
  }
  return inputs;
}

}  // namespace

void MainForm::VisualSearch() {
  // Another job pumps the events that brought this click: no search begins
  // inside it (Start is disabled meanwhile; this covers a queued click).
  if (job_ != Job::None && job_ != Job::VisualSearch) return;
  // Stop was clicked while the loop is still in its last pass: that pass
  // ends the search, so a second search must not start inside it.
  if (loopActive_ && !flags_.boolRunning) return;

  core::FlashRowReader reader;
  const bool readable = !flags_.boolRunning && core::existFile(toLocalPath(strFullflash)) &&
                        reader.open(toLocalPath(strFullflash)).ok();
  if (!readable) {
    togglePause();
    return;
  }
  // The pause time matters only while chkPause is checked; it may be changed
  // during the search, and a refused value then keeps the last good one.
  const core::Result<SearchInputs> inputs =
      readSearchInputs(txtZeilenumbruch->text(), txtOffset->text(),
                       chkPause->checkState() == Qt::Checked, txtPausetime->text());
  if (!inputs.ok()) {
    showMessage(QString::fromStdString(inputs.status().message()));
    return;
  }

  beginVisualSearch();
  VisualSearchRun run(reader, inputs->rowWidth, inputs->startOffset, outPic->height() - 5,
                      inputs->pauseTenths);
  txtkBytes->setText("0");
  SearchBar->setRange(0, run.progressMaximum());
  VScroll1->setMaximum(run.scroll().maximum());
  VScroll1->setValue(run.scrollValue());

  loopActive_ = true;
  const ui::JobGuard::Run guard = jobGuard_.run();
  for (;;) {
    if (!visualSearchRow(run, guard)) return;  // the window is gone
    if (flags_.boolStopSearch) break;
  }
  reader.close();
  endVisualSearch();
}

void MainForm::togglePause() {
  // Stop is enabled exactly while not paused.
  cmdOpen->setText(flags_.boolPause ? "Pause" : "Go on ");
  flags_.boolPause = !flags_.boolPause;
  updateControls();
}

void MainForm::beginVisualSearch() {
  fitStripToBox();  // the window may have been resized during the last search
  cmdOpen->setText("Pause");
  flags_.boolStopSearch = false;
  flags_.boolPause = false;
  flags_.boolRunning = true;
  flags_.boolForward = true;
  job_ = Job::VisualSearch;
  updateControls();
  SearchBar->show();
  outPic->surface().clear(core::kWhite);
  previewKey_.clear();  // the strip shows the search's rows now
  clearRowOffsets();
  outPic->update();
}

bool MainForm::visualSearchRow(VisualSearchRun& run, const ui::JobGuard::Run& guard) {
  run.followScrollBar(VScroll1->value());
  const VisualSearchRun::Row row = run.readRow(flags_.boolForward);
  if (row.end != VisualSearchRun::End::None) {
    showMessage(row.end == VisualSearchRun::End::EndOfFile ? "Dateieinde erreicht"
                                                           : "Dateianfang erreicht");
    if (guard.gone()) return false;
    flags_.boolStopSearch = true;
  }

  SearchBar->setValue(run.progressValue());
  VScroll1->setValue(run.scrollValue());
  txtkBytes->setText(QString::fromStdString(kBytesText(run.shownPosition())));
  txtPosOffset->setText(QString::fromStdString(posOffsetText(run.shownPosition())));

  const RowStep step = run.placeRow(flags_.boolForward);
  if (step.pause) {
    emit pauseBegan();
    if (chkPause->checkState() == Qt::Checked)
      run.offerPauseTime(parsePauseTenths(txtPausetime->text()));
    if (!pauseWait(guard, run.pauseTenths())) return false;
  }
  drawStripRow(step, row.bytes, row.offset);
  emit rowDrawn(step.y, row.offset);
  if (guard.gone()) return false;
  return pumpWhilePaused(guard);
}

bool MainForm::pumpWhilePaused(const ui::JobGuard::Run& guard) {
  guard.pump();
  if (guard.gone()) return false;
  while (flags_.boolPause && !guard.stopped()) {
    QThread::msleep(kPausePumpMs);
    guard.pump();
    if (guard.gone()) return false;
  }
  return true;
}

void MainForm::endVisualSearch() {
  cmdOpen->setText("Start");
  SearchBar->hide();
  txtOffset->setText(txtPosOffset->text());
  flags_.boolRunning = false;
  loopActive_ = false;
  job_ = Job::None;
  updateControls();
}

void MainForm::drawStripRow(const RowStep& step, const std::string& row, int64_t offset) {
  core::Surface& strip = outPic->surface();
  const int width = strip.width();
  const int height = strip.height();
  if (step.move == RowStep::Move::Up) {
    core::bitBlt(strip, 0, 0, width, height, strip, 0, 1);
    std::move(rowOffsets_.begin() + 1, rowOffsets_.end(), rowOffsets_.begin());
    outPic->update();
  } else if (step.move == RowStep::Move::Down) {
    core::bitBlt(strip, 0, 1, width, height, strip, 0, 0);
    std::move_backward(rowOffsets_.begin(), rowOffsets_.end() - 1, rowOffsets_.end());
    outPic->update();
  }
  core::PutLine(row, step.y, strip, kStripBackground);
  if (step.y >= 0 && static_cast<size_t>(step.y) < rowOffsets_.size())
    rowOffsets_[static_cast<size_t>(step.y)] = offset;
  outPic->update();
}

bool MainForm::pauseWait(const ui::JobGuard::Run& guard, int16_t pauseTenths) {
  if (chkPause->checkState() != Qt::Checked) return true;
  QElapsedTimer timer;
  timer.start();
  const qint64 waitMs = static_cast<qint64>(pauseTenths) * 100;
  for (;;) {
    const bool goOn = guard.pump();
    if (guard.gone()) return false;
    if (!goOn || timer.elapsed() >= waitMs) return true;
    QThread::msleep(kPausePumpMs);
  }
}

void MainForm::cmdStop_Click() {
  flags_.boolStopSearch = true;
  flags_.boolRunning = false;
}

void MainForm::cmdReverse_Click() {
  flags_.boolForward = !flags_.boolForward;
  cmdReverse->setText(flags_.boolForward ? "reverse" : "forward");
}

void MainForm::chkPause_Click() { updateControls(); }

// --- The finder -------------------------------------------------------------

FinderWindow* MainForm::showFinder() {
  if (!fullflashOpened_ || !core::existFile(toLocalPath(strFullflash))) {
    prompter_.message(QStringLiteral("No fullflash is open: open one with \"open fullflash\" "
                                     "first, then the finder shows it."),
                      QString(), ui::Icon::Information, ui::Buttons::Ok);
    return nullptr;
  }
  if (finder_ == nullptr) finder_ = new FinderWindow(*this, prompter_, this);
  if (finder_->flashPath() != strFullflash) {
    if (!finder_->openFlash(strFullflash)) return nullptr;
    refreshFinderTint();
  }
  finder_->show();
  finder_->raise();
  finder_->activateWindow();
  return finder_;
}

void MainForm::openFinder() { (void)showFinder(); }

void MainForm::refreshFinderTint() {
  if (finder_ != nullptr && !finder_->flashPath().isEmpty())
    finder_->setKnownElements(doc_.table(), doc_.tree());
}

void MainForm::openFinderAt(quint64 offset, int width) {
  FinderWindow* finder = showFinder();
  if (finder == nullptr) return;
  finder->setRowWidth(width);
  // The row at offset is the top row, the view aligned to it.
  finder->view()->setTop(offset);
}

void MainForm::cmdFinder_Click() { openFinder(); }

void MainForm::outPic_DblClick(int pixelRow) {
  if (pixelRow < 0 || static_cast<size_t>(pixelRow) >= rowOffsets_.size() ||
      rowOffsets_[static_cast<size_t>(pixelRow)] < 0) {
    openFinder();
    return;
  }
  // The strip's width, within what the finder shows; a width the box
  // refuses leaves the finder's own.
  const core::Result<int16_t> width = parseRowWidth(txtZeilenumbruch->text());
  const quint64 offset = static_cast<quint64>(rowOffsets_[static_cast<size_t>(pixelRow)]);
  if (!width.ok()) {
    FinderWindow* finder = showFinder();
    if (finder != nullptr) finder->showOffset(offset);
    return;
  }
  openFinderAt(offset, std::clamp<int>(*width, kFinderMinWidth, kFinderMaxWidth));
}

void MainForm::setVisualSearchOffset(quint64 offset) {
  txtOffset->setText(QStringLiteral("0x") + QString::number(offset, 16).toUpper());
}

void MainForm::setSetupEnabled(bool enabled) {
  for (QLabel* label : setupLBL) label->setEnabled(enabled);
  txtZeilenumbruch->setEnabled(enabled);
  txtOffset->setEnabled(enabled);
}

void MainForm::clearRowOffsets() { std::fill(rowOffsets_.begin(), rowOffsets_.end(), -1); }

}  // namespace quendal
