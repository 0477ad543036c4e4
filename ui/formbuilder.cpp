#include "ui/formbuilder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

QRect twips(int left, int top, int width, int height) {
  return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
               height / kTwipsPerPixel);
}

FormBuilder::FormBuilder(QWidget* parent, QPoint origin)
    : FormBuilder(parent, origin, std::make_shared<Shared>(), {}) {}

FormBuilder::FormBuilder(QWidget* parent, QPoint origin, std::shared_ptr<Shared> shared,
                         Placed placed)
    : parent_(parent), origin_(origin), shared_(std::move(shared)), placed_(std::move(placed)) {}

FormBuilder FormBuilder::inside(QWidget* control) const { return onto(control); }

FormBuilder FormBuilder::onto(QWidget* parent, QPoint origin) const {
  return FormBuilder(parent, origin, shared_, placed_);
}

QRect FormBuilder::pixels(const QRect& design) const {
  return twips(design.x() - origin_.x(), design.y() - origin_.y(), design.width(), design.height());
}

void FormBuilder::place(QWidget* control, const QString& name, const QRect& design) const {
  control->setObjectName(name);
  const QRect pixels = this->pixels(design);
  control->setGeometry(pixels);
  // Made in tab order: a control that takes the focus by Tab comes after the
  // last one made (where Qt put it already, unless something else was made
  // in between).
  if (control->focusPolicy() & Qt::TabFocus) {
    if (shared_->lastInTabOrder != nullptr) QWidget::setTabOrder(shared_->lastInTabOrder, control);
    shared_->lastInTabOrder = control;
  }
  if (placed_) placed_(control, pixels);
}

QPushButton* FormBuilder::button(const QString& name, const QString& caption,
                                 const QRect& design) const {
  auto* button = make<QPushButton>(name, design, caption);
  button->setAutoDefault(false);
  return button;
}

QLabel* FormBuilder::label(const QString& name, const QString& caption, const QRect& design) const {
  return make<QLabel>(name, design, caption);
}

QLineEdit* FormBuilder::lineEdit(const QString& name, const QString& text,
                                 const QRect& design) const {
  return make<QLineEdit>(name, design, text);
}

QGroupBox* FormBuilder::frame(const QString& name, const QString& title,
                              const QRect& design) const {
  return make<QGroupBox>(name, design, title);
}

QCheckBox* FormBuilder::checkBox(const QString& name, const QString& caption,
                                 const QRect& design) const {
  return make<QCheckBox>(name, design, caption);
}

}  // namespace ui
