/*
 * Paints the scene that a callback supplies and reports the mouse in picture pixels. Both ask the
 * same callback, so painting and hit testing share one zoom.
 */
#include "editor/workbenchcanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "editor/pictureimage.h"

namespace editor {

namespace {

// Rounds down for negative a too (b > 0): at zoom 8, -1 gives -((1 + 7) / 8) = -1, where plain
// division would give pixel 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

WorkbenchCanvas::WorkbenchCanvas(std::function<CanvasScene()> scene, QWidget* parent)
    : QWidget(parent), scene_(std::move(scene)) {
  setObjectName(QStringLiteral("workbenchCanvas"));
  // Moves are reported without a pressed button too.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent() has to cover the whole exposed area.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint WorkbenchCanvas::pixelAt(QPoint pos) const {
  const int zoom = scene_().zoom;
  return {floorDiv(pos.x(), zoom), floorDiv(pos.y(), zoom)};
}

void WorkbenchCanvas::paintEvent(QPaintEvent* event) {
  const CanvasScene scene = scene_();
  QPainter painter(this);
  renderCanvas(*scene.picture, scene.onion, scene.zoom, event->rect(), buffer_);
  painter.drawImage(event->rect().topLeft(), buffer_);
  if (scene.selection) {
    const PixelRect& s = *scene.selection;
    const int z = scene.zoom;
    painter.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one past the given size, hence the -1: three pixels at zoom 8 span 0
    // to 23.
    painter.drawRect(QRect(s.x * z, s.y * z, s.width * z - 1, s.height * z - 1));
  }
}

void WorkbenchCanvas::mousePressEvent(QMouseEvent* event) {
  emit pressed(pixelAt(event->position().toPoint()), event->button());
}

void WorkbenchCanvas::mouseMoveEvent(QMouseEvent* event) {
  emit moved(pixelAt(event->position().toPoint()));
}

void WorkbenchCanvas::mouseReleaseEvent(QMouseEvent* event) { emit released(event->button()); }

void WorkbenchCanvas::leaveEvent(QEvent*) { emit left(); }

}  // namespace editor
