#include "finder_picturespanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mathconv.h"

namespace quendal {

namespace {

constexpr int kProgressSteps = 1000;

}  // namespace

PicturesPanel::PicturesPanel(std::span<const uint8_t> image, QWidget* parent)
    : QWidget(parent), image_(image) {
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

  connect(cmdFind_, &QPushButton::clicked, this, &PicturesPanel::onFindClicked);
  connect(cmdCancel_, &QPushButton::clicked, this, &PicturesPanel::onCancelClicked);
  connect(lstRegions_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { onItemChosen(item); });
  connect(lstRegions_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { onItemChosen(item); });
  updateControls();
}

PicturesPanel::~PicturesPanel() { stopWorker(); }

void PicturesPanel::stopWorker() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void PicturesPanel::setImage(std::span<const uint8_t> image) {
  stopWorker();
  ++generation_;
  image_ = image;
  regions_.clear();
  lstRegions_->clear();
  barProgress_->setValue(0);
  lblStatus_->clear();
  updateControls();
}

void PicturesPanel::setExcluded(std::vector<core::ByteRange> ranges) {
  excluded_ = std::move(ranges);
}

void PicturesPanel::setUnchangedCheck(std::function<core::Status()> check) {
  unchanged_ = std::move(check);
}

void PicturesPanel::onFindClicked() {
  if (scanning()) return;
  cancel_ = false;
  barProgress_->setValue(0);
  lblStatus_->setText(tr("searching..."));
  // The worker owns copies of what it reads besides the image, so that a
  // new exclusion list set during the scan changes nothing under it.
  worker_ = std::thread([this, image = image_, excluded = excluded_, unchanged = unchanged_,
                         generation = generation_] {
    const core::Progress progress = [this, generation](uint64_t done, uint64_t total) {
      const int value =
          total == 0 ? kProgressSteps
                     : static_cast<int>(done * static_cast<uint64_t>(kProgressSteps) / total);
      QMetaObject::invokeMethod(
          this,
          [this, value, generation] {
            if (generation == generation_) barProgress_->setValue(value);
          },
          Qt::QueuedConnection);
      return !cancel_.load();
    };
    core::Result<std::vector<core::PictureRegion>> result =
        core::findPictures(image, excluded, progress);
    if (result.ok() && unchanged) {
      if (core::Status same = unchanged(); !same.ok()) result = same;
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, result = std::move(result)]() mutable {
          if (generation == generation_) onScanDone(std::move(result));
        },
        Qt::QueuedConnection);
  });
  updateControls();
}

void PicturesPanel::onCancelClicked() { cancel_ = true; }

void PicturesPanel::onScanDone(core::Result<std::vector<core::PictureRegion>> result) {
  if (worker_.joinable()) worker_.join();
  lstRegions_->clear();
  regions_.clear();
  if (result.ok()) {
    regions_ = std::move(*result);
    for (const core::PictureRegion& r : regions_) {
      auto* item = new QTreeWidgetItem(lstRegions_);
      item->setText(0, QString::fromStdString(core::hexOffset(r.offset)));
      item->setText(1, QString::number(r.width));
      item->setText(2, QString::number(r.rows));
      item->setText(3, QString::number(r.score, 'f', 2));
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
  const core::PictureRegion& r = regions_[static_cast<size_t>(i)];
  emit regionChosen(static_cast<quint64>(r.offset), r.width, r.rows);
}

void PicturesPanel::updateControls() {
  const bool busy = scanning();
  cmdFind_->setEnabled(!busy);
  cmdCancel_->setEnabled(busy);
  lstRegions_->setEnabled(!busy);
}

}  // namespace quendal
