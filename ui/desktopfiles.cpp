#include "ui/desktopfiles.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <vector>

#include "core/filekind.h"
#include "core/posixfile.h"
#include "imaging/recentfiles.h"

namespace ui {

bool offersFiles(const QMimeData* data) { return data != nullptr && data->hasUrls(); }

DroppedFiles droppedFiles(const QMimeData* data) {
  std::vector<core::DroppedItem> items;
  if (offersFiles(data)) {
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile())
        items.push_back({QFile::encodeName(url.toLocalFile()).toStdString(), true});
      else
        items.push_back({url.toDisplayString().toStdString(), false});
    }
  }
  const core::DropPlan plan = core::planDrop(items);
  const auto text = [](const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
  };
  DroppedFiles files;
  if (plan.fullflash) files.fullflash = text(*plan.fullflash);
  if (plan.detectFile) files.detectFile = text(*plan.detectFile);
  files.refusal = text(plan.refusal);
  return files;
}

QStringList recentPaths(const core::RecentFiles& recent) {
  QStringList paths;
  for (const std::string& path : recent.paths()) paths << QString::fromStdString(path);
  return paths;
}

void attachRecentFilesMenu(QLineEdit* box, std::function<QStringList()> recent,
                           std::function<bool()> canOpen,
                           std::function<void(const QString&)> open) {
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      box, &QWidget::customContextMenuRequested, box,
      [box, recent = std::move(recent), canOpen = std::move(canOpen),
       open = std::move(open)](const QPoint& at) {
        const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
        menu->setObjectName(QString::fromLatin1(kRecentMenuName));
        menu->addSeparator();
        const QStringList paths = recent();
        const bool openable = canOpen();
        for (const QString& path : paths) {
          QAction* action = menu->addAction(path);
          action->setData(path);
          action->setEnabled(openable && core::existFile(QFile::encodeName(path).toStdString()));
        }
        if (paths.isEmpty()) menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
        const QAction* chosen = menu->exec(box->mapToGlobal(at));
        if (chosen == nullptr || !chosen->data().isValid()) return;
        const QString path = chosen->data().toString();
        open(path);
      });
}

}  // namespace ui
