#include "search/finder_similarpanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <utility>

namespace quendal {

namespace {
constexpr int kOffsetRole = Qt::UserRole;
}

SimilarPanel::SimilarPanel(QWidget* parent)
    : QWidget(parent),
      findButton_(new QPushButton(QStringLiteral("find similar"), this)),
      count_(new QLabel(this)),
      list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("similarPanel"));
  findButton_->setObjectName(QStringLiteral("btnFindSimilar"));
  count_->setObjectName(QStringLiteral("lblSimilarCount"));
  list_->setObjectName(QStringLiteral("lstSimilar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(findButton_);
  layout->addWidget(count_);
  layout->addWidget(list_);
  connect(findButton_, &QPushButton::clicked, this, &SimilarPanel::findSimilar);
  connect(list_, &QListWidget::itemClicked, this, &SimilarPanel::choose);
  // Return and Enter on the list are taken here, as in the width panel.
  list_->installEventFilter(this);
}

void SimilarPanel::setSources(std::function<std::vector<uint8_t>()> band,
                              std::function<std::span<const uint8_t>()> image) {
  band_ = std::move(band);
  image_ = std::move(image);
}

void SimilarPanel::findSimilar() {
  const std::vector<uint8_t> band = band_ ? band_() : std::vector<uint8_t>{};
  const std::span<const uint8_t> image = image_ ? image_() : std::span<const uint8_t>{};
  list_->clear();
  listed_.clear();
  if (core::maxDiffBytes(band.size(), share_) == 0) {
    count_->setText(QStringLiteral("a band of %1 bytes or more").arg(core::kNearMinBytes));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  listed_ = core::findSimilar(image, std::string(band.begin(), band.end()), share_, kListed);
  QApplication::restoreOverrideCursor();
  count_->setText(listed_.size() == 1 ? QStringLiteral("1 place")
                                      : QStringLiteral("%1 places").arg(listed_.size()));
  for (const core::NearMatch& match : listed_) {
    const QString text = QStringLiteral("0x") + QString::number(match.offset, 16).toUpper() +
                         QStringLiteral("  ") + QString::number(match.bits) +
                         (match.bits == 1 ? QStringLiteral(" bit") : QStringLiteral(" bits"));
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kOffsetRole, QVariant::fromValue<quint64>(match.offset));
  }
  if (!listed_.empty()) list_->setCurrentRow(0);
}

void SimilarPanel::choose(QListWidgetItem* item) {
  if (!item) return;
  const QVariant offset = item->data(kOffsetRole);
  if (offset.isValid()) emit similarChosen(offset.value<quint64>());
}

bool SimilarPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      choose(list_->currentItem());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quendal
