// Lets a window laid out at fixed design positions grow. The design size is
// the base and the smallest size: at it every control stands exactly where
// the form put it. When the window is larger by (dx, dy), each registered
// control follows its Anchor: its left and top move, and its width and
// height grow, by the anchor's share of dx and dy (0 stays, 1 follows the
// whole growth, 0.5 half of it; shares are rounded down to whole pixels).
// Controls that are not registered keep their place and size. The anchors
// are shares of the window's own growth, also for controls inside frames and
// tab pages, so a control inside a frame that takes half of dx says so with
// shares of 0.5.
//
// Registering is one line per control: layout.add(button, ui::kMoveRight).
// The window's size is remembered through a core::SettingsStore under two
// names that each window chooses (saveWindowSize, restoreWindowSize).
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace core {
class SettingsStore;
}

namespace ui {

struct Anchor {
  double moveX = 0;       // share of dx added to the left edge
  double moveY = 0;       // share of dy added to the top edge
  double growWidth = 0;   // share of dx added to the width
  double growHeight = 0;  // share of dy added to the height
};

constexpr Anchor operator+(Anchor a, Anchor b) {
  return {a.moveX + b.moveX, a.moveY + b.moveY, a.growWidth + b.growWidth,
          a.growHeight + b.growHeight};
}
// The same anchor with every share multiplied: kGrowWidth * 0.5.
constexpr Anchor operator*(Anchor a, double share) {
  return {a.moveX * share, a.moveY * share, a.growWidth * share, a.growHeight * share};
}

inline constexpr Anchor kStay{};
inline constexpr Anchor kMoveRight{1, 0, 0, 0};
inline constexpr Anchor kMoveDown{0, 1, 0, 0};
inline constexpr Anchor kGrowWidth{0, 0, 1, 0};
inline constexpr Anchor kGrowHeight{0, 0, 0, 1};
inline constexpr Anchor kGrowBoth = kGrowWidth + kGrowHeight;

// Where a control whose design rectangle is `base` stands when the window
// has grown by `growth` (negative growth counts as none).
QRect grownRect(const QRect& base, const Anchor& anchor, QSize growth);

// The size to open a window at from the two remembered texts: the design
// size when either is missing, not a whole number, or smaller than the
// design; otherwise the remembered size, cut to `available` (the screen's
// usable area) but never below the design.
QSize rememberedWindowSize(const std::optional<std::string>& width,
                           const std::optional<std::string>& height, QSize design, QSize available);

class GrowLayout : public QObject {
  Q_OBJECT
 public:
  // Makes `window` resizable with `design` as its smallest size, and places
  // the registered controls whenever it is resized.
  GrowLayout(QWidget* window, QSize design);

  // Registers a control at its current geometry, which is taken as its
  // design rectangle, and places it for the window's current size.
  // REQUIRES: the control stands at its design place.
  void add(QWidget* control, Anchor anchor);
  // Places every registered control for the window's current size.
  void apply();

  QSize design() const { return design_; }
  // How much larger than its design the window is now (never negative).
  QSize growth() const;

  // Stores the window's size (its normal size when maximised); at the design
  // size only when the store holds a size already.
  void saveSize(core::SettingsStore& settings, const std::string& widthName,
                const std::string& heightName) const;
  // Resizes the window to the remembered size (rememberedWindowSize against
  // the screen the window is on).
  void restoreSize(core::SettingsStore& settings, const std::string& widthName,
                   const std::string& heightName);

 signals:
  // After the controls were placed for a new growth.
  void grown(QSize growth);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> control;
    QRect base;
    Anchor anchor;
  };
  QWidget* window_;
  QSize design_;
  QSize lastGrowth_{0, 0};
  std::vector<Entry> entries_;
};

}  // namespace ui
