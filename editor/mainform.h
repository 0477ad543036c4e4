// Sorvane's one window: the "Files" frame with the three path boxes, the tab
// control with the tree of the detect file, the preview and the picture
// buttons, the setup and help pages, the banner and the status line. The
// handlers are thin: the document (element table, tree, the changed flag)
// and its rules live in an editor::Session, the drawing and the batch jobs in
// editorlogic; the window keeps the form state (intLastShownNode, the path
// boxes), asks every question through a ui::Prompter and remembers its files
// and options in a core::SettingsStore.
//
// Long operations (the searches, Save All, Load All) report to the status
// line and ProgressBar1 and pump the event loop through a JobStatus member,
// which asks the window's ui::JobGuard after every pump: closing the window
// ends the operation at its next pump. Every control's enabled state is set
// in one place, updateControls(), from the window's state: while an
// operation runs, the tab control, the save buttons and the open buttons are
// disabled. The closing itself (the settings and the question about unsaved
// changes, which may save) waits until the operation has unwound, so that it
// sees the table and the tree whole; it is never refused, only deferred.
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "editor/editorlogic.h"
#include "editor/session.h"
#include "imaging/recentfiles.h"
#include "imaging/settingsstore.h"
#include "ui/jobguard.h"
#include "ui/prompter.h"

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QResizeEvent;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace ui {
class FormBuilder;
class GrowLayout;
class SurfaceWidget;
struct DroppedFiles;
}  // namespace ui

namespace editor {

class Workbench;

// The text a path box shows when its file is missing.
inline constexpr char kNoFileOpened[] = "no file opened";
// The tip of an element's mark of a change: a save to a copy leaves the
// opened fullflash as it was, so the mark stays after it.
inline constexpr char kChangedMarkTip[] =
    "differs from the opened fullflash (a save to another file leaves the fullflash as it was)";

// The window's title and the version it appends ("1.0.22").
QString programTitle();
QString programVersion();
// programTitle() + "  -  Version: " + programVersion(): the caption after
// start-up and the banner value of the settings.
QString captionWithVersion();

class MainForm : public QWidget {
  Q_OBJECT

 public:
  MainForm(ui::Prompter& prompter, core::SettingsStore& settings, QWidget* parent = nullptr);
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // The Load sequence, then the files of the command line (fullflash, detect
  // file) opened as the open buttons would; with both, the elements are
  // searched at once.
  void startUp(const QStringList& files = {});

  // The status line rule: with "Show Status" unchecked the panel is emptied,
  // otherwise the text replaces (overwrite) or is appended.
  void addStatus(const QString& strStatus, bool boolOverwrite);

  void SaveINI();
  void RestoreINI();

  void SearchElements(const QString& strFilename);
  void MultiSearchElements(const QString& strFilename);

  // Form state, for the window's tests.
  const core::ElementTable& elementTable() const { return session_.table(); }
  const core::NodeTree& nodeTree() const { return session_.tree(); }
  int lastShownNode() const { return intLastShownNode_; }
  bool changed() const { return session_.changed(); }
  bool busy() const { return busy_; }
  QString statusText() const;
  // The tree item of node i (1-based), nullptr outside the tree.
  QTreeWidgetItem* nodeItem(int i) const;
  // The open workbench that holds node i among its frames, nullptr if none.
  Workbench* workbenchOf(int node) const;
  // The workbenches that are shown now.
  std::vector<Workbench*> shownWorkbenches() const;
  // Whether node i carries the mark of a changed element.
  bool nodeMarkedChanged(int node) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Files dropped onto the window (mainform_desktop.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Marks a long operation: disables what could change the table or start a
  // second operation, and restores it (and carries out a held-back close) at
  // the end.
  class BusyScope;

  // The window's side of a long job: its status texts (bytes, shown by the
  // labels' rule) go to the status line; its progress shows ProgressBar1
  // (hidden again when the job's BusyScope ends), handles the pending events
  // and asks the job to end once the window is to close (jobGuard_).
  class JobStatus : public core::StatusSink {
   public:
    explicit JobStatus(MainForm& form) : form_(form) {}
    void addStatus(const std::string& text, bool overwrite) override;
    core::Progress progress();

   private:
    MainForm& form_;
    QElapsedTimer drawn_;  // since ProgressBar1 was last drawn
  };

  // The controls, built in the order of the design: the "Files" frame, the
  // tab control with its four pages, the banner and the status area, then
  // the handlers connected.
  void buildControls();
  void buildFilesFrame(const ui::FormBuilder& form);
  void buildChangePicturesPage(const ui::FormBuilder& page);
  void buildFlashCounterPage(const ui::FormBuilder& page);
  void buildSetupPage(const ui::FormBuilder& page);
  void buildHelpPage(const ui::FormBuilder& page);
  void buildStatusArea(const ui::FormBuilder& form);
  void connectHandlers();
  void placePageControls();
  // On a screen whose usable area is smaller than the window, the window
  // takes what fits and its controls scroll inside it.
  void fitToScreen(const QRect& area);
  // How each control follows the window when it grows beyond its design,
  // one line per control; registered once the pages are placed.
  void anchorControls();
  // The preview's boxes are that much larger than designed.
  QSize previewGrowth() const;
  // A page control's design place (in pixels), kept for placePageControls.
  void keepPagePlace(QWidget* control, const QRect& design);

  // Handlers.
  void cmd_open_Click();
  void cmd_openErkennfile_Click();
  void cmd_Search_Click();
  void cmdMultiSearch_Click();
  void chkZoomPreview_Click();
  void chkHexData_Click();
  void TreeView1_Click();
  void cmd_invert_Click();
  void cmdOpenPicture_Click();
  void cmd_savebmp_Click();
  void cmdSaveAllPics_Click();
  void cmdLoadAllPics_Click();
  bool cmd_saveFile_Click();
  void cmdSavenow_Click();
  // "save file as..." after the questions before it: the dialog, then the
  // save to the chosen path. True when saved.
  bool saveFileAs();
  // "save" with a save file that exists: false, with the user asked about a
  // fresh name (and that save made), when the file is no save of the opened
  // fullflash; true when "save" may go on to write it.
  bool refuseForeignSaveFile(const QString& path);
  // Before a save: edits of a workbench not applied yet would be left out.
  // Asks whether to apply them first; false when the save is not to happen
  // (Cancel, or an edit that could not be applied).
  bool askAboutWorkbenchEdits();
  void ScrollPreview();
  // The workbench's side of the main window: "edit...", a double-click or
  // Return on a found element opens its workbench (or brings the open one
  // to the front); the node's context menu; a picture file dropped onto the
  // preview acts as "..." with that file.
  void cmdEditPicture_Click();
  Workbench* openWorkbench(int node);
  void placeOverWindow(Workbench* bench) const;
  void closeWorkbenches();
  void showNodeMenu(const QPoint& at);
  void revertNode(int node);
  // Near matches (mainform_near.cpp): "accept near match" on the selected
  // element, as an undoable step; the text of a near element's tooltip and
  // status line; the undo history of the accepted near matches, which a new
  // tree or search clears.
  void cmdAcceptNear_Click();
  void acceptNearMatch(int node);
  QString nearText(int node) const;
  void buildNearControls(const ui::FormBuilder& page);
  // "..." with a chosen file, after its dialog.
  void replacePictureFrom(const QString& path);
  // The mark of every element whose bytes differ from the fullflash's.
  void markChangedNodes();
  void afterElementChanged(int node);

  // "Search" with no detect file or no fullflash open says what is missing
  // and searches nothing; true then.
  bool refuseSearchWithoutFiles();
  // Save All and Load All with no detect file open say so; true then.
  bool refuseWithoutElements(const QString& what);
  // After a search, every workbench follows its elements.
  void workbenchesFollowSearch();
  // The steps of the open buttons after their dialog.
  void openFullflash(const QString& path, bool autoscan);
  void openDetectFile(const QString& path, bool autoscan);
  void openErkennFile(const QString& strFilename);
  // Shows why a file with binary data is no detect file; true when it is one.
  bool refuseBinaryDetectFile(const QString& path);

  // Files from the desktop: drops, the recent files of the path boxes'
  // context menus, kept in the settings.
  void setUpDesktopFiles();
  void openDroppedFiles(const ui::DroppedFiles& files);
  bool overPreview(const QPointF& at) const;
  void rememberRecentFile(core::RecentFiles& list, const QString& path);
  void writeRecentFiles();

  // Draws row intRow's picture into PicSavePicture and shows it in the
  // preview.
  void PrintElement(int intRow);
  void SaveAll(const QString& strSavePath);
  void LoadAll(const QString& strLoadPath);

  // Steps 3-5 of "save file as..." for a chosen save path; "save" passes
  // fromSaveButton so that No empties the save path box.
  bool saveToPath(const QString& savePath, bool fromSaveButton);
  // SaveFile: the pictures into strFile, a fresh copy of the opened fullflash
  // or (PatchInPlace) an earlier save of it patched in place; an earlier save
  // of another fullflash is not patched, and a fresh copy under another name
  // is offered instead. True when saved.
  bool SaveFile(const QString& strFile, SaveMode mode);
  // A fullflash is open when its box names a file rather than the
  // placeholder; without one a save says so and does nothing.
  bool fullflashOpen() const;
  bool refuseWithoutFullflash();
  // "<name>_patched<ext>" beside the fullflash, numbered when taken.
  QString proposedSaveName() const;
  // Asks before unsaved picture changes are dropped: Yes saves them, No lets
  // them go, Cancel keeps everything as it is. False: the caller must not go
  // on (Cancel, or a save that was cancelled or failed), closing neither.
  bool askAboutUnsavedChanges();
  // Before the table is replaced: each workbench with edits asks its own
  // close question; false when one of them is cancelled (and stays open).
  bool closeWorkbenchesAsking();

  void rebuildTree();
  void clearPreview();
  void syncTreePictures();
  void setItemPicture(QTreeWidgetItem* item, int picture);
  int selectedNode() const;
  void setBusy(bool busy);
  // The one place that enables and disables controls, from the window's
  // state (busy_, shownPicture_); run after every change of that state.
  void updateControls();
  double twipsPerPixelX() const;
  double twipsPerPixelY() const;
  bool isChecked(const QCheckBox* box) const;

  ui::Prompter& prompter_;
  core::SettingsStore& settings_;

  Session session_;
  JobStatus jobStatus_{*this};
  std::vector<QTreeWidgetItem*> items_;  // items_[i - 1] shows node i
  std::vector<bool> marked_;             // whether items_[i - 1] shows the mark of a change
  int intLastShownNode_ = -1;
  // The node picture (core::kPictureFound, ...) of the element the preview
  // shows, 0 while it shows none: the picture buttons act on it.
  int shownPicture_ = 0;
  // The bitmap last read by "..." or written by "save bmp": its folder is
  // where the picture dialogs open.
  QString lastBitmap_;

  bool busy_ = false;
  // Stopped by a close during a long operation, which it then ends.
  ui::JobGuard jobGuard_;
  bool closed_ = false;
  bool restoreSearches_ = true;                           // RestoreINI may run the autoscan search
  std::vector<std::pair<QWidget*, QRect>> pageControls_;  // design rectangles in pixels

  core::RecentFiles recentFlashes_{core::kRecentFullflashKey};
  core::RecentFiles recentDetectFiles_{core::kRecentDetectFileKey};

  std::array<QIcon, 5> nodeIcons_;  // node pictures 1 to 5
  QIcon changedIcon_;               // picture 1 with the mark of a changed element
  std::vector<QPointer<Workbench>> workbenches_;
  ui::GrowLayout* growLayout_ = nullptr;  // owned by the window
  QWidget* scroller_ = nullptr;           // the scrolling page of a small screen, if any
  bool anchored_ = false;

  // The controls that the handlers use, named as their objectName; the
  // frame, the captions and the banner are known only by theirs.
  QLineEdit* txtFullflashFile = nullptr;
  QPushButton* cmd_open = nullptr;
  QLineEdit* txtErkennfile = nullptr;
  QPushButton* cmd_openErkennfile = nullptr;
  QLineEdit* txtSaveFile = nullptr;
  QPushButton* cmdSavenow = nullptr;
  QPushButton* cmd_saveFile = nullptr;
  QTabWidget* SSTab1 = nullptr;
  QTreeWidget* TreeView1 = nullptr;
  QPushButton* cmd_Search = nullptr;
  QPushButton* cmdMultiSearch = nullptr;
  QCheckBox* chkZoomPreview = nullptr;
  QGroupBox* frmPreview = nullptr;
  ui::SurfaceWidget* testPicture = nullptr;
  ui::SurfaceWidget* outPic = nullptr;
  QScrollBar* TestScrollH = nullptr;
  QScrollBar* testScrollV = nullptr;
  QPushButton* cmd_invert = nullptr;
  QPushButton* cmd_savebmp = nullptr;
  QPushButton* cmdOpenPicture = nullptr;
  QPushButton* cmdEditPicture = nullptr;
  QPushButton* cmdAcceptNear = nullptr;
  QUndoStack* nearUndo_ = nullptr;  // owned by the window
  QPushButton* cmdLoadAllPics = nullptr;
  QPushButton* cmdSaveAllPics = nullptr;
  QCheckBox* chkSearchInvers = nullptr;
  QCheckBox* chkAutoScan = nullptr;
  QCheckBox* chkHexData = nullptr;
  QCheckBox* chkShowStatus = nullptr;
  QCheckBox* chkFastPrint = nullptr;
  ui::SurfaceWidget* PicSavePicture = nullptr;
  QLineEdit* lbl_temp = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* statusPanel_ = nullptr;  // the first panel of StatusBar1
};

}  // namespace editor
