// For window tests: the recent-files context menu of a path box, opened as
// a right click opens it, its entries read, and one of them chosen.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/desktopfiles.h"

namespace ui::testing {

// Shows the box's context menu as a right click does, and hands the menu to
// chooser while it is open; chooser closes it.
inline void withContextMenu(QLineEdit* box, const std::function<void(QMenu*)>& chooser) {
  bool shown = false;
  QTimer::singleShot(0, box, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QString::fromLatin1(ui::kRecentMenuName));
    shown = true;
    chooser(menu);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, box->rect().center(),
                          box->mapToGlobal(box->rect().center()));
  QApplication::sendEvent(box, &event);
  QVERIFY(shown);
}

// The recent file entries of a menu: their texts, and which are enabled.
inline QStringList recentEntries(const QMenu* menu, QStringList* enabled = nullptr) {
  QStringList entries;
  for (const QAction* action : menu->actions()) {
    if (!action->data().isValid()) continue;
    entries << action->text();
    if (enabled && action->isEnabled()) *enabled << action->text();
  }
  return entries;
}

// Chooses the entry of path with the keyboard.
inline void choose(QMenu* menu, const QString& path) {
  for (QAction* action : menu->actions())
    if (action->data().toString() == path) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  menu->close();
  QFAIL(qPrintable("no entry " + path));
}

}  // namespace ui::testing
