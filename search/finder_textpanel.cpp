#include "search/finder_textpanel.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

#include "core/mathconv.h"
#include "ui/returnkey.h"
#include "ui/translation.h"

namespace quendal {

// The listed hits, decoded only for the rows the view shows.
class TextHitsModel : public QAbstractTableModel {
 public:
  enum Column { Offset, Shift, Text, Columns };

  using QAbstractTableModel::QAbstractTableModel;

  void show(std::span<const uint8_t> image, const std::vector<TextHit>* hits, size_t length) {
    beginResetModel();
    image_ = image;
    hits_ = hits;
    length_ = length;
    endResetModel();
  }
  void clear() { show({}, nullptr, 0); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || hits_ == nullptr ? 0 : static_cast<int>(hits_->size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : Columns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || hits_ == nullptr || index.row() >= rowCount()) return {};
    const TextHit& hit = (*hits_)[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() != Text)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case Offset:
        return QString::fromLatin1(core::hexOffset(hit.offset));
      case Shift:
        return hit.shift;
      case Text: {
        // The text before the hit padded to the full context, so that in
        // the fixed-width font every hit begins in the same column.
        const TextAround around = textAround(image_, hit, length_);
        return around.before.rightJustified(static_cast<qsizetype>(kTextContext), u' ') +
               around.match + around.after;
      }
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In the desktop's language (a header shows what the model gives).
    switch (section) {
      case Offset:
        return ui::translatedText(QStringLiteral("offset"));
      case Shift:
        return ui::translatedText(QStringLiteral("shift"));
      case Text:
        return ui::translatedText(QStringLiteral("text"));
      default:
        return {};
    }
  }

 private:
  std::span<const uint8_t> image_;
  const std::vector<TextHit>* hits_ = nullptr;
  size_t length_ = 0;
};

TextHitsPanel::TextHitsPanel(QWidget* parent)
    : QWidget(parent),
      text_(new QLineEdit(this)),
      count_(new QLabel(this)),
      list_(new QTreeView(this)),
      model_(new TextHitsModel(this)),
      delay_(new QTimer(this)) {
  text_->setObjectName(QStringLiteral("textHitsText"));
  text_->setPlaceholderText(QStringLiteral("find text under every shift"));
  text_->setClearButtonEnabled(true);
  count_->setObjectName(QStringLiteral("textHitsCount"));
  list_->setObjectName(QStringLiteral("textHitsList"));
  list_->setModel(model_);
  ui::keepItemTexts(list_);  // the fullflash's own text
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  list_->header()->setStretchLastSection(true);
  ui::chooseOnReturn(list_, [this] { choose(list_->currentIndex()); });
  text_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  layout->addWidget(count_);
  layout->addWidget(list_, 1);

  delay_->setObjectName(QStringLiteral("textHitsDelay"));
  delay_->setSingleShot(true);
  delay_->setInterval(kTypingDelayMs);
  connect(this, &TextHitsPanel::workerFinished, this, &TextHitsPanel::onWorkerFinished,
          Qt::QueuedConnection);
  connect(delay_, &QTimer::timeout, this, &TextHitsPanel::startSearch);
  connect(text_, &QLineEdit::textChanged, this, &TextHitsPanel::textChanged);
  connect(text_, &QLineEdit::returnPressed, this, [this] {
    if (!delay_->isActive()) return;
    delay_->stop();
    startSearch();
  });
  connect(list_, &QTreeView::clicked, this, &TextHitsPanel::choose);
}

TextHitsPanel::~TextHitsPanel() {
  stopWorker();
  // The view outlives found_ (children go last) and may still ask the model.
  model_->clear();
}

void TextHitsPanel::setImage(std::span<const uint8_t> image) {
  stopWorker();
  ++generation_;
  image_ = image;
  model_->clear();
  found_ = {};
  foundLength_ = 0;
  if (text_->text().isEmpty()) {
    count_->clear();
    return;
  }
  delay_->stop();
  startSearch();
}

bool TextHitsPanel::searching() const { return running_ || delay_->isActive(); }

void TextHitsPanel::textChanged() {
  // Whatever runs now searches an old text: stop it without waiting.
  if (stop_) stop_->store(true);
  ++generation_;
  running_ = false;
  count_->setText(text_->text().isEmpty() ? QString() : QStringLiteral("searching..."));
  delay_->start();
}

void TextHitsPanel::startSearch() {
  stopWorker();
  const uint64_t generation = ++generation_;
  std::string codes = textCodes(text_->text());
  if (codes.empty()) {
    model_->clear();
    found_ = {};
    foundLength_ = 0;
    count_->clear();
    emit searchFinished();
    return;
  }
  count_->setText(QStringLiteral("searching..."));
  running_ = true;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  stop_ = stop;
  worker_ = std::thread([this, image = image_, codes = std::move(codes), generation, stop] {
    TextHits found = findTextHits(codes, image, kMaxTextHits,
                                  [&stop](uint64_t, uint64_t) { return !stop->load(); });
    {
      const std::lock_guard<std::mutex> lock(finishedMutex_);
      finished_ = Finished{generation, codes, std::move(found)};
    }
    // Taken on the window's thread; dropped with the panel if it is gone.
    emit workerFinished(QPrivateSignal());
  });
}

void TextHitsPanel::onWorkerFinished() {
  std::optional<Finished> finished;
  {
    const std::lock_guard<std::mutex> lock(finishedMutex_);
    finished.swap(finished_);
  }
  if (finished) {
    finishSearch(finished->generation, finished->codes, std::move(finished->found));
  }
}

void TextHitsPanel::finishSearch(uint64_t generation, const std::string& codes, TextHits found) {
  if (generation != generation_ || found.cancelled) return;
  if (worker_.joinable()) worker_.join();
  running_ = false;
  stop_.reset();
  model_->clear();  // the model points into found_
  found_ = std::move(found);
  foundLength_ = codes.size();
  model_->show(image_, &found_.hits, foundLength_);
  count_->setText(hitCountText(found_));
  emit searchFinished();
}

void TextHitsPanel::stopWorker() {
  if (stop_) stop_->store(true);
  if (worker_.joinable()) worker_.join();
  stop_.reset();
  running_ = false;
  const std::lock_guard<std::mutex> lock(finishedMutex_);
  finished_.reset();
}

void TextHitsPanel::choose(const QModelIndex& index) {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= found_.hits.size()) return;
  const TextHit& hit = found_.hits[static_cast<size_t>(index.row())];
  emit hitChosen(hit.offset, static_cast<int>(foundLength_));
}

bool TextHitsPanel::eventFilter(QObject* watched, QEvent* event) {
  // Down from the box goes to the list, so that Return there chooses a hit.
  if (watched == text_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && model_->rowCount() > 0) {
    list_->setFocus();
    if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_->index(0, 0));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quendal
