// The page "change pictures", left and middle: the tree of the detect file
// and the preview of the selected element, zoomed to fit or at 1:1 with
// scroll bars, with its hex data in lbl_temp.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/labeltext.h"
#include "core/mathconv.h"
#include "editor/editorlogic.h"
#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "imaging/surface.h"
#include "ui/surfacewidget.h"

namespace editor {

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;     // the node's 1-based position
constexpr int kPictureRole = Qt::UserRole + 2;  // the node picture, 1 to 5

// The pixels where a near match differs from its element.
constexpr core::ColorRef kNearMarkColour = core::rgb(230, 40, 40);

}  // namespace

// ---------------------------------------------------------------- the tree

QTreeWidgetItem* MainForm::nodeItem(int i) const {
  if (i < 1 || i > int(items_.size())) return nullptr;
  return items_[size_t(i - 1)];
}

void MainForm::setItemPicture(QTreeWidgetItem* item, int picture) {
  item->setData(0, kPictureRole, picture);
  item->setIcon(0, picture >= 1 && picture <= 5 ? nodeIcons_[size_t(picture - 1)] : QIcon());
  // A near element tells where it lies; the others have no tooltip.
  const int node = item->data(0, kNodeRole).toInt();
  item->setToolTip(0, picture == core::kPictureNear ? nearText(node) : QString());
}

void MainForm::rebuildTree() {
  const QSignalBlocker blocker(TreeView1);
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  items_.clear();
  marked_.clear();
  nearUndo_->clear();  // its steps belong to the old tree
  const core::NodeTree& tree = session_.tree();
  items_.reserve(size_t(tree.count()));
  // The items are made and linked outside the view, where setting their
  // data and children tells no model, and join it in one go.
  QList<QTreeWidgetItem*> roots;
  for (int i = 1; i <= tree.count(); ++i) {
    const core::TreeNode& node = tree.node(i);
    QTreeWidgetItem* parent =
        node.parent >= 1 && node.parent < i ? items_[size_t(node.parent - 1)] : nullptr;
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(core::labelText(node.text, core::kLabelShownChars)));
    item->setData(0, kNodeRole, i);
    setItemPicture(item, node.picture);
    if (parent)
      parent->addChild(item);
    else
      roots.append(item);
    items_.push_back(item);
  }
  TreeView1->addTopLevelItems(roots);
  TreeView1->expandAll();
  TreeView1->setUpdatesEnabled(true);
  clearPreview();
}

// Nothing is selected in a new tree: the preview, the hex line and the
// buttons that act on the shown picture belong to none of its nodes.
void MainForm::clearPreview() {
  intLastShownNode_ = -1;
  shownPicture_ = 0;
  updateControls();
  const core::ColorRef background = toColorRef(palette().color(QPalette::Button));
  for (ui::SurfaceWidget* box : {outPic, testPicture}) {
    box->surface().clear(background);
    box->setViewOrigin(QPoint(0, 0));
    box->update();
  }
  for (QScrollBar* bar : {TestScrollH, testScrollV}) {
    const QSignalBlocker blocker(bar);
    bar->setVisible(false);
    bar->setValue(0);
  }
  frmPreview->setTitle(QStringLiteral("preview"));
  lbl_temp->clear();
}

void MainForm::syncTreePictures() {
  const core::NodeTree& tree = session_.tree();
  bool changed = false;
  {
    // A search changes most pictures: one redraw of the view after all of
    // them rather than a change signal per item and role.
    const QSignalBlocker quiet(TreeView1->model());
    for (int i = 1; i <= tree.count() && i <= int(items_.size()); ++i) {
      QTreeWidgetItem* item = items_[size_t(i - 1)];
      const int picture = tree.node(i).picture;
      if (item->data(0, kPictureRole).toInt() == picture) continue;
      setItemPicture(item, picture);
      changed = true;
    }
  }
  if (changed) TreeView1->viewport()->update();
}

int MainForm::selectedNode() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  if (!item) return 0;
  const int i = item->data(0, kNodeRole).toInt();
  return i >= 1 && i <= session_.tree().count() ? i : 0;
}

// ---------------------------------------------------------------- preview

void MainForm::TreeView1_Click() {
  if (busy_ || session_.tree().count() == 0) return;
  const int i = selectedNode();
  if (i == 0) return;  // nothing selected
  if (i == intLastShownNode_) return;
  try {
    const int picture = session_.tree().node(i).picture;
    if (i > core::kMaxRows) return;
    const core::DetectEntry& row = session_.table().row(i);
    if (picture == core::kPictureFound || picture == core::kPictureNotFound ||
        picture == core::kPictureNotSearched || picture == core::kPictureNear) {
      shownPicture_ = picture;
      updateControls();
      lbl_temp->setText(fromBytes(row.strGefunden) + QStringLiteral("; ") +
                        fromBytes(row.strErkennung));
      lbl_temp->home(false);  // the offset first: a long line would show only its end
      if (picture == core::kPictureNear) addStatus(nearText(i), true);
      PrintElement(i);
    } else {
      shownPicture_ = 0;
      updateControls();
      intLastShownNode_ = -1;
      outPic->surface().clear(toColorRef(palette().color(QPalette::Button)));
      outPic->update();
      lbl_temp->clear();
    }
    intLastShownNode_ = i;
  } catch (const core::MathError& e) {
    const int number = e.kind() == core::MathError::Kind::Overflow ? 6 : 11;
    prompter_.message(QStringLiteral("Error in TreeView1_Click(): ") + errorText(e) +
                          QStringLiteral(" Nummer: ") + QString::number(number),
                      QString(), ui::Icon::None, ui::Buttons::Ok);
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("Error in TreeView1_Click(): ") + errorText(e) +
                          QStringLiteral(" Nummer: 5"),
                      QString(), ui::Icon::None, ui::Buttons::Ok);
  }
}

void MainForm::PrintElement(int intRow) {
  core::Surface& picSave = PicSavePicture->surface();
  DrawResult drawn = Drawn::Nothing;
  try {
    // A near element shows the fullflash's bytes, its differing pixels marked.
    if (session_.nearMatch(intRow))
      drawn = session_.drawNearPicture(intRow, picSave, kNearMarkColour) ? Drawn::Picture
                                                                         : Drawn::Nothing;
    else
      drawn = session_.drawPicture(intRow, isChecked(chkFastPrint), picSave);
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("Error in PrintElement: ") + errorText(e), QString(),
                      ui::Icon::None, ui::Buttons::Ok);
    return;
  }
  if (!drawn.ok()) {
    prompter_.message(
        QStringLiteral("Error in PrintElement: ") + fromBytes(drawn.status().message()), QString(),
        ui::Icon::None, ui::Buttons::Ok);
    return;
  }
  if (*drawn == Drawn::Nothing) return;  // nothing to draw: the previous picture stays

  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  const bool zoom = isChecked(chkZoomPreview);
  const PreviewGeometry geometry =
      previewGeometry(int(std::lround(picSave.width() * tx)),
                      int(std::lround(picSave.height() * ty)), zoom, tx, ty, previewGrowth());
  frmPreview->setTitle(geometry.caption);
  if (zoom) {
    const int width = int(std::lround(geometry.outPicWidthTwips / tx));
    const int height = int(std::lround(geometry.outPicHeightTwips / ty));
    outPic->resize(width, height);
    outPic->surface().resize(width, height, toColorRef(palette().color(QPalette::Button)));
    core::stretchBlt(outPic->surface(), 0, 0, width, height, picSave, 0, 0, picSave.width(),
                     picSave.height());
    outPic->update();
  } else {
    testPicture->surface().setImage(picSave.image());
    testPicture->setViewOrigin(QPoint(0, 0));
    auto setBar = [](QScrollBar* bar, int maximum, int page) {
      const QSignalBlocker blocker(bar);
      if (maximum < 0) {
        bar->setVisible(false);
        bar->setValue(0);
        return;
      }
      bar->setMaximum(maximum);
      bar->setPageStep(std::max(1, page));
      bar->setValue(0);
      bar->setVisible(true);
    };
    setBar(TestScrollH, geometry.horizontalMax, testPicture->width());
    setBar(testScrollV, geometry.verticalMax, testPicture->height());
    testPicture->update();
  }
}

void MainForm::ScrollPreview() {
  // A hidden bar's value belongs to an earlier picture.
  const int x = TestScrollH->isVisibleTo(frmPreview) ? TestScrollH->value() : 0;
  const int y = testScrollV->isVisibleTo(frmPreview) ? testScrollV->value() : 0;
  testPicture->setViewOrigin(QPoint(x, y));
}

void MainForm::chkZoomPreview_Click() {
  const bool zoom = isChecked(chkZoomPreview);
  testPicture->setVisible(!zoom);
  outPic->setVisible(zoom);
  TestScrollH->setVisible(false);
  testScrollV->setVisible(false);
  intLastShownNode_ = -1;
  TreeView1_Click();
}

void MainForm::chkHexData_Click() { lbl_temp->setVisible(isChecked(chkHexData)); }

}  // namespace editor
