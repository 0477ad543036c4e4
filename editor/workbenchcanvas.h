// The workbench's canvas: the picture drawn at a zoom, the previous frame
// faintly under it (onion skin) and the selection's dashed outline. It knows
// nothing of tools or frames: it asks for what to show at every paint, and
// tells of the mouse in picture pixels (which may lie outside the picture).
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "editor/picture.h"

namespace editor {

// What the canvas shows.
struct CanvasScene {
  const Picture* picture = nullptr;  // REQUIRES: not null
  const Picture* onion = nullptr;    // the frame shown faintly under it, if any
  std::optional<PixelRect> selection;
  int zoom = 1;
};

class WorkbenchCanvas : public QWidget {
  Q_OBJECT

 public:
  WorkbenchCanvas(std::function<CanvasScene()> scene, QWidget* parent = nullptr);

  // The picture pixel under a canvas point at the scene's zoom.
  QPoint pixelAt(QPoint pos) const;

 signals:
  void pressed(QPoint pixel, Qt::MouseButton button);
  void moved(QPoint pixel);
  void released(Qt::MouseButton button);
  void left();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<CanvasScene()> scene_;
  QImage buffer_;  // the painted area, kept between paints
};

}  // namespace editor
