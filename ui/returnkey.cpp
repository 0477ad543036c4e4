#include "ui/returnkey.h"

#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <utility>

namespace ui {

namespace {

class ReturnFilter : public QObject {
 public:
  ReturnFilter(QWidget* widget, std::function<void()> chosen)
      : QObject(widget), chosen_(std::move(chosen)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!isReturnPress(event)) return QObject::eventFilter(watched, event);
    chosen_();
    return true;
  }

 private:
  std::function<void()> chosen_;
};

}  // namespace

bool isReturnPress(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void chooseOnReturn(QWidget* widget, std::function<void()> chosen) {
  widget->installEventFilter(new ReturnFilter(widget, std::move(chosen)));
}

}  // namespace ui
