// What the search program's window tests share: one window with its scripted
// prompter, settings in memory and a folder for fixtures, and the small
// helpers that drive it as a user does.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "surface.h"
#include "ui/prompter.h"
#include "ui/scriptedprompter.h"
#include "ui/surfacewidget.h"

namespace quendal::testing {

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

}  // namespace quendal::testing
