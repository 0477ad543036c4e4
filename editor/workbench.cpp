#include "workbench.h"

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
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "imageio.h"
#include "labeltext.h"
#include "mathconv.h"
#include "pictureimage.h"
#include "session.h"
#include "ui/prompter.h"

namespace editor {

namespace {

// The zooms that Ctrl+plus, Ctrl+minus and the wheel step through.
constexpr std::array<int, 13> kZoomSteps{1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};
// The canvas area the first zoom is chosen for.
constexpr QSize kStartArea(640, 448);

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QString labelOf(const Session& session, int node) {
  return QString::fromStdString(core::labelText(session.tree().node(node).text));
}

}  // namespace

struct Workbench::Frame {
  int node = 0;
  Picture picture;
  std::optional<Picture> original;  // the fullflash's bytes at the last search
  uint64_t offset = 0;
  std::unique_ptr<QUndoStack> undo = std::make_unique<QUndoStack>();
};

namespace {

class PictureEdit : public QUndoCommand {
 public:
  PictureEdit(std::function<void(const Picture&)> set, const QString& text, Picture before,
              Picture after)
      : QUndoCommand(text),
        set_(std::move(set)),
        before_(std::move(before)),
        after_(std::move(after)) {}
  void redo() override { set_(after_); }
  void undo() override { set_(before_); }

 private:
  std::function<void(const Picture&)> set_;
  Picture before_, after_;
};

}  // namespace

// The zoomed picture; the mouse draws with the workbench's tool.
class WorkbenchCanvas : public QWidget {
 public:
  explicit WorkbenchCanvas(Workbench& bench) : bench_(bench) {
    setObjectName(QStringLiteral("workbenchCanvas"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  // Picture pixel under a canvas point (may lie outside the picture).
  QPoint pixelAt(QPoint pos) const {
    return {floorDiv(pos.x(), bench_.zoom_), floorDiv(pos.y(), bench_.zoom_)};
  }
  // The shape being dragged, drawn over the picture until the button is let go.
  const std::optional<Picture>& preview() const { return preview_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const Picture& shown = preview_ ? *preview_ : bench_.shownPicture();
    renderCanvas(shown, bench_.onionPicture(), bench_.zoom_, event->rect(), buffer_);
    painter.drawImage(event->rect().topLeft(), buffer_);
    if (bench_.selection_) {
      const PixelRect& s = *bench_.selection_;
      const int z = bench_.zoom_;
      painter.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRect(s.x * z, s.y * z, s.width * z - 1, s.height * z - 1));
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    if (button_ != Qt::NoButton) return;  // one drag at a time
    if (bench_.refuseWhileComparing()) return;
    button_ = event->button();
    const bool black = button_ == Qt::LeftButton;
    const QPoint p = pixelAt(event->position().toPoint());
    start_ = last_ = p;
    before_ = bench_.picture();
    Picture& picture = bench_.frame().picture;
    switch (bench_.tool_) {
      case Workbench::Tool::Pen:
        picture.setPixel(p.x(), p.y(), black);
        break;
      case Workbench::Tool::Line:
      case Workbench::Tool::Rectangle:
      case Workbench::Tool::FilledRectangle:
        drawShape(p);
        break;
      case Workbench::Tool::Fill: {
        Picture after = picture;
        if (after.floodFill(p.x(), p.y(), black) > 0)
          bench_.pushEdit(QStringLiteral("fill"), before_, after);
        button_ = Qt::NoButton;
        break;
      }
      case Workbench::Tool::Select:
        moving_ = bench_.selection_ && p.x() >= bench_.selection_->x &&
                  p.y() >= bench_.selection_->y &&
                  p.x() < bench_.selection_->x + bench_.selection_->width &&
                  p.y() < bench_.selection_->y + bench_.selection_->height;
        if (moving_)
          lifted_ = *bench_.selection_;
        else
          bench_.selection_ = clipped(PixelRect::spanning(p.x(), p.y(), p.x(), p.y()));
        break;
    }
    bench_.refresh();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = pixelAt(event->position().toPoint());
    bench_.updateStatus(p);
    if (button_ == Qt::NoButton || p == last_) return;
    const bool black = button_ == Qt::LeftButton;
    Picture& picture = bench_.frame().picture;
    switch (bench_.tool_) {
      case Workbench::Tool::Pen:
        picture.drawLine(last_.x(), last_.y(), p.x(), p.y(), black);
        break;
      case Workbench::Tool::Line:
      case Workbench::Tool::Rectangle:
      case Workbench::Tool::FilledRectangle:
        drawShape(p);
        break;
      case Workbench::Tool::Fill:
        break;
      case Workbench::Tool::Select:
        if (moving_) {
          picture = before_;
          picture.move(lifted_, p.x() - start_.x(), p.y() - start_.y());
          PixelRect moved = lifted_;
          moved.x += p.x() - start_.x();
          moved.y += p.y() - start_.y();
          bench_.selection_ = clipped(moved);
        } else {
          bench_.selection_ = clipped(PixelRect::spanning(start_.x(), start_.y(), p.x(), p.y()));
        }
        break;
    }
    last_ = p;
    bench_.refresh();
  }

  void leaveEvent(QEvent*) override { bench_.updateStatus(std::nullopt); }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != button_) return;
    button_ = Qt::NoButton;
    switch (bench_.tool_) {
      case Workbench::Tool::Pen:
        bench_.pushEdit(QStringLiteral("pen"), before_, bench_.picture());
        break;
      case Workbench::Tool::Line:
      case Workbench::Tool::Rectangle:
      case Workbench::Tool::FilledRectangle:
        if (preview_) {
          Picture after = *preview_;
          preview_.reset();
          bench_.pushEdit(bench_.tool_ == Workbench::Tool::Line ? QStringLiteral("line")
                                                                : QStringLiteral("rectangle"),
                          before_, after);
        }
        break;
      case Workbench::Tool::Fill:
        break;
      case Workbench::Tool::Select:
        if (moving_ && !(bench_.picture() == before_))
          bench_.pushEdit(QStringLiteral("move selection"), before_, bench_.picture());
        moving_ = false;
        break;
    }
    bench_.refresh();
  }

 private:
  std::optional<PixelRect> clipped(PixelRect rect) const {
    const PixelRect bounds = bench_.picture().bounds();
    const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.width, bounds.width);
    const int bottom = std::min(rect.y + rect.height, bounds.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return PixelRect{left, top, right - left, bottom - top};
  }

  void drawShape(QPoint to) {
    const bool black = button_ == Qt::LeftButton;
    preview_ = before_;
    if (bench_.tool_ == Workbench::Tool::Line)
      preview_->drawLine(start_.x(), start_.y(), to.x(), to.y(), black);
    else
      preview_->drawRect(PixelRect::spanning(start_.x(), start_.y(), to.x(), to.y()), black,
                         bench_.tool_ == Workbench::Tool::FilledRectangle);
  }

  Workbench& bench_;
  Qt::MouseButton button_ = Qt::NoButton;
  QPoint start_, last_;
  Picture before_;
  std::optional<Picture> preview_;
  bool moving_ = false;
  PixelRect lifted_;
  QImage buffer_;
};

Workbench::Workbench(Session& session, ui::Prompter& prompter, int node,
                     std::function<bool()> mayChange, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      prompter_(prompter),
      mayChange_(std::move(mayChange)) {
  setObjectName(QStringLiteral("Workbench"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  frameNodes_ = session_.frames(node);
  if (frameNodes_.empty()) frameNodes_ = {node};
  for (int n : frameNodes_) {
    auto frame = std::make_unique<Frame>();
    frame->node = n;
    const core::DetectEntry& row = session_.table().row(n);
    const std::string bytes = session_.elementBytes(n).value_or(std::string());
    frame->picture = Picture::fromBytes(bytes, row.intZeilenumbruch).value_or(Picture());
    loadOriginal(*frame);
    if (n == node) current_ = int(frames_.size());
    connect(frame->undo.get(), &QUndoStack::indexChanged, this, [this] { updateTitle(); });
    frames_.push_back(std::move(frame));
  }

  // The controls lie on a body of their own, which a screen too small for
  // them lets scroll (fitScreen).
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("workbenchBody"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body_);
  auto* layout = new QVBoxLayout(body_);
  auto* tools = new QHBoxLayout;
  auto toolButton = [&](const char* name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    tools->addWidget(b);
    return b;
  };
  const std::array<std::tuple<const char*, QString, QString, Tool>, 6> toolList{{
      {"toolPen", QStringLiteral("pen"), QStringLiteral("Pen (P)"), Tool::Pen},
      {"toolLine", QStringLiteral("line"), QStringLiteral("Line (L)"), Tool::Line},
      {"toolRectangle", QStringLiteral("rectangle"), QStringLiteral("Rectangle (R)"),
       Tool::Rectangle},
      {"toolFilledRectangle", QStringLiteral("filled"),
       QStringLiteral("Filled rectangle (Shift+R)"), Tool::FilledRectangle},
      {"toolFill", QStringLiteral("fill"), QStringLiteral("Flood fill (B)"), Tool::Fill},
      {"toolSelect", QStringLiteral("select"), QStringLiteral("Select (S)"), Tool::Select},
  }};
  for (const auto& [name, text, tip, tool] : toolList) {
    QToolButton* b = toolButton(name, text, tip);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setChecked(tool == Tool::Pen);
    const Tool chosen = tool;
    connect(b, &QToolButton::clicked, this, [this, chosen] { setTool(chosen); });
  }
  tools->addSpacing(12);
  connect(toolButton("cmdInvertPicture", QStringLiteral("invert"), QStringLiteral("Invert (I)")),
          &QToolButton::clicked, this,
          [this] { edit(QStringLiteral("invert"), [](Picture& p) { p.invert(); }); });
  connect(toolButton("cmdMirrorH", QStringLiteral("mirror |"),
                     QStringLiteral("Mirror horizontally (H)")),
          &QToolButton::clicked, this,
          [this] { edit(QStringLiteral("mirror"), [](Picture& p) { p.mirrorHorizontally(); }); });
  connect(
      toolButton("cmdMirrorV", QStringLiteral("mirror -"), QStringLiteral("Mirror vertically (V)")),
      &QToolButton::clicked, this,
      [this] { edit(QStringLiteral("mirror"), [](Picture& p) { p.mirrorVertically(); }); });
  tools->addSpacing(12);
  QToolButton* compare =
      toolButton("chkCompare", QStringLiteral("compare"),
                 QStringLiteral("Show the fullflash's bytes (hold C, or Shift+C)"));
  compare->setCheckable(true);
  connect(compare, &QToolButton::toggled, this, [this](bool on) {
    compareToggled_ = on;
    refresh();
    updateStatus(std::nullopt);
  });
  tools->addStretch(1);
  auto* applyButton = new QPushButton(QStringLiteral("Apply"), this);
  applyButton->setObjectName(QStringLiteral("cmdApply"));
  applyButton->setFocusPolicy(Qt::NoFocus);
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  auto* revertButton = new QPushButton(QStringLiteral("Revert"), this);
  revertButton->setObjectName(QStringLiteral("cmdRevert"));
  revertButton->setFocusPolicy(Qt::NoFocus);
  connect(revertButton, &QPushButton::clicked, this, [this] { revert(); });
  tools->addWidget(revertButton);
  tools->addWidget(applyButton);
  layout->addLayout(tools);

  auto* framesRow = new QHBoxLayout;
  frameLabel_ = new QLabel(this);
  frameLabel_->setObjectName(QStringLiteral("lblFrame"));
  framesRow->addWidget(frameLabel_);
  onion_ = new QCheckBox(QStringLiteral("onion skin"), this);
  onion_->setObjectName(QStringLiteral("chkOnion"));
  onion_->setFocusPolicy(Qt::NoFocus);
  connect(onion_, &QCheckBox::toggled, this, [this] { refresh(); });
  framesRow->addWidget(onion_);
  framesRow->addWidget(new QLabel(QStringLiteral("ms per frame"), this));
  frameTime_ = new QSpinBox(this);
  frameTime_->setObjectName(QStringLiteral("spinFrameTime"));
  frameTime_->setRange(10, 10000);
  frameTime_->setValue(200);
  framesRow->addWidget(frameTime_);
  QToolButton* play = toolButton("cmdPlay", QStringLiteral("play"), QStringLiteral("Play (Space)"));
  tools->removeWidget(play);
  framesRow->addWidget(play);
  framesRow->addSpacing(12);
  zoomLabel_ = new QLabel(this);
  zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
  framesRow->addWidget(zoomLabel_);
  framesRow->addStretch(1);
  unapplied_ = new QLabel(QStringLiteral("edits not applied"), this);
  unapplied_->setObjectName(QStringLiteral("lblUnapplied"));
  unapplied_->setHidden(true);
  framesRow->addWidget(unapplied_);
  connect(play, &QToolButton::clicked, this, [this] { togglePlay(); });
  const bool animated = frames_.size() > 1;
  for (QWidget* w : std::initializer_list<QWidget*>{onion_, frameTime_, play})
    w->setEnabled(animated);
  layout->addLayout(framesRow);

  player_ = new QTimer(this);
  player_->setObjectName(QStringLiteral("framePlayer"));
  player_->setTimerType(Qt::PreciseTimer);
  // A new rate takes effect while playing, from the next frame on.
  connect(frameTime_, &QSpinBox::valueChanged, player_,
          [this](int ms) { player_->setInterval(ms); });
  // Return in the box hands the keys back to the picture (Page Up / Page
  // Down would otherwise step the box).
  connect(frameTime_, &QSpinBox::editingFinished, this, [this] {
    if (frameTime_->hasFocus()) canvas_->setFocus();
  });
  connect(player_, &QTimer::timeout, this, [this] {
    current_ = (current_ + 1) % int(frames_.size());
    refresh();
  });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("workbenchScroll"));
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  canvas_ = new WorkbenchCanvas(*this);
  scroll_->setWidget(canvas_);
  scroll_->setWidgetResizable(false);
  layout->addWidget(scroll_, 1);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("workbenchStatus"));
  layout->addWidget(status_);
  for (QObject* o : std::initializer_list<QObject*>{canvas_, scroll_, scroll_->viewport()})
    o->installEventFilter(this);

  // The largest zoom at which the whole picture fits the first view.
  const Picture& p = picture();
  int start = kMinZoom;
  for (int z : kZoomSteps)
    if (p.width() * z <= kStartArea.width() && p.height() * z <= kStartArea.height()) start = z;
  zoom_ = start;
  canvas_->resize(std::max(1, p.width() * zoom_), std::max(1, p.height() * zoom_));
  resize(kStartArea + QSize(60, 110));
  canvas_->setFocus();
  updateTitle();
  updateStatus(std::nullopt);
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

bool Workbench::hasUnappliedEdits() const {
  return std::any_of(frames_.begin(), frames_.end(), [this](const std::unique_ptr<Frame>& f) {
    return session_.elementBytes(f->node) != f->picture.toBytes();
  });
}

const Picture& Workbench::shownPicture() const {
  if (comparing() && frame().original) return *frame().original;
  return frame().picture;
}

const Picture* Workbench::onionPicture() const {
  if (!onion_->isChecked() || current_ == 0 || comparing()) return nullptr;
  return &frames_[size_t(current_ - 1)]->picture;
}

void Workbench::pushEdit(const QString& text, Picture before, Picture after, bool) {
  if (before == after) return;
  Frame* target = &frame();
  target->undo->push(new PictureEdit(
      [this, target](const Picture& p) {
        target->picture = p;
        refresh();
      },
      text, std::move(before), std::move(after)));
}

void Workbench::edit(const QString& text, const std::function<void(Picture&)>& operation) {
  if (refuseWhileComparing()) return;
  Picture after = picture();
  operation(after);
  pushEdit(text, picture(), std::move(after));
}

void Workbench::setTool(Tool tool) {
  tool_ = tool;
  static const char* const names[] = {
      "toolPen", "toolLine", "toolRectangle", "toolFilledRectangle", "toolFill", "toolSelect"};
  if (auto* b = findChild<QToolButton*>(QString::fromLatin1(names[int(tool)]))) b->setChecked(true);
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

void Workbench::stepFrame(int step) {
  const int next = std::clamp(current_ + step, 0, int(frames_.size()) - 1);
  if (next == current_) return;
  current_ = next;
  selection_.reset();
  refresh();
}

void Workbench::togglePlay() {
  if (frames_.size() < 2) return;
  if (player_->isActive()) {
    player_->stop();
  } else {
    player_->start(frameTime_->value());
  }
  if (auto* play = findChild<QToolButton*>(QStringLiteral("cmdPlay")))
    play->setText(player_->isActive() ? QStringLiteral("stop") : QStringLiteral("play"));
}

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
  updateTitle();
  emit elementChanged(f.node);
  return true;
}

bool Workbench::revert() {
  Frame& f = frame();
  if (!f.original || (mayChange_ && !mayChange_())) return false;
  pushEdit(QStringLiteral("revert"), f.picture, *f.original);
  if (session_.revert(f.node)) emit elementChanged(f.node);
  updateTitle();
  return true;
}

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
  f.original.reset();
  if (const std::optional<std::string> original = session_.searchedBytes(f.node))
    f.original = Picture::fromBytes(*original, row.intZeilenumbruch);
  const std::string& found = row.strGefunden;
  f.offset = found.size() > 2 && found.rfind("0x", 0) == 0
                 ? std::strtoull(found.c_str() + 2, nullptr, 16)
                 : 0;
}

void Workbench::reloadFrame(int node) {
  for (const std::unique_ptr<Frame>& f : frames_) {
    if (f->node != node) continue;
    const std::optional<std::string> bytes = session_.elementBytes(node);
    if (!bytes) return;
    const std::optional<Picture> now =
        Picture::fromBytes(*bytes, session_.table().row(node).intZeilenumbruch);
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
    deleteLater();
    return;
  }
  const int shownNode = node();
  for (size_t i = frames_.size(); i-- > 0;)
    if (std::find(lostNodes.begin(), lostNodes.end(), frames_[i]->node) != lostNodes.end()) {
      frames_[i]->undo->disconnect(this);
      frames_.erase(frames_.begin() + std::ptrdiff_t(i));
    }
  frameNodes_.clear();
  current_ = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    frameNodes_.push_back(frames_[i]->node);
    if (frames_[i]->node == shownNode) current_ = int(i);
  }
  const bool animated = frames_.size() > 1;
  onion_->setEnabled(animated);
  frameTime_->setEnabled(animated);
  if (auto* play = findChild<QToolButton*>(QStringLiteral("cmdPlay"))) play->setEnabled(animated);
  selection_.reset();
  refresh();
  updateStatus(std::nullopt);
}

void Workbench::fitScreen(QSize room) {
  const QSize need = minimumSizeHint();
  if (page_ != nullptr || (need.width() <= room.width() && need.height() <= room.height())) return;
  page_ = new QScrollArea(this);
  page_->setObjectName(QStringLiteral("workbenchPage"));
  page_->setFrameShape(QFrame::NoFrame);
  page_->setFocusPolicy(Qt::NoFocus);
  page_->setWidgetResizable(true);
  layout()->removeWidget(body_);
  page_->setWidget(body_);
  layout()->addWidget(page_);
  resize(size().boundedTo(room));
}

bool Workbench::refuseWhileComparing() {
  if (!comparing()) return false;
  updateStatus(std::nullopt);
  return true;
}

void Workbench::setZoom(int zoom, std::optional<QPoint> anchor) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  QScrollBar* h = scroll_->horizontalScrollBar();
  QScrollBar* v = scroll_->verticalScrollBar();
  const QPoint at = anchor.value_or(scroll_->viewport()->rect().center());
  // The canvas point under the anchor, in picture pixels.
  const QPoint canvasAt = canvas_->mapFrom(scroll_->viewport(), at);
  const double px = double(canvasAt.x()) / zoom_, py = double(canvasAt.y()) / zoom_;
  zoom_ = zoom;
  canvas_->resize(std::max(1, picture().width() * zoom_), std::max(1, picture().height() * zoom_));
  // The scroll bars take the new size from the canvas's resize event.
  QApplication::sendPostedEvents(canvas_, QEvent::Resize);
  h->setValue(int(std::lround(px * zoom_)) - at.x());
  v->setValue(int(std::lround(py * zoom_)) - at.y());
  refresh();
}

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
  unapplied_->setHidden(session_.elementBytes(node()) == picture().toBytes());
}

void Workbench::updateStatus(std::optional<QPoint> pixel) {
  const Picture& p = picture();
  QString text;
  if (comparing())
    text = QStringLiteral("comparing with the fullflash: drawing is off until you stop   ");
  if (pixel && p.contains(pixel->x(), pixel->y())) {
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

void Workbench::refresh() {
  const QSize size(std::max(1, picture().width() * zoom_), std::max(1, picture().height() * zoom_));
  if (canvas_->size() != size) canvas_->resize(size);
  updateTitle();
  canvas_->update();
}

// ------------------------------------------------------------------- keys

void Workbench::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrl = mods == Qt::ControlModifier, shift = mods == Qt::ShiftModifier;
  const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
  const bool plain = mods == Qt::NoModifier;
  const int key = event->key();
  auto zoomStep = [this](int direction) {
    auto it = std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
    int index = it == kZoomSteps.end() ? 0 : int(it - kZoomSteps.begin());
    index = std::clamp(index + direction, 0, int(kZoomSteps.size()) - 1);
    setZoom(kZoomSteps[size_t(index)]);
  };
  auto onSelection = [this](const QString& text, auto operation) {
    if (!selection_) return;
    const PixelRect s = *selection_;
    edit(text, [&](Picture& p) { operation(p, s); });
  };
  if (plain && key == Qt::Key_P)
    setTool(Tool::Pen);
  else if (plain && key == Qt::Key_L)
    setTool(Tool::Line);
  else if (plain && key == Qt::Key_R)
    setTool(Tool::Rectangle);
  else if (shift && key == Qt::Key_R)
    setTool(Tool::FilledRectangle);
  else if (plain && key == Qt::Key_B)
    setTool(Tool::Fill);
  else if (plain && key == Qt::Key_S)
    setTool(Tool::Select);
  else if (plain && key == Qt::Key_I)
    edit(QStringLiteral("invert"), [](Picture& p) { p.invert(); });
  else if (plain && key == Qt::Key_H)
    edit(QStringLiteral("mirror"), [](Picture& p) { p.mirrorHorizontally(); });
  else if (plain && key == Qt::Key_V)
    edit(QStringLiteral("mirror"), [](Picture& p) { p.mirrorVertically(); });
  else if (shift && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                     key == Qt::Key_Down)) {
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    edit(QStringLiteral("shift"), [dx, dy](Picture& p) { p.shift(dx, dy); });
  } else if (plain && selection_ &&
             (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
              key == Qt::Key_Down)) {
    if (refuseWhileComparing()) return;
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    const PixelRect s = *selection_;
    edit(QStringLiteral("move selection"), [&](Picture& p) { p.move(s, dx, dy); });
    PixelRect moved{s.x + dx, s.y + dy, s.width, s.height};
    const int left = std::max(moved.x, 0), top = std::max(moved.y, 0);
    const int right = std::min(moved.x + moved.width, picture().width());
    const int bottom = std::min(moved.y + moved.height, picture().height());
    if (right > left && bottom > top)
      selection_ = PixelRect{left, top, right - left, bottom - top};
    else
      selection_.reset();
    refresh();
  } else if (plain && key == Qt::Key_Delete)
    onSelection(QStringLiteral("clear"), [](Picture& p, PixelRect s) { p.fill(s, false); });
  else if (plain && key == Qt::Key_Insert)
    onSelection(QStringLiteral("fill"), [](Picture& p, PixelRect s) { p.fill(s, true); });
  else if (ctrl && key == Qt::Key_I)
    onSelection(QStringLiteral("invert"), [](Picture& p, PixelRect s) { p.invert(s); });
  else if (plain && key == Qt::Key_Escape) {
    selection_.reset();
    refresh();
  } else if (ctrl && key == Qt::Key_Z) {
    if (!refuseWhileComparing()) undoStack()->undo();
  } else if ((ctrlShift && key == Qt::Key_Z) || (ctrl && key == Qt::Key_Y)) {
    if (!refuseWhileComparing()) undoStack()->redo();
  } else if (ctrl && key == Qt::Key_C)
    copyToClipboard();
  else if (ctrl && key == Qt::Key_V)
    pasteFromClipboard();
  else if ((ctrl || ctrlShift) && (key == Qt::Key_Plus || key == Qt::Key_Equal))
    zoomStep(1);
  else if (ctrl && key == Qt::Key_Minus)
    zoomStep(-1);
  else if (plain && key == Qt::Key_C && !event->isAutoRepeat()) {
    compareHeld_ = true;
    refresh();
    updateStatus(std::nullopt);
  } else if (shift && key == Qt::Key_C) {
    if (auto* b = findChild<QToolButton*>(QStringLiteral("chkCompare"))) b->toggle();
  } else if (plain && key == Qt::Key_PageUp)
    stepFrame(-1);
  else if (plain && key == Qt::Key_PageDown)
    stepFrame(1);
  else if (plain && key == Qt::Key_O)
    onion_->setChecked(!onion_->isChecked());
  else if (plain && key == Qt::Key_Space)
    togglePlay();
  else if (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter))
    apply();
  else if (!(plain && key == Qt::Key_C))
    QWidget::keyPressEvent(event);
}

void Workbench::changeEvent(QEvent* event) {
  // The main window may have set the element's bytes meanwhile.
  if (event->type() == QEvent::ActivationChange) updateTitle();
  QWidget::changeEvent(event);
}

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
      const int direction = wheel->angleDelta().y() > 0 ? 1 : wheel->angleDelta().y() < 0 ? -1 : 0;
      if (direction != 0) {
        auto it = std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
        int index = it == kZoomSteps.end() ? 0 : int(it - kZoomSteps.begin());
        index = std::clamp(index + direction, 0, int(kZoomSteps.size()) - 1);
        setZoom(kZoomSteps[size_t(index)], at);
      }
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

bool Workbench::showsNode(int node) const {
  return std::find(frameNodes_.begin(), frameNodes_.end(), node) != frameNodes_.end();
}

}  // namespace editor
