// The workbench's drawing tools as objects over editor::Picture, without any
// widget: each takes a press, moves and a release of one mouse button at
// picture pixels, draws into the target it is handed at every step, and
// gives back at most one undo step (the picture before and after) for the
// workbench to record. Pen, line, rectangle and flood fill draw black with
// the left button and white with the right; select drags out a selection,
// or moves the selected pixels when the press lies inside it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "editor/picture.h"

namespace editor {

// What a tool draws on: the shown frame's picture and the selection, both
// the workbench's, and the shape being dragged, shown over the picture until
// the button is let go.
struct ToolTarget {
  Picture& picture;
  std::optional<PixelRect>& selection;
  std::optional<Picture>& preview;
};

// One undo step: its name ("pen", "line", ...) and the picture around it.
struct ToolEdit {
  std::string text;
  Picture before, after;
};

// The part of rect inside picture; nothing when none of it is.
std::optional<PixelRect> clippedTo(const Picture& picture, PixelRect rect);

class PictureTool {
 public:
  virtual ~PictureTool() = default;
  // The button goes down at pixel p (may lie outside the picture); black:
  // the left button. A tool that is done at once (flood fill) gives its
  // step here and takes no moves.
  virtual std::optional<ToolEdit> press(ToolTarget& target, PixelPoint p, bool black);
  // The mouse moved to p with the button down.
  virtual void move(ToolTarget& target, PixelPoint p) = 0;
  virtual std::optional<ToolEdit> release(ToolTarget& target) = 0;
  // Whether the tool follows the mouse after its press.
  virtual bool drags() const { return true; }

 protected:
  bool black_ = true;
  PixelPoint start_, last_;
  Picture before_;  // the picture at the press
};

enum class ToolKind { Pen, Line, Rectangle, FilledRectangle, Fill, Select };

// REQUIRES: kind is one of ToolKind's values
std::unique_ptr<PictureTool> makeTool(ToolKind kind);

}  // namespace editor
