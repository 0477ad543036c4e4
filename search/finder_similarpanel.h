// The finder's "find similar": for the band (or the rows in view), every
// offset of the fullflash where its bytes occur with at most the chosen share
// of them differing (core::findSimilar), fewest differing bits first, as
// "0x<offset>  <bits> bits". The share is a spin box beside the button
// ("may differ:", 1 to 50 %, 10 % at first), kept in the settings as
// NearShare. A click on a place (or Return on the list) emits
// similarChosen, for the finder to show it: animation frames and other
// copies of a picture. The bytes and the image are asked for at the click,
// through callbacks set by the owner, so the panel never holds on to a file
// between searches.
//
// The search runs on a worker thread (finder_jobs.h), with a progress bar
// and "cancel"; nothing the user does waits for it. So that it may read on
// after it was let go of ("cancel", clear(), the panel's end), the image
// comes with an owner; an image given without one is waited for instead.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/nearsearch.h"
#include "search/finder_jobs.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace core {
class SettingsStore;
}

namespace quendal {

class SimilarPanel : public QWidget {
  Q_OBJECT

 public:
  // Places listed at most.
  static constexpr size_t kListed = 1000;

  explicit SimilarPanel(QWidget* parent = nullptr);
  ~SimilarPanel() override;
  SimilarPanel(const SimilarPanel&) = delete;
  SimilarPanel& operator=(const SimilarPanel&) = delete;

  // The band's bytes and the fullflash, asked for at each click; owner, if
  // given, owns the fullflash's bytes (see above).
  using Owner = std::function<std::shared_ptr<const void>()>;
  void setSources(std::function<std::vector<uint8_t>()> band,
                  std::function<std::span<const uint8_t>()> image, Owner owner = {});
  // The search the panel runs: core::findSimilar unless a test sets another.
  using Search = std::function<std::vector<core::NearMatch>(
      std::span<const uint8_t> image, const std::string& pattern, int sharePercent, size_t limit,
      const core::Progress& progress)>;
  void setSearch(Search search) { search_ = std::move(search); }
  // The share shown, and the store that keeps it: read now, written when
  // the user changes it. Null: none.
  void setSettings(core::SettingsStore* settings);
  void setNearShare(int percent);
  int nearShare() const;

  // Another fullflash (or none): a running search is let go of, the list
  // emptied.
  void clear();
  bool searching() const { return jobs_.running(); }
  const std::vector<core::NearMatch>& listed() const { return listed_; }

 public slots:
  // What a click on "find similar" does.
  void findSimilar();

 signals:
  void similarChosen(quint64 offset);
  // A search ended: finished or cancelled.
  void searchEnded();
  // Sent by a search's thread: it has news for the panel.
  void searchNews(QPrivateSignal);

 private:
  void choose(QListWidgetItem* item);
  void onCancelClicked();
  void onSearchNews();
  void showPlaces(std::vector<core::NearMatch> places);
  void updateControls();

  QPushButton* findButton_;
  QSpinBox* shareBox_;
  QProgressBar* progress_;
  QPushButton* cancelButton_;
  QLabel* count_;
  QListWidget* list_;
  std::function<std::vector<uint8_t>()> band_;
  std::function<std::span<const uint8_t>()> image_;
  Owner owner_;
  Search search_ = core::findSimilar;
  core::SettingsStore* settings_ = nullptr;
  std::vector<core::NearMatch> listed_;
  PanelJobs<std::vector<core::NearMatch>> jobs_;  // the last of the members: ends first
};

}  // namespace quendal
