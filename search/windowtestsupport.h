// What the search program's window tests share: one window with its scripted
// prompter, settings in memory and a folder for fixtures, the small helpers
// that drive it as a user does, and the readers of what the strip shows.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "mainform.h"
#include "settingsstore.h"
#include "surface.h"
#include "ui/prompter.h"
#include "ui/scriptedprompter.h"
#include "ui/surfacewidget.h"

namespace quendal::testing {

inline constexpr int kH = 572;  // visible rows of the strip

struct WindowFixture {
  ui::ScriptedPrompter prompter{QString::fromUtf8(quendal::kProgramTitle)};
  core::MemorySettingsStore settings;
  QTemporaryDir dir;
  std::unique_ptr<MainForm> form;

  MainForm& make(const QStringList& files = {}) {
    form = std::make_unique<MainForm>(prompter, settings);
    form->startUp(files);
    form->show();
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
  // Opens the fullflash, or the detect file, through its button.
  void openFlash(const QString& file) {
    prompter.pushFile(file);
    button("cmdOpenFuBu")->click();
  }
  void openDetect(const QString& file) {
    prompter.pushFile(file);
    button("cmdOpenAutoFile")->click();
  }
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
  f.button("cmdOpen")->click();
  return rows;
}

// Stops the search after `count` rows.
inline RowHook stopAfter(WindowFixture& f, int count) {
  return [&f, count](int n, int, qint64) {
    if (n == count) f.button("cmdStop")->click();
  };
}

}  // namespace quendal::testing
