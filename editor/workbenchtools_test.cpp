#include "editor/workbenchtools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editor::makeTool;
using editor::Picture;
using editor::PixelPoint;
using editor::PixelRect;
using editor::ToolEdit;
using editor::ToolKind;
using editor::ToolTarget;

// Rows of '#' (black) and '.' (white), one string per row.
std::string rows(const Picture& p) {
  std::string text;
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) text += p.pixel(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

// An 8 x 4 white picture, a selection and a preview, as the workbench holds them.
struct Bench {
  Picture picture{1, 4};
  std::optional<PixelRect> selection;
  std::optional<Picture> preview;
  ToolTarget target{picture, selection, preview};

  // One press, the moves and the release: the undo step(s) the tool gave.
  std::vector<ToolEdit> drag(ToolKind kind, std::vector<PixelPoint> path, bool black = true) {
    auto tool = makeTool(kind);
    std::vector<ToolEdit> steps;
    if (auto step = tool->press(target, path.front(), black)) steps.push_back(*step);
    if (!tool->drags()) return steps;
    for (size_t i = 1; i < path.size(); ++i) tool->move(target, path[i]);
    if (auto step = tool->release(target)) steps.push_back(*step);
    return steps;
  }
};

TEST(WorkbenchTools, PenDrawsAsItGoesAndGivesOneStep) {
  Bench b;
  auto tool = makeTool(ToolKind::Pen);
  EXPECT_FALSE(tool->press(b.target, {0, 0}, true));
  tool->move(b.target, {3, 3});
  EXPECT_EQ(rows(b.picture), "#.......\n.#......\n..#.....\n...#....\n");  // drawn already
  const std::optional<ToolEdit> step = tool->release(b.target);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->text, "pen");
  EXPECT_EQ(step->before, Picture(1, 4));
  EXPECT_EQ(step->after, b.picture);
  // White on white changes nothing: no step.
  Bench white;
  EXPECT_TRUE(white.drag(ToolKind::Pen, {{1, 1}, {5, 1}}, false).empty());
}

TEST(WorkbenchTools, ShapesArePreviewedAndDrawnAtTheRelease) {
  struct Case {
    ToolKind kind;
    const char* text;
    const char* drawn;
  };
  for (const Case& c : {
           Case{ToolKind::Line, "line", "........\n.####...\n........\n........\n"},
           Case{ToolKind::Rectangle, "rectangle", "........\n.####...\n.#..#...\n.####...\n"},
           Case{ToolKind::FilledRectangle, "rectangle", "........\n.####...\n.####...\n.####...\n"},
       }) {
    Bench b;
    auto tool = makeTool(c.kind);
    tool->press(b.target, {1, 1}, true);
    tool->move(b.target, {6, 3});  // moved on: the preview follows the mouse
    tool->move(b.target, {4, c.kind == ToolKind::Line ? 1 : 3});
    ASSERT_TRUE(b.preview);
    EXPECT_EQ(rows(*b.preview), c.drawn);
    EXPECT_EQ(b.picture, Picture(1, 4));  // the picture waits for the release
    const std::optional<ToolEdit> step = tool->release(b.target);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->text, c.text);
    EXPECT_EQ(rows(step->after), c.drawn);
    EXPECT_FALSE(b.preview);
  }
}

TEST(WorkbenchTools, FillIsOneStepAtThePress) {
  Bench b;
  b.picture.drawRect({0, 0, 4, 4}, true, false);
  const std::vector<ToolEdit> steps = b.drag(ToolKind::Fill, {{1, 1}});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].text, "fill");
  EXPECT_EQ(rows(steps[0].after), "####....\n####....\n####....\n####....\n");
  EXPECT_FALSE(makeTool(ToolKind::Fill)->drags());
  // Already that colour: nothing to undo.
  EXPECT_TRUE(b.drag(ToolKind::Fill, {{0, 0}}).empty());
}

TEST(WorkbenchTools, SelectDragsOutASelectionAndMovesWhatItHolds) {
  Bench b;
  b.picture.setPixel(1, 1, true);
  EXPECT_TRUE(b.drag(ToolKind::Select, {{1, 1}, {2, 2}, {20, 9}}).empty());
  EXPECT_EQ(b.selection, (PixelRect{1, 1, 7, 3}));  // clipped to the picture
  b.selection = PixelRect{0, 0, 2, 2};
  const std::vector<ToolEdit> steps = b.drag(ToolKind::Select, {{1, 1}, {3, 2}});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].text, "move selection");
  EXPECT_EQ(rows(b.picture), "........\n........\n...#....\n........\n");
  EXPECT_EQ(b.selection, (PixelRect{2, 1, 2, 2}));
  // A press outside every selection and off the picture selects nothing.
  EXPECT_TRUE(b.drag(ToolKind::Select, {{-3, -3}}).empty());
  EXPECT_FALSE(b.selection);
}

TEST(WorkbenchTools, ClippedToThePicture) {
  const Picture p(1, 4);
  EXPECT_EQ(editor::clippedTo(p, {-2, 1, 4, 9}), (PixelRect{0, 1, 2, 3}));
  EXPECT_FALSE(editor::clippedTo(p, {8, 0, 2, 2}));
}

}  // namespace
