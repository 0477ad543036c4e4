// The detect file editor page ("Detectfile Edit"): the tree of groups and
// elements, the preview of an element, new groups and elements, deletion
// with the Delete key, and saving with its questions; and editing the tree
// in place: rename (F2, a double-click), "edit..." of an element's hex
// string and row width, dragging an element to another group, the tree's
// context menu, and undo and redo of every change since the tree was loaded.
// The rules live in detectedit.
#include <QAction>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <utility>

#include "core/flashfile.h"
#include "imaging/raster.h"
#include "search/detectedit.h"
#include "search/mainform.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace quendal {

namespace {

// Hex strings of detect files are 8-bit text.
QString fromDetectText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string toDetectText(const QString& text) { return text.toLatin1().toStdString(); }

bool isElementKey(const std::string& key) { return key.find("CH") != std::string::npos; }

// A node dragged in the tree: the tree it came from and its key, so that a
// drop from another window is not taken for one of ours.
constexpr char kNodeMime[] = "application/x-quendal-tree-node";

// TreeView1: a tree view whose drags carry a node's key and whose drops are
// handed to the form, which moves the node itself (Qt never moves items).
class DetectTree : public QTreeWidget {
 public:
  using DropCheck = std::function<bool(const QString& key, const QString& target, bool before)>;
  using Drop = std::function<void(const QString& key, const QString& target, bool before)>;

  explicit DetectTree(QWidget* parent) : QTreeWidget(parent) {}
  DropCheck canDrop;
  Drop dropped;

 protected:
  QStringList mimeTypes() const override { return {QString::fromLatin1(kNodeMime)}; }

  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    auto* mime = new QMimeData;
    if (!items.isEmpty())
      mime->setData(QString::fromLatin1(kNodeMime),
                    token() + '\n' + items.first()->data(0, Qt::UserRole).toString().toUtf8());
    return mime;
  }

  void startDrag(Qt::DropActions) override {
    QTreeWidgetItem* item = currentItem();
    if (!item || !(item->flags() & Qt::ItemIsDragEnabled)) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData({item}));
    // The drop has moved the node already, whatever this returns.
    drag->exec(Qt::MoveAction);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (draggedKey(event->mimeData())) {
      setState(DraggingState);
      event->acceptProposedAction();
    } else {
      event->ignore();
    }
  }

  void dragMoveEvent(QDragMoveEvent* event) override {
    QTreeWidget::dragMoveEvent(event);  // scrolls at the edges
    if (target(event)) {
      event->setDropAction(Qt::MoveAction);
      event->accept();
    } else {
      event->ignore();
    }
  }

  void dropEvent(QDropEvent* event) override {
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    const std::optional<std::pair<QString, bool>> onto = target(event);
    if (!onto) {
      event->ignore();
      return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (dropped) dropped(*draggedKey(event->mimeData()), onto->first, onto->second);
  }

 private:
  QByteArray token() const { return QByteArray::number(reinterpret_cast<quintptr>(this)); }

  std::optional<QString> draggedKey(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kNodeMime))) return std::nullopt;
    const QByteArray bytes = mime->data(QString::fromLatin1(kNodeMime));
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0 || bytes.left(end) != token()) return std::nullopt;
    return QString::fromUtf8(bytes.mid(end + 1));
  }

  // The node under the drop and whether it goes in before it (upper half).
  std::optional<std::pair<QString, bool>> target(const QDropEvent* event) const {
    const std::optional<QString> key = draggedKey(event->mimeData());
    const QPoint pos = event->position().toPoint();
    const QTreeWidgetItem* item = itemAt(pos);
    if (!key || !item) return std::nullopt;
    const QString targetKey = item->data(0, Qt::UserRole).toString();
    const bool before = pos.y() < visualItemRect(item).center().y();
    if (canDrop && !canDrop(*key, targetKey, before)) return std::nullopt;
    return std::make_pair(targetKey, before);
  }
};

// The in-place editor's text goes to the form, which renames the node as an
// undoable step; the item is never written directly.
class RenameDelegate : public QStyledItemDelegate {
 public:
  using Commit = std::function<void(const QString& key, const QString& text)>;
  RenameDelegate(QObject* parent, Commit commit)
      : QStyledItemDelegate(parent), commit_(std::move(commit)) {}

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    if (line && commit_) commit_(index.data(Qt::UserRole).toString(), line->text());
  }

 private:
  Commit commit_;
};

}  // namespace

QTreeWidget* MainForm::makeTreeView1(QWidget* page) {
  auto* tree = new DetectTree(page);
  tree->canDrop = [this](const QString& key, const QString& target, bool before) {
    const core::NodeTree& nodes = doc_.tree();
    return !moveElementEdit(nodes, nodes.findKey(key.toStdString()),
                            nodes.findKey(target.toStdString()), before)
                .empty();
  };
  tree->dropped = [this](const QString& key, const QString& target, bool before) {
    TreeView1_Drop(key, target, before);
  };
  return tree;
}

void MainForm::buildTreeEditing(QWidget* page, const QRect& savedLabel) {
  TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  TreeView1->setItemDelegate(new RenameDelegate(
      TreeView1, [this](const QString& key, const QString& text) { TreeView1_Rename(key, text); }));
  TreeView1->setDragDropMode(QAbstractItemView::DragDrop);
  TreeView1->setDefaultDropAction(Qt::MoveAction);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { TreeView1_ContextMenu(pos); });

  TreeView1Menu = new QMenu(this);
  TreeView1Menu->setObjectName(QStringLiteral("TreeView1Menu"));
  const auto addAction = [this](const char* name, const char* text) {
    QAction* action = TreeView1Menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(name));
    return action;
  };
  mnuRename = addAction("mnuRename", "rename");
  mnuEdit = addAction("mnuEdit", "edit...");
  mnuDelete = addAction("mnuDelete", "delete");
  mnuDeleteGroup = addAction("mnuDeleteGroup", "delete group...");
  connect(mnuRename, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* item = TreeView1->currentItem()) TreeView1->editItem(item);
  });
  connect(mnuEdit, &QAction::triggered, this, [this] { mnuEdit_Click(); });
  connect(mnuDelete, &QAction::triggered, this, [this] { TreeView1_KeyDown(Qt::Key_Delete); });
  connect(mnuDeleteGroup, &QAction::triggered, this, [this] { mnuDeleteGroup_Click(); });

  QUndoStack* undoStack = &doc_.undoStack();
  // The keys work wherever the focus is on the page; a text box there keeps
  // Ctrl+Z for its own text.
  QAction* undo = undoStack->createUndoAction(page, QStringLiteral("undo"));
  undo->setObjectName(QStringLiteral("actTreeUndo"));
  undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
  undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  page->addAction(undo);
  QAction* redo = undoStack->createRedoAction(page, QStringLiteral("redo"));
  redo->setObjectName(QStringLiteral("actTreeRedo"));
  redo->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  page->addAction(redo);
  // The finder tints what the tree lists, edits included.
  connect(undoStack, &QUndoStack::indexChanged, this, [this] { refreshFinderTint(); });

  lblDetectSaved = new QLabel(page);
  lblDetectSaved->setObjectName(QStringLiteral("lblDetectSaved"));
  lblDetectSaved->setGeometry(savedLabel);
  // What it says holds until the tree changes again.
  connect(undoStack, &QUndoStack::indexChanged, lblDetectSaved, &QLabel::clear);
}

void MainForm::resetTreeHistory() {
  lblDetectSaved->clear();
  lblDetectSaved->setToolTip(QString());
}

void MainForm::detectFileSaved(const QString& path) {
  lblDetectSaved->setText(QStringLiteral("Saved ") + path);
  lblDetectSaved->setToolTip(path);
  // A file saved under a new name is offered again like one opened.
  recentDetectFiles_.add(path.toStdString());
}

void MainForm::showDocument() {
  DetectDocument::View view;
  view.steps.removing = [this](int pos) {
    const auto found = itemsByKey_.find(doc_.tree().node(pos).key);
    if (found == itemsByKey_.end()) return;
    QTreeWidgetItem* item = found->second;
    itemsByKey_.erase(found);
    delete item;
  };
  view.steps.inserted = [this](int pos) { insertTreeItem(pos); };
  view.steps.relabelled = [this](int pos) {
    const core::TreeNode& node = doc_.tree().node(pos);
    const auto found = itemsByKey_.find(node.key);
    if (found != itemsByKey_.end()) found->second->setText(0, shownLabel(node.text));
  };
  view.edited = [this](const TreeEdit& edit, bool forward, bool refresh) {
    treeEdited(edit, forward, refresh);
  };
  view.modifiedChanged = [this](bool modified) { setWindowModified(modified); };
  doc_.setView(std::move(view));
}

void MainForm::treeEdited(const TreeEdit& edit, bool forward, bool refresh) {
  if (!refresh) return;
  // The node that came back or moved is the one to look at.
  const std::vector<TreeEdit::Placed>& back = forward ? edit.inserted : edit.removed;
  const int focus = !back.empty()     ? back.front().position
                    : edit.relabelled ? edit.relabelled->position
                                      : 0;
  if (focus > 0) {
    const auto found = itemsByKey_.find(doc_.tree().node(focus).key);
    if (found != itemsByKey_.end()) TreeView1->setCurrentItem(found->second);
  }
  if (QTreeWidgetItem* current = TreeView1->currentItem()) current->setSelected(true);
  TreeView1_Click();
}

void MainForm::rebuildTree() {
  TreeView1->clear();
  itemsByKey_.clear();
  for (int pos = 1; pos <= doc_.tree().count(); ++pos) addTreeItem(pos);
}

QTreeWidgetItem* MainForm::addTreeItem(int position) {
  const core::TreeNode& node = doc_.tree().node(position);
  QTreeWidgetItem* parentItem = nullptr;
  if (node.parent > 0) {
    const auto found = itemsByKey_.find(doc_.tree().node(node.parent).key);
    if (found != itemsByKey_.end()) parentItem = found->second;
  }
  QTreeWidgetItem* item =
      parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(TreeView1);
  fillTreeItem(item, position);
  return item;
}

QTreeWidgetItem* MainForm::insertTreeItem(int position) {
  const core::TreeNode& node = doc_.tree().node(position);
  QTreeWidgetItem* parentItem = nullptr;
  if (node.parent > 0) {
    const auto found = itemsByKey_.find(doc_.tree().node(node.parent).key);
    if (found != itemsByKey_.end()) parentItem = found->second;
  }
  // Siblings are shown in the order of their positions.
  int index = 0;
  for (int pos = 1; pos < position; ++pos)
    if (doc_.tree().node(pos).parent == node.parent) ++index;
  auto* item = new QTreeWidgetItem;
  if (parentItem) {
    parentItem->insertChild(index, item);
    parentItem->setExpanded(true);
  } else {
    TreeView1->insertTopLevelItem(index, item);
  }
  fillTreeItem(item, position);
  return item;
}

void MainForm::fillTreeItem(QTreeWidgetItem* item, int position) {
  const core::TreeNode& node = doc_.tree().node(position);
  item->setText(0, shownLabel(node.text));
  if (node.picture >= 1 && node.picture <= 4)
    item->setIcon(0, Treeview[static_cast<size_t>(node.picture)]);
  item->setData(0, Qt::UserRole, QString::fromStdString(node.key));
  // Elements are dragged, groups take them.
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  flags |= isElementKey(node.key) ? Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
  item->setFlags(flags);
  if (!node.key.empty()) itemsByKey_[node.key] = item;
}

int MainForm::selectedNodePosition() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  if (!item || !item->isSelected()) return 0;
  return doc_.tree().findKey(item->data(0, Qt::UserRole).toString().toStdString());
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView1) {
    if (event->type() == QEvent::KeyPress)
      TreeView1_KeyDown(static_cast<QKeyEvent*>(event)->key());
    else if (event->type() == QEvent::KeyRelease)
      TreeView1_Click();
  } else if (watched == outPic && event->type() == QEvent::MouseButtonDblClick) {
    outPic_DblClick(static_cast<QMouseEvent*>(event)->position().toPoint().y());
  }
  return QWidget::eventFilter(watched, event);
}

void MainForm::TreeView1_Click() {
  const int pos = selectedNodePosition();
  if (doc_.tree().count() == 0 || pos == 0) return;
  if (doc_.tree().node(pos).key.find("CH") == std::string::npos) return;
  const int row = core::rowOfNode(doc_.tree(), pos, core::DetectVariant::SearchProgram);
  if (row < 1 || row > core::kMaxRows) return;
  const core::DetectEntry& entry = doc_.table().row(row);
  setBoxText(Text1, fromDetectText(entry.strErkennung));
  previewKey_ = doc_.tree().node(pos).key;

  core::Surface& strip = outPic->surface();
  strip.fillRect(0, 0, strip.width() + 1, strip.height() + 1, core::kPaleYellow);
  clearRowOffsets();
  std::string hex = toDetectText(boxText(Text1));
  const core::Status drawn = core::DrawPatternFast(hex, entry.intZeilenumbruch, strip);
  outPic->update();
  if (!drawn.ok()) showMessage(QString::fromStdString(drawn.message()));
}

void MainForm::TreeView1_KeyDown(int key) {
  if (key == Qt::Key_Delete && doc_.tree().count() > 0) {
    const TreeEdit edit = deleteElementEdit(doc_.tree(), selectedNodePosition());
    if (!edit.empty()) {
      doc_.push(QStringLiteral("delete"), edit);
      // The tree made a neighbour current; it becomes the selection.
      if (QTreeWidgetItem* current = TreeView1->currentItem()) current->setSelected(true);
    }
  }
  TreeView1_Click();
}

void MainForm::cmdNewElement_Click() {
  const core::Result<TreeEdit> edit = newElementEdit(
      doc_.table(), doc_.tree(), selectedNodePosition(), typedLabel(txtNewBezeichnung->text()),
      toDetectText(boxText(txtNewElement)), txtNewZeilenumbruch->text());
  if (!edit.ok()) {
    showMessage(QString::fromStdString(edit.status().message()));
    return;
  }
  doc_.push(QStringLiteral("new Element"), *edit);
}

void MainForm::cmdNewMainGroup_Click() {
  doc_.push(QStringLiteral("new Groups"),
            newGroupEdit(doc_.tree(), typedLabel(txtNewGroup->text())));
}

void MainForm::TreeView1_ContextMenu(const QPoint& pos) {
  if (QTreeWidgetItem* item = TreeView1->itemAt(pos)) {
    TreeView1->setCurrentItem(item);
    item->setSelected(true);
  }
  const int selected = selectedNodePosition();
  const bool element = selected > 0 && isElementKey(doc_.tree().node(selected).key);
  mnuRename->setEnabled(selected > 0);
  mnuEdit->setEnabled(element);
  mnuDelete->setEnabled(element);
  mnuDeleteGroup->setEnabled(!deleteGroupEdit(doc_.tree(), selected).empty());
  TreeView1Menu->popup(TreeView1->viewport()->mapToGlobal(pos));
}

void MainForm::TreeView1_Rename(const QString& key, const QString& text) {
  doc_.push(QStringLiteral("rename"),
            renameEdit(doc_.tree(), doc_.tree().findKey(key.toStdString()), text.toStdString()));
}

void MainForm::TreeView1_Drop(const QString& key, const QString& targetKey, bool beforeTarget) {
  const std::string nodeKey = key.toStdString();
  doc_.push(QStringLiteral("move"),
            moveElementEdit(doc_.tree(), doc_.tree().findKey(nodeKey),
                            doc_.tree().findKey(targetKey.toStdString()), beforeTarget));
  // The moved element stays the selection.
  const auto found = itemsByKey_.find(nodeKey);
  if (found != itemsByKey_.end()) {
    TreeView1->setCurrentItem(found->second);
    found->second->setSelected(true);
  }
}

void MainForm::mnuEdit_Click() {
  const int pos = selectedNodePosition();
  if (pos == 0 || !isElementKey(doc_.tree().node(pos).key)) return;
  const int row = core::rowOfNode(doc_.tree(), pos, core::DetectVariant::SearchProgram);
  if (row < 1 || row > core::kMaxRows) return;
  const core::DetectEntry& entry = doc_.table().row(row);
  ui::ElementRequest request;
  request.title = QStringLiteral("edit ") + shownLabel(doc_.tree().node(pos).text);
  request.fields.hex = fromDetectText(entry.strErkennung);
  request.fields.width = QString::number(entry.intZeilenumbruch);
  const std::optional<ui::ElementFields> fields = prompter_.askElement(request);
  if (!fields) return;
  const core::Result<TreeEdit> edit =
      elementContentEdit(doc_.table(), doc_.tree(), pos, toDetectText(fields->hex), fields->width);
  if (!edit.ok()) {
    showMessage(QString::fromStdString(edit.status().message()));
    return;
  }
  doc_.push(QStringLiteral("edit"), *edit);
  TreeView1_Click();
}

void MainForm::mnuDeleteGroup_Click() {
  const int pos = selectedNodePosition();
  const TreeEdit edit = deleteGroupEdit(doc_.tree(), pos);
  if (edit.empty()) return;
  int elements = 0;
  for (const TreeEdit::Placed& placed : edit.removed)
    if (isElementKey(placed.node.key)) ++elements;
  const ui::Answer answer =
      prompter_.message(deleteGroupQuestion(shownLabel(doc_.tree().node(pos).text), elements),
                        QString(), ui::Icon::Question, ui::Buttons::YesNo, ui::Answer::No);
  if (answer != ui::Answer::Yes) return;
  bool shownGoes = false;
  for (const TreeEdit::Placed& placed : edit.removed)
    if (!previewKey_.empty() && placed.node.key == previewKey_) shownGoes = true;
  doc_.push(QStringLiteral("delete group"), edit);
  if (QTreeWidgetItem* current = TreeView1->currentItem()) current->setSelected(true);
  // The group's elements are gone: so is the picture of one of them.
  if (shownGoes) dropPreview();
}

void MainForm::dropPreview() {
  if (previewKey_.empty()) return;
  previewKey_.clear();
  setBoxText(Text1, QString());
  core::Surface& strip = outPic->surface();
  strip.fillRect(0, 0, strip.width() + 1, strip.height() + 1, core::kPaleYellow);
  clearRowOffsets();
  outPic->update();
}

core::Result<int> MainForm::addElementToGroup(const QString& groupLabel, const QString& label,
                                              const std::string& hex, int width) {
  return doc_.addElementToGroup(groupLabel, label, hex, width);
}

void MainForm::cmdSaveErkennfile_Click() { (void)saveDetectFileAs(); }

bool MainForm::saveDetectFile() {
  const QString strErkennFile = doc_.path();
  if (strErkennFile.isEmpty() || !core::existFile(toLocalPath(strErkennFile)))
    return saveDetectFileAs();
  const core::Status saved = saveErkennfile(strErkennFile);
  if (!saved.ok()) {
    prompter_.message(QStringLiteral("The detect file ") + strErkennFile +
                          QStringLiteral(" could not be written: ") +
                          QString::fromStdString(saved.message()),
                      QString(), ui::Icon::Critical, ui::Buttons::Ok);
    return false;
  }
  detectFileSaved(strErkennFile);
  return true;
}

bool MainForm::saveDetectFileAs() {
  ui::FileRequest request;
  request.save = true;
  request.filter = QStringLiteral("Binary (*.txt)|*.txt|all (*.*)|*.*");
  request.fileName = proposedDetectFileName();
  const std::optional<QString> path = prompter_.askFile(request);
  if (!path) return false;
  if (core::existFile(toLocalPath(*path))) {
    const ui::Answer answer = prompter_.message(
        QString::fromUtf8("Wollen Sie die Datei ") + *path +
            QString::fromUtf8(" wirklich überschreiben?"),
        QStringLiteral("!!! ACHTUNG !!!"), ui::Icon::Critical, ui::Buttons::YesNo, ui::Answer::No);
    if (answer != ui::Answer::Yes) return false;
    // The old file is replaced only once the new one is complete, so it is
    // not deleted beforehand.
  }
  const core::Status saved = saveErkennfile(*path);
  if (!saved.ok()) {
    prompter_.message(QStringLiteral("The detect file ") + *path +
                          QStringLiteral(" could not be written: ") +
                          QString::fromStdString(saved.message()),
                      QString(), ui::Icon::Critical, ui::Buttons::Ok);
    return false;
  }
  // What was saved is the open detect file from now on.
  txtErkennFile->setText(*path);
  detectFileSaved(*path);
  return true;
}

QString MainForm::proposedDetectFileName() const {
  if (!doc_.path().isEmpty()) return doc_.path();
  // A bare name goes into the folder of the last dialog.
  if (!fullflashOpened_) return QStringLiteral("detect.txt");
  const QString folder = QFileInfo(strFullflash).absolutePath() + QLatin1Char('/');
  return QString::fromLocal8Bit(core::freshName(toLocalPath(folder), "detect", ".txt"));
}

bool MainForm::askAboutUnsavedDetectChanges() {
  if (!doc_.modified()) return true;
  const ui::Answer answer = prompter_.message(
      QString::fromUtf8(
          "Die Änderungen an der Erkenndatei sind noch nicht gespeichert. Jetzt speichern?"),
      QString::fromUtf8("Änderungen speichern?"), ui::Icon::Question, ui::Buttons::YesNoCancel);
  // Cancel (Escape, the box's close button) keeps everything as it is.
  if (answer == ui::Answer::Cancel) return false;
  if (answer == ui::Answer::No) return true;
  return saveDetectFileAs();
}

}  // namespace quendal
