// The main window's side of near matches: the "accept near match" button
// beside the tree (and the node menu's entry), each acceptance one step of
// an undo history that Ctrl+Z takes back, and the text that a near element
// shows in its tooltip and the status line.
#include <QAction>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>

#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "ui/formbuilder.h"

namespace editor {

namespace {

// One accepted near match: redo accepts it (again), undo puts the element
// back as it was, with its near match. refresh() redraws the window.
class AcceptNearCommand : public QUndoCommand {
 public:
  AcceptNearCommand(Session& session, int node, std::function<void()> refresh)
      : QUndoCommand(QStringLiteral("accept near match")),
        session_(session),
        node_(node),
        refresh_(std::move(refresh)) {}

  void redo() override {
    accepted_ = session_.acceptNear(node_);
    if (!accepted_) setObsolete(true);
    refresh_();
  }
  void undo() override {
    if (accepted_) session_.undoAcceptNear(*accepted_);
    refresh_();
  }

 private:
  Session& session_;
  int node_;
  std::function<void()> refresh_;
  std::optional<Session::AcceptedNear> accepted_;
};

// A button whose caption wraps onto a second line: "accept near match" is
// wider than the column of picture buttons beside the tree.
class WrappingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // A little smaller than the other captions, so that it takes two lines.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    painter.drawText(inside.adjusted(-2, 0, 2, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
  }
};

}  // namespace

void MainForm::buildNearControls(const ui::FormBuilder& page) {
  // In the gap between "edit..." and "Load All", as wide as they are.
  cmdAcceptNear = page.adopt(new WrappingButton(QStringLiteral("accept near match")),
                             "cmdAcceptNear", QRect(7560, 2500, 975, 540));
  connect(cmdAcceptNear, &QPushButton::clicked, this, [this] { cmdAcceptNear_Click(); });

  nearUndo_ = new QUndoStack(this);
  QAction* undo = new QAction(QStringLiteral("undo"), this);
  undo->setObjectName(QStringLiteral("actUndoNear"));
  undo->setShortcut(QKeySequence::Undo);
  undo->setShortcutContext(Qt::WindowShortcut);
  connect(undo, &QAction::triggered, nearUndo_, &QUndoStack::undo);
  connect(nearUndo_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  undo->setEnabled(false);
  addAction(undo);
  QAction* redo = new QAction(QStringLiteral("redo"), this);
  redo->setObjectName(QStringLiteral("actRedoNear"));
  redo->setShortcuts(QKeySequence::Redo);
  redo->setShortcutContext(Qt::WindowShortcut);
  connect(redo, &QAction::triggered, nearUndo_, &QUndoStack::redo);
  connect(nearUndo_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
  redo->setEnabled(false);
  addAction(redo);
}

void MainForm::cmdAcceptNear_Click() { acceptNearMatch(selectedNode()); }

void MainForm::acceptNearMatch(int node) {
  if (busy_ || !session_.nearMatch(node)) return;
  nearUndo_->push(new AcceptNearCommand(session_, node, [this] {
    syncTreePictures();
    markChangedNodes();
    intLastShownNode_ = -1;
    TreeView1_Click();
  }));
}

QString MainForm::nearText(int node) const {
  const std::optional<core::NearMatch> match = session_.nearMatch(node);
  return match ? QString::fromStdString(core::nearText(*match)) : QString();
}

}  // namespace editor
