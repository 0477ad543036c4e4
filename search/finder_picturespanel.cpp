#include "search/finder_picturespanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "core/mathconv.h"
#include "search/finderlogic.h"

namespace quendal {

namespace {

constexpr int kProgressSteps = 1000;

}  // namespace

// What a scan's thread shares with the panel: the request to stop, the
// panel to report to, which the panel clears (under the lock) when it lets
// go of the scan, so that nothing is sent to it afterwards, and the scan's
// news. The news is handed over under the lock, and the queued signal only
// says that there is some: a payload of the queued call would pass through
// Qt's event queue, whose locks no race checker sees.
struct PicturesPanel::ScanState {
  std::atomic<bool> cancel{false};
  std::atomic<bool> ended{false};
  std::mutex mutex;
  // Under the lock.
  PicturesPanel* panel = nullptr;
  int progress = -1;  // the bar's newest value; -1 when the panel has it
  std::optional<core::Result<std::vector<finder::Region>>> result;

  // keep(*this) under the lock; then tells the panel, if it still waits for
  // this scan.
  template <typename F>
  void post(F keep) {
    const std::lock_guard<std::mutex> lock(mutex);
    keep(*this);
    if (panel != nullptr) emit panel->scanNews(QPrivateSignal());
  }
};

PicturesPanel::PicturesPanel(std::span<const uint8_t> image, QWidget* parent,
                             std::shared_ptr<const void> keepAlive)
    : QWidget(parent),
      image_(image),
      keepAlive_(std::move(keepAlive)),
      scan_(finder::findPictures) {
  cmdFind_ = new QPushButton(tr("find pictures"), this);
  cmdFind_->setObjectName("cmdFindPictures");
  barProgress_ = new QProgressBar(this);
  barProgress_->setObjectName("barFindPictures");
  barProgress_->setRange(0, kProgressSteps);
  barProgress_->setValue(0);
  cmdCancel_ = new QPushButton(tr("cancel"), this);
  cmdCancel_->setObjectName("cmdCancelPictures");
  lstRegions_ = new QTreeWidget(this);
  lstRegions_->setObjectName("lstPictures");
  lstRegions_->setColumnCount(4);
  lstRegions_->setHeaderLabels({tr("offset"), tr("width"), tr("rows"), tr("score")});
  lstRegions_->setRootIsDecorated(false);
  lstRegions_->setUniformRowHeights(true);
  lstRegions_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblFindPictures");

  auto* top = new QHBoxLayout;
  top->addWidget(cmdFind_);
  top->addWidget(barProgress_, 1);
  top->addWidget(cmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lstRegions_, 1);
  layout->addWidget(lblStatus_);

  connect(this, &PicturesPanel::scanNews, this, &PicturesPanel::onScanNews, Qt::QueuedConnection);
  connect(cmdFind_, &QPushButton::clicked, this, &PicturesPanel::onFindClicked);
  connect(cmdCancel_, &QPushButton::clicked, this, &PicturesPanel::onCancelClicked);
  connect(lstRegions_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { onItemChosen(item); });
  connect(lstRegions_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { onItemChosen(item); });
  updateControls();
}

PicturesPanel::~PicturesPanel() {
  letGoOfScan();
  reapThreads(true);
  // The others read images that their scans keep alive: they end on their
  // own, and report to nobody.
  for (Worker& w : workers_) w.thread.detach();
}

void PicturesPanel::letGoOfScan() {
  if (current_ == nullptr) return;
  current_->cancel = true;
  {
    const std::lock_guard<std::mutex> lock(current_->mutex);
    current_->panel = nullptr;
  }
  current_.reset();
}

void PicturesPanel::reapThreads(bool wait) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->state->ended || (wait && !it->owned)) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void PicturesPanel::setImage(std::span<const uint8_t> image,
                             std::shared_ptr<const void> keepAlive) {
  letGoOfScan();
  // Scans of the old image without an owner read it until they end.
  reapThreads(true);
  image_ = image;
  keepAlive_ = std::move(keepAlive);
  regions_.clear();
  lstRegions_->clear();
  barProgress_->setValue(0);
  lblStatus_->clear();
  updateControls();
}

void PicturesPanel::setExcluded(std::vector<finder::ByteRange> ranges) {
  excluded_ = std::move(ranges);
}

void PicturesPanel::onFindClicked() {
  if (scanning()) return;
  reapThreads(false);
  barProgress_->setValue(0);
  lblStatus_->setText(tr("searching..."));
  auto state = std::make_shared<ScanState>();
  state->panel = this;
  current_ = state;
  // The thread owns copies of what it reads besides the image, so that a
  // new exclusion list set during the scan changes nothing under it, and a
  // share of the image's owner.
  Worker worker;
  worker.state = state;
  worker.owned = keepAlive_ != nullptr;
  worker.thread = std::thread([state, scan = scan_, image = image_, keepAlive = keepAlive_,
                               excluded = excluded_, unchanged = unchanged_] {
    const core::Progress progress = [&state](uint64_t done, uint64_t total) {
      const int value =
          total == 0 ? kProgressSteps
                     : static_cast<int>(done * static_cast<uint64_t>(kProgressSteps) / total);
      state->post([value](ScanState& s) { s.progress = value; });
      return !state->cancel.load();
    };
    core::Result<std::vector<finder::Region>> result = scan(image, excluded, progress);
    if (result.ok() && unchanged) {
      if (core::Status same = unchanged(); !same.ok()) result = same;
    }
    state->post([&result](ScanState& s) { s.result = std::move(result); });
    state->ended = true;
  });
  workers_.push_back(std::move(worker));
  updateControls();
}

// Queued: news of a scan let go of meanwhile is never read.
void PicturesPanel::onScanNews() {
  if (current_ == nullptr) return;
  const std::shared_ptr<ScanState> state = current_;
  int progress = -1;
  std::optional<core::Result<std::vector<finder::Region>>> result;
  {
    const std::lock_guard<std::mutex> lock(state->mutex);
    progress = std::exchange(state->progress, -1);
    result.swap(state->result);
  }
  if (progress >= 0) barProgress_->setValue(progress);
  if (result) onScanDone(std::move(*result));
}

// The panel is idle at once; the scan stops when it next looks.
void PicturesPanel::onCancelClicked() {
  if (!scanning()) return;
  letGoOfScan();
  barProgress_->setValue(0);
  lblStatus_->setText(tr("cancelled"));
  updateControls();
  emit scanEnded();
}

void PicturesPanel::onScanDone(core::Result<std::vector<finder::Region>> result) {
  current_.reset();
  reapThreads(false);
  lstRegions_->clear();
  regions_.clear();
  if (result.ok()) {
    regions_ = std::move(*result);
    for (const finder::Region& r : regions_) {
      auto* item = new QTreeWidgetItem(lstRegions_);
      item->setText(0, QString::fromStdString(core::hexOffset(r.offset)));
      item->setText(1, QString::number(r.width));
      item->setText(2, QString::number(r.rows));
      item->setText(3, QString::number(r.score, 'f', 2));
      const QString words = savingInWords(r.score, r.width);
      for (int column = 0; column < lstRegions_->columnCount(); ++column)
        item->setToolTip(column, words);
    }
    barProgress_->setValue(kProgressSteps);
    lblStatus_->setText(tr("%n region(s)", nullptr, static_cast<int>(regions_.size())));
  } else {
    barProgress_->setValue(0);
    lblStatus_->setText(QString::fromStdString(result.status().message()));
  }
  updateControls();
  emit scanEnded();
}

void PicturesPanel::onItemChosen(QTreeWidgetItem* item) {
  const int i = lstRegions_->indexOfTopLevelItem(item);
  if (i < 0 || static_cast<size_t>(i) >= regions_.size()) return;
  const finder::Region& r = regions_[static_cast<size_t>(i)];
  emit regionChosen(static_cast<quint64>(r.offset), r.width, r.rows);
}

void PicturesPanel::updateControls() {
  const bool busy = scanning();
  cmdFind_->setEnabled(!busy);
  cmdCancel_->setEnabled(busy);
  lstRegions_->setEnabled(!busy);
}

}  // namespace quendal
