// What both windows share of files that come from the desktop: the plan for
// files dropped onto a window (core::planDrop on the drop's URLs), and the
// context menu of a path box that lists the recent files of its kind.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QMenu;
class QMimeData;

namespace core {
class RecentFiles;
}

namespace ui {

// What a drop opens; both paths empty and refusal set when it is refused.
struct DroppedFiles {
  QString fullflash;
  QString detectFile;
  QString refusal;
};

// True when the drag carries URLs at all (what they are is told at the drop).
bool offersFiles(const QMimeData* data);
DroppedFiles droppedFiles(const QMimeData* data);

// The object name of the recent files menu while it is shown.
inline constexpr char kRecentMenuName[] = "recentFilesMenu";

// The path box's context menu: its own entries (copy, select all), then the
// recent files of recent() newest first, a missing one disabled, every one
// disabled while canOpen() is false; "No recent files" when there is none.
// The file chosen is handed to open once the menu has closed.
// The paths of a recent-files list, newest first, as the menu lists them.
QStringList recentPaths(const core::RecentFiles& recent);

void attachRecentFilesMenu(QLineEdit* box, std::function<QStringList()> recent,
                           std::function<bool()> canOpen, std::function<void(const QString&)> open);

}  // namespace ui
