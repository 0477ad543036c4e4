// What the search program's window tests share: one window with its scripted
// prompter, settings in memory and a folder for fixtures, the small helpers
// that drive it as a user does, and the readers of what the strip shows.
//
// The user's hands (click, typeInto, press, pressKey, showPage) send real
// mouse and key events, and only where a user could: each refuses, with the
// reason as a test warning and false for QVERIFY, a widget that is hidden,
// disabled, in a window that is not the active one or under a modal dialog.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/settingsstore.h"
#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/scriptedprompter.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace quendal::testing {

inline constexpr int kH = 572;  // visible rows of the strip

// Why a user could not act on w now; empty when they could.
inline QString unreachable(const QWidget* w) {
  if (w == nullptr) return QStringLiteral("no such widget");
  const QString name =
      w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : w->objectName();
  if (!w->isVisible()) return name + QStringLiteral(" is hidden");
  if (!w->isEnabled()) return name + QStringLiteral(" is disabled");
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != w->window())
    return name + QStringLiteral(" is under the modal dialog ") + modal->objectName();
  // The application's active window itself: a finder does not count as
  // active because its parent window is.
  if (QApplication::activeWindow() != w->window())
    return name + QStringLiteral(" is in the window ") + w->window()->objectName() +
           QStringLiteral(", which is not the active one");
  return {};
}

inline bool reachable(const QWidget* w) {
  const QString why = unreachable(w);
  if (why.isEmpty()) return true;
  qWarning("a user cannot act here: %s", qPrintable(why));
  return false;
}

// A left click at `at` (the middle when not given).
[[nodiscard]] inline bool click(QWidget* w, QPoint at = QPoint(-1, -1)) {
  if (!reachable(w)) return false;
  QTest::mouseClick(w, Qt::LeftButton, {}, at == QPoint(-1, -1) ? w->rect().center() : at);
  return true;
}
[[nodiscard]] inline bool doubleClick(QWidget* w, QPoint at) {
  if (!reachable(w)) return false;
  QTest::mouseDClick(w, Qt::LeftButton, {}, at);
  return true;
}
// Presses the left button on one point, drags past the drag distance to
// another and lets go there.
[[nodiscard]] inline bool drag(QWidget* w, QPoint from, QPoint to) {
  if (!reachable(w)) return false;
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(w, QPoint(from.x(), from.y() + 1));
  QTest::mouseMove(w, to);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
  return true;
}
// Clicks into the box, then types.
[[nodiscard]] inline bool typeInto(QWidget* w, const QString& text) {
  if (!click(w)) return false;
  QTest::keyClicks(w, text);
  return true;
}
// A key on w, which must be reachable (the widget that has the focus, or
// its window for the window's shortcuts).
[[nodiscard]] inline bool press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  if (!reachable(w)) return false;
  QTest::keyClick(w, key, mods);
  return true;
}
// A key as the keyboard sends it: to the active window's focus widget.
[[nodiscard]] inline bool pressKey(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeWindow();
  if (target == nullptr) {
    qWarning("a user cannot act here: no window is active");
    return false;
  }
  return press(target, key, mods);
}
// Clicks the tab of page index.
[[nodiscard]] inline bool showPage(QTabWidget* tabs, int index) {
  if (tabs == nullptr) return false;
  QTabBar* bar = tabs->tabBar();
  if (!click(bar, bar->tabRect(index).center())) return false;
  return tabs->currentIndex() == index;
}
// Waits until window is the application's active window. (QTest's
// qWaitForWindowActive counts a window as active when its transient parent
// is, so a finder would pass it while the main window has the focus.)
[[nodiscard]] inline bool becomesActive(const QWidget* window) {
  return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; });
}
// Makes window the active one, as a click on its title bar does, and waits
// for it.
[[nodiscard]] inline bool activate(QWidget* window) {
  window->show();
  window->activateWindow();
  return becomesActive(window);
}

// Runs answer on the next modal dialog once it is the active window, from
// inside its exec(), as a user answers it. One that does not come up within
// 20 seconds is rejected, with a test warning.
inline void whenDialogShows(std::function<void(QWidget* dialog)> answer) {
  auto* timer = new QTimer;
  auto* waited = new int(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool up = modal != nullptr && QApplication::activeWindow() == modal;
    if (!up && ++*waited < 2000) return;
    timer->stop();
    timer->deleteLater();
    delete waited;
    if (up) {
      answer(modal);
    } else {
      qWarning("no dialog came up");
      if (modal != nullptr) modal->close();
    }
  });
  timer->start();
}

struct WindowFixture {
  ui::ScriptedPrompter prompter{QString::fromUtf8(quendal::kProgramTitle)};
  core::MemorySettingsStore settings;
  QTemporaryDir dir;
  // makeWithDialogs: the program's own dialogs, answered by the test with
  // real keys (whenDialogShows), instead of the scripted prompter.
  ui::ForwardingPrompter forward;
  std::unique_ptr<ui::QtPrompter> dialogs;
  std::unique_ptr<MainForm> form;

  MainForm& makeWithDialogs(const QStringList& files = {}) {
    form = std::make_unique<MainForm>(forward, settings);
    dialogs = std::make_unique<ui::QtPrompter>(form.get(), QString::fromUtf8(kProgramTitle));
    forward.setTarget(dialogs.get());
    form->startUp(files);
    if (!activate(form.get())) qWarning("the window did not become active");
    return *form;
  }

  MainForm& make(const QStringList& files = {}) {
    form = std::make_unique<MainForm>(prompter, settings);
    form->startUp(files);
    form->show();
    // Tests act on the window as its user does: it must be the active one.
    if (!activate(form.get())) qWarning("the window did not become active");
    return *form;
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  QString write(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path(name);
  }
  // A file of `size` bytes, zero but for `tail` at its end; sparse on disk.
  QString writeLarge(const QString& name, qint64 size, const QByteArray& tail = {}) const {
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return {};
    if (!tail.isEmpty() && (!file.seek(size - tail.size()) || file.write(tail) != tail.size()))
      return {};
    return path(name);
  }
  QByteArray read(const QString& file) const {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
  }
  template <typename W>
  W* get(const QString& name) const {
    return form->findChild<W*>(name);
  }
  QPushButton* button(const QString& name) const { return get<QPushButton>(name); }
  QLineEdit* line(const QString& name) const { return get<QLineEdit>(name); }
  QTreeWidget* tree() const { return get<QTreeWidget>("TreeView1"); }
  core::Surface& strip() const { return get<ui::SurfaceWidget>("outPic")->surface(); }
  QStringList messageTexts() const {
    QStringList texts;
    for (const auto& shown : prompter.messages()) texts << shown.text;
    return texts;
  }
  // Opens the fullflash, or the detect file, through its button; false
  // when a user could not click it.
  bool openFlash(const QString& file) {
    prompter.pushFile(file);
    return click(button("cmdOpenFuBu"));
  }
  bool openDetect(const QString& file) {
    prompter.pushFile(file);
    return click(button("cmdOpenAutoFile"));
  }
  // Clicks the page's tab: 0 "Visual Search ", 1 "Detectfile Edit", 2 " Manual
  // Input   ", 3 "bmb to hex", 4 "txtSearch".
  bool page(int index) const { return showPage(get<QTabWidget>("SSTab1"), index); }
  // Clicks the named control of the window.
  bool clickOn(const QString& name) const { return click(get<QWidget>(name)); }
};

// A detect file of these lines, each ended by CR LF.
inline QByteArray detectFile(const QList<QByteArray>& lines) {
  QByteArray bytes;
  for (const QByteArray& line : lines) bytes += line + "\r\n";
  return bytes;
}

inline QTreeWidgetItem* itemByText(QTreeWidget* tree, const QString& text) {
  const QList<QTreeWidgetItem*> items =
      tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.first();
}

// Bytes whose value is their offset's low byte, so every row tells where it
// came from.
inline QByteArray countingBytes(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i & 0xFF);
  return bytes;
}

// 3 groups and 10 elements: rows 1..13.
inline QByteArray threeGroupsTenElements() {
  QList<QByteArray> lines;
  int element = 0;
  const int perGroup[] = {4, 3, 3};
  for (int g = 0; g < 3; ++g) {
    lines << "\"[Group " + QByteArray::number(g + 1) + "]\"";
    for (int e = 0; e < perGroup[g]; ++e) {
      ++element;
      lines << "\"{Element " + QByteArray::number(element) + "}\"";
      lines << "\"" + QByteArray(2, static_cast<char>('0' + element % 10)) + "FF\"";
      lines << "\"" + QByteArray::number(element % 3 + 1) + "\"";
    }
  }
  return detectFile(lines);
}

// The byte that pixels x = 8 * index .. +7 of a strip row show: black is a
// 1 bit, the pale yellow background a 0 bit; -1 for any other colour.
inline int stripByte(const core::Surface& surface, int y, int index,
                     core::ColorRef background = core::kPaleYellow) {
  int value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int64_t colour = surface.pixel(8 * index + bit, y);
    if (colour == core::kBlack) {
      value |= 0x80 >> bit;
    } else if (colour != background) {
      return -1;
    }
  }
  return value;
}

inline bool rowIsWhite(const core::Surface& surface, int y) {
  for (int x = 0; x < surface.width(); ++x)
    if (surface.pixel(x, y) != core::kWhite) return false;
  return true;
}

// Runs a search with Start; `onRow` sees each drawn row (1-based count) and
// may click buttons. Returns the rows as (pixel row, offset).
using RowHook = std::function<void(int count, int y, qint64 offset)>;
inline std::vector<std::pair<int, qint64>> runSearch(WindowFixture& f, const RowHook& onRow = {}) {
  std::vector<std::pair<int, qint64>> rows;
  QObject context;
  QObject::connect(f.form.get(), &MainForm::rowDrawn, &context, [&](int y, qint64 offset) {
    rows.emplace_back(y, offset);
    if (onRow) onRow(static_cast<int>(rows.size()), y, offset);
  });
  // Start is on the first page.
  if (!f.page(0) || !click(f.button("cmdOpen"))) qWarning("Start could not be clicked");
  return rows;
}

// Stops the search after `count` rows.
inline RowHook stopAfter(WindowFixture& f, int count) {
  return [&f, count](int n, int, qint64) {
    if (n == count && !click(f.button("cmdStop"))) qWarning("Stop could not be clicked");
  };
}

}  // namespace quendal::testing
