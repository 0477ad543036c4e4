// A widget that shows a core::Surface: the picture boxes of both windows.
// The surface keeps the drawing; the widget paints it at 1:1 from its
// top-left corner (or a shifted view of it) over a background colour.
#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include "imaging/surface.h"

namespace ui {

class SurfaceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SurfaceWidget(QWidget* parent = nullptr);

  core::Surface& surface() { return surface_; }
  const core::Surface& surface() const { return surface_; }
  // Shows the surface shifted so that its point (x, y) is at the top-left.
  void setViewOrigin(QPoint origin);
  void setBackground(QColor colour);
  // Makes the surface the widget's size (content dropped, background fill).
  void fitSurfaceToWidget();
  // Makes the surface the widget's size, keeping what it shows at the
  // top-left; new area gets the background.
  void growSurfaceToWidget();

 signals:
  void clicked(QPoint pixel);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  core::Surface surface_;
  QPoint origin_;
  QColor background_ = Qt::white;
};

}  // namespace ui
