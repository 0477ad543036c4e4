// What the files of Sorvane's window share and nothing else uses: the path
// and text conversions between the widgets and the core, the dialogs' filters
// and titles, and the scope of a long operation.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QSize>
#include <QString>
#include <exception>
#include <string>

#include "core/flashfile.h"
#include "core/labeltext.h"
#include "editor/mainform.h"
#include "imaging/surface.h"

namespace editor {

// Room left for the window manager's frame (borders and a title bar) while
// the frame is not known yet, before a window is shown.
inline constexpr QSize kFrameAllowance(8, 32);

inline const QString kFilterBinary = QStringLiteral("Binary (*.bin)|*.bin|all (*.*)|*.*");
inline const QString kFilterText = QStringLiteral("Text (*.txt)|*.txt|all (*.*)|*.*");
inline const QString kFilterBitmap = QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");
inline const QString kFilterAll = QStringLiteral("all (*.*)|*.*");
inline const QString kTitleAttention = QStringLiteral("!!! ACHTUNG !!!");
inline const QString kTitleSaveChanges = QStringLiteral("Änderungen speichern?");

inline std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Labels and hex strings come from detect files in whatever code page their
// writer used: shown by the labels' one rule (labeltext.h).
inline QString fromBytes(const std::string& bytes) {
  return QString::fromStdString(core::labelText(bytes));
}

inline bool existFile(const QString& path) { return core::existFile(toPath(path)); }

inline QString folderOf(const QString& path) {
  return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

using core::toColorRef;

inline QString errorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

// The check box states of the settings are 0 unchecked, 1 checked, 2 greyed.
inline int stateNumber(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

inline void setStateNumber(QCheckBox* box, int state) {
  box->setTristate(state == 2);
  box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

class MainForm::BusyScope {
 public:
  explicit BusyScope(MainForm& form) : form_(form) { form_.setBusy(true); }
  ~BusyScope() { form_.setBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainForm& form_;
};

}  // namespace editor
