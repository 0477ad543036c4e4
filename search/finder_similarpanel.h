// The finder's "find similar": for the band (or the rows in view), every
// offset of the fullflash where its bytes occur with at most NearShare of
// them differing (core::findSimilar), fewest differing bits first, as
// "0x<offset>  <bits> bits". A click on one (or Return on the list) emits
// similarChosen, for the finder to show it: animation frames and other copies
// of a picture. The bytes and the image are asked for at the click, through
// callbacks set by the owner, so the panel never holds on to a file.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/nearsearch.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quendal {

class SimilarPanel : public QWidget {
  Q_OBJECT

 public:
  // Places listed at most.
  static constexpr size_t kListed = 1000;

  explicit SimilarPanel(QWidget* parent = nullptr);

  // The band's bytes and the fullflash, asked for at each click.
  void setSources(std::function<std::vector<uint8_t>()> band,
                  std::function<std::span<const uint8_t>()> image);
  void setNearShare(int percent) { share_ = percent; }

  const std::vector<core::NearMatch>& listed() const { return listed_; }

 public slots:
  // What a click on "find similar" does.
  void findSimilar();

 signals:
  void similarChosen(quint64 offset);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(QListWidgetItem* item);

  QPushButton* findButton_;
  QLabel* count_;
  QListWidget* list_;
  std::function<std::vector<uint8_t>()> band_;
  std::function<std::span<const uint8_t>()> image_;
  int share_ = core::kNearShareDefault;
  std::vector<core::NearMatch> listed_;
};

}  // namespace quendal
