/*
 * Shows the bytes through finderlogic's rules and turns keys, wheel and mouse into changes of
 * geometry_ and band_. Handlers work out a new top, width, zoom or band and pass it to a setter or
 * to moveTo, which ends in changed(): that marks the picture stale, emits topChanged and schedules
 * a repaint. The picture is drawn only when image() is next asked for it. Press, move and release
 * share pressAt_, pressRow_ and dragging_, and mouse_ holds the last hover point until the mouse
 * leaves.
 */
#include "search/finderview.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace quendal {

namespace {

// Rows the wheel moves per notch (120 eighths of a degree).
constexpr int kWheelRows = 3;
constexpr int kNotch = 120;
// Width steps of +/- and of Shift with them.
constexpr int kWidthStep = 1;
constexpr int kWidthShiftStep = 8;

}  // namespace

FinderView::FinderView(QWidget* parent) : QWidget(parent) {
  // Lets the view take the focus by click and by Tab; without the focus it gets no key events.
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is held, and the hover text would stand
  // still.
  setMouseTracking(true);
  // Qt then skips clearing the background, which is fine only as long as paintEvent covers the
  // whole widget; image() has the widget's size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(64, 64);
}

// Keeps the span, not a copy. Width, zoom and known ranges carry over to the new bytes.
void FinderView::setBytes(std::span<const uint8_t> bytes) {
  bytes_ = bytes;
  geometry_.fileSize = bytes.size();
  geometry_.top = 0;
  band_ = Band{};
  emit bandChanged();
  changed();
}

void FinderView::setTop(quint64 offset) {
  // Clamps to the last byte, not to the last row, since the top may be any byte. The empty case is
  // split off because fileSize - 1 would wrap around.
  moveTo(geometry_.fileSize == 0 ? 0 : std::min<uint64_t>(offset, geometry_.fileSize - 1));
}

// Does no clamping, so callers pass a top that is already in range. The hover is reported again
// because another byte now lies under a resting mouse.
void FinderView::moveTo(uint64_t top) {
  if (top == geometry_.top) return;
  geometry_.top = top;
  changed();
  reportHover();
}

void FinderView::setRowWidth(int bytes) {
  const int width = std::clamp(bytes, kFinderMinWidth, kFinderMaxWidth);
  if (width == geometry_.width) return;
  if (mouse_) {
    // Has to run before the width changes, as pointAt reads the old geometry. With top 100 and
    // width 16, row 2 column 3 is byte 135; at width 17 the top becomes 135 - 2 * 17 - 3 = 98, and
    // the byte is still on row 2.
    if (const std::optional<PointedBit> p = pointAt(*mouse_))
      geometry_.top = topKeepingByte(p->offset, p->screenRow, p->column, width);
  }
  geometry_.width = width;
  if (!band_.empty()) {
    // The band keeps its start and, as nearly as whole rows allow, the bytes
    // it was selected with: its rows follow the width (as the width panel
    // has it), and going back to the width gives the band back.
    const uint64_t rows = std::max<uint64_t>(1, bandBytes_ / static_cast<uint64_t>(width));
    // bandBytes_ is left alone here, which is what makes the way back exact: 4 rows of 16 are 64
    // bytes, width 20 gives 3 rows of 20, and width 16 gives 4 rows again. The second argument is
    // the start of the last row, hence rows - 1.
    band_ = bandBetween(band_.offset, band_.offset + (rows - 1) * static_cast<uint64_t>(width),
                        width, geometry_.fileSize);
    emit bandChanged();
  }
  emit rowWidthChanged(width);
  changed();
  reportHover();
}

void FinderView::setZoom(int zoom) {
  const int z = std::clamp(zoom, kFinderMinZoom, kFinderMaxZoom);
  if (z == geometry_.zoom) return;
  // The top stays, so the picture grows or shrinks from its upper left corner.
  geometry_.zoom = z;
  emit zoomChanged(z);
  changed();
  reportHover();
}

void FinderView::showOffset(quint64 offset) { moveTo(topShowing(geometry_, offset)); }

void FinderView::setKnownRanges(std::vector<KnownRange> ranges) {
  // Both forms are kept: merging loses the labels the tooltip needs, while drawing needs only the
  // merged stretches.
  known_ = std::move(ranges);
  stretches_ = mergeRanges(known_);
  changed();
}

QString FinderView::toolTipAt(QPoint pixel) const {
  const std::optional<PointedBit> p = pointAt(pixel);
  return p ? labelsAt(known_, p->offset) : QString();
}

void FinderView::setBand(const Band& band) {
  // Set even when the band is unchanged. A band of 64 bytes may have become 60 through a new
  // width; selecting those same rows again makes 60 the size that later widths work from.
  bandBytes_ = band.length();
  if (band == band_) return;
  band_ = band;
  emit bandChanged();
  changed();
}

int FinderView::visibleRows() const { return fullRowsIn(height(), geometry_.zoom); }

std::optional<PointedBit> FinderView::pointAt(QPoint pixel) const {
  // The qualified name is needed, as the member pointAt hides the free function.
  return quendal::pointAt(geometry_, bytes_, pixel.x(), pixel.y());
}

const QImage& FinderView::image() const {
  // The size is compared as well, so a caller that asks before the resize event arrives still gets
  // a picture of the right size.
  if (dirty_ || image_.size() != size()) {
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
    renderFinder(image_, geometry_, bytes_, stretches_, band_);
    dirty_ = false;
  }
  return image_;
}

void FinderView::changed() {
  // Set before the signal, so that a slot asking for image() gets the new picture. topChanged is
  // also sent when only the zoom, width or band changed, so slots must cope with an unchanged top.
  dirty_ = true;
  emit topChanged(geometry_.top);
  update();
}

uint64_t FinderView::rowStartAt(int y) const {
  // A drag can go outside the widget: above it counts as the top row, below it the rows run on
  // until the file's last one. With top 3, width 16 and zoom 2, y 7 is screen row 3 and gives 51.
  const int64_t screenRow = std::max(y, 0) / geometry_.zoom;
  const uint64_t wanted =
      geometry_.top + static_cast<uint64_t>(screenRow) * static_cast<uint64_t>(geometry_.width);
  return std::min(wanted, lastRowStart(geometry_.fileSize, geometry_.top, geometry_.width));
}

void FinderView::reportHover() {
  const std::optional<PointedBit> p = mouse_ ? pointAt(*mouse_) : std::nullopt;
  emit hovered(p ? pointedText(*p) : QString());
}

void FinderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image());
}

void FinderView::resizeEvent(QResizeEvent* event) {
  dirty_ = true;
  QWidget::resizeEvent(event);
}

void FinderView::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const int rows = visibleRows();
  // Stays empty for the keys that set width, zoom or band, which return inside the switch. A new
  // case has to set it or return, because it is dereferenced below.
  std::optional<FinderMove> move;
  switch (event->key()) {
    case Qt::Key_Up:
      move = FinderMove::RowUp;
      break;
    case Qt::Key_Down:
      move = FinderMove::RowDown;
      break;
    case Qt::Key_PageUp:
      move = FinderMove::PageUp;
      break;
    case Qt::Key_PageDown:
      move = FinderMove::PageDown;
      break;
    case Qt::Key_Home:
      move = FinderMove::Home;
      break;
    case Qt::Key_End:
      move = FinderMove::End;
      break;
    case Qt::Key_Left:
      move = FinderMove::ByteLeft;
      break;
    case Qt::Key_Right:
      move = FinderMove::ByteRight;
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      // Where plus is Shift with the equals key, the bare key arrives as Key_Equal and widens by
      // 1, and the real plus brings Shift along and widens by 8.
      if (ctrl)
        setZoom(geometry_.zoom + 1);
      else
        setRowWidth(geometry_.width + (shift ? kWidthShiftStep : kWidthStep));
      return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:  // Shift with the minus key on many layouts
      if (ctrl)
        setZoom(geometry_.zoom - 1);
      else
        setRowWidth(geometry_.width -
                    (shift || event->key() == Qt::Key_Underscore ? kWidthShiftStep : kWidthStep));
      return;
    case Qt::Key_Escape:
      clearBand();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  moveTo(moveTop(geometry_, *move, rows));
}

void FinderView::wheelEvent(QWheelEvent* event) {
  // Fine wheels and touchpads send parts of a notch, so the angle is summed up. Three events of 50
  // make 150: one notch is used and 30 stay for the next event.
  wheelAngle_ += event->angleDelta().y();
  const int notches = wheelAngle_ / kNotch;
  wheelAngle_ -= notches * kNotch;
  if (notches == 0) return;
  if (event->modifiers() & Qt::ControlModifier)
    setZoom(geometry_.zoom + notches);
  else
    moveTo(scrollRows(geometry_, -static_cast<int64_t>(notches) * kWheelRows));
  event->accept();
}

void FinderView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // With no file pressAt_ stays empty, so the move and release handlers do nothing either.
  if (event->button() != Qt::LeftButton || geometry_.fileSize == 0) return;
  pressAt_ = event->position().toPoint();
  // Kept as a file offset, not a screen row, so the start of the drag stays on its byte when the
  // view scrolls meanwhile.
  pressRow_ = rowStartAt(pressAt_->y());
  dragging_ = false;
}

void FinderView::mouseMoveEvent(QMouseEvent* event) {
  mouse_ = event->position().toPoint();
  reportHover();
  if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
  // A drag once the mouse reaches another row (rows may be one pixel high)
  // or moves the drag distance along its row.
  const uint64_t row = rowStartAt(mouse_->y());
  // Once dragging_ is set this test no longer applies: a drag that returns to its first row
  // selects that one row and does not turn back into a click.
  if (!dragging_ && row == pressRow_ &&
      (*mouse_ - *pressAt_).manhattanLength() < QApplication::startDragDistance())
    return;
  dragging_ = true;
  setBand(bandBetween(pressRow_, row, geometry_.width, geometry_.fileSize));
}

void FinderView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return;
  const QPoint at = event->position().toPoint();
  if (dragging_) {
    setBand(bandBetween(pressRow_, rowStartAt(at.y()), geometry_.width, geometry_.fileSize));
  } else if (const std::optional<PointedBit> p = pointAt(at)) {
    // A click right of the rows or past the file's end finds no bit and sends nothing.
    emit rowClicked(p->rowStart);
  }
  pressAt_.reset();
  dragging_ = false;
}

void FinderView::leaveEvent(QEvent* event) {
  // With no mouse point, a later width change keeps the top instead of a byte.
  mouse_.reset();
  reportHover();
  QWidget::leaveEvent(event);
}

bool FinderView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    // An empty text hides the tip, so the last element's label does not linger over bytes that
    // have none.
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(event);
}

}  // namespace quendal
