#include "search/finderwindow.h"

#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/elementtable.h"
#include "core/labeltext.h"
#include "search/finder_picturespanel.h"
#include "search/finder_similarpanel.h"
#include "search/finder_textpanel.h"
#include "search/finder_widthpanel.h"
#include "search/finderview.h"
#include "search/knownranges.h"
#include "ui/prompter.h"

namespace quendal {

namespace {

constexpr int kStartWidth = 16;
constexpr int kStartZoom = 2;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QLabel* makeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

FinderWindow::FinderWindow(FinderHost& host, ui::Prompter& prompter, QWidget* owner)
    : QWidget(owner, Qt::Window), host_(host), prompter_(prompter) {
  setObjectName(QStringLiteral("finder"));
  setWindowTitle(QStringLiteral("finder"));
  build();
  addOwnPanels();
  // 1000 x 700, or what a smaller screen (a large scale factor) has room for.
  QSize size(1000, 700);
  if (const QScreen* screen = owner != nullptr ? owner->screen() : this->screen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48))
               .expandedTo(minimumSizeHint());
  resize(size);
  updateControls();
}

// The panels search the mapping in threads of their own: they let go of it
// before it is unmapped with the members.
FinderWindow::~FinderWindow() {
  if (picturesPanel_ != nullptr) {
    picturesPanel_->setImage({});
    picturesPanel_->setUnchangedCheck({});  // lets go of the mapping it held
  }
  if (textPanel_ != nullptr) textPanel_->setImage({});
}

void FinderWindow::addOwnPanels() {
  picturesPanel_ = new PicturesPanel({}, this);
  picturesPanel_->setObjectName(QStringLiteral("finderPicturesPanel"));
  connect(picturesPanel_, &PicturesPanel::regionChosen, this, &FinderWindow::selectRegion);
  addPanel(picturesPanel_, QStringLiteral("pictures"));
  widthPanel_ = new WidthGuessPanel(this);
  widthPanel_->setObjectName(QStringLiteral("finderWidthPanel"));
  widthPanel_->setRegionSource([this] { return regionBytes(); });
  connect(widthPanel_, &WidthGuessPanel::widthChosen, this, [this](int width) {
    // The band that changes here is the one the list was guessed from.
    applyingGuess_ = true;
    // A band keeps its first row and its bytes as nearly as whole rows allow.
    const Band band = view_->band();
    if (band.empty()) {
      setRowWidth(width);
    } else {
      const quint64 length = band.length();
      const int rows = static_cast<int>(std::max<quint64>(1, length / static_cast<quint64>(width)));
      selectRegion(band.offset, width, rows);
    }
    applyingGuess_ = false;
  });
  addPanel(widthPanel_, QStringLiteral("width"));
  textPanel_ = new TextHitsPanel(this);
  textPanel_->setObjectName(QStringLiteral("finderTextPanel"));
  connect(textPanel_, &TextHitsPanel::hitChosen, this, &FinderWindow::showTextHit);
  addPanel(textPanel_, QStringLiteral("text"));
  addSimilarPanel();
}

// "find similar" for the band: a chosen place is shown as a band of the
// same rows, or in the top row without one.
void FinderWindow::addSimilarPanel() {
  auto* similar = new SimilarPanel(this);
  similar->setObjectName(QStringLiteral("finderSimilarPanel"));
  similar->setSources([this] { return regionBytes(); }, [this] { return flashBytes(); },
                      [this] { return std::shared_ptr<const void>(file_); });
  similar->setSettings(host_.finderSettings());
  connect(this, &FinderWindow::flashOpened, similar, &SimilarPanel::clear);
  connect(similar, &SimilarPanel::similarChosen, this, [this](quint64 offset) {
    const Band band = view_->band();
    if (band.empty()) {
      showOffset(offset);
      return;
    }
    selectRegion(offset, band.width, static_cast<int>(band.rows));
  });
  addPanel(similar, QStringLiteral("similar"));
}

void FinderWindow::showTextHit(quint64 offset, int length) {
  const int width = view_->rowWidth();
  const int rows = std::max(1, (length + width - 1) / width);
  selectRegion(offset, width, rows);
}

void FinderWindow::setKnownElements(const core::ElementTable& table, const core::NodeTree& tree) {
  std::vector<KnownRange> ranges;
  for (const core::KnownRange& known :
       core::knownElementRanges(table, tree, core::DetectVariant::SearchProgram, flashBytes())) {
    ranges.push_back(
        {known.offset, known.length,
         QString::fromStdString(core::labelText(known.label, core::kLabelShownChars))});
  }
  setKnownRanges(std::move(ranges));
}

void FinderWindow::build() {
  view_ = new FinderView(this);
  view_->setObjectName(QStringLiteral("finderView"));
  view_->setRowWidth(kStartWidth);
  view_->setZoom(kStartZoom);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("finderScroll"));
  buildLabels();
  QHBoxLayout* bar = buildControlBar();
  QHBoxLayout* drawing = buildDrawing();
  QWidget* sideWidget = buildSide();

  auto* middle = new QHBoxLayout;
  middle->addLayout(drawing, 1);
  middle->addWidget(sideWidget);

  auto* whole = new QVBoxLayout(this);
  whole->addLayout(bar);
  whole->addLayout(middle, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(hoverLabel_, 1);
  bottom->addWidget(statusLabel_, 1);
  whole->addLayout(bottom);

  connectView();
  connectControls();
  view_->setFocus();
}

void FinderWindow::buildLabels() {
  topLabel_ = makeLabel(this, "finderTop");
  hoverLabel_ = makeLabel(this, "finderHover");
  bandLabel_ = makeLabel(this, "finderBand");
  // What the last command did (saved, copied, added, the offset taken).
  statusLabel_ = makeLabel(this, "finderStatus");
  statusLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bandLabel_->setWordWrap(true);
  // Room for the longest top-row text, so that the bar never clips it.
  topLabel_->setMinimumWidth(
      topLabel_->fontMetrics().horizontalAdvance(finderTopText(0xFFFFFFFFFull, 0xFFFFFFFFFull)));
}

QHBoxLayout* FinderWindow::buildControlBar() {
  widthBox_ = new QSpinBox(this);
  widthBox_->setObjectName(QStringLiteral("finderWidth"));
  widthBox_->setRange(kFinderMinWidth, kFinderMaxWidth);
  widthBox_->setValue(view_->rowWidth());
  widthBox_->setSuffix(QStringLiteral(" bytes"));
  zoomBox_ = new QSpinBox(this);
  zoomBox_->setObjectName(QStringLiteral("finderZoom"));
  zoomBox_->setRange(kFinderMinZoom, kFinderMaxZoom);
  zoomBox_->setValue(view_->zoom());
  zoomBox_->setSuffix(QStringLiteral("x"));
  goTo_ = new QLineEdit(this);
  goTo_->setObjectName(QStringLiteral("finderGoTo"));
  goTo_->setPlaceholderText(QStringLiteral("1A2B or #6699"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Width:"), this));
  bar->addWidget(widthBox_);
  bar->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
  bar->addWidget(zoomBox_);
  bar->addWidget(new QLabel(QStringLiteral("Go to (Ctrl+G):"), this));
  bar->addWidget(goTo_);
  bar->addStretch(1);
  bar->addWidget(topLabel_);
  return bar;
}

QHBoxLayout* FinderWindow::buildDrawing() {
  // Rows wider than the view scroll sideways; the rows themselves scroll
  // with scroll_ over the whole file.
  viewArea_ = new QScrollArea(this);
  viewArea_->setObjectName(QStringLiteral("finderViewArea"));
  viewArea_->setWidget(view_);
  viewArea_->setWidgetResizable(true);
  viewArea_->setFrameShape(QFrame::NoFrame);
  viewArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewArea_->horizontalScrollBar()->setObjectName(QStringLiteral("finderSideScroll"));
  viewArea_->setFocusProxy(view_);
  fitViewToRows();
  auto* drawing = new QHBoxLayout;
  drawing->setSpacing(0);
  drawing->addWidget(viewArea_, 1);
  drawing->addWidget(scroll_);
  return drawing;
}

QWidget* FinderWindow::buildSide() {
  auto* bandBox = new QGroupBox(QStringLiteral("Band"), this);
  bandBox->setObjectName(QStringLiteral("finderBandBox"));
  addElement_ = makeButton(bandBox, "finderAddElement", QStringLiteral("add as element..."));
  copyHex_ = makeButton(bandBox, "finderCopyHex", QStringLiteral("copy hex"));
  trim_ = makeButton(bandBox, "finderTrim", QStringLiteral("trim"));
  save_ = makeButton(bandBox, "finderSave", QStringLiteral("save detect file"));
  auto* bandLayout = new QVBoxLayout(bandBox);
  bandLayout->addWidget(bandLabel_);
  bandLayout->addWidget(addElement_);
  bandLayout->addWidget(copyHex_);
  bandLayout->addWidget(trim_);
  bandLayout->addWidget(save_);

  panels_ = new QTabWidget(this);
  panels_->setObjectName(QStringLiteral("finderPanels"));
  panels_->hide();  // until the first panel comes

  auto* side = new QVBoxLayout;
  side->addWidget(bandBox);
  side->addWidget(panels_, 1);
  side->addStretch(0);
  auto* sideWidget = new QWidget(this);
  sideWidget->setObjectName(QStringLiteral("finderSide"));
  sideWidget->setLayout(side);
  sideWidget->setMinimumWidth(240);
  sideWidget->setMaximumWidth(420);
  return sideWidget;
}

void FinderWindow::connectView() {
  connect(view_, &FinderView::topChanged, this, [this] { updateControls(); });
  connect(view_, &FinderView::rowWidthChanged, this, [this](int bytes) {
    const QSignalBlocker block(widthBox_);
    widthBox_->setValue(bytes);
    fitViewToRows();
  });
  connect(view_, &FinderView::zoomChanged, this, [this](int zoom) {
    const QSignalBlocker block(zoomBox_);
    zoomBox_->setValue(zoom);
    fitViewToRows();
  });
  connect(view_, &FinderView::hovered, hoverLabel_, &QLabel::setText);
  connect(view_, &FinderView::rowClicked, this, [this](quint64 rowStart) {
    host_.setVisualSearchOffset(rowStart);
    statusLabel_->setText(QStringLiteral("offset 0x%1 put into the visual search's Offset box")
                              .arg(QString::number(rowStart, 16).toUpper()));
  });
  connect(view_, &FinderView::bandChanged, this, [this] {
    // Widths guessed from other bytes would be applied to this band.
    if (!applyingGuess_ && widthPanel_ != nullptr) widthPanel_->clearGuess();
    updateControls();
    emit bandChanged();
  });
}

void FinderWindow::connectControls() {
  connect(widthBox_, &QSpinBox::valueChanged, view_, &FinderView::setRowWidth);
  connect(zoomBox_, &QSpinBox::valueChanged, view_, &FinderView::setZoom);
  connect(scroll_, &QScrollBar::valueChanged, this, &FinderWindow::scrollBarMoved);
  connect(goTo_, &QLineEdit::returnPressed, this, &FinderWindow::goToTyped);
  connect(addElement_, &QPushButton::clicked, this, &FinderWindow::addAsElement);
  connect(copyHex_, &QPushButton::clicked, this, &FinderWindow::copyHex);
  connect(trim_, &QPushButton::clicked, this, &FinderWindow::trimBand);
  connect(save_, &QPushButton::clicked, this, &FinderWindow::saveDetectFile);

  auto* goToKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  connect(goToKey, &QShortcut::activated, this, [this] {
    goTo_->setFocus(Qt::ShortcutFocusReason);
    goTo_->selectAll();
  });
  auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  connect(saveKey, &QShortcut::activated, this, &FinderWindow::saveDetectFile);
}

bool FinderWindow::openFlash(const QString& path) {
  view_->setBytes({});
  if (picturesPanel_ != nullptr) {
    picturesPanel_->setImage({});
    picturesPanel_->setUnchangedCheck({});  // lets go of the mapping it held
  }
  if (textPanel_ != nullptr) textPanel_->setImage({});
  setKnownRanges({});
  file_.reset();
  path_.clear();
  if (widthPanel_ != nullptr) widthPanel_->clearGuess();
  auto file = std::make_shared<core::MappedFile>();
  const core::Status opened = file->open(QFile::encodeName(path).toStdString());
  if (!opened.ok()) {
    setWindowTitle(QStringLiteral("finder"));
    updateControls();
    emit flashOpened(QString());
    prompter_.message(QStringLiteral("The fullflash ") + path +
                          QStringLiteral(" could not be read: ") +
                          QString::fromStdString(opened.message()),
                      QString(), ui::Icon::Critical, ui::Buttons::Ok);
    return false;
  }
  file_ = std::move(file);
  path_ = path;
  view_->setBytes(file_->bytes());
  if (picturesPanel_ != nullptr) {
    picturesPanel_->setImage(file_->bytes(), file_);
    // The scan reads the mapping; a file cut short meanwhile reads as zeros.
    picturesPanel_->setUnchangedCheck([file = file_] { return file->checkUnchanged(); });
  }
  if (textPanel_ != nullptr) textPanel_->setImage(file_->bytes());
  setWindowTitle(QStringLiteral("finder - ") + path);
  updateControls();
  emit flashOpened(path_);
  return true;
}

std::span<const uint8_t> FinderWindow::flashBytes() const { return view_->bytes(); }

void FinderWindow::showOffset(quint64 offset) { view_->showOffset(offset); }

void FinderWindow::setRowWidth(int bytes) { view_->setRowWidth(bytes); }

void FinderWindow::selectRegion(quint64 offset, int width, int rows) {
  view_->setRowWidth(width);
  view_->setTop(offset);
  const uint64_t w = static_cast<uint64_t>(view_->rowWidth());
  const uint64_t last = offset + static_cast<uint64_t>(std::max(rows, 1) - 1) * w;
  view_->setBand(rows > 0 ? bandBetween(offset, last, view_->rowWidth(), flashBytes().size())
                          : Band{});
}

std::vector<uint8_t> FinderWindow::regionBytes() const {
  const std::span<const uint8_t> bytes = flashBytes();
  Band region = view_->band();
  if (region.empty()) {
    region = Band{view_->top(), static_cast<uint64_t>(view_->visibleRows()), view_->rowWidth()};
  }
  const uint64_t begin = std::min<uint64_t>(region.offset, bytes.size());
  const uint64_t end = std::min<uint64_t>(region.offset + region.length(), bytes.size());
  return {bytes.begin() + static_cast<std::ptrdiff_t>(begin),
          bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

void FinderWindow::setKnownRanges(std::vector<KnownRange> ranges) {
  // What is known is tinted, and the picture scan leaves it out.
  if (picturesPanel_ != nullptr) {
    std::vector<finder::ByteRange> excluded;
    excluded.reserve(ranges.size());
    for (const KnownRange& known : ranges)
      excluded.push_back({known.offset, known.offset + known.length});
    picturesPanel_->setExcluded(std::move(excluded));
  }
  view_->setKnownRanges(std::move(ranges));
}

void FinderWindow::addPanel(QWidget* panel, const QString& title) {
  panels_->addTab(panel, title);
  panels_->show();
}

QString FinderWindow::proposedGroup() const {
  return lastGroup_.isEmpty() ? QString::fromUtf8(kFinderDefaultGroup) : lastGroup_;
}

void FinderWindow::updateControls() {
  const bool band = !view_->band().empty();
  addElement_->setEnabled(band);
  copyHex_->setEnabled(band);
  trim_->setEnabled(band);
  bandLabel_->setText(finderBandText(view_->band()));
  topLabel_->setText(finderTopText(view_->top(), flashBytes().size()));
  updateScrollBar();
}

void FinderWindow::updateScrollBar() {
  const FinderGeometry& g = view_->viewGeometry();
  const FinderScroll scale(lastRowStart(g.fileSize, g.top, g.width));
  const QSignalBlocker block(scroll_);
  scroll_->setRange(0, scale.maximum());
  scroll_->setValue(scale.valueFor(g.top));
  const uint64_t row = static_cast<uint64_t>(g.width);
  scroll_->setSingleStep(std::max(1, scale.valueFor(row)));
  scroll_->setPageStep(
      std::max(1, scale.valueFor(row * static_cast<uint64_t>(view_->visibleRows()))));
}

void FinderWindow::scrollBarMoved(int value) {
  const FinderGeometry& g = view_->viewGeometry();
  const FinderScroll scale(lastRowStart(g.fileSize, g.top, g.width));
  view_->setTop(snapToRows(scale.topFor(value), g.top, g.width));
}

void FinderWindow::goToTyped() {
  const core::Result<uint64_t> offset = parseGoTo(goTo_->text(), flashBytes().size());
  if (!offset.ok()) {
    prompter_.message(QString::fromStdString(offset.status().message()), QString(),
                      ui::Icon::Exclamation, ui::Buttons::Ok);
    return;
  }
  // The offset starts the top row, so that a picture known to start there
  // shows unsheared.
  view_->setTop(*offset);
  view_->setFocus(Qt::OtherFocusReason);
}

void FinderWindow::takeFocusBack() {
  if (!isVisible()) return;
  activateWindow();
  view_->setFocus(Qt::OtherFocusReason);
}

void FinderWindow::addAsElement() {
  const Band band = view_->band();
  if (band.empty()) return;
  // Whatever the dialogs end with, the keys go to the finder again (Ctrl+S).
  struct FocusBack {
    FinderWindow* finder;
    ~FocusBack() { finder->takeFocusBack(); }
  } focusBack{this};
  // A band that is a known element already (its bytes, or a part of its
  // picture) would list the picture twice.
  const std::span<const uint8_t> bytes = flashBytes();
  const uint64_t begin = std::min<uint64_t>(band.offset, bytes.size());
  const uint64_t end = std::min<uint64_t>(band.offset + band.length(), bytes.size());
  const std::span<const uint8_t> banded = bytes.subspan(begin, end - begin);
  QStringList known;
  for (const KnownRange& range : view_->knownRanges()) {
    const bool inside = range.offset <= band.offset && end <= range.offset + range.length;
    const bool same = range.length == banded.size() &&
                      range.offset + range.length <= bytes.size() &&
                      std::ranges::equal(banded, bytes.subspan(range.offset, range.length));
    if (inside || same) known << QStringLiteral("\"") + range.label + QStringLiteral("\"");
  }
  known.removeDuplicates();
  if (!known.isEmpty()) {
    const ui::Answer answer = prompter_.message(
        QStringLiteral("The band is the known element %1 already. Add it as an element all "
                       "the same?")
            .arg(known.join(QStringLiteral(", "))),
        QString(), ui::Icon::Question, ui::Buttons::YesNo, ui::Answer::No);
    if (answer != ui::Answer::Yes) return;
  }
  const std::optional<ui::NewElementChoice> choice = prompter_.askNewElement(
      host_.detectGroupLabels(), proposedElementLabel(band.offset), proposedGroup());
  if (!choice) return;
  const core::Result<int> added = host_.addElementToGroup(choice->group, choice->label,
                                                          bandHex(band, flashBytes()), band.width);
  if (!added.ok()) {
    prompter_.message(QString::fromStdString(added.status().message()), QString(),
                      ui::Icon::Exclamation, ui::Buttons::Ok);
    return;
  }
  lastGroup_ = choice->group;
  statusLabel_->setText(
      QStringLiteral("\"%1\" added to the group \"%2\"").arg(choice->label, choice->group));
}

void FinderWindow::copyHex() {
  const Band band = view_->band();
  if (band.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(bandHex(band, flashBytes())));
  statusLabel_->setText(QStringLiteral("%1 bytes copied as hex").arg(band.length()));
}

void FinderWindow::trimBand() {
  const Band band = view_->band();
  if (band.empty()) return;
  const Band trimmed = trimBlankRows(band, flashBytes());
  view_->setBand(trimmed);
  if (trimmed.empty()) hoverLabel_->setText(QStringLiteral("the band held only 0x00 rows"));
}

void FinderWindow::saveDetectFile() {
  const bool saved = host_.saveDetectFile();
  statusLabel_->setText(saved ? QStringLiteral("saved to ") + host_.erkennFilePath()
                              : QStringLiteral("the detect file was not saved"));
  takeFocusBack();  // after a save dialog or a message
}

void FinderWindow::fitViewToRows() {
  // The whole row fits in the view's width; a wider one scrolls sideways.
  const int rowPixels = view_->rowWidth() * 8 * view_->zoom();
  view_->setMinimumWidth(std::min(rowPixels, QWIDGETSIZE_MAX));
}

}  // namespace quendal
