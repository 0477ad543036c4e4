/*
 * Turns a click on the button into a list of scored row widths, and a chosen entry into the
 * widthChosen signal. guess() pulls the bytes from the owner's callback, has finder::guessWidth
 * score them and keeps each width twice: in widths_ for callers and in the entry's kWidthRole
 * data, where choose() finds it.
 */
#include "search/finder_widthpanel.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "finder/widthguess.h"
#include "search/finderlogic.h"
#include "ui/returnkey.h"

namespace quendal {

namespace {
constexpr int kWidthRole = Qt::UserRole;
}

WidthGuessPanel::WidthGuessPanel(QWidget* parent)
    : QWidget(parent),
      guessButton_(new QPushButton(QStringLiteral("guess width"), this)),
      list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("widthGuessPanel"));
  guessButton_->setObjectName(QStringLiteral("btnGuessWidth"));
  list_->setObjectName(QStringLiteral("lstGuessedWidths"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(guessButton_);
  layout->addWidget(list_);
  connect(guessButton_, &QPushButton::clicked, this, &WidthGuessPanel::guess);
  connect(list_, &QListWidget::itemClicked, this, &WidthGuessPanel::choose);
  ui::chooseOnReturn(list_, [this] { choose(list_->currentItem()); });
}

void WidthGuessPanel::setRegionSource(std::function<std::vector<uint8_t>()> source) {
  source_ = std::move(source);
}

// Both go together, because entry i of the list stands for widths_[i].
void WidthGuessPanel::clearGuess() {
  list_->clear();
  widths_.clear();
}

void WidthGuessPanel::guess() {
  const std::vector<uint8_t> region = source_ ? source_() : std::vector<uint8_t>{};
  const std::vector<finder::WidthScore> guessed = finder::guessWidth(region, kListed);
  list_->clear();
  widths_.clear();
  for (const finder::WidthScore& s : guessed) {
    auto* item = new QListWidgetItem(
        QStringLiteral("%1 bytes  %2").arg(s.width).arg(s.score, 0, 'f', 3), list_);
    item->setData(kWidthRole, s.width);
    item->setToolTip(savingInWords(s.score, s.width));
    widths_.push_back(s.width);
  }
  if (guessed.empty()) {
    // Carries no kWidthRole data, so choose() reads an invalid QVariant here and emits nothing.
    auto* item = new QListWidgetItem(QString::fromLatin1(kNoPictureText), list_);
    item->setFlags(Qt::ItemIsEnabled);  // shown, never chosen
    return;
  }
  // Lets Return choose the best width straight after a guess; itemClicked is not emitted by this.
  list_->setCurrentRow(0);
}

void WidthGuessPanel::choose(QListWidgetItem* item) {
  // currentItem() is null while the list is empty.
  if (!item) return;
  const QVariant width = item->data(kWidthRole);
  if (width.isValid()) emit widthChosen(width.toInt());
}

}  // namespace quendal
