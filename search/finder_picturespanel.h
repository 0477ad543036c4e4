// The finder's "find pictures" panel: a button that scans the fullflash for
// regions that look like pictures (core::findPictures) on a worker thread,
// a progress bar and a "cancel" button while it runs, and the list of the
// regions, best first. A click on a region, or Return on it, emits
// regionChosen. A file cut short before or during a scan shows its error
// instead of regions (setUnchangedCheck). The panel reads the image in place: its owner keeps the
// bytes alive and unchanged while the panel exists. Destroying the panel
// during a scan cancels the scan and waits for it to end.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "picturefinder.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quendal {

class PicturesPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PicturesPanel(std::span<const uint8_t> image, QWidget* parent = nullptr);
  ~PicturesPanel() override;
  PicturesPanel(const PicturesPanel&) = delete;
  PicturesPanel& operator=(const PicturesPanel&) = delete;

  // Another image (an empty span: none): a running scan is cancelled and
  // waited for, the list emptied. The same rule for its bytes' life holds.
  void setImage(std::span<const uint8_t> image);
  // The byte ranges that the next scan leaves out (the known elements).
  void setExcluded(std::vector<core::ByteRange> ranges);
  // Asked on the worker thread when a scan has run to its end: an error (the
  // file was cut short or changed meanwhile, so the scan read zeros or other
  // bytes) is shown in place of the regions. None: no check.
  void setUnchangedCheck(std::function<core::Status()> check);
  bool scanning() const { return worker_.joinable(); }
  // The regions of the last finished scan, best first, as listed.
  const std::vector<core::PictureRegion>& regions() const { return regions_; }

 signals:
  void regionChosen(quint64 offset, int width, int rows);
  // A scan ended: finished, cancelled or refused.
  void scanEnded();

 private:
  void onFindClicked();
  void onCancelClicked();
  void onItemChosen(QTreeWidgetItem* item);
  void onScanDone(core::Result<std::vector<core::PictureRegion>> result);
  void updateControls();
  void stopWorker();

  std::span<const uint8_t> image_;
  std::vector<core::ByteRange> excluded_;
  std::function<core::Status()> unchanged_;
  std::vector<core::PictureRegion> regions_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  // Counts the images; what a scan of an earlier one reports is dropped.
  uint64_t generation_ = 0;

  QPushButton* cmdFind_;
  QProgressBar* barProgress_;
  QPushButton* cmdCancel_;
  QTreeWidget* lstRegions_;
  QLabel* lblStatus_;
};

}  // namespace quendal
