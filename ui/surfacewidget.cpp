#include "ui/surfacewidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace ui {

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SurfaceWidget::setViewOrigin(QPoint origin) {
  if (origin == origin_) return;
  origin_ = origin;
  update();
}

void SurfaceWidget::setBackground(QColor colour) {
  background_ = colour;
  update();
}

void SurfaceWidget::fitSurfaceToWidget() {
  surface_.resize(width(), height(), core::toColorRef(background_));
  update();
}

void SurfaceWidget::growSurfaceToWidget() {
  if (surface_.width() == width() && surface_.height() == height()) return;
  const core::Surface old = surface_;
  fitSurfaceToWidget();
  core::bitBlt(surface_, 0, 0, old.width(), old.height(), old, 0, 0);
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // On a screen with more than one device pixel to a pixel, every pixel of
  // the surface becomes a sharp block: no smoothing between them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.fillRect(event->rect(), background_);
  if (!surface_.image().isNull()) painter.drawImage(-origin_, surface_.image());
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event) {
  emit clicked(event->position().toPoint() + origin_);
  QWidget::mousePressEvent(event);
}

}  // namespace ui
