// The workbench: a window of its own in which one found element's picture
// is drawn pixel by pixel at a zoom, with undo. It edits a copy of the
// element's bytes (editor::Picture) and writes it into the element only on
// Apply, through the session's one way to set an element's bytes, as "..."
// does; Revert goes back to the bytes the fullflash held at the last search.
// The element's group may hold frames of an animation (elements of the same
// size): the workbench steps between them, each with its own picture and
// undo history, shows the previous one faintly and plays them.
//
// Every command is a QAction with its shortcut, enabled in updateActions();
// the tools are objects over the picture (workbenchtools.h) and the canvas a
// widget of its own (workbenchcanvas.h). Keys (the window's own, whatever
// has focus inside it):
//   P pen, L line, R rectangle, Shift+R filled rectangle, B flood fill,
//   S select; left button black, right button white.
//   Selection: drag inside it to move it, arrows move it one pixel, Delete
//   clears, Insert fills, Ctrl+I inverts; Escape drops it.
//   I invert, H mirror horizontally, V mirror vertically, Shift+arrows shift
//   the picture one pixel (without wrap).
//   Ctrl+Z undo, Ctrl+Shift+Z (and Ctrl+Y) redo, Ctrl+C copy, Ctrl+V paste.
//   Ctrl+plus / Ctrl+minus and Ctrl+wheel zoom (1 to 32), keeping the point
//   under the mouse. C held: compare with the fullflash; Shift+C toggles it.
//   Page Up / Page Down previous and next frame, O onion skin, Space plays.
//   Ctrl+Return Apply.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/picture.h"
#include "editor/workbenchtools.h"

class QAction;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLayout;
class QMimeData;
class QScrollArea;
class QSpinBox;
class QTimer;
class QUndoStack;

namespace ui {
class Prompter;
}

namespace editor {

class Session;
class WorkbenchCanvas;

// The one local file that a drag carries, if it carries exactly one.
std::optional<QString> droppedFile(const QMimeData* data);

class Workbench : public QWidget {
  Q_OBJECT

 public:
  using Tool = ToolKind;

  // The workbench of found element node. mayChange answers false while the
  // main window runs a long job on the table: Apply and Revert then wait.
  // REQUIRES: session.frames(node) holds node
  Workbench(Session& session, ui::Prompter& prompter, int node,
            std::function<bool()> mayChange = {}, QWidget* parent = nullptr);
  ~Workbench() override;
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  // The element shown, the frames of its group, and the picture as edited.
  int node() const;
  const std::vector<int>& frameNodes() const { return frameNodes_; }
  // Whether node is one of frameNodes().
  bool showsNode(int node) const;
  const Picture& picture() const;
  QUndoStack* undoStack() const;
  bool hasUnappliedEdits() const;  // on any frame
  int zoom() const { return zoom_; }
  Tool tool() const { return tool_; }
  bool comparing() const { return compareHeld_ || compareToggled_; }
  bool onionSkin() const;
  bool playing() const;

  // Shows the frame of node (one of frameNodes()); false for another node.
  bool showFrame(int node);
  // Writes the shown frame into its element. False when nothing could be
  // written (a long job runs, or the element no longer takes the bytes).
  bool apply();
  // The shown frame and its element go back to the fullflash's bytes.
  bool revert();
  // Writes every frame with edits into its element; false when one could
  // not be written (it is then shown).
  bool applyAll();
  // The element of node was set from outside (the main window's revert,
  // "invert", "...", Load All): its frame takes the element's bytes as a new
  // step, so that the edit it held can still be undone, and a later Apply
  // cannot write back what was just replaced.
  void reloadFrame(int node);
  // After a search: each frame follows its element to the offset found now
  // and the fullflash's bytes there. A frame whose element is no longer
  // found is dropped, after saying so (and offering to copy its edits to
  // the clipboard); with none left the workbench closes.
  void followSearch();
  // The zoom, keeping canvas point anchor (in the viewport) in place.
  void setZoom(int zoom, std::optional<QPoint> anchor = std::nullopt);

  // On a screen smaller than the workbench's controls need (room, inside the
  // window manager's frame), they scroll inside a window that fits.
  void fitScreen(QSize room);

  // The canvas widget, for tests and the status line.
  QWidget* canvas() const;

 signals:
  // An element's bytes were set (Apply or Revert).
  void elementChanged(int node);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Frame;

  Frame& frame() const { return *frames_[size_t(current_)]; }
  // One undo step that sets the shown frame's picture (already drawn when
  // done is true).
  void pushEdit(const QString& text, Picture before, Picture after, bool done = true);
  // A whole-picture operation as one undo step.
  void edit(const QString& text, const std::function<void(Picture&)>& operation);
  void setTool(Tool tool);
  // The window's parts, built once by the constructor.
  void createActions();
  void createEditActions();
  void createViewActions();
  QLayout* createToolsRow();
  QLayout* createFramesRow();
  void createCanvas(QBoxLayout* layout);
  // The one place that enables the commands after a change of state.
  void updateActions();
  // The canvas's mouse, handed to the tool of the press: a drag keeps the
  // tool it began with when a key picks another meanwhile.
  void canvasPressed(QPoint pixel, Qt::MouseButton button);
  void canvasMoved(QPoint pixel);
  void canvasReleased(Qt::MouseButton button);
  ToolTarget toolTarget();
  // A zoom step (+1 in, -1 out), keeping anchor in place.
  void zoomStep(int direction, std::optional<QPoint> anchor = std::nullopt);
  void moveSelection(int dx, int dy);
  // An operation on the selection as one undo step; nothing without one.
  void editSelection(const QString& text,
                     const std::function<void(Picture&, PixelRect)>& operation);
  void stepFrame(int step);
  void togglePlay();
  void copyToClipboard();
  void pasteFromClipboard();
  void replaceFromFile(const QString& path);
  void updateStatus(std::optional<QPoint> pixel);
  void updateTitle();
  void refresh();
  // The picture the canvas shows: the edit, or the fullflash's while comparing.
  const Picture& shownPicture() const;
  // While comparing, the canvas shows the fullflash's bytes: edits would
  // change a picture that is not shown, so they wait, and the status line
  // says why. True when an edit is to be refused.
  bool refuseWhileComparing();
  void loadOriginal(Frame& frame);
  // The frames of nodes go (the shown one stays shown if it is not among them).
  void dropFrames(const std::vector<int>& nodes);
  const Picture* onionPicture() const;

  Session& session_;
  ui::Prompter& prompter_;
  std::function<bool()> mayChange_;
  std::vector<int> frameNodes_;
  std::vector<std::unique_ptr<Frame>> frames_;
  int current_ = 0;
  int zoom_ = 1;
  Tool tool_ = Tool::Pen;
  bool compareHeld_ = false, compareToggled_ = false;
  std::optional<PixelRect> selection_;
  // The shape being dragged, shown over the picture until the button is let go.
  std::optional<Picture> preview_;
  std::vector<std::unique_ptr<PictureTool>> tools_;  // by Tool
  PictureTool* dragTool_ = nullptr;                  // the tool of the press, while dragging
  Qt::MouseButton button_ = Qt::NoButton;
  QPoint dragLast_;

  std::vector<QAction*> toolActions_;       // by Tool
  std::vector<QAction*> selectionActions_;  // enabled with a selection
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction* compare_ = nullptr;
  QAction* play_ = nullptr;

  QWidget* body_ = nullptr;      // every control, in the window or on page_
  QScrollArea* page_ = nullptr;  // the scrolling page of a small screen, if any
  QScrollArea* scroll_ = nullptr;
  WorkbenchCanvas* canvas_ = nullptr;
  QLabel* status_ = nullptr;
  QCheckBox* onion_ = nullptr;
  QSpinBox* frameTime_ = nullptr;
  QTimer* player_ = nullptr;
  QLabel* frameLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QLabel* unapplied_ = nullptr;  // shown while the shown frame differs from its element
};

}  // namespace editor
