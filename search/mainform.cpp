// The window as a whole: its controls, start-up, closing, the two open
// buttons and the settings. The pages' handlers live in mainform_*.cpp.
#include "search/mainform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/flashfile.h"
#include "core/labeltext.h"
#include "core/textprobe.h"
#include "imaging/settingskeys.h"
#include "search/finderwindow.h"
#include "ui/formbuilder.h"
#include "ui/growlayout.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace quendal {

namespace {

// Controls on the pages were placed relative to the whole tab control, tab
// row included; a page widget starts below the tab row.
constexpr int kTabRowTwips = 360;

constexpr char kSampleInput[] =
    "7FC0FC07E07FFF4061FE0FF0C07F4037FFBF79807F7E1FCFBCFF0FFF200F9FF9FE00BF200F7FF3FE"
    "00BF3FCE7FFFFE7FBF380FFFFFFE03BF080FFFFFFE023F0FCFFFFFFE7E3F0FE7FFFFFCFE3F0033FF"
    "FFF9803F3C1FFFFFFF07BF071FFFFFFF1E3F01C0FFFFE0703F00603FFF80C03F1C300FFE01033F07"
    "0003F8001C3F018000E000603F0000000000003FFE0203F00807FFFF838E1C101FFFFFC09806607F"
    "FFFFE0100200FFFFFFF8300301FFFFF00020010003FFFC002001000FFFFE002001001FFFFF1F2161"
    "\r\n";

// The design's narrow dialog font fitted captions that ours would clip.
void fitCaption(QWidget* control, const QRect& design) {
  auto* label = qobject_cast<QLabel*>(control);
  if (label != nullptr && label->sizeHint().width() > design.width())
    label->resize(label->sizeHint().width(), design.height());
}

// A check box whose box stands at the right of its caption, which wraps
// onto a second line where it does not fit, as the design had it.
class RightBoxCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int gap = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QStyleOptionButton box = option;
    box.rect = QRect(width() - indicator, (height() - indicator) / 2, indicator, indicator);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    const QRect textRect(0, 0, width() - indicator - gap, height());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = textRect;
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The grey of the design's "button face" boxes.
void paintButtonFace(QWidget* box) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  box->setPalette(palette);
}

void makeBorderless(QLineEdit* edit) { edit->setFrame(false); }
void makeBorderless(QPlainTextEdit* edit) { edit->setFrameShape(QFrame::NoFrame); }

// A text set by the program is kept beside the box as it was given, so that
// it reads back exactly, lone CR or LF characters included (the box shows
// each as a line break). Once the user edits the box, its lines count as
// joined by CR LF.
constexpr char kModelText[] = "quendalModelText";
constexpr char kModelShown[] = "quendalModelShown";

// Stored check box states: 0 unchecked, 1 checked, 2 greyed.
Qt::CheckState toQtCheckState(int state) {
  return state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}
int fromQtCheckState(Qt::CheckState state) {
  return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

}  // namespace

std::string toLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString boxText(const QPlainTextEdit* box) {
  QString text = box->toPlainText();
  const QVariant shown = box->property(kModelShown);
  if (shown.isValid() && shown.toString() == text) return box->property(kModelText).toString();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

void setBoxText(QPlainTextEdit* box, const QString& text) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Set before the text: the box's Change handler reads it back at once.
  box->setProperty(kModelText, text);
  box->setProperty(kModelShown, plain);
  box->setPlainText(plain);
  // What the box made of it, for the comparison in boxText.
  box->setProperty(kModelShown, box->toPlainText());
}

MainForm::MainForm(ui::Prompter& prompter, core::SettingsStore& settings, QWidget* parent)
    : QWidget(parent), prompter_(prompter), settings_(settings) {
  setObjectName(QStringLiteral("MainForm"));
  Treeview[core::kPictureFound] = QIcon(QStringLiteral(":/quendal/node-found.png"));
  Treeview[core::kPictureGroup] = QIcon(QStringLiteral(":/quendal/node-group.png"));
  Treeview[core::kPictureNotFound] = QIcon(QStringLiteral(":/quendal/node-notfound.png"));
  Treeview[core::kPictureNotSearched] = QIcon(QStringLiteral(":/quendal/node-notsearched.png"));
  buildWindow();
  showDocument();
  connectHandlers();
  anchorControls();
  updateControls();
}

// A loop still running below (events pumped from a click handler) sees its
// window gone through jobGuard_ and returns without touching it again.
// The document goes before the controls: it stops telling the view first.
MainForm::~MainForm() { doc_.setView({}); }

void MainForm::buildWindow() {
  // "[*]" shows where the mark of unsaved detect file changes goes.
  setWindowTitle(QString::fromUtf8(kProgramTitle) + QStringLiteral("[*]"));
  setWindowIcon(QIcon(QStringLiteral(":/quendal/quendal.png")));
  // A fixed single border: no resizing, no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(ui::twips(0, 0, 13110, 8940).size());
  // The design's 8-point dialog font: 11 pixels at 96 dots per inch.
  QFont formFont = font();
  formFont.setPixelSize(11);
  setFont(formFont);

  // The controls in their tab order; every rectangle is the design's, in
  // twips (on a tab page, counted from the tab control's corner).
  ui::FormBuilder form(this);
  form.setPlaced(fitCaption);
  buildFileBoxes(form);
  buildTabs(form);
  buildStrip(form);
}

void MainForm::buildFileBoxes(const ui::FormBuilder& form) {
  txtOpendFile = form.lineEdit("txtOpendFile", kNoFileInitial, QRect(3240, 120, 7575, 255));
  txtOpendFile->setReadOnly(true);
  makeBorderless(txtOpendFile);
  paintButtonFace(txtOpendFile);
  cmdOpenFuBu = form.button("cmdOpenFuBu", "open fullflash   ", QRect(10920, 120, 2055, 375));
  txtErkennFile = form.lineEdit("txtErkennFile", kNoFileInitial, QRect(3240, 600, 7575, 255));
  txtErkennFile->setReadOnly(true);
  makeBorderless(txtErkennFile);
  paintButtonFace(txtErkennFile);
  cmdOpenAutoFile =
      form.button("cmdOpenAutoFile", "  open detect file    ", QRect(10920, 600, 2055, 375));
}

void MainForm::buildTabs(const ui::FormBuilder& form) {
  QTabWidget* SSTab1 = form.make<QTabWidget>("SSTab1", QRect(3240, 1200, 9735, 5775));
  const char* const pageNames[] = {"SSTab1_page0", "SSTab1_page1", "SSTab1_page2", "SSTab1_page3",
                                   "SSTab1_page4"};
  const char* const captions[] = {"Visual Search ", "Detectfile Edit", " Manual Input   ",
                                  "bmb to hex", "txtSearch"};
  QWidget* pages[5];
  for (int i = 0; i < 5; ++i) {
    pages[i] = new QWidget;
    pages[i]->setObjectName(pageNames[i]);
    SSTab1->addTab(pages[i], QString::fromUtf8(captions[i]));
  }
  const QPoint belowTabRow(0, kTabRowTwips);
  buildVisualSearchPage(form.onto(pages[0], belowTabRow));
  buildDetectEditPage(form.onto(pages[1], belowTabRow));
  buildManualInputPage(form.onto(pages[2], belowTabRow));
  buildBmpToHexPage(form.onto(pages[3], belowTabRow));
  buildTextSearchPage(form.onto(pages[4], belowTabRow));
  SSTab1->setCurrentIndex(1);
  // Ours: the finder from every page, at the free end of the tab row, and
  // with Ctrl+F.
  // The tab control gives it its place.
  cmdFinderTabs = form.onto(SSTab1).button("cmdFinderTabs", "finder...", QRect());
  cmdFinderTabs->setFocusPolicy(Qt::TabFocus);
  cmdFinderTabs->setToolTip(QStringLiteral("The finder (Ctrl+F)"));
  SSTab1->setCornerWidget(cmdFinderTabs, Qt::TopRightCorner);
}

// The drawing strip with its scroll bar, the progress bar and the position.
void MainForm::buildStrip(const ui::FormBuilder& form) {
  outPic = form.make<ui::SurfaceWidget>("outPic", QRect(120, 120, 2775, 8655));
  outPic->setBackground(Qt::white);
  outPic->fitSurfaceToWidget();
  rowOffsets_.assign(static_cast<size_t>(outPic->surface().height()), -1);
  VScroll1 = form.make<QScrollBar>("VScroll1", QRect(2880, 120, 255, 8655));
  VScroll1->setOrientation(Qt::Vertical);
  VScroll1->setMinimum(0);
  VScroll1->setMaximum(0);
  SearchBar = form.make<QProgressBar>("SearchBar", QRect(3240, 7200, 9735, 375));
  SearchBar->setTextVisible(false);
  SearchBar->hide();
  QGroupBox* Frame5 = form.frame("Frame5", "actual Position  ", QRect(3240, 7680, 9735, 1095));
  const ui::FormBuilder inFrame5 = form.inside(Frame5);
  inFrame5.label("Label6", "Offset:", QRect(240, 360, 855, 255));
  txtPosOffset = inFrame5.lineEdit("txtPosOffset", QString(), QRect(840, 360, 2655, 285));
  txtPosOffset->setReadOnly(true);
  makeBorderless(txtPosOffset);
  paintButtonFace(txtPosOffset);
  inFrame5.label("Label4", "kBytes", QRect(240, 720, 1215, 255));
  txtkBytes = inFrame5.lineEdit("txtkBytes", QString(), QRect(840, 720, 2775, 255));
  makeBorderless(txtkBytes);
  paintButtonFace(txtkBytes);
  // The labels sit under the boxes in the design; keep the boxes on top.
  txtPosOffset->raise();
  txtkBytes->raise();
}

void MainForm::buildVisualSearchPage(const ui::FormBuilder& page) {
  cmdOpen = page.button("cmdOpen", "Start", QRect(240, 720, 1575, 495));
  cmdStop = page.button("cmdStop", "Stop ", QRect(240, 1320, 1575, 495));
  cmdReverse = page.button("cmdReverse", "reverse", QRect(240, 1920, 1575, 495));
  // Ours: in the free space under reverse, above the search mode.
  cmdFinder = page.button("cmdFinder", "finder...", QRect(240, 2520, 1575, 495));
  QGroupBox* Frame1 = page.frame("Frame1", "Description ", QRect(3840, 600, 5535, 1935));
  const ui::FormBuilder inFrame1 = page.inside(Frame1);
  QPlainTextEdit* txtVisuellBeschreibung = inFrame1.make<QPlainTextEdit>(
      "txtVisuellBeschreibung", QRect(120, 360, 5295, 855),
      QString::fromUtf8("Die Visuelle Suche ist dafür da, noch nie gefundene Bilder zu suchen"));
  txtVisuellBeschreibung->setReadOnly(true);
  makeBorderless(txtVisuellBeschreibung);
  paintButtonFace(txtVisuellBeschreibung);

  QGroupBox* frmSetup = page.frame("frmSetup", " Search mode ", QRect(240, 3240, 9255, 2295));
  const ui::FormBuilder infrmSetup = page.inside(frmSetup);
  setupLBL[0] = infrmSetup.label("setupLBL_0", "New line after :   ", QRect(240, 360, 1815, 255));
  txtZeilenumbruch = infrmSetup.lineEdit("txtZeilenumbruch", "7", QRect(1920, 360, 1095, 285));
  setupLBL[2] = infrmSetup.label("setupLBL_2", "Bytes (dec)", QRect(3120, 360, 855, 255));
  setupLBL[3] = infrmSetup.label("setupLBL_3", "Offset:", QRect(240, 720, 1815, 255));
  txtOffset = infrmSetup.lineEdit("txtOffset", "0", QRect(1920, 720, 1095, 285));
  setupLBL[1] = infrmSetup.label("setupLBL_1", "Bytes (hex)", QRect(3120, 720, 855, 255));
  chkPause = infrmSetup.make<RightBoxCheckBox>("chkPause", QRect(240, 1200, 1575, 495),
                                               "Pause after single draw   ");
  txtPausetime = infrmSetup.lineEdit("txtPausetime", "1", QRect(1920, 1320, 1095, 285));
  infrmSetup.label("Label2", "* 0.1s", QRect(3120, 1320, 615, 255));
  txtZeilenumbruch->raise();
  txtOffset->raise();
}

void MainForm::buildDetectEditPage(const ui::FormBuilder& page) {
  TreeView1 = page.adopt(makeTreeView1(page.parent()), "TreeView1", QRect(120, 480, 4935, 4455));
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView1->installEventFilter(this);
  Text1 = page.make<QPlainTextEdit>("Text1", QRect(120, 5040, 4935, 645));
  paintButtonFace(Text1);

  QGroupBox* Frame2 = page.frame("Frame2", "new Element  ", QRect(5280, 480, 3855, 3015));
  const ui::FormBuilder inFrame2 = page.inside(Frame2);
  inFrame2.label("Label7", "Element:", QRect(120, 360, 975, 255));
  txtNewElement = inFrame2.make<QPlainTextEdit>("txtNewElement", QRect(120, 600, 3615, 855));
  inFrame2.label("Label8", "Newline after:", QRect(120, 1560, 1215, 255));
  txtNewZeilenumbruch =
      inFrame2.lineEdit("txtNewZeilenumbruch", QString(), QRect(1320, 1560, 2415, 285));
  inFrame2.label("Label9", " Label :    ", QRect(120, 1920, 1095, 255));
  txtNewBezeichnung =
      inFrame2.lineEdit("txtNewBezeichnung", QString(), QRect(1320, 1920, 2415, 285));
  cmdNewElement = inFrame2.button("cmdNewElement", "new Element  ", QRect(120, 2400, 3615, 495));

  QGroupBox* Frame3 = page.frame("Frame3", "new Groups ", QRect(5280, 3600, 3855, 1335));
  const ui::FormBuilder inFrame3 = page.inside(Frame3);
  inFrame3.label("Label10", " Label :    ", QRect(120, 240, 1095, 375));
  txtNewGroup = inFrame3.lineEdit("txtNewGroup", QString(), QRect(1320, 240, 2415, 285));
  cmdNewMainGroup = inFrame3.button("cmdNewMainGroup", "new Groups ", QRect(120, 720, 3615, 495));

  cmdSaveErkennfile = page.button("cmdSaveErkennfile", "  Detect file for append...  ",
                                  QRect(6720, 5160, 2295, 495));
  // Between "new Groups " and the save button.
  buildTreeEditing(page.parent(), page.pixels(QRect(5280, 4950, 3855, 210)));
}

void MainForm::buildManualInputPage(const ui::FormBuilder& page) {
  QGroupBox* Frame4 = page.frame("Frame4", " Manual Input   ", QRect(240, 720, 9255, 4815));
  const ui::FormBuilder inFrame4 = page.inside(Frame4);
  txtInput = inFrame4.make<QPlainTextEdit>("txtInput", QRect(120, 360, 7215, 2895));
  txtInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lblLen2 = inFrame4.label("lblLen2", QString(), QRect(6600, 3240, 735, 255));
  lblLen2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  inFrame4.label("Label5_3", " New line after :  ", QRect(120, 3360, 1815, 255));
  txtZeilenumbruchManuell =
      inFrame4.lineEdit("txtZeilenumbruchManuell", "7", QRect(1800, 3360, 1095, 285));
  inFrame4.label("Label1_3", "Bytes", QRect(3000, 3360, 495, 255));
  cmdVerify = inFrame4.button("cmdVerify", "verify", QRect(4800, 3360, 975, 255));
  cmdCleartxtInput = inFrame4.button("cmdCleartxtInput", "Clear", QRect(5880, 3360, 735, 255));
  cmdView = inFrame4.button("cmdView", "view", QRect(120, 4200, 7215, 495));
  cmdSplit = inFrame4.button("cmdSplit", "Split", QRect(7440, 360, 1695, 495));
  inFrame4.label("Label3", "parts", QRect(7440, 960, 735, 255));
  txtSplitParts = inFrame4.lineEdit("txtSplitParts", "1", QRect(7920, 960, 1095, 375));
  txtZeilenumbruchManuell->raise();
}

void MainForm::buildBmpToHexPage(const ui::FormBuilder& page) {
  cmdOpenBmp = page.button("cmdOpenBmp", "Open image ", QRect(240, 480, 2055, 495));
  // Ours: beside "Open image ", while a conversion runs (its progress is in
  // SearchBar).
  cmdCancelBmp = page.button("cmdCancelBmp", "cancel", QRect(2400, 480, 1335, 495));
  bmptohexPicture = page.make<ui::SurfaceWidget>("bmptohexPicture", QRect(240, 1200, 2055, 1695));
  const QColor window = palette().color(QPalette::Window);
  bmptohexPicture->setBackground(window);
  bmptohexPicture->fitSurfaceToWidget();
  bmptohexPicture->surface().clear(core::toColorRef(window));
  TXToutHex = page.make<QPlainTextEdit>("TXToutHex", QRect(4080, 3600, 3615, 1695));
  TXToutHex->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Hex has no word boundaries: wrapping anywhere keeps a long text from
  // being laid out as one line, which takes minutes for a large picture.
  TXToutHex->setWordWrapMode(QTextOption::WrapAnywhere);
  paintButtonFace(TXToutHex);
  lblLen = page.label("lblLen", QString(), QRect(6000, 5280, 1695, 255));
}

void MainForm::buildTextSearchPage(const ui::FormBuilder& page) {
  txtSearchText = page.lineEdit("txtSearchText", "Text1", QRect(240, 720, 2535, 375));
  cmdMoeglichkeiten = page.button(QString::fromUtf8("cmdMöglichkeiten"), "  String     ",
                                  QRect(2880, 720, 1335, 375));
  ListMoeglichkeiten =
      page.make<QListWidget>(QString::fromUtf8("ListMöglichkeiten"), QRect(240, 1320, 2535, 2205));
  ListMoeglichkeiten->setSortingEnabled(false);
  cmdtxtSuchen = page.button("cmdtxtSuchen", "search", QRect(2880, 1320, 1335, 375));
}

// --- A larger window -----------------------------------------------------------

void MainForm::anchorControls() {
  using namespace ui;
  growLayout_ = new GrowLayout(this, size());
  // The strip runs down the whole left edge; the tool pages take the width.
  const std::pair<const char*, Anchor> anchors[] = {
      {"txtOpendFile", kGrowWidth},
      {"cmdOpenFuBu", kMoveRight},
      {"txtErkennFile", kGrowWidth},
      {"cmdOpenAutoFile", kMoveRight},
      {"SSTab1", kGrowBoth},
      {"outPic", kGrowHeight},
      {"VScroll1", kGrowHeight},
      {"SearchBar", kMoveDown + kGrowWidth},
      {"Frame5", kMoveDown + kGrowWidth},
      // "Visual Search ".
      {"Frame1", kGrowWidth},
      {"txtVisuellBeschreibung", kGrowWidth},
      {"frmSetup", kGrowWidth},
      // "Detectfile Edit".
      {"TreeView1", kGrowBoth},
      {"Text1", kMoveDown + kGrowWidth},
      {"Frame2", kMoveRight},
      {"Frame3", kMoveRight},
      {"cmdSaveErkennfile", kMoveRight + kMoveDown},
      {"lblDetectSaved", kMoveRight + kMoveDown},
      // " Manual Input   ".
      {"Frame4", kGrowBoth},
      {"txtInput", kGrowBoth},
      {"lblLen2", kMoveRight + kMoveDown},
      {"Label5_3", kMoveDown},
      {"txtZeilenumbruchManuell", kMoveDown},
      {"Label1_3", kMoveDown},
      {"cmdVerify", kMoveDown},
      {"cmdCleartxtInput", kMoveDown},
      {"cmdView", kMoveDown + kGrowWidth},
      {"cmdSplit", kMoveRight},
      {"Label3", kMoveRight},
      {"txtSplitParts", kMoveRight},
      // "bmb to hex".
      {"TXToutHex", kGrowBoth},
      {"lblLen", kMoveRight + kMoveDown},
      // "txtSearch".
      {"ListMöglichkeiten", kGrowHeight},
  };
  for (const auto& [name, anchor] : anchors)
    if (auto* control = findChild<QWidget*>(QString::fromUtf8(name)))
      growLayout_->add(control, anchor);
  connect(growLayout_, &GrowLayout::grown, this, [this] { fitStripToBox(); });
}

void MainForm::fitToScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr || canvas_ != nullptr) return;
  // The window manager's frame around the client area, as far as it can be
  // known before the window is shown.
  const int border = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const QSize frame(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
  const QSize room = screen->availableGeometry().size() - frame;
  const QSize design = ui::twips(0, 0, 13110, 8940).size();
  if (design.width() <= room.width() && design.height() <= room.height()) return;
  // A screen smaller than the design (a large scale factor): the controls
  // keep their design places on a canvas that scrolls inside the window.
  canvas_ = new QWidget;
  canvas_->setObjectName(QStringLiteral("MainFormCanvas"));
  canvas_->setFixedSize(design);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;  // the finder, menus
    const bool hidden = child->isHidden();
    child->setParent(canvas_);
    child->setVisible(!hidden);
  }
  auto* area = new QScrollArea(this);
  area->setObjectName(QStringLiteral("MainFormScroll"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidget(canvas_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area);
  setMinimumSize(QSize(160, 120));
  resize(design.boundedTo(room));
}

void MainForm::fitStripToBox() {
  if (job_ == Job::VisualSearch) return;
  outPic->growSurfaceToWidget();
  rowOffsets_.resize(static_cast<size_t>(outPic->surface().height()), -1);
}

void MainForm::connectHandlers() {
  connect(cmdOpenFuBu, &QPushButton::clicked, this, [this] { cmdOpenFuBu_Click(); });
  connect(cmdOpenAutoFile, &QPushButton::clicked, this, [this] { cmdOpenAutoFile_Click(); });

  connect(cmdOpen, &QPushButton::clicked, this, [this] { VisualSearch(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
  connect(cmdReverse, &QPushButton::clicked, this, [this] { cmdReverse_Click(); });
  connect(cmdFinder, &QPushButton::clicked, this, [this] { cmdFinder_Click(); });
  connect(cmdFinderTabs, &QPushButton::clicked, this, [this] { cmdFinder_Click(); });
  auto* finderKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  connect(finderKey, &QShortcut::activated, this, [this] { cmdFinder_Click(); });
  outPic->installEventFilter(this);
  connect(chkPause, &QCheckBox::stateChanged, this, [this] { chkPause_Click(); });
  // A restored greyed state is shown as such; a click of the user toggles
  // between checked and unchecked only.
  connect(chkPause, &QCheckBox::clicked, this, [this] { chkPause->setTristate(false); });

  connect(cmdMoeglichkeiten, &QPushButton::clicked, this, [this] { cmdMoeglichkeiten_Click(); });
  connect(cmdtxtSuchen, &QPushButton::clicked, this, [this] { cmdtxtSuchen_Click(); });

  connect(cmdOpenBmp, &QPushButton::clicked, this, [this] { cmdOpenBmp_Click(); });
  connect(cmdCancelBmp, &QPushButton::clicked, this, [this] { cmdCancelBmp_Click(); });
  connect(TXToutHex, &QPlainTextEdit::textChanged, this, [this] { TXToutHex_Change(); });

  connect(txtInput, &QPlainTextEdit::textChanged, this, [this] { txtInput_Change(); });
  connect(cmdCleartxtInput, &QPushButton::clicked, this, [this] { cmdCleartxtInput_Click(); });
  connect(cmdVerify, &QPushButton::clicked, this, [this] { cmdVerify_Click(); });
  connect(cmdView, &QPushButton::clicked, this, [this] { cmdView_Click(); });
  connect(cmdSplit, &QPushButton::clicked, this, [this] { cmdSplit_Click(); });
  // Set after the connection: the Change handler fills lblLen2 from it.
  setBoxText(txtInput, QString::fromLatin1(kSampleInput));

  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1_Click(); });
  connect(cmdNewElement, &QPushButton::clicked, this, [this] { cmdNewElement_Click(); });
  connect(cmdNewMainGroup, &QPushButton::clicked, this, [this] { cmdNewMainGroup_Click(); });
  connect(cmdSaveErkennfile, &QPushButton::clicked, this, [this] { cmdSaveErkennfile_Click(); });
  setUpDesktopFiles();
}

void MainForm::startUp(const QStringList& files) {
  flags_.boolRunning = false;
  RestoreINI();
  growLayout_->restoreSize(settings_, core::kWindowWidthKey, core::kWindowHeightKey);
  fitToScreen();
  setWindowTitle(windowTitle() + QString::fromUtf8(kVersionSeparator) +
                 QString::fromUtf8(kVersion));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  if (files.size() >= 2) openDetectFile(QFileInfo(files[1]).absoluteFilePath());
  if (!files.isEmpty()) openFullflash(QFileInfo(files[0]).absoluteFilePath());
  updateControls();
}

void MainForm::closeEvent(QCloseEvent* event) {
  // A save that was chosen but did not happen keeps the window open, with
  // the tree and any running job.
  if (!jobGuard_.stopped() && !askAboutUnsavedDetectChanges()) {
    event->ignore();
    return;
  }
  flags_.boolStopSearch = true;
  jobGuard_.stop();
  SaveINI();
  if (finder_ != nullptr) finder_->close();
  event->accept();
}

void MainForm::updateControls() {
  const bool idle = job_ == Job::None;
  const bool visualSearch = job_ == Job::VisualSearch;
  // Start is the pause toggle while a visual search runs.
  cmdOpen->setEnabled(visualSearch || (idle && fullflashOpened_));
  // A paused search is not stopped; see the pause toggle.
  cmdStop->setEnabled(!flags_.boolPause);
  setSetupEnabled(!visualSearch);
  // Reading another detect file waits until the strip is idle.
  cmdOpenAutoFile->setEnabled(!visualSearch);
  cmdtxtSuchen->setEnabled(idle);
  cmdOpenBmp->setEnabled(idle);
  cmdCancelBmp->setEnabled(job_ == Job::BitmapConversion);
  // The pause time counts only while the pause is checked.
  txtPausetime->setEnabled(chkPause->checkState() == Qt::Checked);
  setWindowModified(doc_.modified());
}

// --- Settings ---------------------------------------------------------------

void MainForm::RestoreINI() {
  const auto text = [this](const char* name) {
    const std::optional<std::string> value = settings_.read(name);
    return value ? QString::fromStdString(*value) : QString();
  };
  strFullflash = text(core::kFullflashKey);
  doc_.setPath(text(core::kDetectFileKey));
  const QString strErkennFile = doc_.path();

  if (const std::optional<std::string> pause = settings_.read(core::kPauseTimeKey))
    txtPausetime->setText(QString::fromStdString(*pause));
  const std::optional<int> state = core::checkStateFromText(settings_.read(core::kPauseKey));
  chkPause->setCheckState(toQtCheckState(state.value_or(0)));
  chkPause_Click();

  fullflashOpened_ = core::existFile(toLocalPath(strFullflash));
  if (fullflashOpened_) {
    txtOpendFile->setText(strFullflash);
  } else {
    txtOpendFile->setText(kNoFileOpened);
    strFullflash.clear();
  }
  if (core::existFile(toLocalPath(strErkennFile)) && !refuseBinaryDetectFile(strErkennFile)) {
    txtErkennFile->setText(strErkennFile);
    openErkennFile(strErkennFile);
  } else {
    doc_.setPath(QString());
    txtErkennFile->setText(kNoFileOpened);
  }
  updateControls();
}

void MainForm::SaveINI() {
  // A value that cannot be written is skipped; closing goes on.
  const std::string banner = std::string(kProgramTitle) + kVersionSeparator + kVersion;
  (void)settings_.write(core::kBannerKey, banner);
  (void)settings_.write(core::kFullflashKey, strFullflash.toStdString());
  (void)settings_.write(core::kDetectFileKey, doc_.path().toStdString());
  (void)settings_.write(core::kPauseKey, std::to_string(fromQtCheckState(chkPause->checkState())));
  (void)settings_.write(core::kPauseTimeKey, txtPausetime->text().toStdString());
  growLayout_->saveSize(settings_, core::kWindowWidthKey, core::kWindowHeightKey);
  writeRecentFiles();
  (void)settings_.sync();
}

// --- The two open buttons -----------------------------------------------------

void MainForm::cmdOpenFuBu_Click() {
  ui::FileRequest request;
  request.filter = QStringLiteral("Binary (*.bin)|*.bin|all (*.*)|*.*");
  if (fullflashOpened_) request.fileName = strFullflash;
  const std::optional<QString> path = prompter_.askFile(request);
  // A cancelled dialog keeps the open fullflash.
  if (!path) return;
  openFullflash(*path);
}

void MainForm::cmdOpenAutoFile_Click() {
  // The button is disabled during a visual search; a click that was queued
  // before is refused all the same.
  if (job_ == Job::VisualSearch) return;
  ui::FileRequest request;
  request.filter = QStringLiteral("Text (*.txt)|*.txt|all (*.*)|*.*");
  request.fileName = doc_.path();
  const std::optional<QString> path = prompter_.askFile(request);
  // A cancelled dialog keeps the open detect file, its box and its tree.
  if (!path) return;
  openDetectFile(*path);
}

void MainForm::openFullflash(const QString& path) {
  strFullflash = path;
  fullflashOpened_ = core::existFile(toLocalPath(strFullflash));
  txtOpendFile->setText(fullflashOpened_ ? strFullflash : QString::fromUtf8(kNoFileOpened));
  if (fullflashOpened_) recentFlashes_.add(strFullflash.toStdString());
  updateControls();
  // An open finder follows the fullflash.
  if (finder_ != nullptr && fullflashOpened_ && finder_->flashPath() != strFullflash) {
    finder_->openFlash(strFullflash);
    refreshFinderTint();
  }
}

void MainForm::openDetectFile(const QString& path) {
  if (job_ == Job::VisualSearch) return;
  if (!core::existFile(toLocalPath(path))) {
    // The tree and the table keep what they hold.
    txtErkennFile->setText(kNoFileOpened);
    doc_.setPath(QString());
    updateControls();
    return;
  }
  // Neither a file that is no text nor one whose unsaved edits the user
  // wanted to keep replaces the tree.
  if (refuseBinaryDetectFile(path)) return;
  if (!askAboutUnsavedDetectChanges()) return;
  txtErkennFile->setText(path);
  recentDetectFiles_.add(path.toStdString());
  openErkennFile(path);
  updateControls();
}

bool MainForm::refuseBinaryDetectFile(const QString& path) {
  if (!core::hasBinaryData(toLocalPath(path))) return false;
  showMessage(QString::fromUtf8(core::kDetectErrorPrefix.data(),
                                static_cast<qsizetype>(core::kDetectErrorPrefix.size())) +
              path +
              QStringLiteral(" holds binary data (a NUL byte within its first 4 KiB), so it is "
                             "no detect file; it was not read."));
  return true;
}

// --- Detect files ---------------------------------------------------------------

void MainForm::openErkennFile(const QString& strFilename) {
  const core::Status result = doc_.open(strFilename);
  if (core::notOpened(result)) return;
  // What the strip and Text1 showed was an element of the file before.
  dropPreview();
  rebuildTree();
  // The tree now holds what the file holds (up to an error, if any).
  resetTreeHistory();
  refreshFinderTint();
  if (!result.ok()) {
    showMessage(QString::fromUtf8(core::kDetectErrorPrefix.data(),
                                  static_cast<qsizetype>(core::kDetectErrorPrefix.size())) +
                QString::fromStdString(core::labelText(result.message())));
  }
}

core::Status MainForm::saveErkennfile(const QString& strFile) { return doc_.save(strFile); }

void MainForm::showMessage(const QString& text) {
  prompter_.message(text, QString(), ui::Icon::None, ui::Buttons::Ok);
}

}  // namespace quendal
