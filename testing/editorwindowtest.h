// Fixtures of the window's tests: small fullflash files and detect files made
// in a temporary folder, a window driven through a scripted prompter and an
// in-memory settings store, and the user's gestures on its controls.
//
// The gestures act only as a user can: a click, a key or typed text on a
// widget that is hidden, disabled, outside what its window shows (scrolled
// away, cut off), or in a window that is not the active one fails the test
// instead of reaching the widget. Keys go to the widget that has the
// keyboard focus, as a user's do. A user reaches another window by clicking
// it (activate()), unless a modal dialog holds the focus.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/mainform.h"
#include "imaging/settingsstore.h"
#include "testing/scriptedprompter.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace wintest {

constexpr qint64 k4MiB = 4 * 1024 * 1024;

// ------------------------------------------------------------ the gestures

inline QString describe(const QWidget* w) {
  if (w == nullptr) return QStringLiteral("no widget");
  const QString name = w->objectName();
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

// Why a user could not act on w at point `at` (in w's coordinates) now, or
// an empty text when they could.
inline QString unreachable(const QWidget* w, QPoint at) {
  if (w == nullptr) return QStringLiteral("there is no such widget");
  if (!w->isVisible()) return describe(w) + QStringLiteral(" is hidden");
  if (!w->isEnabled()) return describe(w) + QStringLiteral(" is disabled");
  const QWidget* window = w->window();
  // An open menu takes the mouse and the keys; it is never the active window.
  if (QApplication::activeWindow() != window && QApplication::activePopupWidget() != window)
    return describe(w) + QStringLiteral(" is in the window \"") + window->windowTitle() +
           QStringLiteral("\", which is not the active one");
  // Every parent up to the window clips what its children show.
  QPoint p = at;
  for (const QWidget* c = w; c != nullptr; c = c->isWindow() ? nullptr : c->parentWidget()) {
    if (!c->rect().contains(p))
      return describe(w) + QStringLiteral(" lies outside what ") + describe(c) +
             QStringLiteral(" shows at that point");
    if (!c->isWindow()) p = c->mapToParent(p);
  }
  return QString();
}

inline QPoint centreOf(const QWidget* w, QPoint at) {
  return at.isNull() && w != nullptr ? w->rect().center() : at;
}

// Whether a user can reach w at `at` (moved to the widget's centre when not
// given); records the test's failure with the reason when not.
inline bool reachable(QWidget* w, QPoint& at) {
  at = centreOf(w, at);
  const QString why = unreachable(w, at);
  if (why.isEmpty()) return true;
  QTest::qFail(qPrintable(why), __FILE__, __LINE__);
  return false;
}

// Mouse gestures at `at` (the widget's centre when not given).
inline void mouseClick(QWidget* w, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint at = QPoint()) {
  if (reachable(w, at)) QTest::mouseClick(w, button, modifiers, at);
}
inline void mouseDClick(QWidget* w, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint at = QPoint()) {
  if (reachable(w, at)) QTest::mouseDClick(w, button, modifiers, at);
}
inline void mousePress(QWidget* w, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint at = QPoint()) {
  if (reachable(w, at)) QTest::mousePress(w, button, modifiers, at);
}
inline void mouseRelease(QWidget* w, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint at = QPoint()) {
  if (reachable(w, at)) QTest::mouseRelease(w, button, modifiers, at);
}
// A right click as the window system delivers it, so that the widget gets
// its context menu event.
inline void contextClick(QWidget* w, QPoint at = QPoint()) {
  if (!reachable(w, at)) return;
  QWidget* window = w->window();
  QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, w->mapTo(window, at));
}
inline void mouseMove(QWidget* w, QPoint at) {
  const QString why = unreachable(w, at);
  QVERIFY2(why.isEmpty(), qPrintable(why));
  QTest::mouseMove(w, at);
}

// The widget that a key pressed "on" w reaches: the open menu, or the focus
// widget, which must be w or inside it; a window without a focus widget
// takes its keys itself.
inline QWidget* keyReceiver(QWidget* w, QString* why) {
  *why = unreachable(w, w != nullptr ? w->rect().center() : QPoint());
  if (!why->isEmpty()) return nullptr;
  // An open menu takes every key.
  if (QApplication::activePopupWidget() == w) return w;
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && (focus == w || w->isAncestorOf(focus))) return focus;
  if (focus == nullptr && w->isWindow()) return w;
  *why = describe(w) + QStringLiteral(" does not have the keyboard focus (") + describe(focus) +
         QStringLiteral(" has it)");
  return nullptr;
}
inline void keyClick(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QString why;
  QWidget* receiver = keyReceiver(w, &why);
  QVERIFY2(receiver, qPrintable(why));
  QTest::keyClick(receiver, key, modifiers);
}
inline void keyPress(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QString why;
  QWidget* receiver = keyReceiver(w, &why);
  QVERIFY2(receiver, qPrintable(why));
  QTest::keyPress(receiver, key, modifiers);
}
inline void keyRelease(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QString why;
  QWidget* receiver = keyReceiver(w, &why);
  QVERIFY2(receiver, qPrintable(why));
  QTest::keyRelease(receiver, key, modifiers);
}
inline void keyClicks(QWidget* w, const QString& text) {
  QString why;
  QWidget* receiver = keyReceiver(w, &why);
  QVERIFY2(receiver, qPrintable(why));
  QTest::keyClicks(receiver, text);
}

// A click on another window's frame: it becomes the active one, unless a
// modal dialog keeps the focus.
inline void activate(QWidget* window) {
  QVERIFY(window != nullptr && window->isWindow());
  QVERIFY2(window->isVisible(), qPrintable(describe(window) + QStringLiteral(" is hidden")));
  QWidget* modal = QApplication::activeModalWidget();
  QVERIFY2(modal == nullptr || modal == window,
           qPrintable(describe(modal) + QStringLiteral(" is modal")));
  window->raise();
  window->activateWindow();
  // Not qWaitForWindowActive: a window counts as active there while one of
  // its own windows (a workbench) is.
  QTRY_VERIFY(QApplication::activeWindow() == window);
}
// The X of a window's frame.
inline void closeByX(QWidget* window) {
  QVERIFY(window != nullptr && window->isWindow());
  QVERIFY2(window->isVisible(), qPrintable(describe(window) + QStringLiteral(" is hidden")));
  window->close();
}

// ------------------------------------------------------------ the files

// Leaves the user's own settings and files alone, and keeps closing the
// window from ending the test's application.
inline void prepareApplication() {
  QStandardPaths::setTestModeEnabled(true);
  QApplication::setQuitOnLastWindowClosed(false);
}

inline QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// A fullflash of zero bytes with the given bytes at their offsets.
inline void writeFlash(const QString& path, qint64 size,
                       const std::vector<std::pair<qint64, QByteArray>>& pieces = {}) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QVERIFY(file.resize(size));
  for (const auto& [offset, bytes] : pieces) {
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
  }
}

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// A detect file in the written form: quoted fields, CR LF after each.
struct DetectElement {
  QString label;
  QString hex;
  int bytesPerRow = 1;
};
struct DetectGroup {
  QString label;
  std::vector<DetectElement> elements;
};
inline void writeDetectFile(const QString& path, const std::vector<DetectGroup>& groups) {
  QByteArray text;
  auto line = [&](const QString& field) { text += '"' + field.toUtf8() + "\"\r\n"; };
  for (const DetectGroup& group : groups) {
    line('[' + group.label + ']');
    for (const DetectElement& e : group.elements) {
      line('{' + e.label + '}');
      line(e.hex);
      line(QString::number(e.bytesPerRow));
    }
  }
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(text), text.size());
}

// Deterministic picture bytes that never occur in a zero-filled fullflash.
inline QByteArray patternBytes(int count, int seed) {
  QByteArray bytes(count, '\0');
  for (int i = 0; i < count; ++i) bytes[i] = char((i * 37 + seed * 11) % 255 + 1);
  return bytes;
}

// The standard files: node 1 group "Logos", node 2 "Alpha" (2 bytes x 2
// rows, F00F0FF0 at 0x1000), node 3 "Beta" (13 bytes x 80 rows at 0x20000),
// node 4 group "More", node 5 "Gamma" (not in the fullflash).
constexpr qint64 kAlphaOffset = 0x1000;
constexpr qint64 kBetaOffset = 0x20000;
inline const char kAlphaHex[] = "F00F0FF0";
inline const char kGammaHex[] = "ABCDEF12";
struct Fixture {
  QString dir, flash, detect;
  QByteArray beta;
};
inline Fixture makeFixture(const QString& dir, qint64 size = k4MiB) {
  Fixture f;
  f.dir = dir;
  f.flash = dir + "/flash.bin";
  f.detect = dir + "/detect.txt";
  f.beta = patternBytes(13 * 80, 1);
  writeFlash(f.flash, size, {{kAlphaOffset, fromHex(kAlphaHex)}, {kBetaOffset, f.beta}});
  writeDetectFile(f.detect,
                  {{"Logos", {{"Alpha", kAlphaHex, 2}, {"Beta", f.beta.toHex().toUpper(), 13}}},
                   {"More", {{"Gamma", kGammaHex, 1}}}});
  return f;
}

// A settings store that also remembers the order of the writes.
class RecordingSettingsStore : public core::MemorySettingsStore {
 public:
  bool write(const std::string& name, const std::string& value) override {
    order.push_back(name);
    return MemorySettingsStore::write(name, value);
  }
  std::vector<std::string> order;
};

// A window with a scripted prompter and settings in memory.
class Window {
 public:
  Window() : prompter(editor::programTitle()) {}
  ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Settings that remember the fixture's fullflash and detect file, as a
  // previous run would have left them.
  void rememberFiles(const Fixture& f) {
    settings.values = {{"Backupfile", f.flash.toStdString()},
                       {"ErkennFile", f.detect.toStdString()}};
  }

  // Starts the window as the program does and waits until it is the
  // active one, as a freshly started program's window is.
  void start(const QStringList& files = {}) {
    form = std::make_unique<editor::MainForm>(prompter, settings);
    form->startUp(files);
    QTRY_VERIFY(QApplication::activeWindow() == form.get());
  }

  template <class T>
  T* get(const char* name) const {
    return form->findChild<T*>(QString::fromLatin1(name));
  }
  QString text(const char* lineEdit) const { return get<QLineEdit>(lineEdit)->text(); }
  bool enabled(const char* name) const { return get<QWidget>(name)->isEnabled(); }
  ui::SurfaceWidget* surface(const char* name) const { return get<ui::SurfaceWidget>(name); }

  // A user's click: the page that holds the control is brought up first.
  void click(const char* name) {
    auto* button = get<QAbstractButton>(name);
    QVERIFY2(button, name);
    showPageOf(button);
    // A check box reacts to clicks on its box and caption only.
    const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(7, button->height() / 2)
                                                       : button->rect().center();
    mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
  }
  // Brings up the tab page that holds the control with a click on its tab.
  void showPageOf(QWidget* control) {
    auto* tabs = get<QTabWidget>("SSTab1");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(control) && tabs->currentIndex() != i) {
        QTabBar* bar = tabs->tabBar();
        mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        QCOMPARE(tabs->currentIndex(), i);
      }
  }
  // The main window becomes the active one (a click on its frame).
  void activate() { wintest::activate(form.get()); }
  // Clicks a check box until it shows the state wanted.
  void setChecked(const char* name, bool checked) {
    auto* box = get<QCheckBox>(name);
    for (int i = 0; i < 3 && (box->checkState() == Qt::Checked) != checked; ++i) click(name);
    QCOMPARE(box->checkState() == Qt::Checked, checked);
  }
  // Clicks the tree node (1-based position) as a user would.
  void clickNode(int node) {
    auto* tree = get<QTreeWidget>("TreeView1");
    showPageOf(tree);
    QTreeWidgetItem* item = form->nodeItem(node);
    QVERIFY(item);
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QVERIFY(rect.isValid());
    mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCOMPARE(tree->currentItem(), item);
  }
  int picture(int node) const { return form->nodeTree().node(node).picture; }
  const core::DetectEntry& row(int i) const { return form->elementTable().row(i); }

  // The message boxes shown since the last call, and then forgets them.
  std::vector<ui::ScriptedPrompter::Shown> takeMessages() {
    std::vector<ui::ScriptedPrompter::Shown> shown = prompter.messages();
    prompter.clearShown();
    return shown;
  }

  ui::ScriptedPrompter prompter;
  RecordingSettingsStore settings;
  std::unique_ptr<editor::MainForm> form;
};

}  // namespace wintest
