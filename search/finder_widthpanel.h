// A small panel that guesses the row width of the bytes a viewer shows: a
// "guess width" button, the best widths with their scores (finder::guessWidth:
// the bits a byte that the width's best run codes shorter as a picture, in
// words as the entry's tip), and a click or Return on one of them to apply
// it. The bytes are asked for when the button is clicked, through a callback
// set by the owner (the rows in view, or a selection), so the panel never
// holds on to a file.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quendal {

class WidthGuessPanel : public QWidget {
  Q_OBJECT

 public:
  // The text of the list when no width looks like a picture.
  static constexpr const char* kNoPictureText = "no picture-like width";
  // Widths listed at most.
  static constexpr int kListed = 5;

  explicit WidthGuessPanel(QWidget* parent = nullptr);

  // Where the bytes come from at each click on "guess width"; without one the
  // region is empty (and so holds no picture-like width).
  void setRegionSource(std::function<std::vector<uint8_t>()> source);

  // The widths listed now, best first.
  const std::vector<int>& listedWidths() const { return widths_; }
  // Empties the list: the bytes it was guessed from are no longer the
  // region (another band, another file).
  void clearGuess();

 public slots:
  // What a click on "guess width" does.
  void guess();

 signals:
  void widthChosen(int width);

 private:
  void choose(QListWidgetItem* item);

  QPushButton* guessButton_;
  QListWidget* list_;
  std::function<std::vector<uint8_t>()> source_;
  std::vector<int> widths_;
};

}  // namespace quendal
