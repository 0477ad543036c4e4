// The finder's drawing: the bytes of a fullflash as 1-bit rows of a width
// that changes live, from a top offset that may be any byte, zoomed 1..16
// with a grid from 8x, known elements tinted and the selected band
// highlighted (the rules and the drawing are finderlogic.h). It takes the
// keys and the mouse of the view: Up/Down one row, PgUp/PgDn one screen,
// Home/End, Left/Right one byte, the wheel three rows a notch; +/- (with
// Shift 8 at a time) the width, keeping the byte under the mouse on its
// screen row and the band's bytes (its rows follow the width); Ctrl+wheel and Ctrl+plus/minus the
// zoom; Escape drops the band. A drag over rows selects them as a band; a click names the row. The
// bytes are not owned: the window keeps them mapped while the view shows them.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "search/finderlogic.h"

namespace quendal {

class FinderView : public QWidget {
  Q_OBJECT

 public:
  explicit FinderView(QWidget* parent = nullptr);

  // Shows other bytes from their start, the band dropped. REQUIRES: the
  // bytes stay valid until the next setBytes.
  void setBytes(std::span<const uint8_t> bytes);
  std::span<const uint8_t> bytes() const { return bytes_; }

  quint64 top() const { return geometry_.top; }
  // Moves the top row to offset (clamped to the file).
  void setTop(quint64 offset);
  int rowWidth() const { return geometry_.width; }
  // 1..256 bytes (clamped). With the mouse over the view, the byte under it
  // stays on its screen row; otherwise the top offset stays.
  void setRowWidth(int bytes);
  int zoom() const { return geometry_.zoom; }
  void setZoom(int zoom);  // 1..16 (clamped)
  // Scrolls so that offset is in the top row, at the view's alignment.
  void showOffset(quint64 offset);

  // Known elements, tinted, and named by the tooltip.
  void setKnownRanges(std::vector<KnownRange> ranges);
  const std::vector<KnownRange>& knownRanges() const { return known_; }
  // The tooltip's text at a point of the view: the labels of the elements
  // that hold the byte there, empty when none.
  QString toolTipAt(QPoint pixel) const;

  // The band of whole rows at the current width (empty: none selected).
  const Band& band() const { return band_; }
  void setBand(const Band& band);
  void clearBand() { setBand(Band{}); }

  // Whole rows the view shows at its height and zoom.
  int visibleRows() const;
  const FinderGeometry& viewGeometry() const { return geometry_; }
  // The bit under a point of the view, if any.
  std::optional<PointedBit> pointAt(QPoint pixel) const;
  // What the view shows now, drawn at its size.
  const QImage& image() const;

 signals:
  void topChanged(quint64 top);
  void rowWidthChanged(int bytes);
  void zoomChanged(int zoom);
  // The hover text (pointedText), empty when the mouse is over no byte.
  void hovered(const QString& text);
  // A click (no drag): the offset of the row's first byte.
  void rowClicked(quint64 rowStart);
  void bandChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void changed();  // redraw and tell the window
  void moveTo(uint64_t top);
  // The row start at pixel row y (clamped to the file's rows).
  uint64_t rowStartAt(int y) const;
  void reportHover();

  std::span<const uint8_t> bytes_;
  FinderGeometry geometry_;
  std::vector<KnownRange> known_;
  std::vector<Stretch> stretches_;
  Band band_;
  uint64_t bandBytes_ = 0;       // the band's length as it was selected
  std::optional<QPoint> mouse_;  // over the view
  // A press of the left button: where, and the row it began on.
  std::optional<QPoint> pressAt_;
  uint64_t pressRow_ = 0;
  bool dragging_ = false;
  int wheelAngle_ = 0;  // eighths of a degree not yet turned into rows
  mutable QImage image_;
  mutable bool dirty_ = true;
};

}  // namespace quendal
