// The main window's side of the workbench: opening it, the mark of a changed
// element on its node, the node's context menu, and a picture file dropped
// onto the preview.
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "editor/workbench.h"

namespace editor {

Workbench* MainForm::workbenchOf(int node) const {
  for (const QPointer<Workbench>& bench : workbenches_) {
    Workbench* open = bench.data();
    if (open != nullptr && open->showsNode(node)) return open;
  }
  return nullptr;
}

Workbench* MainForm::openWorkbench(int node) {
  if (busy_ || node < 1 || node > session_.tree().count() ||
      session_.tree().node(node).picture != core::kPictureFound)
    return nullptr;
  if (Workbench* open = workbenchOf(node)) {
    open->showFrame(node);
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* bench = new Workbench(
      session_, prompter_, node, [this] { return !busy_; }, this);
  connect(bench, &Workbench::elementChanged, this, [this](int n) { afterElementChanged(n); });
  workbenches_.erase(std::remove(workbenches_.begin(), workbenches_.end(), nullptr),
                     workbenches_.end());
  workbenches_.emplace_back(bench);
  placeOverWindow(bench);
  bench->show();
  bench->raise();
  return bench;
}

std::vector<Workbench*> MainForm::shownWorkbenches() const {
  std::vector<Workbench*> shown;
  for (const QPointer<Workbench>& bench : workbenches_) {
    Workbench* open = bench.data();
    if (open != nullptr && open->isVisible()) shown.push_back(open);
  }
  return shown;
}

bool MainForm::closeWorkbenchesAsking() {
  for (Workbench* bench : shownWorkbenches())
    if (!bench->close()) {
      bench->raise();
      bench->activateWindow();
      return false;
    }
  return true;
}

void MainForm::workbenchesFollowSearch() {
  for (Workbench* bench : shownWorkbenches()) bench->followSearch();
}

void MainForm::placeOverWindow(Workbench* bench) const {
  // Centred over this window, and no larger than the screen it is on as far
  // as its layout allows; kept on that screen.
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const QRect area = shown != nullptr ? shown->availableGeometry() : QRect();
  // Its frame is not known before it is shown: the window manager gives it
  // the one this window has, which it may not have told yet either, so the
  // room it must fit in leaves at least the usual frame.
  const QSize frame = frameGeometry().size() - this->size();
  const QSize room = area.size() - frame.expandedTo(kFrameAllowance);
  if (area.isValid()) {
    bench->fitScreen(room);
    bench->resize(bench->size().boundedTo(room));
  }
  // The size it will show at: its layout does not let it be smaller.
  const QSize client = bench->size().expandedTo(bench->minimumSizeHint());
  QRect place(QPoint(0, 0), client + frame);
  place.moveCenter(frameGeometry().center());
  if (area.isValid()) {
    const QSize outside = client + frame.expandedTo(kFrameAllowance);
    place.moveLeft(std::clamp(place.left(), area.left(),
                              std::max(area.left(), area.left() + area.width() - outside.width())));
    place.moveTop(std::clamp(place.top(), area.top(),
                             std::max(area.top(), area.top() + area.height() - outside.height())));
  }
  bench->move(place.topLeft());
}

// A new table: the workbenches' nodes mean nothing in it, so they go
// without a question (closeWorkbenchesAsking came before).
void MainForm::closeWorkbenches() {
  for (QPointer<Workbench>& bench : workbenches_)
    if (bench) delete bench.data();
  workbenches_.clear();
}

void MainForm::cmdEditPicture_Click() { openWorkbench(selectedNode()); }

void MainForm::afterElementChanged(int node) {
  // A workbench holding the element shows what it now is.
  if (Workbench* bench = workbenchOf(node)) bench->reloadFrame(node);
  markChangedNodes();
  if (node == selectedNode()) {
    intLastShownNode_ = -1;
    TreeView1_Click();
  }
}

bool MainForm::nodeMarkedChanged(int node) const {
  const QTreeWidgetItem* item = nodeItem(node);
  return item != nullptr && item->font(0).bold();
}

void MainForm::markChangedNodes() {
  if (changedIcon_.isNull()) {
    QPixmap mark = nodeIcons_[0].pixmap(QSize(16, 16));
    if (mark.isNull()) mark = QPixmap(16, 16);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(QRect(9, 9, 6, 6));
    painter.end();
    changedIcon_ = QIcon(mark);
  }
  const std::vector<bool> marks = session_.changedElements();
  marked_.resize(items_.size(), false);
  for (int i = 1; i <= int(items_.size()); ++i) {
    QTreeWidgetItem* item = items_[size_t(i - 1)];
    const bool changed = size_t(i) <= marks.size() && marks[size_t(i - 1)];
    if (marked_[size_t(i - 1)] == changed) continue;
    marked_[size_t(i - 1)] = changed;
    QFont font = item->font(0);
    font.setBold(changed);
    item->setFont(0, font);
    item->setToolTip(0, changed ? QString::fromLatin1(kChangedMarkTip) : QString());
    const int picture = session_.tree().node(i).picture;
    if (changed)
      item->setIcon(0, changedIcon_);
    else
      setItemPicture(item, picture);
  }
}

void MainForm::revertNode(int node) {
  if (busy_ || !session_.revert(node)) return;
  afterElementChanged(node);
}

void MainForm::showNodeMenu(const QPoint& at) {
  QTreeWidgetItem* item = TreeView1->itemAt(at);
  if (item == nullptr || busy_) return;
  TreeView1->setCurrentItem(item);
  const int node = selectedNode();
  if (node == 0) return;
  const int picture = session_.tree().node(node).picture;
  const bool element = picture == core::kPictureFound || picture == core::kPictureNotFound ||
                       picture == core::kPictureNotSearched || picture == core::kPictureNear;
  if (!element) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("nodeMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* revert =
      menu->addAction(QStringLiteral("revert"), this, [this, node] { revertNode(node); });
  revert->setObjectName(QStringLiteral("actRevert"));
  revert->setEnabled(session_.elementChanged(node));
  QAction* edit =
      menu->addAction(QStringLiteral("edit..."), this, [this, node] { openWorkbench(node); });
  edit->setObjectName(QStringLiteral("actEdit"));
  edit->setEnabled(picture == core::kPictureFound);
  QAction* save =
      menu->addAction(QStringLiteral("save bmp"), this, [this] { cmd_savebmp_Click(); });
  save->setObjectName(QStringLiteral("actSaveBmp"));
  QAction* copy = menu->addAction(QStringLiteral("copy hex"), this, [this, node] {
    QGuiApplication::clipboard()->setText(fromBytes(session_.table().row(node).strErkennung));
  });
  copy->setObjectName(QStringLiteral("actCopyHex"));
  if (picture == core::kPictureNear) {
    QAction* accept = menu->addAction(QStringLiteral("accept near match"), this,
                                      [this, node] { acceptNearMatch(node); });
    accept->setObjectName(QStringLiteral("actAcceptNear"));
  }
  menu->popup(TreeView1->viewport()->mapToGlobal(at));
}

}  // namespace editor
