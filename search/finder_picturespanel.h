// The finder's "find pictures" panel: a button that scans the fullflash for
// regions that look like pictures (finder::findPictures) on a worker thread,
// a progress bar and a "cancel" button while it runs, and the list of the
// regions, best first, each with its score (the bits a byte that it codes
// shorter as a picture), in words as the row's tip. A click on a region, or Return on it, emits
// regionChosen. A file cut short before or during a scan shows its error
// instead of regions (setUnchangedCheck). The panel reads the image in place.
//
// Nothing the user does waits for a scan (finder_jobs.h): "cancel", another
// image and the panel's end let go of a running scan at once. So that it
// may read on meanwhile, the image comes with an owner (keepAlive) that the
// scan holds until it ends. An image given without one must stay alive and
// unchanged until the panel is given another or destroyed, which then wait
// for a scan still reading it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "finder/scan.h"
#include "search/finder_jobs.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quendal {

class PicturesPanel : public QWidget {
  Q_OBJECT

 public:
  // The scan the panel runs: finder::findPictures unless a test sets another.
  using Scan = std::function<core::Result<std::vector<finder::Region>>(
      std::span<const uint8_t> image, std::span<const finder::ByteRange> exclude,
      const core::Progress& progress)>;

  explicit PicturesPanel(std::span<const uint8_t> image, QWidget* parent = nullptr,
                         std::shared_ptr<const void> keepAlive = {});
  ~PicturesPanel() override;
  PicturesPanel(const PicturesPanel&) = delete;
  PicturesPanel& operator=(const PicturesPanel&) = delete;

  // Another image (an empty span: none): a running scan is let go of, the
  // list emptied. keepAlive owns the bytes (see above).
  void setImage(std::span<const uint8_t> image, std::shared_ptr<const void> keepAlive = {});
  // The byte ranges that the next scan leaves out (the known elements).
  void setExcluded(std::vector<finder::ByteRange> ranges);
  void setScan(Scan scan) { scan_ = std::move(scan); }
  // Asked on the scan's thread when a scan has run to its end: an error (the
  // file was cut short or changed meanwhile, so the scan read zeros or other
  // bytes) is shown in place of the regions. Kept for the scans of the
  // image given next; none: no check.
  void setUnchangedCheck(std::function<core::Status()> check) { unchanged_ = std::move(check); }
  // A scan runs whose result the panel waits for.
  bool scanning() const { return jobs_.running(); }
  // The regions of the last finished scan, best first, as listed.
  const std::vector<finder::Region>& regions() const { return regions_; }

 signals:
  void regionChosen(quint64 offset, int width, int rows);
  // A scan ended: finished, cancelled or refused.
  void scanEnded();
  // Sent by a scan's thread: the scan has news for the panel.
  void scanNews(QPrivateSignal);

 private:
  void onFindClicked();
  void onCancelClicked();
  void onItemChosen(QTreeWidgetItem* item);
  void onScanNews();
  void onScanDone(core::Result<std::vector<finder::Region>> result);
  void updateControls();

  std::span<const uint8_t> image_;
  std::shared_ptr<const void> keepAlive_;
  std::vector<finder::ByteRange> excluded_;
  std::vector<finder::Region> regions_;
  Scan scan_;
  std::function<core::Status()> unchanged_;

  QPushButton* cmdFind_;
  QProgressBar* barProgress_;
  QPushButton* cmdCancel_;
  QTreeWidget* lstRegions_;
  QLabel* lblStatus_;
  PanelJobs<core::Result<std::vector<finder::Region>>> jobs_;  // last: ends first
};

}  // namespace quendal
