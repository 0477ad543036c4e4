/*
 * Runs a window that edits a node's frames, pictures with one bit per pixel, as working copies
 * that reach the session only when they are applied. Mouse drags, pastes, drops and selection
 * commands all end in pushEdit, whose undo command writes the frame's picture; refresh then brings
 * canvas, title and actions in line with the current frame. Whether edits are unapplied is found
 * by comparing a picture's bytes with the session's, not by a flag. While the window compares with
 * the fullflash, presses on the canvas and calls of edit are refused. After a search, followSearch
 * renews each found frame's offset and original bytes and drops the lost frames.
 */
#include "editor/workbench.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/labeltext.h"
#include "core/mathconv.h"
#include "editor/pictureedit.h"
#include "editor/pictureimage.h"
#include "editor/session.h"
#include "editor/workbenchcanvas.h"
#include "imaging/imageio.h"
#include "ui/prompter.h"

namespace editor {

namespace {

// The zooms that Ctrl+plus, Ctrl+minus and the wheel step through.
constexpr std::array<int, 13> kZoomSteps{1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};
// The canvas area the first zoom is chosen for.
constexpr QSize kStartArea(640, 448);

QString labelOf(const Session& session, int node) {
  return QString::fromStdString(core::labelText(session.tree().node(node).text));
}

}  // namespace

// One frame's working state. Frames are held by unique_ptr, so their addresses stay the same when
// the vector grows or loses an entry; the undo commands rely on that, as they keep a plain Frame
// pointer.
struct Workbench::Frame {
  int node = 0;
  Picture picture;
  std::optional<Picture> original;  // the fullflash's bytes at the last search
  // Base for the offsets in the status line; 0 when the table row holds no "0x" text.
  uint64_t offset = 0;
  std::unique_ptr<QUndoStack> undo = std::make_unique<QUndoStack>();
};

Workbench::Workbench(Session& session, ui::Prompter& prompter, int node,
                     std::function<bool()> mayChange, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      prompter_(prompter),
      mayChange_(std::move(mayChange)) {
  setObjectName(QStringLiteral("Workbench"));
  // An accepted close deletes the window, so a plain pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  frameNodes_ = session_.frames(node);
  // There is always at least one frame, since frame() and the code built on it need a current one.
  if (frameNodes_.empty()) frameNodes_ = {node};
  for (int n : frameNodes_) {
    auto frame = std::make_unique<Frame>();
    frame->node = n;
    const core::DetectEntry& row = session_.table().row(n);
    const std::string bytes = session_.elementBytes(n).value_or(std::string());
    // Missing bytes, or bytes that fromBytes does not accept, give an empty picture instead of
    // stopping the window from opening.
    frame->picture = Picture::fromBytes(bytes, row.intZeilenumbruch).value_or(Picture());
    loadOriginal(*frame);
    // The frame is appended further down, so the size at this point is the index it will get.
    if (n == node) current_ = int(frames_.size());
    // A push tells of its step after drawing it: the commands follow here.
    connect(frame->undo.get(), &QUndoStack::indexChanged, this, [this] {
      updateTitle();
      updateActions();
    });
    frames_.push_back(std::move(frame));
  }
  // canvasPressed indexes tools_ with the Tool value itself, so this order has to match the values
  // of the enum.
  for (Tool tool :
       {Tool::Pen, Tool::Line, Tool::Rectangle, Tool::FilledRectangle, Tool::Fill, Tool::Select})
    tools_.push_back(makeTool(tool));

  createActions();
  // The controls lie on a body of their own, which a screen too small for
  // them lets scroll (fitScreen).
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("workbenchBody"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body_);
  auto* layout = new QVBoxLayout(body_);
  layout->addLayout(createToolsRow());
  layout->addLayout(createFramesRow());
  createCanvas(layout);

  // The largest zoom at which the whole picture fits the first view.
  const Picture& p = picture();
  // The steps ascend, so the last one that fits wins. A picture of 101 x 64 gets zoom 6, as 606 x
  // 384 fits into 640 x 448, while at 8 it would be 808 wide.
  int start = kMinZoom;
  for (int z : kZoomSteps)
    if (p.width() * z <= kStartArea.width() && p.height() * z <= kStartArea.height()) start = z;
  zoom_ = start;
  // At least 1 x 1, so that an empty picture still leaves a canvas with a size.
  canvas_->resize(std::max(1, p.width() * zoom_), std::max(1, p.height() * zoom_));
  resize(kStartArea + QSize(60, 110));
  canvas_->setFocus();
  updateActions();
  updateTitle();
  updateStatus(std::nullopt);
}

// ----------------------------------------------------------------- mouse

ToolTarget Workbench::toolTarget() { return ToolTarget{frame().picture, selection_, preview_}; }

// A tool may finish its edit on the press or start a drag that canvasMoved and canvasReleased
// carry on. button_ is the drag's state: NoButton means that none is running.
void Workbench::canvasPressed(QPoint pixel, Qt::MouseButton button) {
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  if (button_ != Qt::NoButton) return;  // one drag at a time
  if (refuseWhileComparing()) return;
  // Kept for the whole drag, so that a change of tool halfway does not send the moves and the
  // release to another one.
  dragTool_ = tools_[size_t(tool_)].get();
  button_ = button;
  dragLast_ = pixel;
  ToolTarget target = toolTarget();
  std::optional<ToolEdit> step =
      dragTool_->press(target, {pixel.x(), pixel.y()}, button == Qt::LeftButton);
  if (step) pushEdit(QString::fromStdString(step->text), step->before, step->after);
  // A tool that does not drag is done here. With button_ cleared, the next press is taken and the
  // release of this one is ignored.
  if (!dragTool_->drags()) button_ = Qt::NoButton;
  refresh();
}

void Workbench::canvasMoved(QPoint pixel) {
  updateStatus(pixel);
  // Several mouse events can fall on the same picture pixel when zoomed in; the tool gets only
  // real steps.
  if (button_ == Qt::NoButton || pixel == dragLast_) return;
  ToolTarget target = toolTarget();
  dragTool_->move(target, {pixel.x(), pixel.y()});
  dragLast_ = pixel;
  refresh();
}

void Workbench::canvasReleased(Qt::MouseButton button) {
  // Letting go of the other button must not end the drag.
  if (button != button_) return;
  button_ = Qt::NoButton;
  ToolTarget target = toolTarget();
  if (std::optional<ToolEdit> step = dragTool_->release(target))
    pushEdit(QString::fromStdString(step->text), step->before, step->after);
  refresh();
}

// The undo stacks tell of their clearing while they are destroyed: by then
// the window (and, when the main window goes, the session) must not be
// asked any more.
Workbench::~Workbench() {
  for (const std::unique_ptr<Frame>& frame : frames_) frame->undo->disconnect(this);
}

int Workbench::node() const { return frame().node; }
const Picture& Workbench::picture() const { return frame().picture; }
QUndoStack* Workbench::undoStack() const { return frame().undo.get(); }
QWidget* Workbench::canvas() const { return canvas_; }
bool Workbench::onionSkin() const { return onion_->isChecked(); }
bool Workbench::playing() const { return player_->isActive(); }

// Undoing back to the applied bytes counts as having no edits. A node without bytes in the session
// compares as different and so counts as unapplied.
bool Workbench::hasUnappliedEdits() const {
  return std::any_of(frames_.begin(), frames_.end(), [this](const std::unique_ptr<Frame>& f) {
    return session_.elementBytes(f->node) != f->picture.toBytes();
  });
}

// Without bytes from a search there is nothing to compare with, and the edited picture stays in
// view.
const Picture& Workbench::shownPicture() const {
  if (comparing() && frame().original) return *frame().original;
  return frame().picture;
}

// The frame before the current one, or null for the first frame and while comparing. The pointer
// leads into the frame list and must not be kept once frames are dropped.
const Picture* Workbench::onionPicture() const {
  if (!onion_->isChecked() || current_ == 0 || comparing()) return nullptr;
  return &frames_[size_t(current_ - 1)]->picture;
}

// The picture is not changed here directly: QUndoStack::push runs the command's redo, which hands
// the new picture to the callback. Equal pictures are left out so that no undo step appears to do
// nothing.
void Workbench::pushEdit(const QString& text, Picture before, Picture after, bool) {
  if (before == after) return;
  // The command is tied to this frame, not to whichever is current when it is undone. The stack
  // belongs to the same frame and is destroyed before its picture, so the pointer outlives the
  // commands.
  Frame* target = &frame();
  target->undo->push(new PictureEdit(
      [this, target](const Picture& p) {
        target->picture = p;
        refresh();
      },
      text, std::move(before), std::move(after)));
}

// The operation works on a copy, so the frame's picture is still the unchanged "before" when
// pushEdit compares the two.
void Workbench::edit(const QString& text, const std::function<void(Picture&)>& operation) {
  if (refuseWhileComparing()) return;
  Picture after = picture();
  operation(after);
  pushEdit(text, picture(), std::move(after));
}

void Workbench::setTool(Tool tool) {
  tool_ = tool;
  if (tool != Tool::Select) selection_.reset();
  refresh();
}

bool Workbench::showFrame(int node) {
  for (size_t i = 0; i < frames_.size(); ++i)
    if (frames_[i]->node == node) {
      current_ = int(i);
      selection_.reset();
      refresh();
      return true;
    }
  return false;
}

// Stops at both ends without wrapping: on the last of four frames, a step of 1 clamps 4 to 3,
// which is the current index, and nothing happens.
void Workbench::stepFrame(int step) {
  const int next = std::clamp(current_ + step, 0, int(frames_.size()) - 1);
  if (next == current_) return;
  current_ = next;
  selection_.reset();
  refresh();
}

// A single frame has nothing to play. The frame time is read only at the start, in milliseconds as
// QTimer takes it.
void Workbench::togglePlay() {
  if (frames_.size() < 2) return;
  if (player_->isActive()) {
    player_->stop();
  } else {
    player_->start(frameTime_->value());
  }
  play_->setText(player_->isActive() ? QStringLiteral("stop") : QStringLiteral("play"));
}

// Writes the current frame only. An empty mayChange_ means that changes are allowed; false is
// returned when nothing was written, with the reason in the status line.
bool Workbench::apply() {
  // Said in the status line: a silent Apply would look like one that worked.
  if (mayChange_ && !mayChange_()) {
    status_->setText(
        QStringLiteral("not applied: the main window is busy (a search or a batch "
                       "job); apply again once it has ended"));
    return false;
  }
  Frame& f = frame();
  if (!session_.setElementBytes(f.node, f.picture.toBytes())) {
    status_->setText(QStringLiteral("not applied: \"") + labelOf(session_, f.node) +
                     QStringLiteral("\" has no offset in the fullflash (search it again)"));
    return false;
  }
  // The bytes are equal now, so this hides the unapplied mark before others hear of the change.
  updateTitle();
  emit elementChanged(f.node);
  return true;
}

// Resets both the working picture and the session's element. The picture's part is an ordinary
// undo step: undoing it brings the edits back into the picture but not into the session, where
// they count as unapplied again.
bool Workbench::revert() {
  Frame& f = frame();
  if (!f.original || (mayChange_ && !mayChange_())) return false;
  pushEdit(QStringLiteral("revert"), f.picture, *f.original);
  if (session_.revert(f.node)) emit elementChanged(f.node);
  updateTitle();
  return true;
}

// apply works on the current frame, so current_ walks through the frames and is put back at the
// end. On a failure it stays on the frame that could not be applied, where the status message
// belongs; frames applied before it stay applied.
bool Workbench::applyAll() {
  const int shown = current_;
  for (size_t i = 0; i < frames_.size(); ++i) {
    current_ = int(i);
    if (session_.elementBytes(frame().node) != frame().picture.toBytes() && !apply()) {
      refresh();
      return false;
    }
  }
  current_ = shown;
  refresh();
  return true;
}

void Workbench::loadOriginal(Frame& f) {
  const core::DetectEntry& row = session_.table().row(f.node);
  // Cleared first, so that bytes from an earlier search do not remain when this one gave none.
  f.original.reset();
  if (const std::optional<std::string> original = session_.searchedBytes(f.node))
    f.original = Picture::fromBytes(*original, row.intZeilenumbruch);
  const std::string& found = row.strGefunden;
  // rfind with position 0 tests the start only. "0x1F40" gives 8000; a text without the prefix, or
  // with nothing after it, gives 0.
  f.offset = found.size() > 2 && found.rfind("0x", 0) == 0
                 ? std::strtoull(found.c_str() + 2, nullptr, 16)
                 : 0;
}

// Takes over bytes that were set in the session from elsewhere. They arrive as an undo step, so
// edits not yet applied can still be brought back by undo. Missing or unreadable bytes leave the
// frame as it is.
void Workbench::reloadFrame(int node) {
  for (const std::unique_ptr<Frame>& f : frames_) {
    if (f->node != node) continue;
    const std::optional<std::string> bytes = session_.elementBytes(node);
    if (!bytes) return;
    const std::optional<Picture> now =
        Picture::fromBytes(*bytes, session_.table().row(node).intZeilenumbruch);
    // Without this, bytes that came from this window's own apply would add an empty step.
    if (!now || *now == f->picture) return;
    Frame* target = f.get();
    target->undo->push(new PictureEdit(
        [this, target](const Picture& p) {
          target->picture = p;
          refresh();
        },
        QStringLiteral("changed in the main window"), f->picture, *now));
    refresh();
    return;
  }
}

void Workbench::followSearch() {
  player_->stop();
  // A search reads the elements' bytes and never changes them (the inverse
  // retry is not offered on the form), so each frame keeps its picture and
  // takes the new offset and the fullflash's bytes there.
  QStringList lost, lostWithEdits;
  std::vector<int> lostNodes;
  std::vector<const Frame*> edited;
  for (const std::unique_ptr<Frame>& f : frames_) {
    const bool found = f->node <= session_.tree().count() &&
                       session_.tree().node(f->node).picture == core::kPictureFound;
    if (found) {
      loadOriginal(*f);
      continue;
    }
    const QString label = QStringLiteral("\"") + labelOf(session_, f->node) + QStringLiteral("\"");
    lost << label;
    lostNodes.push_back(f->node);
    if (session_.elementBytes(f->node) != f->picture.toBytes()) {
      lostWithEdits << label;
      edited.push_back(f.get());
    }
  }
  if (lost.isEmpty()) {
    refresh();
    updateStatus(std::nullopt);
    return;
  }
  const bool closing = lost.size() == qsizetype(frames_.size());
  const QString fate = closing ? QStringLiteral("the workbench closes")
                               : QStringLiteral("the workbench keeps only the frames still found");
  const QString text = QStringLiteral(
                           "After the search, %1 is no longer found in the fullflash, so "
                           "the workbench cannot apply edits to it: %2.")
                           .arg(lost.join(QStringLiteral(", ")), fate);
  // The clipboard holds one image, so only the first lost frame with edits is offered. This has to
  // come before dropFrames, which destroys the frames that edited points to.
  if (edited.empty()) {
    prompter_.message(text, windowTitle(), ui::Icon::Exclamation, ui::Buttons::Ok);
  } else if (prompter_.message(text + QStringLiteral("\n\nCopy the edited picture of %1 to the "
                                                     "clipboard first, to paste it elsewhere?")
                                          .arg(lostWithEdits.front()),
                               windowTitle(), ui::Icon::Question,
                               ui::Buttons::YesNo) == ui::Answer::Yes) {
    QGuiApplication::clipboard()->setImage(imageFromPicture(edited.front()->picture));
  }
  if (closing) {
    // Goes at the next turn of the event loop; meanwhile it shows no node.
    frameNodes_.clear();
    hide();
    // frames_ stays filled until the destructor, so calls that need the current frame still work
    // in the meantime.
    deleteLater();
    return;
  }
  dropFrames(lostNodes);
}

// At least one frame must remain, as refresh needs a current one; followSearch closes the window
// instead when all are lost. The shown node stays in view if it survives, otherwise the first
// frame is shown: with nodes 5, 6, 7 and 7 in view, dropping 6 moves current_ from 2 to 1.
void Workbench::dropFrames(const std::vector<int>& nodes) {
  const int shownNode = node();
  // From the back, so that erasing does not shift the entries still to be checked.
  for (size_t i = frames_.size(); i-- > 0;)
    if (std::find(nodes.begin(), nodes.end(), frames_[i]->node) != nodes.end()) {
      // A stack signals its clearing while it is destroyed, which would run updateTitle in the
      // middle of the erase.
      frames_[i]->undo->disconnect(this);
      frames_.erase(frames_.begin() + std::ptrdiff_t(i));
    }
  frameNodes_.clear();
  current_ = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    frameNodes_.push_back(frames_[i]->node);
    if (frames_[i]->node == shownNode) current_ = int(i);
  }
  selection_.reset();
  refresh();
  updateStatus(std::nullopt);
}

// Moves the controls into a scroll area when their minimum size exceeds the room in either
// direction. This happens at most once; page_ records that it is done.
void Workbench::fitScreen(QSize room) {
  const QSize need = minimumSizeHint();
  if (page_ != nullptr || (need.width() <= room.width() && need.height() <= room.height())) return;
  page_ = new QScrollArea(this);
  page_->setObjectName(QStringLiteral("workbenchPage"));
  page_->setFrameShape(QFrame::NoFrame);
  page_->setFocusPolicy(Qt::NoFocus);
  page_->setWidgetResizable(true);
  // The scroll area becomes the body's parent and takes its place in the outer layout, so the
  // controls' minimum size no longer holds the window open.
  layout()->removeWidget(body_);
  page_->setWidget(body_);
  layout()->addWidget(page_);
  resize(size().boundedTo(room));
}

// True means that the caller must stop; updateStatus puts the reason in the status line.
bool Workbench::refuseWhileComparing() {
  if (!comparing()) return false;
  updateStatus(std::nullopt);
  return true;
}

// Keeps the picture point under the anchor in place. The anchor is in viewport coordinates and
// defaults to the viewport's centre.
void Workbench::setZoom(int zoom, std::optional<QPoint> anchor) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  QScrollBar* h = scroll_->horizontalScrollBar();
  QScrollBar* v = scroll_->verticalScrollBar();
  const QPoint at = anchor.value_or(scroll_->viewport()->rect().center());
  // The canvas point under the anchor, in picture pixels.
  const QPoint canvasAt = canvas_->mapFrom(scroll_->viewport(), at);
  // Has to be taken before zoom_ changes. Fractions are kept, so the view does not jump to a
  // pixel's edge.
  const double px = double(canvasAt.x()) / zoom_, py = double(canvasAt.y()) / zoom_;
  zoom_ = zoom;
  canvas_->resize(std::max(1, picture().width() * zoom_), std::max(1, picture().height() * zoom_));
  // The scroll bars take the new size from the canvas's resize event.
  QApplication::sendPostedEvents(canvas_, QEvent::Resize);
  // With the anchor at 100 over canvas point 200 at zoom 4, px is 50; at zoom 8 that point lies at
  // 400, so the bar goes to 300. The bars themselves limit values outside their range.
  h->setValue(int(std::lround(px * zoom_)) - at.x());
  v->setValue(int(std::lround(py * zoom_)) - at.y());
  refresh();
}

// Copies what is in view, so while comparing it is the fullflash's picture.
void Workbench::copyToClipboard() {
  QGuiApplication::clipboard()->setImage(imageFromPicture(shownPicture()));
}

void Workbench::pasteFromClipboard() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;
  edit(QStringLiteral("paste"), [&image](Picture& p) { replaceFromImage(p, image); });
}

void Workbench::replaceFromFile(const QString& path) {
  const core::Result<QImage> image = core::loadPicture(path);
  if (!image) {
    // Not a picture, or one cut off: nothing to lay over it, and why.
    status_->setText(path + QStringLiteral(": ") +
                     QString::fromStdString(core::labelText(image.status().message())) +
                     QStringLiteral(": the picture is left as it was."));
    return;
  }
  edit(QStringLiteral("drop"), [&image](Picture& p) { replaceFromImage(p, *image); });
}

void Workbench::updateTitle() {
  const QString label = labelOf(session_, node());
  setWindowTitle(label);
  frameLabel_->setText(QStringLiteral("frame %1 of %2").arg(current_ + 1).arg(frames_.size()));
  zoomLabel_->setText(QStringLiteral("zoom %1x").arg(zoom_));
  // Compared afresh on each call, so the mark also follows undo and changes made in the session.
  unapplied_->setHidden(session_.elementBytes(node()) == picture().toBytes());
}

void Workbench::updateStatus(std::optional<QPoint> pixel) {
  const Picture& p = picture();
  QString text;
  if (comparing())
    text = QStringLiteral("comparing with the fullflash: drawing is off until you stop   ");
  if (pixel && p.contains(pixel->x(), pixel->y())) {
    // Rows follow one another, eight pixels to a byte, the leftmost in bit 7. With a base of
    // 0x1000 and 13 bytes per row, x 10, y 2 is 0x1000 + 26 + 1 = 0x101B, bit 5.
    const uint64_t offset = frame().offset + uint64_t(pixel->y()) * uint64_t(p.bytesPerRow()) +
                            uint64_t(pixel->x() / 8);
    text += QStringLiteral("x %1, y %2   offset %3, bit %4   ")
                .arg(pixel->x())
                .arg(pixel->y())
                .arg(QString::fromStdString(core::hexOffset(offset)))
                .arg(7 - pixel->x() % 8);
  }
  text += QStringLiteral("%1 x %2 pixels, %3 bytes")
              .arg(p.width())
              .arg(p.height())
              .arg(p.toBytes().size());
  status_->setText(text);
}

// To be called after a change of frame, picture, selection or zoom. It leaves the status line
// alone, so a message from apply survives it.
void Workbench::refresh() {
  const QSize size(std::max(1, picture().width() * zoom_), std::max(1, picture().height() * zoom_));
  if (canvas_->size() != size) canvas_->resize(size);
  updateTitle();
  updateActions();
  canvas_->update();
}

// ------------------------------------------------------------------- keys

// The commands' keys are their actions' shortcuts; only holding C to compare
// needs the key's press and release.
void Workbench::keyPressEvent(QKeyEvent* event) {
  // Other modifiers, such as the keypad's, are masked out and do not matter.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::NoModifier || event->key() != Qt::Key_C) {
    QWidget::keyPressEvent(event);
    return;
  }
  // A held key repeats its press; the first one has already started the comparison.
  if (event->isAutoRepeat()) return;
  compareHeld_ = true;
  refresh();
  updateStatus(std::nullopt);
}

// Moves along the list, not by one: from 6 a step up leads to 8. At either end the index stays put
// and setZoom returns early.
void Workbench::zoomStep(int direction, std::optional<QPoint> anchor) {
  auto it = std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
  int index = it == kZoomSteps.end() ? 0 : int(it - kZoomSteps.begin());
  index = std::clamp(index + direction, 0, int(kZoomSteps.size()) - 1);
  setZoom(kZoomSteps[size_t(index)], anchor);
}

void Workbench::moveSelection(int dx, int dy) {
  if (!selection_ || refuseWhileComparing()) return;
  const PixelRect s = *selection_;
  edit(QStringLiteral("move selection"), [&](Picture& p) { p.move(s, dx, dy); });
  // The selection follows even when the pixels came out the same and pushEdit added no step, as
  // with an empty area.
  selection_ = clippedTo(picture(), {s.x + dx, s.y + dy, s.width, s.height});
  refresh();
}

void Workbench::editSelection(const QString& text,
                              const std::function<void(Picture&, PixelRect)>& operation) {
  if (!selection_) return;
  const PixelRect s = *selection_;
  edit(text, [&](Picture& p) { operation(p, s); });
}

void Workbench::changeEvent(QEvent* event) {
  // The main window may have set the element's bytes meanwhile.
  if (event->type() == QEvent::ActivationChange) updateTitle();
  QWidget::changeEvent(event);
}

// Modifiers are not checked, so a Shift pressed meanwhile cannot leave the comparison stuck.
// Releases made by auto-repeat are passed over, as the key is still down.
void Workbench::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && !event->isAutoRepeat() && compareHeld_) {
    compareHeld_ = false;
    refresh();
    updateStatus(std::nullopt);
    return;
  }
  QWidget::keyReleaseEvent(event);
}

bool Workbench::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    // The scroll area would take the arrows and Page Up / Page Down.
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress)
      keyPressEvent(key);
    else
      keyReleaseEvent(key);
    // Handled here, so the watched widget does not see the key as well.
    return true;
  }
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // The canvas lies inside the viewport and the scroll area around it:
      // map through the workbench, an ancestor of all three.
      auto* widget = static_cast<QWidget*>(watched);
      const QPoint at =
          scroll_->viewport()->mapFrom(this, widget->mapTo(this, wheel->position().toPoint()));
      // Only the sign counts: one event is one zoom step. A purely sideways turn changes nothing
      // but is still taken, so Ctrl with the wheel does not scroll.
      const int direction = wheel->angleDelta().y() > 0 ? 1 : wheel->angleDelta().y() < 0 ? -1 : 0;
      if (direction != 0) zoomStep(direction, at);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------- close, drag, drop

void Workbench::closeEvent(QCloseEvent* event) {
  player_->stop();
  if (hasUnappliedEdits()) {
    const ui::Answer answer = prompter_.message(
        QStringLiteral("The picture has edits that are not applied. Apply them to the element?"),
        windowTitle(), ui::Icon::Question, ui::Buttons::ApplyDiscardCancel, ui::Answer::Apply);
    if (answer == ui::Answer::Cancel) {
      event->ignore();
      return;
    }
    if (answer == ui::Answer::Apply && !applyAll()) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

// Accepts exactly one local file. The drag and the drop both ask here, so the drag is welcomed
// only for what the drop will take.
std::optional<QString> droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

void Workbench::dragEnterEvent(QDragEnterEvent* event) {
  if (droppedFile(event->mimeData())) event->acceptProposedAction();
}

void Workbench::dropEvent(QDropEvent* event) {
  const std::optional<QString> path = droppedFile(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  replaceFromFile(*path);
}

// Asks frameNodes_ rather than frames_, as that list is already empty while a closing window waits
// for its deletion.
bool Workbench::showsNode(int node) const {
  return std::find(frameNodes_.begin(), frameNodes_.end(), node) != frameNodes_.end();
}

}  // namespace editor
