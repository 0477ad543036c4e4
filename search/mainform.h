// Quendal's one window: the two open buttons with their path boxes, the
// drawing strip outPic beside its scroll bar and position display, and the
// five tool pages (visual search, detect file editor, manual input, bitmap to
// hex, hex string search). Every long job runs inside its click handler and
// pumps the window's events after each row, block or entry, so handlers can
// run in the middle of another one's loop; one running Job at a time, the
// controls set from the form's state in one place (updateControls), and the
// window's ui::JobGuard (closing ends the job at its next pump, a destroyed
// window is never touched again) keep that safe. Every dialog and message goes through the
// Prompter, the remembered values through the SettingsStore.
//
// Control arrays of the form's design (setupLBL(0..3), Label5(3), Label1(3))
// become single widgets named after the array and the index: "setupLBL_0" to
// "setupLBL_3", "Label5_3", "Label1_3". cmdMöglichkeiten and ListMöglichkeiten
// keep their names as objectName; in C++ they are spelt with "oe".
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/result.h"
#include "core/status.h"
#include "imaging/recentfiles.h"
#include "imaging/settingsstore.h"
#include "search/detectdocument.h"
#include "search/finderhost.h"
#include "search/textsearch.h"
#include "search/visualsearch.h"
#include "ui/jobguard.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace ui {
class FormBuilder;
class GrowLayout;
class Prompter;
class SurfaceWidget;
struct DroppedFiles;
}  // namespace ui

namespace quendal {

class FinderWindow;

// The title line of the caption and of the message boxes, and the version
// that start-up appends to the caption.
inline constexpr char kProgramTitle[] = "Quendal picture search";
inline constexpr char kVersion[] = "1.0.23";
inline constexpr char kVersionSeparator[] = "  -  Version: ";

// Texts of the two path boxes: the form's own (seven blanks) and the one the
// handlers and start-up write (six blanks).
inline constexpr char kNoFileInitial[] = "No file opened       ";
inline constexpr char kNoFileOpened[] = "No file opened      ";

// The long job that runs inside a click handler while it pumps the window's
// events. One runs at a time: the buttons that start the others are disabled
// meanwhile, and closing the window ends it at its next pump.
enum class Job { None, VisualSearch, HexSearch, BitmapConversion };

// The flags of the visual search (all false at program start).
struct VisualSearchFlags {
  bool boolRunning = false;
  bool boolStopSearch = false;
  bool boolForward = false;
  bool boolPause = false;
};

class MainForm : public QWidget, public FinderHost {
  Q_OBJECT

 public:
  MainForm(ui::Prompter& prompter, core::SettingsStore& settings, QWidget* parent = nullptr);
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Load of the window, then the files of the command line: files[0] is
  // opened as "open fullflash   " would, files[1] as "  open detect file    "
  // would (the detect file first, so that Start stays enabled).
  void startUp(const QStringList& files = {});

  // The settings store's half of start-up and closing.
  void RestoreINI();
  void SaveINI();

  // Reads a detect file into the document and shows its tree; an error is
  // shown in a message box ("Error in File (Erkenndatei): " + cause).
  void openErkennFile(const QString& strFilename);
  // Writes the whole tree atomically; once written, it is the open detect
  // file and the tree counts as saved.
  core::Status saveErkennfile(const QString& strFile);

  // The visual search (Click of cmdOpen): begins a search and returns when
  // it has ended, or acts as the pause toggle.
  void VisualSearch();

  const VisualSearchFlags& flags() const { return flags_; }
  // True from the first row of a search until its loop has ended (a stopped
  // search finishes its current pass first).
  bool visualSearchLoopActive() const { return loopActive_; }
  // For each pixel row of outPic, the 0-based file offset of the row of the
  // fullflash that it shows, or -1 when it shows none. Moved with the strip.
  const std::vector<int64_t>& rowOffsets() const { return rowOffsets_; }

  Job runningJob() const { return job_; }
  // The detect file editor's tree holds changes that were not saved: the
  // undo stack is away from the state last loaded or saved.
  bool detectChangesUnsaved() const { return doc_.modified(); }
  // Every change of the detect file editor's tree since it was loaded, one
  // undoable step each (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y on the page).
  QUndoStack* detectUndoStack() { return &doc_.undoStack(); }

  // The labels of the tree's groups (root nodes that are groups), in tree
  // order, as the tree shows them.
  QStringList detectGroupLabels() const override { return doc_.groupLabels(); }
  // Adds an element as "new Element" does, under the first group that shows
  // groupLabel, made first as "new MainGroup" makes one when there is none:
  // the table gets the hex string and the row width, the tree the label, and
  // the detect file editor counts it as an unsaved change, one step of its
  // undo stack (group and element together). Returns the new node's
  // position, or the refusal (nothing added).
  core::Result<int> addElementToGroup(const QString& groupLabel, const QString& label,
                                      const std::string& hex, int width) override;

  // Save without a dialog: the tree is written onto the open detect file
  // (atomically); with none open, or when it is gone, as the page's save
  // button does, with its dialog and questions. True when the tree was saved.
  bool saveDetectFile() override;

  // The finder window (nothing until it was first opened). "finder..."
  // opens it at its last place, a double-click on the strip at the row
  // clicked and the width of txtZeilenumbruch; without an open fullflash a
  // message box says so and nothing opens. A second request brings it to
  // the front and goes there.
  FinderWindow* finderWindow() const { return finder_; }
  void openFinder();
  void openFinderAt(quint64 offset, int width);
  // Writes an offset into the visual search's txtOffset, as the box takes
  // it ("0x" and upper-case hex digits).
  void setVisualSearchOffset(quint64 offset) override;

  const QString& fullflashPath() const { return strFullflash; }
  const QString& erkennFilePath() const override { return doc_.path(); }
  core::SettingsStore* finderSettings() override { return &settings_; }
  const core::ElementTable& elementTable() const { return doc_.table(); }
  const core::NodeTree& nodeTree() const { return doc_.tree(); }
  const DetectDocument& detectDocument() const { return doc_; }

 signals:
  // After each row the visual search draws, before the window's events are
  // processed: the pixel row it went to and the file offset it shows.
  void rowDrawn(int pixelRow, qint64 offset);
  // A pause of the visual search (after every H rows) begins.
  void pauseBegan();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Files dropped onto the window (mainform_desktop.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildWindow();
  // The two open buttons with their path boxes; the tab control with its
  // pages; the strip, its scroll bar and the position display.
  void buildFileBoxes(const ui::FormBuilder& form);
  void buildTabs(const ui::FormBuilder& form);
  void buildStrip(const ui::FormBuilder& form);
  void buildVisualSearchPage(const ui::FormBuilder& page);
  void buildDetectEditPage(const ui::FormBuilder& page);
  void buildManualInputPage(const ui::FormBuilder& page);
  void buildBmpToHexPage(const ui::FormBuilder& page);
  void buildTextSearchPage(const ui::FormBuilder& page);
  void connectHandlers();
  // How each control follows the window when it grows beyond its design,
  // one line per control.
  void anchorControls();
  // The strip's drawing takes the box's size (kept at the top-left); a
  // running visual search keeps the size it started with.
  void fitStripToBox();
  // On a screen smaller than the design, the window takes what the screen
  // has and its controls scroll (canvas_).
  void fitToScreen();

  // Window handlers.
  void cmdOpenFuBu_Click();
  void cmdOpenAutoFile_Click();
  void openFullflash(const QString& path);
  void openDetectFile(const QString& path);
  // The one place that enables and disables controls from the form's state
  // (the running job, the open fullflash, the pause, unsaved changes); run
  // after every change of that state.
  void updateControls();
  // Files from the desktop: drops, the recent files of the path boxes'
  // context menus, kept in the settings.
  void setUpDesktopFiles();
  void openDroppedFiles(const ui::DroppedFiles& files);
  void writeRecentFiles();
  // A refusal in a message box when the file holds binary data.
  bool refuseBinaryDetectFile(const QString& path);

  // Visual search.
  void cmdStop_Click();
  void cmdReverse_Click();
  void cmdFinder_Click();
  void outPic_DblClick(int pixelRow);
  // The finder, made and shown with the open fullflash; nothing without one.
  FinderWindow* showFinder();
  // The finder's tint follows the detect editor's tree.
  void refreshFinderTint();
  void chkPause_Click();
  void setSetupEnabled(bool enabled);
  // Start while a search runs: pauses it, or goes on after a pause.
  void togglePause();
  // The steps of one search: the controls and the strip set for it; one row
  // read, shown and painted, then the events pumped (false when the window
  // is gone: nothing of it may be touched then); the controls back to rest.
  void beginVisualSearch();
  bool visualSearchRow(VisualSearchRun& run, const ui::JobGuard::Run& guard);
  void endVisualSearch();
  // Pumps the events once, and on while the search is paused; false when the
  // window is gone.
  bool pumpWhilePaused(const ui::JobGuard::Run& guard);
  // One row of the strip: the move the step asks for, then the row at its
  // pixel row, with rowOffsets_ moved along.
  void drawStripRow(const RowStep& step, const std::string& row, int64_t offset);
  // Waits the pause time, pumping events; false when the form is gone.
  bool pauseWait(const ui::JobGuard::Run& run, int16_t pauseTenths);

  // Hex string search.
  void cmdMoeglichkeiten_Click();
  void cmdtxtSuchen_Click();

  // Bitmap to hex.
  void cmdOpenBmp_Click();
  void cmdCancelBmp_Click();
  void TXToutHex_Change();

  // Manual input.
  void txtInput_Change();
  void cmdCleartxtInput_Click();
  void cmdVerify_Click();
  void cmdView_Click();
  void cmdSplit_Click();

  // Detect file editor.
  void TreeView1_Click();
  void TreeView1_KeyDown(int key);
  void cmdNewElement_Click();
  void cmdNewMainGroup_Click();
  void cmdSaveErkennfile_Click();
  // The save dialog, the overwrite question and the writing; true when the
  // tree was saved (it is then the open detect file).
  bool saveDetectFileAs();
  // The name the save dialog proposes: the open detect file, or a new name
  // in the fullflash's folder.
  QString proposedDetectFileName() const;
  // Before unsaved changes of the tree are dropped: asks whether to save
  // them (Yes, No or Cancel). False when the user cancelled, or chose to
  // save and the save did not happen: the caller then changes nothing.
  bool askAboutUnsavedDetectChanges();
  void rebuildTree();
  // Clears Text1 and the strip when they show an element's picture.
  void dropPreview();
  QTreeWidgetItem* addTreeItem(int position);
  int selectedNodePosition() const;

  // Editing the tree in place: rename (F2, a double-click), the context
  // menu, dragging elements between groups, and the undo stack.
  QTreeWidget* makeTreeView1(QWidget* page);
  void buildTreeEditing(QWidget* page, const QRect& savedLabel);
  void TreeView1_ContextMenu(const QPoint& pos);
  void TreeView1_Rename(const QString& key, const QString& text);
  void TreeView1_Drop(const QString& key, const QString& targetKey, bool beforeTarget);
  void mnuEdit_Click();
  void mnuDeleteGroup_Click();
  // The view of the document: the tree's items follow each step of an edit;
  // after an undo or redo, the selection and the preview follow too.
  void showDocument();
  void treeEdited(const TreeEdit& edit, bool forward, bool refresh);
  // The view's item for a node put in at position, among its siblings.
  QTreeWidgetItem* insertTreeItem(int position);
  void fillTreeItem(QTreeWidgetItem* item, int position);
  // A loaded detect file is shown anew; of a saved one, the page says where
  // it went.
  void resetTreeHistory();
  void detectFileSaved(const QString& path);

  void clearRowOffsets();
  void showMessage(const QString& text);

  ui::Prompter& prompter_;
  core::SettingsStore& settings_;
  // Stopped when the window closes, gone when it is destroyed: every loop
  // that pumps events asks it after each pump.
  ui::JobGuard jobGuard_;

  // Form state.
  QString strFullflash;
  // The detect file editor's document: strErkennFile is its path.
  DetectDocument doc_;
  VisualSearchFlags flags_;
  bool loopActive_ = false;
  Job job_ = Job::None;
  // The last fullflash chosen could be opened (Start may begin a search).
  bool fullflashOpened_ = false;
  // The key of the element whose picture the strip and Text1 show (empty:
  // they show none).
  std::string previewKey_;
  QString lastImagePath_;      // proposed by the next "Open image " dialog
  bool bmpCancelled_ = false;  // "cancel" during a bitmap conversion
  std::vector<int64_t> rowOffsets_;
  ui::GrowLayout* growLayout_ = nullptr;  // owned by the window
  QWidget* canvas_ = nullptr;             // the controls' parent on a small screen
  std::vector<Candidate> candidates_;
  std::array<QIcon, 5> Treeview;  // node pictures 1 to 4 (index 0 unused)
  std::unordered_map<std::string, QTreeWidgetItem*> itemsByKey_;
  FinderWindow* finder_ = nullptr;  // a child window, destroyed with the form
  core::RecentFiles recentFlashes_{core::kRecentFullflashKey};
  core::RecentFiles recentDetectFiles_{core::kRecentDetectFileKey};

  // The controls that the handlers use; frames and captions are made by the
  // build functions and known only by their objectName.
  // On the window.
  QLineEdit* txtOpendFile = nullptr;
  QPushButton* cmdOpenFuBu = nullptr;
  QLineEdit* txtErkennFile = nullptr;
  QPushButton* cmdOpenAutoFile = nullptr;
  ui::SurfaceWidget* outPic = nullptr;
  QScrollBar* VScroll1 = nullptr;
  QProgressBar* SearchBar = nullptr;
  QLineEdit* txtPosOffset = nullptr;
  QLineEdit* txtkBytes = nullptr;

  // "Visual Search ".
  QPushButton* cmdOpen = nullptr;
  QPushButton* cmdStop = nullptr;
  QPushButton* cmdReverse = nullptr;
  QPushButton* cmdFinder = nullptr;
  QPushButton* cmdFinderTabs = nullptr;  // on the tab row, so on every page
  std::array<QLabel*, 4> setupLBL{};
  QLineEdit* txtZeilenumbruch = nullptr;
  QLineEdit* txtOffset = nullptr;
  QCheckBox* chkPause = nullptr;
  QLineEdit* txtPausetime = nullptr;

  // "Detectfile Edit".
  QTreeWidget* TreeView1 = nullptr;
  QPlainTextEdit* Text1 = nullptr;
  QPlainTextEdit* txtNewElement = nullptr;
  QLineEdit* txtNewZeilenumbruch = nullptr;
  QLineEdit* txtNewBezeichnung = nullptr;
  QPushButton* cmdNewElement = nullptr;
  QLineEdit* txtNewGroup = nullptr;
  QPushButton* cmdNewMainGroup = nullptr;
  QPushButton* cmdSaveErkennfile = nullptr;
  QLabel* lblDetectSaved = nullptr;  // "Saved " + path after a save
  QMenu* TreeView1Menu = nullptr;
  QAction* mnuRename = nullptr;
  QAction* mnuEdit = nullptr;
  QAction* mnuDelete = nullptr;
  QAction* mnuDeleteGroup = nullptr;

  // " Manual Input   ".
  QPlainTextEdit* txtInput = nullptr;
  QLabel* lblLen2 = nullptr;
  QLineEdit* txtZeilenumbruchManuell = nullptr;
  QPushButton* cmdVerify = nullptr;
  QPushButton* cmdCleartxtInput = nullptr;
  QPushButton* cmdView = nullptr;
  QPushButton* cmdSplit = nullptr;
  QLineEdit* txtSplitParts = nullptr;

  // "bmb to hex".
  QPushButton* cmdOpenBmp = nullptr;
  QPushButton* cmdCancelBmp = nullptr;  // ours: ends a running conversion
  ui::SurfaceWidget* bmptohexPicture = nullptr;
  QPlainTextEdit* TXToutHex = nullptr;
  QLabel* lblLen = nullptr;

  // "txtSearch".
  QLineEdit* txtSearchText = nullptr;
  QPushButton* cmdMoeglichkeiten = nullptr;
  QListWidget* ListMoeglichkeiten = nullptr;
  QPushButton* cmdtxtSuchen = nullptr;
};

// The text of a multi-line box as the form's logic sees it: every line end
// is CR LF (two characters), as the boxes of the form's design held them.
QString boxText(const QPlainTextEdit* box);
void setBoxText(QPlainTextEdit* box, const QString& text);

// A path as the file system takes it (the local 8-bit encoding).
std::string toLocalPath(const QString& path);

}  // namespace quendal
