/*
 * Lets the user search an image for places that nearly match a byte band, and lists the hits to
 * pick from. findSimilar() asks the callbacks for band, owner and image, then hands the work to
 * jobs_, whose thread reports back only through the queued searchNews signal. onSearchNews() then
 * moves the bar or passes the result to showPlaces(). Whether a search runs is known from jobs_
 * alone, so updateControls() has to follow each start, end or cancel.
 */
#include "search/finder_similarpanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "imaging/settingskeys.h"
#include "imaging/settingsstore.h"
#include "ui/returnkey.h"

namespace quendal {

namespace {

constexpr int kOffsetRole = Qt::UserRole;
// The bar counts in thousandths of the search: a report of 1 out of 2 shows as 500.
constexpr int kProgressSteps = 1000;
// A share below 1 % would let no byte of a short band differ.
constexpr int kLeastShare = 1;

}  // namespace

SimilarPanel::SimilarPanel(QWidget* parent)
    : QWidget(parent),
      findButton_(new QPushButton(tr("find similar"), this)),
      shareBox_(new QSpinBox(this)),
      progress_(new QProgressBar(this)),
      cancelButton_(new QPushButton(tr("cancel"), this)),
      count_(new QLabel(this)),
      list_(new QListWidget(this)) {
  // The tests look the controls up by these names, so a renamed one comes back null there.
  setObjectName(QStringLiteral("similarPanel"));
  findButton_->setObjectName(QStringLiteral("btnFindSimilar"));
  shareBox_->setObjectName(QStringLiteral("spnSimilarShare"));
  progress_->setObjectName(QStringLiteral("barFindSimilar"));
  cancelButton_->setObjectName(QStringLiteral("btnCancelSimilar"));
  count_->setObjectName(QStringLiteral("lblSimilarCount"));
  list_->setObjectName(QStringLiteral("lstSimilar"));
  shareBox_->setRange(kLeastShare, core::kNearShareMax);
  shareBox_->setValue(core::kNearShareDefault);
  shareBox_->setSuffix(QStringLiteral(" %"));
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(0);
  auto* shareLabel = new QLabel(tr("may differ:"), this);
  shareLabel->setObjectName(QStringLiteral("lblSimilarShare"));
  shareLabel->setBuddy(shareBox_);

  auto* top = new QGridLayout;
  top->addWidget(findButton_, 0, 0);
  top->addWidget(shareLabel, 0, 1, Qt::AlignRight);
  top->addWidget(shareBox_, 0, 2);
  top->addWidget(progress_, 1, 0, 1, 2);
  top->addWidget(cancelButton_, 1, 2);
  top->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(count_);
  layout->addWidget(list_, 1);

  // The signal is emitted on the search's thread; queuing makes the slot run in the panel's own
  // thread, where widgets may be touched.
  connect(this, &SimilarPanel::searchNews, this, &SimilarPanel::onSearchNews, Qt::QueuedConnection);
  connect(findButton_, &QPushButton::clicked, this, &SimilarPanel::findSimilar);
  connect(cancelButton_, &QPushButton::clicked, this, &SimilarPanel::onCancelClicked);
  connect(list_, &QListWidget::itemClicked, this, &SimilarPanel::choose);
  // Only the user's changes are kept: the value read from the settings is
  // set before the store is.
  connect(shareBox_, &QSpinBox::valueChanged, this, [this](int percent) {
    if (settings_ != nullptr) (void)settings_->write(core::kNearShareKey, std::to_string(percent));
  });
  // Return and Enter on the list choose, as in the width panel.
  ui::chooseOnReturn(list_, [this] { choose(list_->currentItem()); });
  updateControls();
}

SimilarPanel::~SimilarPanel() = default;

void SimilarPanel::setSources(std::function<std::vector<uint8_t>()> band,
                              std::function<std::span<const uint8_t>()> image, Owner owner) {
  band_ = std::move(band);
  image_ = std::move(image);
  owner_ = std::move(owner);
}

// Text such as "12.5" fails toInt and changes nothing. A number out of range is clamped for the
// box only; the store keeps its text until the box next changes. The store is not owned and must
// outlive its use here.
void SimilarPanel::setSettings(core::SettingsStore* settings) {
  settings_ = nullptr;
  if (settings != nullptr) {
    if (const std::optional<std::string> stored = settings->read(core::kNearShareKey)) {
      // A whole percentage; anything else keeps the share shown.
      bool ok = false;
      const int percent = QString::fromStdString(*stored).trimmed().toInt(&ok);
      if (ok) setNearShare(percent);
    }
  }
  settings_ = settings;
}

// With a store set, a changed value is written to it from here too, as valueChanged does not tell
// who made the change.
void SimilarPanel::setNearShare(int percent) {
  shareBox_->setValue(std::clamp(percent, kLeastShare, core::kNearShareMax));
}

int SimilarPanel::nearShare() const { return shareBox_->value(); }

// Unlike a cancel, this emits no searchEnded.
void SimilarPanel::clear() {
  jobs_.letGoOfImage();
  list_->clear();
  listed_.clear();
  count_->clear();
  progress_->setValue(0);
  updateControls();
}

void SimilarPanel::findSimilar() {
  if (searching()) return;
  const std::vector<uint8_t> band = band_ ? band_() : std::vector<uint8_t>{};
  const int share = nearShare();
  list_->clear();
  listed_.clear();
  progress_->setValue(0);
  // Zero means the band is too short for even one byte to differ. 24 bytes at 10 % allow 2, at 15
  // % 3; a row of 4 bytes ends here. No search has started, so the controls stay as they are and
  // searchEnded is not emitted.
  if (core::maxDiffBytes(band.size(), share) == 0) {
    count_->setText(tr("a band of %1 bytes or more").arg(core::kNearMinBytes));
    return;
  }
  count_->setText(tr("searching..."));
  // The thread owns a copy of the band and a share of the image's owner.
  std::shared_ptr<const void> owner = owner_ ? owner_() : nullptr;
  // Read before the pointer is moved into the job below, which leaves it null.
  const bool owned = owner != nullptr;
  const std::span<const uint8_t> image = image_ ? image_() : std::span<const uint8_t>{};
  // The job captures everything by value and never touches the panel's members, so a later
  // setSearch() or share does not affect it. The image is only a view, kept alive by the owner.
  // The pattern is built from iterators, so zero bytes in the band are kept.
  jobs_.start(
      [search = search_, image, owner = std::move(owner),
       pattern = std::string(band.begin(), band.end()),
       share](PanelJobs<std::vector<core::NearMatch>>::Job& job) {
        job.finish(search(image, pattern, share, kListed, job.progress(kProgressSteps)));
      },
      owned, [this] { emit searchNews(QPrivateSignal()); });
  updateControls();
}

// Queued: news of a search let go of meanwhile is never read.
void SimilarPanel::onSearchNews() {
  auto news = jobs_.takeNews();
  // A negative progress means there is none to show. It goes before the result, because
  // showPlaces() sets the bar to full.
  if (news.progress >= 0) progress_->setValue(news.progress);
  if (news.result) showPlaces(std::move(*news.result));
}

// The panel is idle at once; the search stops when it next looks.
void SimilarPanel::onCancelClicked() {
  if (!searching()) return;
  jobs_.letGo();
  progress_->setValue(0);
  count_->setText(tr("cancelled"));
  updateControls();
  emit searchEnded();
}

void SimilarPanel::showPlaces(std::vector<core::NearMatch> places) {
  // Ends the job first, so that updateControls() and the receivers of searchEnded find the panel
  // idle.
  jobs_.done();
  listed_ = std::move(places);
  count_->setText(listed_.size() == 1 ? tr("1 place") : tr("%1 places").arg(listed_.size()));
  for (const core::NearMatch& match : listed_) {
    const QString offset = QString::number(match.offset, 16).toUpper();
    const QString text = match.bits == 1 ? tr("0x%1  1 bit").arg(offset)
                                         : tr("0x%1  %2 bits").arg(offset).arg(match.bits);
    // Giving the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kOffsetRole, QVariant::fromValue<quint64>(match.offset));
  }
  progress_->setValue(kProgressSteps);
  updateControls();
  // Gives Return an item to choose at once; selecting a row is no click, so nothing is chosen yet.
  if (!listed_.empty()) list_->setCurrentRow(0);
  emit searchEnded();
}

void SimilarPanel::updateControls() {
  const bool busy = searching();
  findButton_->setEnabled(!busy);
  shareBox_->setEnabled(!busy);
  cancelButton_->setEnabled(busy);
  list_->setEnabled(!busy);
}

// The item is null when Return is pressed with no current row.
void SimilarPanel::choose(QListWidgetItem* item) {
  if (!item) return;
  const QVariant offset = item->data(kOffsetRole);
  if (offset.isValid()) emit similarChosen(offset.value<quint64>());
}

}  // namespace quendal
