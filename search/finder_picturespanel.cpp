#include "search/finder_picturespanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "core/mathconv.h"
#include "search/finderlogic.h"

namespace quendal {

namespace {

constexpr int kProgressSteps = 1000;

}  // namespace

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

PicturesPanel::~PicturesPanel() = default;

void PicturesPanel::setImage(std::span<const uint8_t> image,
                             std::shared_ptr<const void> keepAlive) {
  // Scans of the old image without an owner read it until they end.
  jobs_.letGoOfImage();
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
  barProgress_->setValue(0);
  lblStatus_->setText(tr("searching..."));
  // The thread owns copies of what it reads besides the image, so that a
  // new exclusion list set during the scan changes nothing under it, and a
  // share of the image's owner.
  jobs_.start(
      [scan = scan_, image = image_, keepAlive = keepAlive_, excluded = excluded_,
       unchanged = unchanged_](PanelJobs<core::Result<std::vector<finder::Region>>>::Job& job) {
        core::Result<std::vector<finder::Region>> result =
            scan(image, excluded, job.progress(kProgressSteps));
        if (result.ok() && unchanged) {
          if (core::Status same = unchanged(); !same.ok()) result = same;
        }
        job.finish(std::move(result));
      },
      keepAlive_ != nullptr, [this] { emit scanNews(QPrivateSignal()); });
  updateControls();
}

// Queued: news of a scan let go of meanwhile is never read.
void PicturesPanel::onScanNews() {
  auto news = jobs_.takeNews();
  if (news.progress >= 0) barProgress_->setValue(news.progress);
  if (news.result) onScanDone(std::move(*news.result));
}

// The panel is idle at once; the scan stops when it next looks.
void PicturesPanel::onCancelClicked() {
  if (!scanning()) return;
  jobs_.letGo();
  barProgress_->setValue(0);
  lblStatus_->setText(tr("cancelled"));
  updateControls();
  emit scanEnded();
}

void PicturesPanel::onScanDone(core::Result<std::vector<finder::Region>> result) {
  jobs_.done();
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
