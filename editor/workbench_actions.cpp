// The workbench's commands and controls: one QAction per command with its
// shortcut, the buttons that show them, the canvas, and updateActions(), the
// one place that enables them after a change of state.
#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <array>
#include <tuple>

#include "editor/workbench.h"
#include "editor/workbenchcanvas.h"

namespace editor {

namespace {

// A command of the window: its text, its shortcuts (the window's own,
// whatever has focus inside it) and what it does.
QAction* addCommand(QWidget* window, const QString& text, std::initializer_list<QKeySequence> keys,
                    std::function<void()> run) {
  // The window owns the action as its parent, so callers need to keep the returned pointer only
  // when they enable, check or label it later.
  auto* action = new QAction(text, window);
  action->setShortcuts(QList<QKeySequence>(keys));
  action->setShortcutContext(Qt::WindowShortcut);
  // The window is the connection's context, and the lambda takes no argument, so the checked flag
  // that triggered carries is dropped.
  QObject::connect(action, &QAction::triggered, window, [run = std::move(run)] { run(); });
  // A shortcut works only once its action is added to a widget; the shifts and selection commands
  // have no button, so this is their one way to be reached.
  window->addAction(action);
  return action;
}

// A button showing action, which keeps the keys on the picture.
QToolButton* commandButton(QWidget* parent, const char* name, QAction* action) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  // The button takes its text, tooltip, checked and enabled state from the action and follows
  // later changes, so updateActions() need not touch it.
  b->setDefaultAction(action);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

// Fills toolActions_ first, then the edit and view commands. It has to run before createToolsRow()
// and createFramesRow(), which put these actions on buttons. The other way round there is no need:
// onion_ is read only when its command is triggered.
void Workbench::createActions() {
  // The order must be that of ToolKind, because the index is cast to Tool below: entry 3,
  // "filled", becomes Tool::FilledRectangle.
  const std::array<std::tuple<QString, QString, QKeySequence>, 6> toolList{{
      {QStringLiteral("pen"), QStringLiteral("Pen (P)"), Qt::Key_P},
      {QStringLiteral("line"), QStringLiteral("Line (L)"), Qt::Key_L},
      {QStringLiteral("rectangle"), QStringLiteral("Rectangle (R)"), Qt::Key_R},
      {QStringLiteral("filled"), QStringLiteral("Filled rectangle (Shift+R)"),
       Qt::SHIFT | Qt::Key_R},
      {QStringLiteral("fill"), QStringLiteral("Flood fill (B)"), Qt::Key_B},
      {QStringLiteral("select"), QStringLiteral("Select (S)"), Qt::Key_S},
  }};
  // An action group is exclusive by default, so checking one tool unchecks the one before.
  auto* group = new QActionGroup(this);
  for (size_t i = 0; i < toolList.size(); ++i) {
    const auto& [text, tip, key] = toolList[i];
    const Tool tool = Tool(i);
    QAction* action = addCommand(this, text, {key}, [this, tool] { setTool(tool); });
    action->setToolTip(tip);
    action->setCheckable(true);
    // Checking by code emits toggled but not triggered, so setTool() does not run here, nor when
    // updateActions() checks the current tool.
    action->setChecked(tool == Tool::Pen);
    group->addAction(action);
    toolActions_.push_back(action);
  }
  createEditActions();
  createViewActions();
}

void Workbench::createEditActions() {
  // Wraps a whole-picture operation as the function a command runs. Text and operation are held by
  // value, since the returned lambda outlives this call, and edit() makes one undo step of each
  // run.
  auto whole = [this](const QString& text, std::function<void(Picture&)> operation) {
    return [this, text, operation = std::move(operation)] { edit(text, operation); };
  };
  // The object names of this command and the two mirrors are what createToolsRow() looks them up
  // by; change them in both places.
  addCommand(this, QStringLiteral("invert"), {Qt::Key_I},
             whole(QStringLiteral("invert"), [](Picture& p) { p.invert(); }))
      ->setObjectName(QStringLiteral("actInvertPicture"));
  addCommand(this, QStringLiteral("mirror |"), {Qt::Key_H},
             whole(QStringLiteral("mirror"), [](Picture& p) { p.mirrorHorizontally(); }))
      ->setObjectName(QStringLiteral("actMirrorH"));
  addCommand(this, QStringLiteral("mirror -"), {Qt::Key_V},
             whole(QStringLiteral("mirror"), [](Picture& p) { p.mirrorVertically(); }))
      ->setObjectName(QStringLiteral("actMirrorV"));
  // Each arrow makes two commands from one direction: with Shift it shifts the whole picture,
  // alone it moves the selection. y grows downwards, so Up is (0, -1).
  const std::array<std::tuple<Qt::Key, int, int>, 4> arrows{
      {{Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Down, 0, 1}}};
  for (const auto& arrow : arrows) {
    // Plain copies: clang 14 lets no lambda capture a structured binding.
    const Qt::Key key = std::get<0>(arrow);
    const int dx = std::get<1>(arrow), dy = std::get<2>(arrow);
    addCommand(this, QStringLiteral("shift"), {Qt::SHIFT | key},
               whole(QStringLiteral("shift"), [dx, dy](Picture& p) { p.shift(dx, dy); }));
    // Being in selectionActions_ switches the command off while nothing is selected, and a
    // disabled action does not answer its shortcut.
    selectionActions_.push_back(addCommand(this, QStringLiteral("move selection"), {key},
                                           [this, dx, dy] { moveSelection(dx, dy); }));
  }
  // The counterpart of whole for the selection: the rectangle is not captured here but handed over
  // by editSelection() at each run, so the command acts on the selection of that moment.
  auto onSelection = [this](const QString& text, std::function<void(Picture&, PixelRect)> op) {
    return [this, text, op = std::move(op)] { editSelection(text, op); };
  };
  auto clear = [](Picture& p, PixelRect s) { p.fill(s, false); };
  auto fill = [](Picture& p, PixelRect s) { p.fill(s, true); };
  auto invert = [](Picture& p, PixelRect s) { p.invert(s); };
  selectionActions_.push_back(addCommand(this, QStringLiteral("clear"), {Qt::Key_Delete},
                                         onSelection(QStringLiteral("clear"), clear)));
  selectionActions_.push_back(addCommand(this, QStringLiteral("fill"), {Qt::Key_Insert},
                                         onSelection(QStringLiteral("fill"), fill)));
  selectionActions_.push_back(addCommand(this, QStringLiteral("invert selection"),
                                         {Qt::CTRL | Qt::Key_I},
                                         onSelection(QStringLiteral("invert"), invert)));
  // Not one of selectionActions_, so it stays enabled with nothing selected and then merely
  // refreshes. Dropping the selection changes no pixel and records no undo step.
  addCommand(this, QStringLiteral("drop selection"), {Qt::Key_Escape}, [this] {
    selection_.reset();
    refresh();
  });
  // The comparison is checked when the command runs, because updateActions() enables undo and redo
  // by the state of the stack alone.
  undo_ = addCommand(this, QStringLiteral("undo"), {Qt::CTRL | Qt::Key_Z}, [this] {
    if (!refuseWhileComparing()) undoStack()->undo();
  });
  redo_ = addCommand(this, QStringLiteral("redo"),
                     {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}, [this] {
                       if (!refuseWhileComparing()) undoStack()->redo();
                     });
  addCommand(this, QStringLiteral("copy"), {Qt::CTRL | Qt::Key_C}, [this] { copyToClipboard(); });
  addCommand(this, QStringLiteral("paste"), {Qt::CTRL | Qt::Key_V},
             [this] { pasteFromClipboard(); });
  // Qt tells the main Return key from Enter on the keypad, so both are listed.
  addCommand(this, QStringLiteral("Apply"), {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter},
             [this] { apply(); });
}

void Workbench::createViewActions() {
  // Ctrl+plus typed with Shift (as on a US keyboard) matches Ctrl++ too;
  // a second shortcut with Shift would make the key ambiguous there.
  addCommand(this, QStringLiteral("zoom in"), {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal},
             [this] { zoomStep(1); });
  addCommand(this, QStringLiteral("zoom out"), {Qt::CTRL | Qt::Key_Minus},
             [this] { zoomStep(-1); });
  // The command itself does nothing: triggering a checkable action flips its check, and the
  // toggled handler below does the work, whether the key or the button caused it.
  compare_ = addCommand(this, QStringLiteral("compare"), {Qt::SHIFT | Qt::Key_C}, [] {});
  compare_->setToolTip(QStringLiteral("Show the fullflash's bytes (hold C, or Shift+C)"));
  compare_->setCheckable(true);
  connect(compare_, &QAction::toggled, this, [this](bool on) {
    // Kept apart from compareHeld_, so that letting go of C need not end a comparison switched on
    // here; comparing() is true while either is set.
    compareToggled_ = on;
    refresh();
    updateStatus(std::nullopt);
  });
  addCommand(this, QStringLiteral("previous frame"), {Qt::Key_PageUp}, [this] { stepFrame(-1); });
  addCommand(this, QStringLiteral("next frame"), {Qt::Key_PageDown}, [this] { stepFrame(1); });
  // Flips the check box rather than a flag, so key and mouse take the same path through the box's
  // toggled signal.
  addCommand(this, QStringLiteral("onion skin"), {Qt::Key_O},
             [this] { onion_->setChecked(!onion_->isChecked()); });
  play_ = addCommand(this, QStringLiteral("play"), {Qt::Key_Space}, [this] { togglePlay(); });
  play_->setToolTip(QStringLiteral("Play (Space)"));
}

QLayout* Workbench::createToolsRow() {
  auto* tools = new QHBoxLayout;
  // In the order of toolActions_, and with a name for each of its entries, since the loop below
  // runs to toolActions_.size().
  const char* const toolNames[] = {"toolPen",  "toolLine",  "toolRectangle", "toolFilledRectangle",
                                   "toolFill", "toolSelect"};
  for (size_t i = 0; i < toolActions_.size(); ++i)
    tools->addWidget(commandButton(this, toolNames[i], toolActions_[i]));
  tools->addSpacing(12);
  const std::array<std::tuple<const char*, const char*, QString>, 3> edits{{
      {"cmdInvertPicture", "actInvertPicture", QStringLiteral("Invert (I)")},
      {"cmdMirrorH", "actMirrorH", QStringLiteral("Mirror horizontally (H)")},
      {"cmdMirrorV", "actMirrorV", QStringLiteral("Mirror vertically (V)")},
  }};
  for (const auto& [button, action, tip] : edits) {
    // Finds the action by the name createEditActions() gave it, so that must have run before.
    auto* a = findChild<QAction*>(QString::fromLatin1(action));
    a->setToolTip(tip);
    tools->addWidget(commandButton(this, button, a));
  }
  tools->addSpacing(12);
  tools->addWidget(commandButton(this, "chkCompare", compare_));
  tools->addStretch(1);
  auto* applyButton = new QPushButton(QStringLiteral("Apply"), this);
  applyButton->setObjectName(QStringLiteral("cmdApply"));
  applyButton->setFocusPolicy(Qt::NoFocus);
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  auto* revertButton = new QPushButton(QStringLiteral("Revert"), this);
  revertButton->setObjectName(QStringLiteral("cmdRevert"));
  revertButton->setFocusPolicy(Qt::NoFocus);
  // Among the controls built here, Revert has this button alone: no action and no shortcut.
  connect(revertButton, &QPushButton::clicked, this, [this] { revert(); });
  tools->addWidget(revertButton);
  tools->addWidget(applyButton);
  return tools;
}

// Needs play_ from createViewActions(). canvas_ may still be null here, as it is used only in a
// handler that runs later.
QLayout* Workbench::createFramesRow() {
  auto* framesRow = new QHBoxLayout;
  frameLabel_ = new QLabel(this);
  frameLabel_->setObjectName(QStringLiteral("lblFrame"));
  framesRow->addWidget(frameLabel_);
  onion_ = new QCheckBox(QStringLiteral("onion skin"), this);
  onion_->setObjectName(QStringLiteral("chkOnion"));
  onion_->setFocusPolicy(Qt::NoFocus);
  // The handler stores nothing: the box itself holds the state, and a change only calls for a
  // refresh.
  connect(onion_, &QCheckBox::toggled, this, [this] { refresh(); });
  framesRow->addWidget(onion_);
  framesRow->addWidget(new QLabel(QStringLiteral("ms per frame"), this));
  frameTime_ = new QSpinBox(this);
  frameTime_->setObjectName(QStringLiteral("spinFrameTime"));
  // From 100 frames a second (10 ms) down to one in ten seconds; the initial 200 ms gives five a
  // second. That value is set before valueChanged is connected, so it does not reach player_ here.
  frameTime_->setRange(10, 10000);
  frameTime_->setValue(200);
  framesRow->addWidget(frameTime_);
  framesRow->addWidget(commandButton(this, "cmdPlay", play_));
  framesRow->addSpacing(12);
  zoomLabel_ = new QLabel(this);
  zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
  framesRow->addWidget(zoomLabel_);
  framesRow->addStretch(1);
  unapplied_ = new QLabel(QStringLiteral("edits not applied"), this);
  unapplied_->setObjectName(QStringLiteral("lblUnapplied"));
  // Hidden explicitly, because a child widget otherwise appears together with its window.
  unapplied_->setHidden(true);
  framesRow->addWidget(unapplied_);

  player_ = new QTimer(this);
  player_->setObjectName(QStringLiteral("framePlayer"));
  // Qt's default coarse timer may be off by 5 percent, 10 ms at the initial rate; a precise one
  // aims at the millisecond.
  player_->setTimerType(Qt::PreciseTimer);
  // A new rate takes effect while playing, from the next frame on.
  connect(frameTime_, &QSpinBox::valueChanged, player_,
          [this](int ms) { player_->setInterval(ms); });
  // Return in the box hands the keys back to the picture (Page Up / Page
  // Down would otherwise step the box).
  connect(frameTime_, &QSpinBox::editingFinished, this, [this] {
    // editingFinished also comes when the box loses focus. Then hasFocus() is false and the focus
    // stays where the user put it; only Return, with the box still focused, moves it to the
    // canvas.
    if (frameTime_->hasFocus()) canvas_->setFocus();
  });
  connect(player_, &QTimer::timeout, this, [this] {
    // Wraps from the last frame to the first: with three frames, 2 becomes (2 + 1) % 3 = 0.
    // frames_ must not be empty.
    current_ = (current_ + 1) % int(frames_.size());
    refresh();
  });
  return framesRow;
}

void Workbench::createCanvas(QBoxLayout* layout) {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("workbenchScroll"));
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  // The canvas calls this at each paint and for each mouse position, so it gets the current state
  // without being told of changes. The pointers lead into the workbench's own pictures and are
  // meant for that one call. A shape being dragged takes the place of the shown picture.
  canvas_ = new WorkbenchCanvas([this] {
    return CanvasScene{preview_ ? &*preview_ : &shownPicture(), onionPicture(), selection_, zoom_};
  });
  connect(canvas_, &WorkbenchCanvas::pressed, this, &Workbench::canvasPressed);
  connect(canvas_, &WorkbenchCanvas::moved, this, &Workbench::canvasMoved);
  connect(canvas_, &WorkbenchCanvas::released, this, &Workbench::canvasReleased);
  connect(canvas_, &WorkbenchCanvas::left, this, [this] { updateStatus(std::nullopt); });
  // The scroll area takes ownership of the canvas, which was made without a parent.
  scroll_->setWidget(canvas_);
  // The canvas keeps its own size instead of being stretched to the viewport: a larger one gets
  // scroll bars, a smaller one is centred.
  scroll_->setWidgetResizable(false);
  layout->addWidget(scroll_, 1);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("workbenchStatus"));
  layout->addWidget(status_);
  // The margin around a small picture belongs to the viewport, not the canvas, so eventFilter()
  // has to watch both.
  for (QObject* o : std::initializer_list<QObject*>{canvas_, scroll_, scroll_->viewport()})
    o->installEventFilter(this);
}

// Uses the actions and the controls of the frames row without a check, so it may run only after
// they are built.
void Workbench::updateActions() {
  for (QAction* action : selectionActions_) action->setEnabled(selection_.has_value());
  undo_->setEnabled(undoStack()->canUndo());
  redo_->setEnabled(undoStack()->canRedo());
  // With a single frame there is no previous one to show and nothing to play.
  const bool animated = frames_.size() > 1;
  for (QWidget* w : std::initializer_list<QWidget*>{onion_, frameTime_}) w->setEnabled(animated);
  play_->setEnabled(animated);
  toolActions_[size_t(tool_)]->setChecked(true);
}

}  // namespace editor
