/*
 * Turns a press, moves and a release into edits of a picture. The pen and a moved selection draw
 * straight into target.picture; shapes draw into target.preview and the fill into a copy, so for
 * these the caller still has to put the step's after picture in place. A drag lives on what the
 * base press() stores, so press() must come before move() and release().
 */
#include "editor/workbenchtools.h"

#include <algorithm>

namespace editor {

// Right and bottom are exclusive: x = -2 with width 5 gives left 0, right 3 and so width 3. A
// rectangle that only touches the edge yields nothing.
std::optional<PixelRect> clippedTo(const Picture& picture, PixelRect rect) {
  const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
  const int right = std::min(rect.x + rect.width, picture.width());
  const int bottom = std::min(rect.y + rect.height, picture.height());
  if (right <= left || bottom <= top) return std::nullopt;
  return PixelRect{left, top, right - left, bottom - top};
}

std::optional<ToolEdit> PictureTool::press(ToolTarget& target, PixelPoint p, bool black) {
  black_ = black;
  start_ = last_ = p;
  // This copy is both the undo step's before picture and the base from which shapes and moved
  // selections are redrawn.
  before_ = target.picture;
  return std::nullopt;
}

namespace {

// A step when the picture changed, nothing otherwise.
std::optional<ToolEdit> stepIfChanged(std::string text, const Picture& before,
                                      const Picture& after) {
  // Drawing black over black, for example, leaves no empty step in the history.
  if (before == after) return std::nullopt;
  return ToolEdit{std::move(text), before, after};
}

// Freehand: every pixel the mouse passes, joined by lines.
class PenTool : public PictureTool {
 public:
  std::optional<ToolEdit> press(ToolTarget& target, PixelPoint p, bool black) override {
    PictureTool::press(target, p, black);
    // A click without a move still sets its pixel.
    target.picture.setPixel(p.x, p.y, black);
    return std::nullopt;
  }
  void move(ToolTarget& target, PixelPoint p) override {
    target.picture.drawLine(last_.x, last_.y, p.x, p.y, black_);
    last_ = p;
  }
  std::optional<ToolEdit> release(ToolTarget& target) override {
    return stepIfChanged("pen", before_, target.picture);
  }
};

// A line or a rectangle from the press to the mouse, shown as a preview
// and drawn at the release.
class ShapeTool : public PictureTool {
 public:
  enum class Shape { Line, Rectangle, FilledRectangle };
  explicit ShapeTool(Shape shape) : shape_(shape) {}

  std::optional<ToolEdit> press(ToolTarget& target, PixelPoint p, bool black) override {
    PictureTool::press(target, p, black);
    // Drawn at the press already, so a click without a move gives a shape of one pixel and
    // release() finds a preview.
    draw(target, p);
    return std::nullopt;
  }
  void move(ToolTarget& target, PixelPoint p) override {
    draw(target, p);
    last_ = p;
  }
  std::optional<ToolEdit> release(ToolTarget& target) override {
    if (!target.preview) return std::nullopt;
    Picture after = std::move(*target.preview);
    // A moved-from optional still holds a value; without the reset the canvas would go on showing
    // the preview.
    target.preview.reset();
    return stepIfChanged(shape_ == Shape::Line ? "line" : "rectangle", before_, after);
  }

 private:
  void draw(ToolTarget& target, PixelPoint to) {
    // Starts again from the picture at the press, or the shapes of earlier mouse positions would
    // stay visible.
    target.preview = before_;
    if (shape_ == Shape::Line)
      target.preview->drawLine(start_.x, start_.y, to.x, to.y, black_);
    else
      target.preview->drawRect(PixelRect::spanning(start_.x, start_.y, to.x, to.y), black_,
                               shape_ == Shape::FilledRectangle);
  }
  Shape shape_;
};

// The area of one colour around the press, filled at once.
class FillTool : public PictureTool {
 public:
  std::optional<ToolEdit> press(ToolTarget& target, PixelPoint p, bool black) override {
    // Skips the base press(), since no later call needs its state; a fill that reports 0 makes no
    // step.
    Picture after = target.picture;
    if (after.floodFill(p.x, p.y, black) == 0) return std::nullopt;
    return ToolEdit{"fill", target.picture, std::move(after)};
  }
  void move(ToolTarget&, PixelPoint) override {}
  std::optional<ToolEdit> release(ToolTarget&) override { return std::nullopt; }
  bool drags() const override { return false; }
};

// A press outside the selection starts a new one; inside it, the drag moves
// the selected pixels (what they leave becomes white).
class SelectTool : public PictureTool {
 public:
  std::optional<ToolEdit> press(ToolTarget& target, PixelPoint p, bool black) override {
    PictureTool::press(target, p, black);
    const std::optional<PixelRect>& s = target.selection;
    // The far edges are exclusive: x = 2 with width 3 takes 2, 3 and 4.
    moving_ = s && p.x >= s->x && p.y >= s->y && p.x < s->x + s->width && p.y < s->y + s->height;
    // A press elsewhere starts a selection of one pixel; outside the picture, clippedTo() gives
    // nothing and the old selection is dropped.
    if (moving_)
      lifted_ = *s;
    else
      target.selection = clippedTo(target.picture, PixelRect::spanning(p.x, p.y, p.x, p.y));
    return std::nullopt;
  }
  void move(ToolTarget& target, PixelPoint p) override {
    if (moving_) {
      // Measured from the press and applied to the picture at the press, not step by step, so
      // pixels pushed over the edge or covered on the way come back when the mouse returns.
      const int dx = p.x - start_.x, dy = p.y - start_.y;
      target.picture = before_;
      target.picture.move(lifted_, dx, dy);
      // Only the shown selection is clipped; lifted_ keeps its full size for the next move.
      target.selection = clippedTo(target.picture,
                                   {lifted_.x + dx, lifted_.y + dy, lifted_.width, lifted_.height});
    } else {
      target.selection =
          clippedTo(target.picture, PixelRect::spanning(start_.x, start_.y, p.x, p.y));
    }
    last_ = p;
  }
  std::optional<ToolEdit> release(ToolTarget& target) override {
    const bool moved = moving_;
    moving_ = false;
    // Dragging out a selection changes no pixel, so there is nothing to undo.
    if (!moved) return std::nullopt;
    return stepIfChanged("move selection", before_, target.picture);
  }

 private:
  bool moving_ = false;
  PixelRect lifted_;
};

}  // namespace

std::unique_ptr<PictureTool> makeTool(ToolKind kind) {
  switch (kind) {
    case ToolKind::Pen:
      return std::make_unique<PenTool>();
    case ToolKind::Line:
      return std::make_unique<ShapeTool>(ShapeTool::Shape::Line);
    case ToolKind::Rectangle:
      return std::make_unique<ShapeTool>(ShapeTool::Shape::Rectangle);
    case ToolKind::FilledRectangle:
      return std::make_unique<ShapeTool>(ShapeTool::Shape::FilledRectangle);
    case ToolKind::Fill:
      return std::make_unique<FillTool>();
    case ToolKind::Select:
      return std::make_unique<SelectTool>();
  }
  // Reached only by a value outside the enumeration, which the precondition rules out.
  return nullptr;
}

}  // namespace editor
