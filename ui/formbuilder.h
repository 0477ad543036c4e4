// Makes the fixed controls of a window's design: each with its objectName,
// its caption or text, its place and its place in the tab order. Both
// windows were laid out in twips, 15 to a pixel at 96 dots per inch; a
// builder puts the controls onto one parent (the window, a tab page, a
// frame) and turns their design rectangles into pixels.
//
// The tab order is the order in which the controls are made, across every
// builder of one window (the builders made with inside() share it), so a
// window is built in the order its controls are tabbed through. A control
// that takes no focus keeps out of it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

inline constexpr int kTwipsPerPixel = 15;

// A rectangle of the design, in pixels.
QRect twips(int left, int top, int width, int height);

class FormBuilder {
 public:
  // What is done with each control once it is made and placed (the window's
  // own adjustment: a caption's room, a place kept to be renewed later).
  using Placed = std::function<void(QWidget* control, const QRect& pixels)>;

  // Controls go onto parent, their design rectangles taken from origin (in
  // twips: a tab page of a design that counts from the tab control's corner
  // starts below its tab row).
  explicit FormBuilder(QWidget* parent, QPoint origin = {});

  // The controls inside one of this builder's controls (a frame), in the
  // same tab order, with the same adjustment.
  FormBuilder inside(QWidget* control) const;
  // A builder for another parent of the same window (a tab page), in the
  // same tab order, with the same adjustment.
  FormBuilder onto(QWidget* parent, QPoint origin = {}) const;

  // The adjustment of this builder's controls, and of the builders made
  // from it afterwards.
  void setPlaced(Placed placed) { placed_ = std::move(placed); }

  QWidget* parent() const { return parent_; }
  // A design rectangle of this builder's parent, in pixels.
  QRect pixels(const QRect& design) const;

  // A control of kind W, named name, at the design rectangle design; text
  // is its caption (a frame's title, a box's text) when not empty.
  template <typename W>
  W* make(const QString& name, const QRect& design, const QString& text = {}) const {
    auto* control = new W(parent_);
    setText(control, text);
    place(control, name, design);
    return control;
  }
  // An existing control (of a kind of the window's own) taken in the same
  // way: onto the parent, named, placed, in the tab order.
  template <typename W>
  W* adopt(W* control, const QString& name, const QRect& design) const {
    control->setParent(parent_);
    place(control, name, design);
    return control;
  }

  // A button that is never pressed by Return elsewhere in the window.
  QPushButton* button(const QString& name, const QString& caption, const QRect& design) const;
  QLabel* label(const QString& name, const QString& caption, const QRect& design) const;
  QLineEdit* lineEdit(const QString& name, const QString& text, const QRect& design) const;
  QGroupBox* frame(const QString& name, const QString& title, const QRect& design) const;
  QCheckBox* checkBox(const QString& name, const QString& caption, const QRect& design) const;

 private:
  // The last control in the window's tab order, shared by its builders.
  struct Shared {
    QWidget* lastInTabOrder = nullptr;
  };
  FormBuilder(QWidget* parent, QPoint origin, std::shared_ptr<Shared> shared, Placed placed);

  template <typename W>
  static void setText(W* control, const QString& text) {
    if (text.isEmpty()) return;
    if constexpr (requires { control->setTitle(text); })
      control->setTitle(text);
    else if constexpr (requires { control->setPlainText(text); })
      control->setPlainText(text);
    else if constexpr (requires { control->setText(text); })
      control->setText(text);
  }
  void place(QWidget* control, const QString& name, const QRect& design) const;

  QWidget* parent_;
  QPoint origin_;
  std::shared_ptr<Shared> shared_;
  Placed placed_;
};

}  // namespace ui
