#include "ui/formbuilder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class FormBuilderTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsTakeNameTextAndPlace();
  void tabOrderIsTheOrderOfMaking();
};

void FormBuilderTest::controlsTakeNameTextAndPlace() {
  QWidget window;
  ui::FormBuilder form(&window);
  QPushButton* open = form.button("cmdOpen", "open ", QRect(150, 300, 1500, 375));
  QCOMPARE(open->parentWidget(), &window);
  QCOMPARE(open->objectName(), QStringLiteral("cmdOpen"));
  QCOMPARE(open->text(), QStringLiteral("open "));
  QCOMPARE(open->geometry(), QRect(10, 20, 100, 25));
  QVERIFY(!open->autoDefault());
  QGroupBox* frame = form.frame("Frame1", "Files ", QRect(0, 0, 3000, 3000));
  QCOMPARE(frame->title(), QStringLiteral("Files "));

  // A page whose design counts from 360 twips above it; a frame on it.
  QWidget page(&window);
  ui::FormBuilder onPage = form.onto(&page, QPoint(0, 360));
  QLabel* label = onPage.label("Label1", "Offset:", QRect(240, 720, 855, 255));
  QCOMPARE(label->geometry(), QRect(16, 24, 57, 17));
  QCOMPARE(label->text(), QStringLiteral("Offset:"));
  QGroupBox* inner = onPage.frame("Frame2", QString(), QRect(0, 360, 3000, 3000));
  QCOMPARE(inner->geometry().topLeft(), QPoint(0, 0));
  auto* box =
      onPage.inside(inner).make<QPlainTextEdit>("txtBox", QRect(120, 360, 1500, 750), "two\nlines");
  QCOMPARE(box->parentWidget(), inner);
  QCOMPARE(box->geometry(), QRect(8, 24, 100, 50));  // inside the frame: no origin of the page's
  QCOMPARE(box->toPlainText(), QStringLiteral("two\nlines"));

  // The window's own adjustment of each control made: for the page's
  // controls and those of its frames, not for the window's.
  QStringList placed;
  onPage.setPlaced([&placed](QWidget* control, const QRect& pixels) {
    placed << control->objectName() + QStringLiteral(" %1").arg(pixels.width());
  });
  onPage.checkBox("chkPause", "Pause", QRect(0, 360, 1500, 300));
  onPage.inside(inner).label("Label2", "s", QRect(0, 0, 600, 300));
  form.label("Label3", "s", QRect(0, 0, 600, 300));
  QCOMPARE(placed, QStringList({"chkPause 100", "Label2 40"}));
}

// Controls tab in the order they were made, across the builders of a
// window, whatever was made between them outside the builders.
void FormBuilderTest::tabOrderIsTheOrderOfMaking() {
  QWidget window;
  ui::FormBuilder form(&window);
  QLineEdit* first = form.lineEdit("first", QString(), QRect(0, 0, 1500, 300));
  auto* stray = new QPushButton(QStringLiteral("stray"), &window);
  stray->setObjectName(QStringLiteral("stray"));
  QGroupBox* frame = form.frame("frame", "frame", QRect(0, 600, 4500, 3000));
  form.label("caption", "no focus", QRect(0, 0, 1500, 300));
  QPushButton* second = form.inside(frame).button("second", "second", QRect(0, 300, 1500, 300));
  QCheckBox* third = form.checkBox("third", "third", QRect(0, 4000, 1500, 300));

  QStringList order;
  for (QWidget* w = first; order.size() < 4; w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
  QCOMPARE(order, QStringList({"first", "second", "third", "stray"}));
  QCOMPARE(third->nextInFocusChain(), stray);
  QVERIFY(second->parentWidget() == frame);
}

QTEST_MAIN(FormBuilderTest)
#include "formbuilder_test.moc"
