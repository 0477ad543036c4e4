#include "ui/growlayout.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "imaging/settingsstore.h"

namespace ui {

namespace {

int share(double part, int growth) { return static_cast<int>(std::floor(part * growth)); }

std::optional<int> wholeNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  int value = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

QRect grownRect(const QRect& base, const Anchor& anchor, QSize growth) {
  const int dx = std::max(0, growth.width());
  const int dy = std::max(0, growth.height());
  return QRect(base.x() + share(anchor.moveX, dx), base.y() + share(anchor.moveY, dy),
               base.width() + share(anchor.growWidth, dx),
               base.height() + share(anchor.growHeight, dy));
}

QSize rememberedWindowSize(const std::optional<std::string>& width,
                           const std::optional<std::string>& height, QSize design,
                           QSize available) {
  const std::optional<int> w = wholeNumber(width);
  const std::optional<int> h = wholeNumber(height);
  if (!w || !h || *w < design.width() || *h < design.height()) return design;
  return QSize(std::clamp(*w, design.width(), std::max(design.width(), available.width())),
               std::clamp(*h, design.height(), std::max(design.height(), available.height())));
}

GrowLayout::GrowLayout(QWidget* window, QSize design)
    : QObject(window), window_(window), design_(design) {
  window_->setWindowFlags((window_->windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint) |
                          Qt::WindowMaximizeButtonHint);
  window_->setMinimumSize(design_);
  window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_->installEventFilter(this);
}

QSize GrowLayout::growth() const {
  return QSize(std::max(0, window_->width() - design_.width()),
               std::max(0, window_->height() - design_.height()));
}

void GrowLayout::add(QWidget* control, Anchor anchor) {
  entries_.push_back({control, control->geometry(), anchor});
  control->setGeometry(grownRect(control->geometry(), anchor, growth()));
}

void GrowLayout::apply() {
  const QSize now = growth();
  for (const Entry& entry : entries_)
    if (entry.control) entry.control->setGeometry(grownRect(entry.base, entry.anchor, now));
  if (now != lastGrowth_) {
    lastGrowth_ = now;
    emit grown(now);
  }
}

bool GrowLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) apply();
  return QObject::eventFilter(watched, event);
}

void GrowLayout::saveSize(core::SettingsStore& settings, const std::string& widthName,
                          const std::string& heightName) const {
  const QSize size = window_->isMaximized() || window_->isFullScreen()
                         ? window_->normalGeometry().size()
                         : window_->size();
  // The design size is what a store without the values gives: it is only
  // written over a size remembered before.
  if (size == design_ && !settings.read(widthName) && !settings.read(heightName)) return;
  // A store that cannot be written is skipped, as with the other values.
  (void)settings.write(widthName, std::to_string(size.width()));
  (void)settings.write(heightName, std::to_string(size.height()));
}

void GrowLayout::restoreSize(core::SettingsStore& settings, const std::string& widthName,
                             const std::string& heightName) {
  const QScreen* screen = window_->screen();
  const QSize available = screen ? screen->availableGeometry().size() : design_;
  window_->resize(rememberedWindowSize(settings.read(widthName), settings.read(heightName), design_,
                                       available));
}

}  // namespace ui
