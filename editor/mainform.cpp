#include "mainform.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "detectfile.h"
#include "editorlogic.h"
#include "flashfile.h"
#include "imageio.h"
#include "labeltext.h"
#include "mathconv.h"
#include "surface.h"
#include "textprobe.h"
#include "ui/surfacewidget.h"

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

// The form is laid out in twips at 15 twips per pixel (96 dpi).
constexpr int kDesignTwipsPerPixel = 15;
QRect twips(int left, int top, int width, int height) {
  return QRect(left / kDesignTwipsPerPixel, top / kDesignTwipsPerPixel,
               width / kDesignTwipsPerPixel, height / kDesignTwipsPerPixel);
}

constexpr int kNodeRole = Qt::UserRole + 1;     // the node's 1-based position
constexpr int kPictureRole = Qt::UserRole + 2;  // the node picture, 1 to 4

const QString kFilterBinary = QStringLiteral("Binary (*.bin)|*.bin|all (*.*)|*.*");
const QString kFilterText = QStringLiteral("Text (*.txt)|*.txt|all (*.*)|*.*");
const QString kFilterBitmap = QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");
const QString kFilterAll = QStringLiteral("all (*.*)|*.*");
const QString kTitleAttention = QStringLiteral("!!! ACHTUNG !!!");
const QString kTitleSaveChanges = QStringLiteral("Änderungen speichern?");

const char kHelpText[] =
    "How to change the pictures of your phone:\n"
    "\n"
    "- First make a full backup of the phone's flash memory with a flash-reading tool. Its manual "
    "explains how to connect the phone and read the whole flash into one file. Keep that file "
    "safe: it is your way back.\n"
    "- Load the backup with \"open fullflash\".\n"
    "- Get a detect file for your phone model and load it with \"open detect file\". The German "
    "ones are called \"Erkennfile.txt\"; you can use them without knowing the language. You can "
    "build your own detect file with Quendal, the picture search program, and current detect "
    "files are shared in the modders' forums.\n"
    "- Search the pictures: automatically, with \"Autoscan for the elements\" on the page "
    "\"setup\", or with the \"Search\" button.\n"
    "- Save a picture with \"save bmp\", edit it in any paint program, and load it back with "
    "\"...\". \"Save All\" and \"Load All\" do the same for all pictures at once through a "
    "folder.\n"
    "- When you are done, save the new fullflash with \"save file as...\" under a new name, so "
    "that your first file stays as a backup.\n"
    "- Compute the new checksum of the flash image with a checksum tool: the phone will not start "
    "with a wrong one.\n"
    "- Write the firmware back into the phone with the flash-reading tool.\n";

std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Labels and hex strings come from detect files in whatever code page their
// writer used: shown by the labels' one rule (labeltext.h).
QString fromBytes(const std::string& bytes) { return QString::fromStdString(core::labelText(bytes)); }

bool existFile(const QString& path) { return core::existFile(toPath(path)); }

// Why a file cannot be opened for reading, in the system's words; never
// waits on a FIFO.
QString openFailure(const QString& path) {
  return QString::fromLocal8Bit(core::readFailureReason(toPath(path)));
}

// The save path names the opened fullflash itself: equal names regardless
// of letter case, or one file on disk.
bool namesFullflash(const QString& path, const QString& fullflash) {
  return core::sameFile(toPath(path), toPath(fullflash));
}

// What "save file as..." and the closing question add to the Part's own
// warning when the file they would write is the opened fullflash.
const QString kIsTheFullflash = QStringLiteral(
    "\n\nThis file is the opened fullflash, your backup: Yes writes the pictures into it.");

QString folderOf(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

void makeTextBox(QLineEdit* box) {
  box->setReadOnly(true);
  box->setFrame(false);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  box->setPalette(palette);
}

core::ColorRef toColorRef(const QColor& colour) {
  return core::rgb(unsigned(colour.red()), unsigned(colour.green()), unsigned(colour.blue()));
}

// The check box states of the settings are 0 unchecked, 1 checked, 2 greyed.
int stateNumber(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

void setStateNumber(QCheckBox* box, int state) {
  box->setTristate(state == 2);
  box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

QString errorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

}  // namespace

class MainForm::BusyScope {
 public:
  explicit BusyScope(MainForm& form) : form_(form) { form_.setBusy(true); }
  ~BusyScope() { form_.setBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainForm& form_;
};

MainForm::MainForm(ui::Prompter& prompter, core::SettingsStore& settings, QWidget* parent)
    : QWidget(parent), prompter_(prompter), settings_(settings) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(programTitle());
  setWindowIcon(QIcon(QStringLiteral(":/sorvane/sorvane.png")));
  setFixedSize(twips(0, 0, 10710, 7620).size());
  for (int i = 0; i < 4; ++i)
    nodeIcons_[size_t(i)] = QIcon(QStringLiteral(":/sorvane/node%1.xpm").arg(i + 1));
  buildControls();
}

MainForm::~MainForm() = default;

QWidget* MainForm::addPageControl(QWidget* page, QWidget* control, QRect designTwips) {
  control->setParent(page);
  QRect rect = twips(designTwips.x(), designTwips.y(), designTwips.width(), designTwips.height());
  // Qt's check boxes do not wrap their captions: give them the room they need.
  if (auto* box = qobject_cast<QCheckBox*>(control))
    rect.setWidth(std::max(rect.width(), box->sizeHint().width()));
  pageControls_.emplace_back(control, rect);
  control->setGeometry(rect);
  return control;
}

void MainForm::buildControls() {
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };

  // --- Files ---
  frm_Files = new QGroupBox(QStringLiteral("Files"), this);
  named(frm_Files, "frm_Files");
  frm_Files->setGeometry(twips(120, 120, 8775, 1935));

  auto pathBox = [&](const char* name, QRect geometry) {
    auto* box = new QLineEdit(frm_Files);
    named(box, name);
    makeTextBox(box);
    box->setGeometry(geometry);
    return box;
  };
  auto button = [&](QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* b = new QPushButton(caption, parent);
    named(b, name);
    b->setGeometry(geometry);
    return b;
  };
  txtFullflashFile = pathBox("txtFullflashFile", twips(240, 360, 6495, 255));
  cmd_open =
      button(frm_Files, "cmd_open", QStringLiteral("open fullflash"), twips(6840, 360, 1695, 375));
  txtErkennfile = pathBox("txtErkennfile", twips(240, 840, 6495, 255));
  cmd_openErkennfile = button(frm_Files, "cmd_openErkennfile", QStringLiteral("open detect file"),
                              twips(6840, 840, 1695, 375));
  txtSaveFile = pathBox("txtSaveFile", twips(240, 1320, 5295, 255));
  cmdSavenow =
      button(frm_Files, "cmdSavenow", QStringLiteral("save"), twips(5640, 1320, 1095, 375));
  cmd_saveFile = button(frm_Files, "cmd_saveFile", QStringLiteral("save file as..."),
                        twips(6840, 1320, 1695, 375));

  // --- the tab control ---
  SSTab1 = new QTabWidget(this);
  named(SSTab1, "SSTab1");
  SSTab1->setGeometry(twips(120, 2160, 8775, 4695));
  auto* pageChange = new QWidget;
  auto* pageCounter = new QWidget;
  auto* pageSetup = new QWidget;
  auto* pageHelp = new QWidget;
  SSTab1->addTab(pageChange, QStringLiteral("change pictures"));
  SSTab1->addTab(pageCounter, QStringLiteral("flash counter"));
  SSTab1->addTab(pageSetup, QStringLiteral("setup"));
  SSTab1->addTab(pageHelp, QStringLiteral("help"));

  TreeView1 = new QTreeWidget;
  named(TreeView1, "TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setIconSize(QSize(16, 16));
  TreeView1->setUniformRowHeights(true);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  addPageControl(pageChange, TreeView1, QRect(120, 480, 4935, 3975));

  cmd_Search = new QPushButton(QStringLiteral("Search"));
  named(cmd_Search, "cmd_Search");
  addPageControl(pageChange, cmd_Search, QRect(5160, 4080, 975, 375));
  cmd_Search->setVisible(false);
  cmdMultiSearch = new QPushButton(QStringLiteral("Search"));
  named(cmdMultiSearch, "cmdMultiSearch");
  addPageControl(pageChange, cmdMultiSearch, QRect(5160, 4080, 1335, 375));
  chkZoomPreview = new QCheckBox(QStringLiteral("Zoom fit"));
  named(chkZoomPreview, "chkZoomPreview");
  addPageControl(pageChange, chkZoomPreview, QRect(6600, 4080, 975, 375));

  frmPreview = new QGroupBox(QStringLiteral("preview"));
  named(frmPreview, "frmPreview");
  addPageControl(pageChange, frmPreview, QRect(5160, 360, 2295, 3615));
  const QColor buttonFace = palette().color(QPalette::Button);
  testPicture = new ui::SurfaceWidget(frmPreview);
  named(testPicture, "testPicture");
  testPicture->setGeometry(twips(120, 240, 1815, 3015));
  testPicture->setBackground(buttonFace);
  outPic = new ui::SurfaceWidget(frmPreview);
  named(outPic, "outPic");
  outPic->setGeometry(twips(120, 240, 2055, 3255));
  outPic->setBackground(buttonFace);
  outPic->fitSurfaceToWidget();
  TestScrollH = new QScrollBar(Qt::Horizontal, frmPreview);
  named(TestScrollH, "TestScrollH");
  TestScrollH->setGeometry(twips(120, 3240, 1815, 255));
  TestScrollH->setVisible(false);
  testScrollV = new QScrollBar(Qt::Vertical, frmPreview);
  named(testScrollV, "testScrollV");
  testScrollV->setGeometry(twips(1920, 240, 255, 3015));
  testScrollV->setVisible(false);
  for (QScrollBar* bar : {TestScrollH, testScrollV}) {
    bar->setMinimum(0);
    bar->setMaximum(0);
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });
  }

  auto pageButton = [&](const char* name, const QString& caption, QRect design) {
    auto* b = new QPushButton(caption);
    named(b, name);
    addPageControl(pageChange, b, design);
    return b;
  };
  cmd_invert = pageButton("cmd_invert", QStringLiteral("invert"), QRect(7560, 480, 975, 255));
  cmd_savebmp = pageButton("cmd_savebmp", QStringLiteral("save bmp"), QRect(7560, 1080, 975, 375));
  cmd_savebmp->setEnabled(false);
  cmdOpenPicture = pageButton("cmdOpenPicture", QStringLiteral("..."), QRect(7560, 1560, 975, 375));
  cmdLoadAllPics =
      pageButton("cmdLoadAllPics", QStringLiteral("Load All"), QRect(7560, 3120, 975, 375));
  cmdSaveAllPics =
      pageButton("cmdSaveAllPics", QStringLiteral("Save All"), QRect(7560, 3600, 975, 375));

  Label1 = new QLabel(QStringLiteral("not available at the moment"));
  named(Label1, "Label1");
  Label1->setAlignment(Qt::AlignCenter);
  {
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, Qt::gray);
    Label1->setPalette(p);
  }
  addPageControl(pageCounter, Label1, QRect(120, 2160, 8535, 255));

  auto setupBox = [&](const char* name, const QString& caption, QRect design) {
    auto* box = new QCheckBox(caption);
    named(box, name);
    addPageControl(pageSetup, box, design);
    return box;
  };
  chkSearchInvers =
      setupBox("chkSearchInvers", QStringLiteral("Search for invers elements too (may be slower)"),
               QRect(240, 600, 2295, 495));
  chkSearchInvers->setEnabled(false);
  chkAutoScan = setupBox("chkAutoScan", QStringLiteral("Autoscan for the elements"),
                         QRect(240, 1080, 2175, 495));
  chkHexData = setupBox("chkHexData", QStringLiteral("View Hex Data"), QRect(240, 1560, 2295, 495));
  chkShowStatus =
      setupBox("chkShowStatus", QStringLiteral("Show Status"), QRect(240, 2040, 2055, 495));
  chkFastPrint = setupBox("chkFastPrint",
                          QStringLiteral("print pictures faster (may cause problems with win98)"),
                          QRect(240, 2520, 2295, 495));

  txt_help = new QPlainTextEdit;
  named(txt_help, "txt_help");
  txt_help->setReadOnly(true);
  txt_help->setFrameShape(QFrame::NoFrame);
  txt_help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  {
    QPalette p = txt_help->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    txt_help->setPalette(p);
  }
  txt_help->setPlainText(QString::fromUtf8(kHelpText));
  addPageControl(pageHelp, txt_help, QRect(120, 480, 8535, 3975));

  // --- banner, hex line, progress, status ---
  Picture1 = new ui::SurfaceWidget(this);
  named(Picture1, "Picture1");
  Picture1->setBackground(palette().color(QPalette::Window));
  {
    const QImage banner(QStringLiteral(":/sorvane/banner.png"));
    const QRect place = twips(9000, 240, 1560, 6615);
    if (!banner.isNull()) {
      Picture1->surface().setImage(banner);
      Picture1->setGeometry(QRect(place.topLeft(), banner.size()));
    } else {
      Picture1->setGeometry(place);
    }
  }
  PicSavePicture = new ui::SurfaceWidget(Picture1);
  named(PicSavePicture, "PicSavePicture");
  PicSavePicture->setGeometry(twips(120, 1560, 495, 495));
  PicSavePicture->setBackground(buttonFace);
  PicSavePicture->fitSurfaceToWidget();
  PicSavePicture->setVisible(false);

  txtiNetAdresse = new QLineEdit(QStringLiteral("Sorvane picture editor"), this);
  named(txtiNetAdresse, "txtiNetAdresse");
  makeTextBox(txtiNetAdresse);
  txtiNetAdresse->setAlignment(Qt::AlignRight);
  txtiNetAdresse->setGeometry(twips(8040, 6960, 2535, 285));

  lbl_temp = new QLineEdit(this);
  named(lbl_temp, "lbl_temp");
  makeTextBox(lbl_temp);
  lbl_temp->setGeometry(twips(120, 6960, 7815, 285));

  ProgressBar1 = new QProgressBar(this);
  named(ProgressBar1, "ProgressBar1");
  ProgressBar1->setGeometry(twips(120, 6960, 7815, 255));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setVisible(false);

  StatusBar1 = new QStatusBar(this);
  named(StatusBar1, "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(twips(0, 7245, 10710, 375));
  statusPanel_ = new QLabel(StatusBar1);
  statusPanel_->setObjectName(QStringLiteral("StatusBar1Panel1"));
  statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusPanel_->setMinimumWidth(1);
  StatusBar1->addWidget(statusPanel_, 1);

  // --- events ---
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
  // A greyed state comes only from the settings; a click leaves it for good.
  for (QCheckBox* box :
       {chkSearchInvers, chkAutoScan, chkHexData, chkShowStatus, chkFastPrint, chkZoomPreview})
    connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });

  // Designed state before start-up: the preview shows the zoomed box.
  setStateNumber(chkZoomPreview, 1);
  setStateNumber(chkFastPrint, 1);
  setStateNumber(chkShowStatus, 1);
  testPicture->setVisible(false);
  lbl_temp->setVisible(false);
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
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  // KeyUp of the tree shows the element that the key moved to (KeyDown and
  // KeyPress reach TreeView1_Click through currentItemChanged).
  if (watched == TreeView1 && event->type() == QEvent::KeyRelease) TreeView1_Click();
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- start-up

void MainForm::startUp(const QStringList& files) {
  PictureEditControls(false);
  setWindowTitle(captionWithVersion());
  intLastShownNode_ = -1;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  // A fullflash given on the command line replaces the remembered one, so
  // searching the remembered one first would be wasted work.
  restoreSearches_ = files.isEmpty();
  RestoreINI();
  restoreSearches_ = true;
  boolChanged_ = false;

  if (files.size() >= 1) openFullflash(files[0], files.size() < 2 && isChecked(chkAutoScan));
  if (files.size() >= 2) {
    openDetectFile(files[1], false);
    if (existFile(txtFullflashFile->text()) && !closeRequested_)
      SearchElements(txtFullflashFile->text());
  }
}

// ---------------------------------------------------------------- settings

void MainForm::SaveINI() {
  auto put = [this](const char* name, const QString& value) {
    settings_.write(name, value.toStdString());
  };
  auto putState = [&](const char* name, const QCheckBox* box) {
    put(name, QString::number(stateNumber(box)));
  };
  put("cright", captionWithVersion());
  put("Backupfile", txtFullflashFile->text());
  put("ErkennFile", txtErkennfile->text());
  put("SaveFile", txtSaveFile->text());
  putState("SearchInvers", chkSearchInvers);
  putState("AutoScan", chkAutoScan);
  putState("ViewHexData", chkHexData);
  putState("ShowStatus", chkShowStatus);
  putState("chkZoomPreview", chkZoomPreview);
  putState("chkFastPrint", chkFastPrint);
  // A store that cannot be written is skipped without a message.
  (void)settings_.sync();
}

void MainForm::RestoreINI() {
  auto readBox = [this](const char* name, QLineEdit* box) {
    if (std::optional<std::string> value = settings_.read(name))
      box->setText(QString::fromStdString(*value));
  };
  auto readState = [this](const char* name, QCheckBox* box, int fallback) {
    const std::optional<int> state = core::checkStateFromText(settings_.read(name));
    setStateNumber(box, state ? *state : fallback);
  };
  readBox("Backupfile", txtFullflashFile);
  readBox("ErkennFile", txtErkennfile);
  readBox("SaveFile", txtSaveFile);
  readState("ShowStatus", chkShowStatus, 1);
  readState("chkZoomPreview", chkZoomPreview, 1);
  readState("chkFastPrint", chkFastPrint, 1);
  chkZoomPreview_Click();
  setStateNumber(chkSearchInvers, 0);
  readState("AutoScan", chkAutoScan, 0);
  readState("ViewHexData", chkHexData, 0);

  if (!existFile(txtFullflashFile->text()))
    txtFullflashFile->setText(QString::fromLatin1(kNoFileOpened));
  if (!existFile(txtSaveFile->text())) txtSaveFile->setText(QString::fromLatin1(kNoFileOpened));
  if (existFile(txtErkennfile->text())) {
    addStatus(QStringLiteral("loading..."), true);
    openErkennFile(txtErkennfile->text());
    if (restoreSearches_ && existFile(txtFullflashFile->text()) && isChecked(chkAutoScan))
      SearchElements(txtFullflashFile->text());
    addStatus(QStringLiteral("ok"), false);
  } else {
    txtErkennfile->setText(QString::fromLatin1(kNoFileOpened));
  }
  lbl_temp->setVisible(isChecked(chkHexData));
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

void MainForm::addStatus(const std::string& text, bool overwrite) {
  addStatus(fromBytes(text), overwrite);
}

QString MainForm::statusText() const { return statusPanel_->text(); }

void MainForm::showProgress(int64_t maximum) {
  ProgressBar1->setMaximum(int(std::clamp<int64_t>(maximum, 0, INT32_MAX)));
  ProgressBar1->setValue(0);
  ProgressBar1->raise();
  ProgressBar1->setVisible(true);
}

void MainForm::setProgress(int64_t value) {
  ProgressBar1->setValue(int(std::clamp<int64_t>(value, 0, ProgressBar1->maximum())));
}

void MainForm::hideProgress() { ProgressBar1->setVisible(false); }

bool MainForm::pumpEvents() {
  QCoreApplication::processEvents();
  return !closeRequested_;
}

void MainForm::PictureEditControls(bool boolStatus) {
  cmdOpenPicture->setEnabled(boolStatus);
  cmd_invert->setEnabled(boolStatus);
}

bool MainForm::isChecked(const QCheckBox* box) const { return box->checkState() == Qt::Checked; }

void MainForm::setBusy(bool busy) {
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{SSTab1, cmdSavenow, cmd_saveFile, cmd_open,
                                                    cmd_openErkennfile})
    w->setEnabled(!busy);
  if (busy) return;
  hideProgress();
  if (closeRequested_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

double MainForm::twipsPerPixelX() const { return 1440.0 / std::max(1, logicalDpiX()); }
double MainForm::twipsPerPixelY() const { return 1440.0 / std::max(1, logicalDpiY()); }

// ---------------------------------------------------------------- the tree

QTreeWidgetItem* MainForm::nodeItem(int i) const {
  if (i < 1 || i > int(items_.size())) return nullptr;
  return items_[size_t(i - 1)];
}

void MainForm::setItemPicture(QTreeWidgetItem* item, int picture) {
  item->setData(0, kPictureRole, picture);
  item->setIcon(0, picture >= 1 && picture <= 4 ? nodeIcons_[size_t(picture - 1)] : QIcon());
}

void MainForm::rebuildTree() {
  const QSignalBlocker blocker(TreeView1);
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  items_.clear();
  items_.reserve(size_t(tree_.count()));
  for (int i = 1; i <= tree_.count(); ++i) {
    const core::TreeNode& node = tree_.node(i);
    QTreeWidgetItem* parent =
        node.parent >= 1 && node.parent < i ? items_[size_t(node.parent - 1)] : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    item->setText(0, QString::fromStdString(core::labelText(node.text, core::kLabelShownChars)));
    item->setData(0, kNodeRole, i);
    setItemPicture(item, node.picture);
    items_.push_back(item);
  }
  TreeView1->expandAll();
  TreeView1->setUpdatesEnabled(true);
  clearPreview();
}

// Nothing is selected in a new tree: the preview, the hex line and the
// buttons that act on the shown picture belong to none of its nodes.
void MainForm::clearPreview() {
  intLastShownNode_ = -1;
  PictureEditControls(false);
  cmd_savebmp->setEnabled(false);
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
  for (int i = 1; i <= tree_.count() && i <= int(items_.size()); ++i) {
    QTreeWidgetItem* item = items_[size_t(i - 1)];
    const int picture = tree_.node(i).picture;
    if (item->data(0, kPictureRole).toInt() != picture) setItemPicture(item, picture);
  }
}

int MainForm::selectedNode() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  if (!item) return 0;
  const int i = item->data(0, kNodeRole).toInt();
  return i >= 1 && i <= tree_.count() ? i : 0;
}

void MainForm::openErkennFile(const QString& strFilename) {
  const core::DetectReadResult result =
      core::openErkennFile(toPath(strFilename), core::DetectVariant::Editor, table_, tree_);
  if (!result.opened) return;
  rebuildTree();
  if (result.failed())
    prompter_.message(QString::fromUtf8(core::kDetectErrorPrefix.data(),
                                        qsizetype(core::kDetectErrorPrefix.size())) +
                          fromBytes(result.error),
                      QString(), ui::Icon::None, ui::Buttons::Ok);
}

// ---------------------------------------------------------------- opening

void MainForm::cmd_open_Click() {
  if (busy_) return;
  // The dialog proposes the open fullflash, never a file of another kind.
  const QString open = txtFullflashFile->text();
  const std::optional<QString> path =
      prompter_.askFile({false, kFilterBinary, {}, existFile(open) ? open : QString()});
  if (!path) return;
  openFullflash(*path, isChecked(chkAutoScan));
}

void MainForm::openFullflash(const QString& path, bool autoscan) {
  if (!existFile(path)) return;
  const bool rereadsDetectFile = existFile(txtErkennfile->text());
  if (rereadsDetectFile && !askAboutUnsavedChanges(false)) return;

  // Exactly 4 or 6 MiB, compared as the old tool did: in floating point.
  const std::optional<uint64_t> length = core::fileLength(toPath(path));
  const double mebibytes = length ? double(*length) / 1024.0 / 1024.0 : -1.0;
  bool accepted = mebibytes == 4.0 || mebibytes == 6.0;
  if (!accepted)
    accepted = prompter_.message(QStringLiteral("unknown Fullflash File, open anyway?"),
                                 QStringLiteral("Warning"), ui::Icon::Exclamation,
                                 ui::Buttons::YesNo) == ui::Answer::Yes;
  if (accepted) {
    txtFullflashFile->setText(path);
    addStatus(path + QStringLiteral(" loaded"), true);
  } else {
    addStatus(QStringLiteral("ungültige Datei, nicht's geladen."), true);
    prompter_.message(QStringLiteral("Ungültige Datei"), QStringLiteral("Fehler"),
                      ui::Icon::Critical, ui::Buttons::Ok);
  }

  if (!rereadsDetectFile || !existFile(txtErkennfile->text())) return;
  openErkennFile(txtErkennfile->text());
  boolChanged_ = false;  // the changes were saved or let go after the question
  if (autoscan) SearchElements(txtFullflashFile->text());
}

void MainForm::cmd_openErkennfile_Click() {
  if (busy_) return;
  const QString open = txtErkennfile->text();
  const std::optional<QString> path =
      prompter_.askFile({false, kFilterText, {}, existFile(open) ? open : QString()});
  if (!path) return;
  openDetectFile(*path, isChecked(chkAutoScan));
}

void MainForm::openDetectFile(const QString& path, bool autoscan) {
  if (!existFile(path)) return;
  // A fullflash or a picture chosen by mistake would read as garbage records
  // and replace the tree; it is turned away before anything changes.
  if (core::hasBinaryData(toPath(path))) {
    prompter_.message(path + QStringLiteral(" is not a detect file: it holds binary data (a NUL "
                                            "byte in its first 4 KiB). Detect files are text."),
                      QString(), ui::Icon::Critical, ui::Buttons::Ok);
    return;
  }
  if (!askAboutUnsavedChanges(false)) return;
  txtErkennfile->setText(path);
  openErkennFile(path);
  boolChanged_ = false;
  if (!existFile(txtFullflashFile->text()) || !autoscan) return;
  SearchElements(txtFullflashFile->text());
}

// ---------------------------------------------------------------- searches

void MainForm::SearchElements(const QString& strFilename) {
  if (busy_) return;
  // The inverse retry runs only while its check box is enabled on the form.
  const bool invers = chkSearchInvers->isEnabled() && isChecked(chkSearchInvers);
  BusyScope busy(*this);
  searchedPath_ = strFilename;
  searchedStamp_ = core::stampOf(toPath(strFilename));
  const core::SearchSummary summary =
      core::SearchElements(table_, tree_, toPath(strFilename), invers, *this);
  afterSearch(summary);
}

void MainForm::MultiSearchElements(const QString& strFilename) {
  if (busy_) return;
  BusyScope busy(*this);
  searchedPath_ = strFilename;
  searchedStamp_ = core::stampOf(toPath(strFilename));
  const core::SearchSummary summary =
      core::MultiSearchElements(table_, tree_, toPath(strFilename), *this);
  afterSearch(summary);
}

void MainForm::afterSearch(const core::SearchSummary& summary) {
  if (summary.cancelled) {
    // A search ended early leaves rows it did not reach with their old
    // pictures; make every node picture agree with its found text, since
    // picture 1 is what saving takes as "has an offset".
    for (int i = 1; i <= tree_.count(); ++i) {
      core::TreeNode& node = tree_.node(i);
      if (node.picture == core::kPictureGroup || i > core::kMaxRows) continue;
      const std::string& found = table_.row(i).strGefunden;
      if (found.rfind("0x", 0) == 0)
        node.picture = core::kPictureFound;
      else if (found == core::kNotFound)
        node.picture = core::kPictureNotFound;
      else
        node.picture = core::kPictureNotSearched;
    }
  }
  syncTreePictures();
}

// A search looks for each element's current bytes, so a changed picture
// comes out not found and saving would pass it by: unsaved changes are saved
// or let go first, as before opening another file.
void MainForm::cmd_Search_Click() {
  if (busy_ || !askAboutUnsavedChanges(false)) return;
  SearchElements(txtFullflashFile->text());
  boolChanged_ = false;  // the changes were saved or let go after the question
}

void MainForm::cmdMultiSearch_Click() {
  if (busy_ || !askAboutUnsavedChanges(false)) return;
  MultiSearchElements(txtFullflashFile->text());
  boolChanged_ = false;  // the changes were saved or let go after the question
  intLastShownNode_ = -1;
  TreeView1_Click();
}

// ---------------------------------------------------------------- preview

void MainForm::TreeView1_Click() {
  if (busy_ || tree_.count() == 0) return;
  const int i = selectedNode();
  if (i == 0) return;  // nothing selected
  if (i == intLastShownNode_) return;
  try {
    const int picture = tree_.node(i).picture;
    if (i > core::kMaxRows) return;
    core::DetectEntry& row = table_.row(i);
    if (picture == core::kPictureFound || picture == core::kPictureNotFound ||
        picture == core::kPictureNotSearched) {
      const bool found = picture == core::kPictureFound;
      if (found) PictureEditControls(true);
      cmd_savebmp->setEnabled(true);
      lbl_temp->setText(fromBytes(row.strGefunden) + QStringLiteral("; ") +
                        fromBytes(row.strErkennung));
      lbl_temp->home(false);  // the offset first: a long line would show only its end
      PrintElement(row.strErkennung, row.intZeilenumbruch);
      if (!found) PictureEditControls(false);
    } else {
      cmd_savebmp->setEnabled(false);
      PictureEditControls(false);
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

void MainForm::PrintElement(std::string& strElement, int16_t intZeilenumbruch) {
  core::Surface& picSave = PicSavePicture->surface();
  DrawResult drawn;
  try {
    drawn = drawElementPicture(strElement, intZeilenumbruch, isChecked(chkFastPrint), picSave);
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("Error in PrintElement: ") + errorText(e), QString(),
                      ui::Icon::None, ui::Buttons::Ok);
    return;
  }
  if (!drawn.status.ok()) {
    prompter_.message(QStringLiteral("Error in PrintElement: ") + fromBytes(drawn.status.message()),
                      QString(), ui::Icon::None, ui::Buttons::Ok);
    return;
  }
  if (!drawn.drawn) return;  // nothing to draw: the previous picture stays

  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  const bool zoom = isChecked(chkZoomPreview);
  const PreviewGeometry geometry =
      previewGeometry(int(std::lround(picSave.width() * tx)),
                      int(std::lround(picSave.height() * ty)), zoom, tx, ty);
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

// ---------------------------------------------------------- replacement

void MainForm::cmd_invert_Click() {
  intLastShownNode_ = -1;
  if (tree_.count() == 0) return;
  const int i = selectedNode();
  if (i == 0 || i > core::kMaxRows || tree_.hasChildren(i) ||
      tree_.node(i).picture == core::kPictureGroup)
    return;
  try {
    core::DetectEntry& row = table_.row(i);
    row.strErkennung = core::InvertHex(row.strErkennung);
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("Errro in cmd_invert_Click: ") + errorText(e), QString(),
                      ui::Icon::None, ui::Buttons::Ok);
    return;
  }
  boolChanged_ = true;
  TreeView1_Click();
}

void MainForm::cmdOpenPicture_Click() {
  const std::optional<QString> path = prompter_.askFile(
      {false, kFilterBitmap, {}, existFile(lastBitmap_) ? lastBitmap_ : QString()});
  if (!path || !existFile(*path)) return;
  lastBitmap_ = *path;
  const int i = selectedNode();
  if (i == 0 || i > core::kMaxRows) return;
  try {
    core::DetectEntry& row = table_.row(i);
    const int16_t bytesPerRow = row.intZeilenumbruch;
    if (bytesPerRow <= 0) return;
    const int rows = int(row.strErkennung.size() / 2 / size_t(bytesPerRow));
    const core::LoadedPicture picture = core::loadPicture(*path);
    core::Surface& picSave = PicSavePicture->surface();
    if (picture.image.isNull()) {
      // Not a picture: the element's own picture is read back, so the box
      // must hold it (a Save All may have drawn others into it since).
      std::string hex = row.strErkennung;
      (void)drawElementPicture(hex, bytesPerRow, isChecked(chkFastPrint), picSave);
    }
    row.strErkennung =
        replacementHex(picture.image, bytesPerRow, rows, picSave,
                       toColorRef(PicSavePicture->palette().color(QPalette::Button)));
  } catch (const std::exception&) {
    return;  // this handler reports nothing
  }
  intLastShownNode_ = -1;
  TreeView1_Click();
  boolChanged_ = true;
}

// ---------------------------------------------------------- export, batch

void MainForm::cmd_savebmp_Click() {
  // A new name of the picture's own, in the folder of the last bitmap (or
  // beside the fullflash): Return never replaces another file.
  QString folder = folderOf(lastBitmap_);
  if (folder.isEmpty() && existFile(txtFullflashFile->text()))
    folder = folderOf(txtFullflashFile->text());
  const int node = selectedNode();
  const QString label = node > 0 ? fromBytes(tree_.node(node).text) : QString();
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

void MainForm::cmdSaveAllPics_Click() {
  if (busy_) return;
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
    status = saveAll(toPath(strSavePath), toPath(txtErkennfile->text()), table_, tree_,
                     isChecked(chkFastPrint), PicSavePicture->surface(), *this);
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
  if (busy_) return;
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
  LoadAllResult result;
  {
    BusyScope busy(*this);
    result = loadAll(toPath(strLoadPath), table_, tree_, PicSavePicture->surface(), *this);
  }
  if (result.loaded > 0) boolChanged_ = true;
  if (result.cancelled) return;
  TreeView1_Click();
  // The per-picture texts have scrolled past: end with the count, and name
  // every picture that was not loaded.
  addStatus(loadAllSummary(result), true);
  constexpr size_t kMaxListedPictures = 25;  // a box that still fits on the screen
  const std::vector<std::string> lines = notLoadedLines(result, kMaxListedPictures);
  if (lines.empty()) return;
  QString text = fromBytes(loadAllSummary(result)) + QStringLiteral(".\n\nNot loaded from ") +
                 strLoadPath + QStringLiteral(":");
  for (const std::string& line : lines) text += QStringLiteral("\n") + fromBytes(line);
  prompter_.message(text, QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
}

// ---------------------------------------------------------------- saving

bool MainForm::fullflashOpen() const {
  const QString fullflash = txtFullflashFile->text();
  return !fullflash.isEmpty() && fullflash != QLatin1String(kNoFileOpened);
}

bool MainForm::refuseWithoutFullflash() {
  if (fullflashOpen()) return false;
  prompter_.message(QStringLiteral("No fullflash is open: open one with \"open fullflash\" "
                                   "before saving."),
                    QString(), ui::Icon::Exclamation, ui::Buttons::Ok);
  return true;
}

QString MainForm::proposedSaveName() const {
  return QFile::decodeName(freshSaveName(toPath(txtFullflashFile->text())).c_str());
}

bool MainForm::cmd_saveFile_Click() {
  if (busy_) return false;
  if (refuseWithoutFullflash()) return false;
  const std::optional<QString> path =
      prompter_.askFile({true, kFilterBinary, {}, proposedSaveName()});
  if (!path) return false;
  txtSaveFile->setText(*path);
  return saveToPath(*path, false);
}

void MainForm::cmdSavenow_Click() {
  if (busy_) return;
  if (refuseWithoutFullflash()) return;
  QString path = txtSaveFile->text();
  if (path.isEmpty() || path == QLatin1String(kNoFileOpened)) {
    // No save file chosen yet: ask for one rather than saving under the
    // placeholder's name.
    const std::optional<QString> chosen =
        prompter_.askFile({true, kFilterBinary, {}, proposedSaveName()});
    if (!chosen) return;
    path = *chosen;
    txtSaveFile->setText(path);
  }
  saveToPath(path, true);
}

bool MainForm::saveToPath(const QString& savePath, bool fromSaveButton) {
  const bool exists = existFile(savePath);
  const bool isFullflash = namesFullflash(savePath, txtFullflashFile->text());
  if (exists &&
      prompter_.message(QStringLiteral("Wollen Sie die Datei ") + savePath +
                            QStringLiteral(" wirklich überschreiben? Evtl. ruinieren Sie gerade "
                                           "Ihr letztes funktionierentes Full Backup!!!") +
                            (isFullflash ? kIsTheFullflash : QString()),
                        kTitleAttention, ui::Icon::Critical, ui::Buttons::YesNo,
                        ui::Answer::No) != ui::Answer::Yes) {
    if (fromSaveButton) txtSaveFile->setText(QString::fromLatin1(kNoFileOpened));
    return false;
  }
  // Saving onto the opened fullflash patches it; any other target becomes a
  // fresh copy of the fullflash with the pictures written in.
  return SaveFile(savePath, exists && isFullflash ? SaveMode::PatchInPlace : SaveMode::Copy);
}

bool MainForm::SaveFile(const QString& strFile, SaveMode mode) {
  if (refuseWithoutFullflash()) return false;
  const QString fullflash = txtFullflashFile->text();
  SaveOutcome outcome;
  try {
    const bool fromSearched = !searchedPath_.isEmpty() && namesFullflash(fullflash, searchedPath_);
    outcome = saveFlash(toPath(fullflash), toPath(strFile), table_, tree_, *this,
                        fromSearched ? searchedStamp_ : std::nullopt, mode);
  } catch (const std::exception& e) {
    prompter_.message(QStringLiteral("SaveFile: ") + errorText(e), QString(), ui::Icon::None,
                      ui::Buttons::Ok);
    return false;
  }
  switch (outcome.kind) {
    case SaveOutcome::Saved:
      boolChanged_ = false;
      // Saved onto the searched fullflash itself: its new bytes hold the
      // pictures at the offsets found, so later saves may start from it.
      if (!searchedPath_.isEmpty() && namesFullflash(strFile, searchedPath_))
        searchedStamp_ = core::stampOf(toPath(searchedPath_));
      prompter_.message(savedMessage(toPath(strFile), outcome.companionPath), QString(),
                        ui::Icon::Information, ui::Buttons::Ok);
      return true;
    case SaveOutcome::NothingToSave:
      return false;
    case SaveOutcome::TargetMissing: {
      // The status line says the target is missing; the box says why,
      // naming the fullflash that could not be copied.
      const QString missing = mode == SaveMode::PatchInPlace ? strFile : fullflash;
      prompter_.message(QStringLiteral("Error saving ") + strFile + QStringLiteral(": ") + missing +
                            QStringLiteral(": ") + openFailure(missing),
                        QString(), ui::Icon::Critical, ui::Buttons::Ok);
      return false;
    }
    case SaveOutcome::Failed:
      if (outcome.notACopy) {
        // An earlier save from another fullflash: patching it would put these
        // pictures at offsets that mean nothing to it.
        if (prompter_.message(fromBytes(outcome.message) +
                                  QStringLiteral(" It is left as it was.\n\nSave a fresh "
                                                 "copy of the opened fullflash with the pictures "
                                                 "under another name?"),
                              kTitleSaveChanges, ui::Icon::Exclamation,
                              ui::Buttons::YesNo) != ui::Answer::Yes)
          return false;
        return cmd_saveFile_Click();
      }
      prompter_.message(QStringLiteral("Error saving ") + strFile + QStringLiteral(": ") +
                            fromBytes(outcome.message),
                        QString(), ui::Icon::Critical, ui::Buttons::Ok);
      return false;
  }
  return false;
}

bool MainForm::askAboutUnsavedChanges(bool closing) {
  if (!boolChanged_) return true;
  const QString savePath = txtSaveFile->text();
  if (existFile(savePath)) {
    const bool isFullflash = namesFullflash(savePath, txtFullflashFile->text());
    if (prompter_.message(QStringLiteral("Änderungen in ") + savePath +
                              QStringLiteral(" speichen?") +
                              (isFullflash ? kIsTheFullflash : QString()),
                          kTitleSaveChanges, ui::Icon::Question, ui::Buttons::YesNo,
                          ui::Answer::No) != ui::Answer::Yes)
      return true;
    // The existing save file gets the pictures written in place, once it has
    // been seen to be a save of the opened fullflash.
    return SaveFile(savePath, SaveMode::PatchInPlace) || closing;
  }
  if (prompter_.message(QStringLiteral("Die geänderten Bilder sind noch nicht gespeichert. Mit "
                                       "\"save file as...\" in eine Datei speichern?"),
                        kTitleSaveChanges, ui::Icon::Question,
                        ui::Buttons::YesNo) != ui::Answer::Yes)
    return true;
  return cmd_saveFile_Click() || closing;
}

// ---------------------------------------------------------------- closing

void MainForm::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // Held back, not refused: the running operation ends at its next event
    // pump and the close follows.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  if (!closed_) {
    closed_ = true;
    SaveINI();
    askAboutUnsavedChanges(true);
  }
  event->accept();
}

}  // namespace editor
