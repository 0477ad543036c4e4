// The picture buttons of the page "change pictures": invert, "..." (replace
// from a bitmap), "save bmp", and Save All / Load All through a folder of
// numbered bitmaps.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "editor/editorlogic.h"
#include "editor/mainform.h"
#include "editor/mainform_common.h"
#include "editor/workbench.h"
#include "imaging/imageio.h"
#include "imaging/surface.h"
#include "ui/surfacewidget.h"

namespace editor {

// ---------------------------------------------------------- replacement

void MainForm::cmd_invert_Click() {
  intLastShownNode_ = -1;
  try {
    if (!session_.invert(selectedNode())) return;
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("Errro in cmd_invert_Click: ") + errorText(e), QString(),
                      ui::Icon::None, ui::Buttons::Ok);
    return;
  }
  afterElementChanged(selectedNode());
}

void MainForm::cmdOpenPicture_Click() {
  const std::optional<QString> path = prompter_.askFile(
      {false, kFilterBitmap, {}, existFile(lastBitmap_) ? lastBitmap_ : QString()});
  if (!path || !existFile(*path)) return;
  replacePictureFrom(*path);
}

void MainForm::replacePictureFrom(const QString& path) {
  lastBitmap_ = path;
  std::string unreadable;
  const int node = selectedNode();
  try {
    if (!session_.replaceFromPicture(
            node, toPath(path), isChecked(chkFastPrint), PicSavePicture->surface(),
            toColorRef(PicSavePicture->palette().color(QPalette::Button)), &unreadable))
      return;
  } catch (const std::exception&) {
    return;  // this handler reports nothing
  }
  intLastShownNode_ = -1;
  afterElementChanged(node);
  // A file that is no picture (or one cut off) leaves the picture as it
  // was, which would look as if "..." had done nothing.
  if (!unreadable.empty())
    addStatus(path + QStringLiteral(": ") + fromBytes(unreadable) +
                  QStringLiteral(": the picture is left as it was."),
              true);
}

// ---------------------------------------------------------- export, batch

void MainForm::cmd_savebmp_Click() {
  // A new name of the picture's own, in the folder of the last bitmap (or
  // beside the fullflash): Return never replaces another file.
  QString folder = folderOf(lastBitmap_);
  if (folder.isEmpty() && existFile(txtFullflashFile->text()))
    folder = folderOf(txtFullflashFile->text());
  const int node = selectedNode();
  const QString label = node > 0 ? fromBytes(session_.tree().node(node).text) : QString();
  const QString proposed = QFile::decodeName(
      freshName(toPath(folder), toPath(pictureFileStem(label, node)), ".bmp").c_str());
  const std::optional<QString> path = prompter_.askFile({true, kFilterBitmap, {}, proposed});
  if (!path) return;
  if (existFile(*path) &&
      prompter_.message(QStringLiteral("Wollen Sie wirklich diese Datei überschreiben?"),
                        kTitleAttention, ui::Icon::Critical, ui::Buttons::YesNo,
                        ui::Answer::No) != ui::Answer::Yes)
    return;
  lastBitmap_ = *path;
  // The bitmap replaces the old file only once it is complete.
  const core::Surface& picSave = PicSavePicture->surface();
  const core::Status saved = core::saveBitmap(picSave, picSave.width(), picSave.height(), *path);
  if (!saved.ok())
    prompter_.message(
        QStringLiteral("Error saving ") + *path + QStringLiteral(": ") + fromBytes(saved.message()),
        QString(), ui::Icon::Critical, ui::Buttons::Ok);
}

bool MainForm::refuseWithoutElements(const QString& what) {
  if (session_.tree().count() > 0) return false;
  addStatus(QStringLiteral("no elements known"), true);
  prompter_.message(QStringLiteral("No detect file is open: open one with \"open detect file\" "
                                   "before ") +
                        what + QStringLiteral("."),
                    QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
  return true;
}

void MainForm::cmdSaveAllPics_Click() {
  if (busy_ || refuseWithoutElements(QStringLiteral("\"Save All\"")) || !askAboutWorkbenchEdits())
    return;
  const std::optional<QString> path = prompter_.askFile(
      {true, kFilterAll, QStringLiteral("Ordner wählen"), QStringLiteral("wird ignoriert")});
  if (!path) return;
  const QString folder = folderOf(*path);
  if (prompter_.message(QStringLiteral("Achtung, evtl. vorhandene Dateien in diesem Ordner "
                                       "könnten überschrieben werden! Ok?"),
                        QStringLiteral("Achtung"), ui::Icon::Critical, ui::Buttons::YesNo,
                        ui::Answer::No) != ui::Answer::Yes)
    return;
  SaveAll(folder);
}

void MainForm::SaveAll(const QString& strSavePath) {
  if (busy_) return;
  core::Status status;
  {
    BusyScope busy(*this);
    status = session_.saveAll(toPath(strSavePath), toPath(txtErkennfile->text()),
                              isChecked(chkFastPrint), PicSavePicture->surface(), jobStatus_,
                              jobStatus_.progress());
  }
  if (!status.ok())
    prompter_.message(QStringLiteral("SaveAll: ") + fromBytes(status.message()), QString(),
                      ui::Icon::None, ui::Buttons::Ok);
  // The export drew other pictures into the work box: draw the shown one
  // again so that "save bmp" saves what the preview shows.
  if (intLastShownNode_ != -1) {
    intLastShownNode_ = -1;
    TreeView1_Click();
  }
}

void MainForm::cmdLoadAllPics_Click() {
  if (busy_ || refuseWithoutElements(QStringLiteral("\"Load All\""))) return;
  // Only the folder counts: the preset name, which names no file, must be
  // accepted as it is.
  const std::optional<QString> path =
      prompter_.askFile({false, kFilterAll, QStringLiteral("Ordner wählen"),
                         QStringLiteral("wird ignoriert"), /*anyName=*/true});
  if (!path) return;
  LoadAll(folderOf(*path));
}

void MainForm::LoadAll(const QString& strLoadPath) {
  if (busy_) return;
  intLastShownNode_ = -1;
  LoadAllReport result;
  {
    BusyScope busy(*this);
    result = session_.loadAll(toPath(strLoadPath), PicSavePicture->surface(), jobStatus_,
                              jobStatus_.progress());
  }
  for (const LoadAllItem& item : result.items)
    if (item.status.ok())
      if (Workbench* bench = workbenchOf(item.node)) bench->reloadFrame(item.node);
  markChangedNodes();
  if (result.cancelled) return;
  TreeView1_Click();
  // The per-picture texts have scrolled past: end with the count, and name
  // every picture that was not loaded.
  addStatus(fromBytes(loadAllSummary(result)), true);
  constexpr size_t kMaxListedPictures = 25;  // a box that still fits on the screen
  const std::vector<std::string> lines = notLoadedLines(result, kMaxListedPictures);
  if (lines.empty()) return;
  QString text = fromBytes(loadAllSummary(result)) + QStringLiteral(".\n\nNot loaded from ") +
                 strLoadPath + QStringLiteral(":");
  for (const std::string& line : lines) text += QStringLiteral("\n") + fromBytes(line);
  prompter_.message(text, QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
}

}  // namespace editor
