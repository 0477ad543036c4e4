// Sorvane's window itself: its controls, page by page, the start-up, the
// status line, the state while a long job runs, and closing. The handlers
// live beside it by page: mainform_open.cpp (the "Files" frame's open
// buttons and the searches), mainform_preview.cpp (the tree and the
// preview), mainform_pictures.cpp (the picture buttons, Save All, Load All)
// and mainform_save.cpp (saving); the settings are in mainform_settings.cpp;
// the plain pages "flash counter", "setup" and "help" are made in
// mainform_pages.cpp.
#include "editor/mainform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

#include "editor/mainform_common.h"
#include "editor/workbench.h"
#include "imaging/settingskeys.h"
#include "imaging/settingsstore.h"
#include "imaging/surface.h"
#include "ui/formbuilder.h"
#include "ui/growlayout.h"
#include "ui/returnkey.h"
#include "ui/surfacewidget.h"
#include "ui/translation.h"

#ifndef SORVANE_VERSION_MAJOR
#define SORVANE_VERSION_MAJOR 1
#define SORVANE_VERSION_MINOR 0
#define SORVANE_VERSION_PATCH 22
#endif

namespace editor {

QString programTitle() { return QStringLiteral("Sorvane Picture Editor"); }

QString programVersion() {
  return QStringLiteral("%1.%2.%3")
      .arg(SORVANE_VERSION_MAJOR)
      .arg(SORVANE_VERSION_MINOR)
      .arg(SORVANE_VERSION_PATCH);
}

QString captionWithVersion() {
  return programTitle() + QStringLiteral("  -  Version: ") + programVersion();
}

namespace {

// How often a long job's progress bar is drawn at most: once a frame.
constexpr qint64 kProgressFrameMs = 16;

using ui::twips;

void makeTextBox(QLineEdit* box) {
  box->setReadOnly(true);
  box->setFrame(false);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  box->setPalette(palette);
}

}  // namespace

MainForm::MainForm(ui::Prompter& prompter, core::SettingsStore& settings, QWidget* parent)
    : QWidget(parent), prompter_(prompter), settings_(settings) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(programTitle());
  setWindowIcon(QIcon(QStringLiteral(":/sorvane/sorvane.png")));
  setFixedSize(twips(0, 0, 10710, 7620).size());
  for (int i = 0; i < 5; ++i)
    nodeIcons_[size_t(i)] = QIcon(QStringLiteral(":/sorvane/node%1.xpm").arg(i + 1));
  buildControls();
  growLayout_ = new ui::GrowLayout(this, size());
}

// The workbenches read the session; they go before it does.
MainForm::~MainForm() {
  for (const QPointer<Workbench>& bench : workbenches_) delete bench.data();
}

void MainForm::keepPagePlace(QWidget* control, const QRect& design) {
  QRect rect = design;
  // Qt's check boxes do not wrap their captions: give them the room they need.
  if (auto* box = qobject_cast<QCheckBox*>(control))
    rect.setWidth(std::max(rect.width(), box->sizeHint().width()));
  pageControls_.emplace_back(control, rect);
  control->setGeometry(rect);
}

void MainForm::buildControls() {
  // The controls in their tab order; every rectangle is the design's, in
  // twips (on a tab page, counted from the tab control's corner).
  const ui::FormBuilder form(this);
  buildFilesFrame(form);

  SSTab1 = form.make<QTabWidget>("SSTab1", QRect(120, 2160, 8775, 4695));
  auto* pageChange = new QWidget;
  auto* pageCounter = new QWidget;
  auto* pageSetup = new QWidget;
  auto* pageHelp = new QWidget;
  SSTab1->addTab(pageChange, QStringLiteral("change pictures"));
  SSTab1->addTab(pageCounter, QStringLiteral("flash counter"));
  SSTab1->addTab(pageSetup, QStringLiteral("setup"));
  SSTab1->addTab(pageHelp, QStringLiteral("help"));

  // The pages' controls are placed anew once the tab row's height is known.
  const auto onPage = [this, &form](QWidget* page) {
    ui::FormBuilder builder = form.onto(page);
    builder.setPlaced(
        [this](QWidget* control, const QRect& pixels) { keepPagePlace(control, pixels); });
    return builder;
  };
  buildChangePicturesPage(onPage(pageChange));
  buildFlashCounterPage(onPage(pageCounter));
  buildSetupPage(onPage(pageSetup));
  buildHelpPage(onPage(pageHelp));
  buildStatusArea(form);
  connectHandlers();

  // Designed state before start-up: the preview shows the zoomed box.
  setStateNumber(chkZoomPreview, 1);
  setStateNumber(chkFastPrint, 1);
  setStateNumber(chkShowStatus, 1);
  testPicture->setVisible(false);
  lbl_temp->setVisible(false);
  updateControls();
}

// The "Files" frame: the three path boxes with their buttons.
void MainForm::buildFilesFrame(const ui::FormBuilder& form) {
  QGroupBox* frm_Files =
      form.frame("frm_Files", QStringLiteral("Files"), QRect(120, 120, 8775, 1935));
  const ui::FormBuilder files = form.inside(frm_Files);
  const auto pathBox = [&files](const char* name, const QRect& design) {
    QLineEdit* box = files.lineEdit(name, QString(), design);
    makeTextBox(box);
    return box;
  };
  txtFullflashFile = pathBox("txtFullflashFile", QRect(240, 360, 6495, 255));
  cmd_open =
      files.button("cmd_open", QStringLiteral("open fullflash"), QRect(6840, 360, 1695, 375));
  txtErkennfile = pathBox("txtErkennfile", QRect(240, 840, 6495, 255));
  cmd_openErkennfile = files.button("cmd_openErkennfile", QStringLiteral("open detect file"),
                                    QRect(6840, 840, 1695, 375));
  txtSaveFile = pathBox("txtSaveFile", QRect(240, 1320, 5295, 255));
  cmdSavenow = files.button("cmdSavenow", QStringLiteral("save"), QRect(5640, 1320, 1095, 375));
  cmd_saveFile =
      files.button("cmd_saveFile", QStringLiteral("save file as..."), QRect(6840, 1320, 1695, 375));
}

// The tree, the search button, the preview and the picture buttons.
void MainForm::buildChangePicturesPage(const ui::FormBuilder& page) {
  TreeView1 = page.make<QTreeWidget>("TreeView1", QRect(120, 480, 4935, 3975));
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setIconSize(QSize(16, 16));
  TreeView1->setUniformRowHeights(true);
  ui::keepItemTexts(TreeView1);  // the detect file's labels
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

  cmd_Search = page.button("cmd_Search", QStringLiteral("Search"), QRect(5160, 4080, 975, 375));
  cmd_Search->setVisible(false);
  cmdMultiSearch =
      page.button("cmdMultiSearch", QStringLiteral("Search"), QRect(5160, 4080, 1335, 375));
  chkZoomPreview =
      page.checkBox("chkZoomPreview", QStringLiteral("Zoom fit"), QRect(6600, 4080, 975, 375));

  frmPreview = page.frame("frmPreview", QStringLiteral("preview"), QRect(5160, 360, 2295, 3615));
  // The preview's own controls stay where they are made.
  ui::FormBuilder preview = page.inside(frmPreview);
  preview.setPlaced({});
  const QColor buttonFace = palette().color(QPalette::Button);
  testPicture = preview.make<ui::SurfaceWidget>("testPicture", QRect(120, 240, 1815, 3015));
  testPicture->setBackground(buttonFace);
  outPic = preview.make<ui::SurfaceWidget>("outPic", QRect(120, 240, 2055, 3255));
  outPic->setBackground(buttonFace);
  outPic->fitSurfaceToWidget();
  TestScrollH = preview.make<QScrollBar>("TestScrollH", QRect(120, 3240, 1815, 255));
  TestScrollH->setOrientation(Qt::Horizontal);
  TestScrollH->setVisible(false);
  testScrollV = preview.make<QScrollBar>("testScrollV", QRect(1920, 240, 255, 3015));
  testScrollV->setVisible(false);
  for (QScrollBar* bar : {TestScrollH, testScrollV}) {
    bar->setMinimum(0);
    bar->setMaximum(0);
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });
  }

  cmd_invert = page.button("cmd_invert", QStringLiteral("invert"), QRect(7560, 480, 975, 255));
  cmd_savebmp = page.button("cmd_savebmp", QStringLiteral("save bmp"), QRect(7560, 1080, 975, 375));
  cmdOpenPicture =
      page.button("cmdOpenPicture", QStringLiteral("..."), QRect(7560, 1560, 975, 375));
  cmdEditPicture =
      page.button("cmdEditPicture", QStringLiteral("edit..."), QRect(7560, 2040, 975, 375));
  cmdLoadAllPics =
      page.button("cmdLoadAllPics", QStringLiteral("Load All"), QRect(7560, 3120, 975, 375));
  cmdSaveAllPics =
      page.button("cmdSaveAllPics", QStringLiteral("Save All"), QRect(7560, 3600, 975, 375));
  buildNearControls(page);
}

// The banner with the hidden work box PicSavePicture, the hex line, the
// progress bar and the status line.
void MainForm::buildStatusArea(const ui::FormBuilder& form) {
  const QColor buttonFace = palette().color(QPalette::Button);
  auto* Picture1 = form.make<ui::SurfaceWidget>("Picture1", QRect(9000, 240, 1560, 6615));
  Picture1->setBackground(palette().color(QPalette::Window));
  const QImage banner(QStringLiteral(":/sorvane/banner.png"));
  if (!banner.isNull()) {
    Picture1->surface().setImage(banner);
    Picture1->resize(banner.size());
  }
  PicSavePicture =
      form.inside(Picture1).make<ui::SurfaceWidget>("PicSavePicture", QRect(120, 1560, 495, 495));
  PicSavePicture->setBackground(buttonFace);
  PicSavePicture->fitSurfaceToWidget();
  PicSavePicture->setVisible(false);

  QLineEdit* txtiNetAdresse = form.lineEdit(
      "txtiNetAdresse", QStringLiteral("Sorvane picture editor"), QRect(8040, 6960, 2535, 285));
  makeTextBox(txtiNetAdresse);
  txtiNetAdresse->setAlignment(Qt::AlignRight);

  lbl_temp = form.lineEdit("lbl_temp", QString(), QRect(120, 6960, 7815, 285));
  makeTextBox(lbl_temp);

  ProgressBar1 = form.make<QProgressBar>("ProgressBar1", QRect(120, 6960, 7815, 255));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setVisible(false);

  auto* StatusBar1 = form.make<QStatusBar>("StatusBar1", QRect(0, 7245, 10710, 375));
  StatusBar1->setSizeGripEnabled(false);
  statusPanel_ = new QLabel(StatusBar1);
  statusPanel_->setObjectName(QStringLiteral("StatusBar1Panel1"));
  statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusPanel_->setMinimumWidth(1);
  StatusBar1->addWidget(statusPanel_, 1);
}

void MainForm::connectHandlers() {
  connect(cmd_open, &QPushButton::clicked, this, [this] { cmd_open_Click(); });
  connect(cmd_openErkennfile, &QPushButton::clicked, this, [this] { cmd_openErkennfile_Click(); });
  connect(cmdSavenow, &QPushButton::clicked, this, [this] { cmdSavenow_Click(); });
  connect(cmd_saveFile, &QPushButton::clicked, this, [this] { cmd_saveFile_Click(); });
  connect(cmd_Search, &QPushButton::clicked, this, [this] { cmd_Search_Click(); });
  connect(cmdMultiSearch, &QPushButton::clicked, this, [this] { cmdMultiSearch_Click(); });
  connect(chkZoomPreview, &QCheckBox::clicked, this, [this] { chkZoomPreview_Click(); });
  connect(chkHexData, &QCheckBox::clicked, this, [this] { chkHexData_Click(); });
  connect(cmd_invert, &QPushButton::clicked, this, [this] { cmd_invert_Click(); });
  connect(cmdOpenPicture, &QPushButton::clicked, this, [this] { cmdOpenPicture_Click(); });
  connect(cmd_savebmp, &QPushButton::clicked, this, [this] { cmd_savebmp_Click(); });
  connect(cmdSaveAllPics, &QPushButton::clicked, this, [this] { cmdSaveAllPics_Click(); });
  connect(cmdLoadAllPics, &QPushButton::clicked, this, [this] { cmdLoadAllPics_Click(); });
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1_Click(); });
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1_Click(); });
  TreeView1->installEventFilter(this);
  connect(cmdEditPicture, &QPushButton::clicked, this, [this] { cmdEditPicture_Click(); });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
          [this] { openWorkbench(selectedNode()); });
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView1, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { showNodeMenu(at); });
  frmPreview->setAcceptDrops(true);
  frmPreview->installEventFilter(this);
  setUpDesktopFiles();
  // A greyed state comes only from the settings; a click leaves it for good.
  for (QCheckBox* box :
       {chkSearchInvers, chkAutoScan, chkHexData, chkShowStatus, chkFastPrint, chkZoomPreview})
    connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
}

void MainForm::placePageControls() {
  // Page positions count from the tab control's corner; Qt's pages begin
  // below the tab bar.
  auto* stack = SSTab1->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
  const QPoint offset =
      stack ? stack->geometry().topLeft() : QPoint(0, SSTab1->tabBar()->sizeHint().height());
  for (auto& [control, rect] : pageControls_) {
    QRect placed = rect.translated(-offset);
    placed.moveTop(std::max(0, placed.top()));
    placed.moveLeft(std::max(0, placed.left()));
    control->setGeometry(placed);
  }
}

void MainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placePageControls();
  if (!anchored_) {
    anchored_ = true;
    anchorControls();
  }
  growLayout_->apply();
}

// ----------------------------------------------------------- a larger window

void MainForm::anchorControls() {
  using namespace ui;
  // The tree and the preview share the width that the window gains.
  const Anchor half = kGrowWidth * 0.5;
  const Anchor besidePreview = kMoveRight * 0.5;
  const std::pair<const char*, Anchor> anchors[] = {
      {"frm_Files", kGrowWidth},
      {"txtFullflashFile", kGrowWidth},
      {"cmd_open", kMoveRight},
      {"txtErkennfile", kGrowWidth},
      {"cmd_openErkennfile", kMoveRight},
      {"txtSaveFile", kGrowWidth},
      {"cmdSavenow", kMoveRight},
      {"cmd_saveFile", kMoveRight},
      {"SSTab1", kGrowBoth},
      {"TreeView1", half + kGrowHeight},
      {"cmd_Search", besidePreview + kMoveDown},
      {"cmdMultiSearch", besidePreview + kMoveDown},
      {"chkZoomPreview", besidePreview + kMoveDown},
      {"frmPreview", besidePreview + half + kGrowHeight},
      {"testPicture", half + kGrowHeight},  // outPic takes its size from each picture
      {"TestScrollH", kMoveDown + half},
      {"testScrollV", besidePreview + kGrowHeight},
      {"cmd_invert", kMoveRight},
      {"cmd_savebmp", kMoveRight},
      {"cmdOpenPicture", kMoveRight},
      {"cmdEditPicture", kMoveRight},
      {"cmdAcceptNear", kMoveRight},
      {"cmdLoadAllPics", kMoveRight + kMoveDown},
      {"cmdSaveAllPics", kMoveRight + kMoveDown},
      {"Label1", kGrowWidth + kMoveDown * 0.5},
      {"txt_help", kGrowBoth},
      {"Picture1", kMoveRight},
      {"txtiNetAdresse", kMoveRight + kMoveDown},
      {"lbl_temp", kMoveDown + kGrowWidth},
      {"ProgressBar1", kMoveDown + kGrowWidth},
      {"StatusBar1", kMoveDown + kGrowWidth},
  };
  for (const auto& [name, anchor] : anchors)
    if (auto* control = findChild<QWidget*>(QString::fromLatin1(name)))
      growLayout_->add(control, anchor);
  // The picture shown is fitted to the preview's new size.
  connect(growLayout_, &ui::GrowLayout::grown, this, [this] {
    if (shownPicture_ == 0 || busy_) return;
    intLastShownNode_ = -1;
    TreeView1_Click();
  });
}

QSize MainForm::previewGrowth() const {
  return testPicture->size() - twips(0, 0, 1815, 3015).size();
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  // KeyUp of the tree shows the element that the key moved to (KeyDown and
  // KeyPress reach TreeView1_Click through currentItemChanged).
  if (watched == TreeView1 && event->type() == QEvent::KeyRelease) TreeView1_Click();
  if (watched == TreeView1 && ui::isReturnPress(event)) openWorkbench(selectedNode());
  // A picture file dropped onto the preview is "..." with that file.
  if (watched == frmPreview &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    auto* drop = static_cast<QDropEvent*>(event);
    const std::optional<QString> path = droppedFile(drop->mimeData());
    if (!path || !cmdOpenPicture->isEnabled() || busy_) return true;
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop && existFile(*path)) replacePictureFrom(*path);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- start-up

void MainForm::startUp(const QStringList& files) {
  shownPicture_ = 0;
  updateControls();
  setWindowTitle(captionWithVersion());
  intLastShownNode_ = -1;
  growLayout_->restoreSize(settings_, core::kWindowWidthKey, core::kWindowHeightKey);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    fitToScreen(area);
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  // A fullflash given on the command line replaces the remembered one, so
  // searching the remembered one first would be wasted work.
  restoreSearches_ = files.isEmpty();
  RestoreINI();
  restoreSearches_ = true;
  session_.markUnchanged();

  if (files.size() >= 1) openFullflash(files[0], files.size() < 2 && isChecked(chkAutoScan));
  if (files.size() >= 2) {
    openDetectFile(files[1], false);
    if (existFile(txtFullflashFile->text()) && !jobGuard_.stopped())
      SearchElements(txtFullflashFile->text());
  }
}

void MainForm::fitToScreen(const QRect& area) {
  // Under a frame the window manager adds; not known before the first show.
  const QSize room = area.size() - kFrameAllowance;
  const QSize design = growLayout_->design();
  if (room.width() >= design.width() && room.height() >= design.height()) return;
  // A screen smaller than the design (a large scale factor on a small
  // screen): the controls keep their design places on a page that scrolls
  // inside a window that fits.
  auto* scroller = new QScrollArea(this);
  scroller->setObjectName(QStringLiteral("formScroller"));
  scroller->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("formContent"));
  content->setMinimumSize(design);
  for (QObject* child : children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr || control == scroller || control->isWindow()) continue;
    const bool shown = !control->isHidden();
    control->setParent(content);
    control->setVisible(shown);
  }
  scroller->setWidget(content);
  scroller->setWidgetResizable(true);
  setMinimumSize(room.boundedTo(design));
  resize(room.boundedTo(size()));
  scroller->setGeometry(rect());
  connect(growLayout_, &ui::GrowLayout::grown, scroller,
          [this, scroller] { scroller->setGeometry(rect()); });
  scroller_ = scroller;
}

void MainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (scroller_) scroller_->setGeometry(rect());
}

// ------------------------------------------------------------ status, state

void MainForm::addStatus(const QString& strStatus, bool boolOverwrite) {
  if (!isChecked(chkShowStatus))
    statusPanel_->clear();
  else if (boolOverwrite)
    statusPanel_->setText(strStatus);
  else
    statusPanel_->setText(statusPanel_->text() + strStatus);
}

QString MainForm::statusText() const { return statusPanel_->text(); }

void MainForm::JobStatus::addStatus(const std::string& text, bool overwrite) {
  form_.addStatus(fromBytes(text), overwrite);
}

core::Progress MainForm::JobStatus::progress() {
  drawn_.invalidate();
  return [this](uint64_t done, uint64_t total) {
    QProgressBar* bar = form_.ProgressBar1;
    const int maximum = int(std::min<uint64_t>(total, INT32_MAX));
    // The value is set at every report, but drawing the bar costs more than
    // a piece of a search: it is drawn at most once a frame, when it shows
    // or changes its scale, and at its end.
    const bool draw = bar->isHidden() || bar->maximum() != maximum || done >= total ||
                      !drawn_.isValid() || drawn_.elapsed() >= kProgressFrameMs;
    bar->setUpdatesEnabled(draw);
    if (bar->isHidden() || bar->maximum() != maximum) {
      bar->setMaximum(maximum);
      bar->raise();
      bar->setVisible(true);
    }
    bar->setValue(int(std::min<uint64_t>(done, uint64_t(maximum))));
    if (draw) drawn_.start();
    return form_.jobGuard_.run().pump();
  };
}

bool MainForm::isChecked(const QCheckBox* box) const { return box->checkState() == Qt::Checked; }

void MainForm::setBusy(bool busy) {
  busy_ = busy;
  updateControls();
  if (busy) return;
  ProgressBar1->setUpdatesEnabled(true);
  ProgressBar1->setVisible(false);
  if (jobGuard_.stopped()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainForm::updateControls() {
  // While a long operation runs, nothing may change the table or start a
  // second one.
  for (QWidget* w : std::initializer_list<QWidget*>{SSTab1, cmdSavenow, cmd_saveFile, cmd_open,
                                                    cmd_openErkennfile})
    w->setEnabled(!busy_);
  // The picture buttons act on the element shown: invert and "..." need its
  // offset, "save bmp" any element's picture.
  const bool found = shownPicture_ == core::kPictureFound;
  cmd_invert->setEnabled(found);
  cmdOpenPicture->setEnabled(found);
  cmdEditPicture->setEnabled(found);
  cmdAcceptNear->setEnabled(shownPicture_ == core::kPictureNear);
  cmd_savebmp->setEnabled(
      shownPicture_ == core::kPictureFound || shownPicture_ == core::kPictureNotFound ||
      shownPicture_ == core::kPictureNear || shownPicture_ == core::kPictureNotSearched);
  // The inverse search is not offered: its box stays greyed, and the
  // searches retry inverted only while it is enabled.
  chkSearchInvers->setEnabled(false);
}

double MainForm::twipsPerPixelX() const { return 1440.0 / std::max(1, logicalDpiX()); }
double MainForm::twipsPerPixelY() const { return 1440.0 / std::max(1, logicalDpiY()); }

// ---------------------------------------------------------------- closing

void MainForm::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // Held back, not refused: the running operation ends at its next event
    // pump (jobGuard_) and the close follows once it has unwound, when the
    // question about unsaved changes sees the table whole.
    jobGuard_.stop();
    event->ignore();
    return;
  }
  if (!closed_) {
    // A workbench with edits asks first, so that what it applies is saved.
    // Cancel there, or in the question about the changes, or a save that is
    // cancelled or fails, keeps the window open.
    bool goOn = closeWorkbenchesAsking();
    if (goOn) {
      SaveINI();
      goOn = askAboutUnsavedChanges();
    }
    if (!goOn) {
      jobGuard_.resume();  // a job stopped for this close may run again
      event->ignore();
      return;
    }
    closed_ = true;
  }
  event->accept();
}

}  // namespace editor
