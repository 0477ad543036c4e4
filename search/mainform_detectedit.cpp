// The detect file editor page ("Detectfile Edit"): the tree of groups and
// elements, the preview of an element, new groups and elements, deletion
// with the Delete key, and saving with its questions. The rules live in
// detectedit.
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <optional>

#include "detectedit.h"
#include "flashfile.h"
#include "labeltext.h"
#include "mainform.h"
#include "raster.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace quendal {

namespace {

// Hex strings of detect files are 8-bit text.
QString fromDetectText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string toDetectText(const QString& text) { return text.toLatin1().toStdString(); }

// Labels follow the one rule of labeltext.h: a loaded label keeps its bytes
// and only its shown text is decoded; a typed one is stored as UTF-8.
QString shownLabel(const std::string& bytes) {
  return QString::fromStdString(core::labelText(bytes, core::kLabelShownChars));
}
std::string typedLabel(const QString& text) { return core::labelBytes(text.toStdString()); }

}  // namespace

void MainForm::rebuildTree() {
  TreeView1->clear();
  itemsByKey_.clear();
  for (int pos = 1; pos <= nodes_.count(); ++pos) addTreeItem(pos);
}

QTreeWidgetItem* MainForm::addTreeItem(int position) {
  const core::TreeNode& node = nodes_.node(position);
  QTreeWidgetItem* parentItem = nullptr;
  if (node.parent > 0) {
    const auto found = itemsByKey_.find(nodes_.node(node.parent).key);
    if (found != itemsByKey_.end()) parentItem = found->second;
  }
  QTreeWidgetItem* item =
      parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(TreeView1);
  item->setText(0, shownLabel(node.text));
  if (node.picture >= 1 && node.picture <= 4) item->setIcon(0, Treeview[node.picture]);
  item->setData(0, Qt::UserRole, QString::fromStdString(node.key));
  if (!node.key.empty()) itemsByKey_[node.key] = item;
  return item;
}

int MainForm::selectedNodePosition() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  if (!item || !item->isSelected()) return 0;
  return nodes_.findKey(item->data(0, Qt::UserRole).toString().toStdString());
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
  if (nodes_.count() == 0 || pos == 0) return;
  if (nodes_.node(pos).key.find("CH") == std::string::npos) return;
  const int row = core::rowOfNode(nodes_, pos, core::DetectVariant::SearchProgram);
  if (row < 1 || row > core::kMaxRows) return;
  const core::DetectEntry& entry = table_.row(row);
  setBoxText(Text1, fromDetectText(entry.strErkennung));

  core::Surface& strip = outPic->surface();
  strip.fillRect(0, 0, strip.width() + 1, strip.height() + 1, core::kPaleYellow);
  clearRowOffsets();
  std::string hex = toDetectText(boxText(Text1));
  const core::Status drawn = core::DrawPatternFast(hex, entry.intZeilenumbruch, strip);
  outPic->update();
  if (!drawn.ok()) showMessage(QString::fromStdString(drawn.message()));
}

void MainForm::TreeView1_KeyDown(int key) {
  if (key == Qt::Key_Delete && nodes_.count() > 0) {
    const int pos = selectedNodePosition();
    if (pos > 0 && nodes_.node(pos).key.find("CH") != std::string::npos) {
      const std::string nodeKey = nodes_.node(pos).key;
      QTreeWidgetItem* item = itemsByKey_[nodeKey];
      itemsByKey_.erase(nodeKey);
      nodes_.removeAt(pos);
      delete item;
      setDetectModified(true);
      // The tree made a neighbour current; it becomes the selection.
      if (QTreeWidgetItem* current = TreeView1->currentItem()) current->setSelected(true);
    }
  }
  TreeView1_Click();
}

void MainForm::cmdNewElement_Click() {
  const EditResult result =
      addElement(table_, nodes_, selectedNodePosition(), typedLabel(txtNewBezeichnung->text()),
                 toDetectText(boxText(txtNewElement)), txtNewZeilenumbruch->text());
  if (!result.ok()) {
    showMessage(QString::fromStdString(result.status().message()));
    return;
  }
  if (*result == 0) return;
  QTreeWidgetItem* item = addTreeItem(*result);
  if (item->parent()) item->parent()->setExpanded(true);
  setDetectModified(true);
}

void MainForm::cmdNewMainGroup_Click() {
  const EditResult result = addGroup(nodes_, typedLabel(txtNewGroup->text()));
  if (!result.ok()) {
    showMessage(QString::fromStdString(result.status().message()));
    return;
  }
  if (*result == 0) return;
  addTreeItem(*result);
  setDetectModified(true);
}

QStringList MainForm::detectGroupLabels() const {
  QStringList labels;
  for (int pos = 1; pos <= nodes_.count(); ++pos) {
    const core::TreeNode& node = nodes_.node(pos);
    if (node.parent == 0 && node.picture == core::kPictureGroup) labels << shownLabel(node.text);
  }
  return labels;
}

core::Result<int> MainForm::addElementToGroup(const QString& groupLabel, const QString& label,
                                              const std::string& hex, int width) {
  int group = 0;
  for (int pos = 1; pos <= nodes_.count() && group == 0; ++pos) {
    const core::TreeNode& node = nodes_.node(pos);
    if (node.parent == 0 && node.picture == core::kPictureGroup &&
        shownLabel(node.text) == groupLabel)
      group = pos;
  }
  if (group == 0) {
    const EditResult added = addGroup(nodes_, typedLabel(groupLabel));
    if (!added.ok()) return added.status();
    if (*added == 0) return core::Status::Error("The group could not be added.");
    group = *added;
    addTreeItem(group);
    setDetectModified(true);
  }
  const EditResult result =
      addElement(table_, nodes_, group, typedLabel(label), hex, QString::number(width));
  if (!result.ok()) return result.status();
  if (*result == 0) return core::Status::Error("The element could not be added.");
  QTreeWidgetItem* item = addTreeItem(*result);
  if (item->parent()) item->parent()->setExpanded(true);
  setDetectModified(true);
  return *result;
}

void MainForm::cmdSaveErkennfile_Click() { (void)saveDetectFileAs(); }

bool MainForm::saveDetectFile() {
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
  setDetectModified(false);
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
  strErkennFile = *path;
  txtErkennFile->setText(strErkennFile);
  setDetectModified(false);
  return true;
}

QString MainForm::proposedDetectFileName() const {
  if (!strErkennFile.isEmpty()) return strErkennFile;
  // A bare name goes into the folder of the last dialog.
  if (!fullflashOpened_) return QStringLiteral("detect.txt");
  const QString folder = QFileInfo(strFullflash).absolutePath() + QLatin1Char('/');
  return QString::fromLocal8Bit(core::freshName(toLocalPath(folder), "detect", ".txt"));
}

bool MainForm::askAboutUnsavedDetectChanges() {
  if (!detectModified_) return true;
  const ui::Answer answer = prompter_.message(
      QString::fromUtf8(
          "Die Änderungen an der Erkenndatei sind noch nicht gespeichert. Jetzt speichern?"),
      QString::fromUtf8("Änderungen speichern?"), ui::Icon::Question, ui::Buttons::YesNo);
  if (answer != ui::Answer::Yes) return true;
  return saveDetectFileAs();
}

void MainForm::setDetectModified(bool modified) {
  detectModified_ = modified;
  setWindowModified(modified);
}

}  // namespace quendal
