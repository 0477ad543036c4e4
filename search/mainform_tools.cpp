// The four tool pages besides the visual search: the hex string search, the
// bitmap to hex conversion, the manual input and the detect file editor.
// Their rules live in textsearch, bitmaphex, manualinput and detectedit; the
// handlers here read the controls, call them and show what they give.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <climits>

#include "bitmaphex.h"
#include "detectedit.h"
#include "flashfile.h"
#include "imageio.h"
#include "labeltext.h"
#include "mainform.h"
#include "manualinput.h"
#include "mathconv.h"
#include "raster.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"
#include "visualsearch.h"

namespace quendal {

namespace {

std::string toLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

// --- Hex string search ("txtSearch") -------------------------------------------

void MainForm::cmdMoeglichkeiten_Click() {
  ListMoeglichkeiten->clear();
  candidates_ = makeCandidates(txtSearchText->text());
  for (const Candidate& candidate : candidates_)
    ListMoeglichkeiten->addItem(QString::fromLatin1(candidate.hex));
}

void MainForm::cmdtxtSuchen_Click() {
  // One job at a time: a click that arrives while another job (or this
  // search) pumps events does not start a search inside it.
  if (job_ != Job::None || ListMoeglichkeiten->count() == 0) return;
  job_ = Job::HexSearch;
  updateControls();
  const std::vector<Candidate> candidates = candidates_;
  const std::shared_ptr<bool> alive = alive_;
  bool barShown = false;
  const auto progress = [&](uint64_t done, uint64_t total) {
    if (!*alive || closing_) return false;
    const uint64_t unit = total / INT_MAX + 1;
    if (!barShown) {
      SearchBar->setRange(0, static_cast<int>(total / unit));
      SearchBar->show();
      barShown = true;
    }
    SearchBar->setValue(static_cast<int>(std::min(done, total) / unit));
    QCoreApplication::processEvents();
    return *alive && !closing_;
  };
  std::string changed;
  const std::vector<std::string> results = searchCandidatesInFile(
      candidates, toLocalPath(strFullflash), flags_.boolRunning, progress, &changed);
  if (!*alive) return;
  if (barShown) SearchBar->hide();
  if (!changed.empty()) {
    // One box that says why, instead of one "noch nicht gesucht" a candidate.
    showMessage(QString::fromLocal8Bit(changed));
    job_ = Job::None;
    updateControls();
    return;
  }

  for (const std::string& result : results) {
    if (closing_) break;
    if (result != kResultNotFound) showMessage(QString::fromStdString(result));
    if (!*alive) return;
    QCoreApplication::processEvents();
    if (!*alive) return;
  }
  job_ = Job::None;
  updateControls();
}

// --- Bitmap to hex ("bmb to hex") ------------------------------------------------

void MainForm::cmdOpenBmp_Click() {
  if (job_ != Job::None) return;
  ui::FileRequest request;
  request.filter = QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");
  request.fileName = lastImagePath_;
  const std::optional<QString> path = prompter_.askFile(request);
  const std::shared_ptr<bool> alive = alive_;
  if (path && core::existFile(toLocalPath(*path))) {
    lastImagePath_ = *path;
    job_ = Job::BitmapConversion;
    updateControls();
    // A file that is no picture leaves the previous one in the box, and the
    // conversion runs on that.
    const core::LoadedPicture picture = core::loadPicture(*path);
    if (!picture.image.isNull()) {
      bmptohexPicture->surface().setImage(picture.image);
      bmptohexPicture->resize(picture.image.size());
      bmptohexPicture->update();
    }
    QCoreApplication::processEvents();
    if (!*alive) return;

    // The conversion works on a copy and shows each finished row in the box,
    // so the window can go on handling events (or be closed) meanwhile.
    core::Surface work;
    work.setImage(bmptohexPicture->surface().image());
    const std::string hex = closing_ ? std::string() : bitmapToHex(work, [&](int y) {
      if (!*alive || closing_) return false;
      core::bitBlt(bmptohexPicture->surface(), 0, y, work.width(), 1, work, 0, y);
      bmptohexPicture->update();
      QCoreApplication::processEvents();
      return *alive && !closing_;
    });
    if (!*alive) return;
    job_ = Job::None;
    updateControls();
    // Closed during the conversion: it ended unfinished and gives nothing.
    if (closing_) return;
    setBoxText(TXToutHex, QString::fromLatin1(hex));
  }
  setBoxText(TXToutHex, trimToPictureRows(boxText(TXToutHex), bmptohexPicture->width()));
}

void MainForm::TXToutHex_Change() { lblLen->setText(lengthText(boxText(TXToutHex).size())); }

// --- Manual input (" Manual Input   ") ------------------------------------------

void MainForm::txtInput_Change() { lblLen2->setText(QString::number(boxText(txtInput).size())); }

void MainForm::cmdCleartxtInput_Click() { setBoxText(txtInput, QString()); }

void MainForm::cmdVerify_Click() {
  const ManualEdit edit = verifyInput(boxText(txtInput), txtZeilenumbruchManuell->text());
  if (!edit.error.empty()) {
    showMessage(QString::fromStdString(edit.error));
    return;
  }
  setBoxText(txtInput, edit.text);
}

void MainForm::cmdSplit_Click() {
  const ManualEdit edit =
      splitInput(boxText(txtInput), txtZeilenumbruchManuell->text(), txtSplitParts->text());
  if (!edit.error.empty()) {
    showMessage(QString::fromStdString(edit.error));
    return;
  }
  const std::shared_ptr<bool> alive = alive_;
  for (int i = 0; i < edit.rowsRemoved; ++i) {
    showMessage(QString::fromUtf8(kRowRemovedMessage.data(),
                                  static_cast<qsizetype>(kRowRemovedMessage.size())));
    if (!*alive) return;
  }
  setBoxText(txtInput, edit.text);
}

void MainForm::cmdView_Click() {
  const ManualView view = viewInput(boxText(txtInput), txtZeilenumbruchManuell->text());
  if (!view.error.empty()) {
    showMessage(QString::fromStdString(view.error));
    return;
  }
  core::Surface& strip = outPic->surface();
  strip.clear(core::kWhite);
  clearRowOffsets();
  for (size_t i = 0; i < view.rows.size(); ++i) {
    const int y = view.firstPixelRow + static_cast<int>(i);
    core::PutLine(view.rows[i], static_cast<int16_t>(y), strip, kStripBackground);
  }
  outPic->update();
}

// --- Detect file editor ("Detectfile Edit") -------------------------------------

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
  if (!result.error.empty()) {
    showMessage(QString::fromStdString(result.error));
    return;
  }
  if (result.position == 0) return;
  QTreeWidgetItem* item = addTreeItem(result.position);
  if (item->parent()) item->parent()->setExpanded(true);
  setDetectModified(true);
}

void MainForm::cmdNewMainGroup_Click() {
  const EditResult result = addGroup(nodes_, typedLabel(txtNewGroup->text()));
  if (!result.error.empty()) {
    showMessage(QString::fromStdString(result.error));
    return;
  }
  if (result.position == 0) return;
  addTreeItem(result.position);
  setDetectModified(true);
}

void MainForm::cmdSaveErkennfile_Click() { (void)saveDetectFileAs(); }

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
  const QDir folder = QFileInfo(strFullflash).absoluteDir();
  QString name = folder.filePath(QStringLiteral("detect.txt"));
  for (int n = 2; QFileInfo::exists(name); ++n)
    name = folder.filePath(QStringLiteral("detect_%1.txt").arg(n));
  return name;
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
