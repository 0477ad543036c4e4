// What the finder asks of the window that opens it: to put an offset into
// the visual search, the detect file editor's groups, to add an element to
// them and to save the detect file. Quendal's MainForm is the host; a test
// gives the finder one of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>

#include "core/result.h"

namespace core {
class SettingsStore;
}

namespace quendal {

class FinderHost {
 public:
  virtual ~FinderHost() = default;

  // Puts an offset into the visual search's offset box.
  virtual void setVisualSearchOffset(quint64 offset) = 0;
  // The labels of the detect file editor's groups, in tree order.
  virtual QStringList detectGroupLabels() const = 0;
  // Adds an element (hex string, row width) under the group shown as
  // groupLabel, made when there is none, as one undoable step. The new
  // node's position, or the refusal (nothing added).
  virtual core::Result<int> addElementToGroup(const QString& groupLabel, const QString& label,
                                              const std::string& hex, int width) = 0;
  // Saves the detect file, asking where when it has no file yet; true when
  // it was saved, to erkennFilePath().
  virtual bool saveDetectFile() = 0;
  virtual const QString& erkennFilePath() const = 0;
  // The store of the settings that the finder's panels keep (the share of
  // "find similar"); none: they keep none.
  virtual core::SettingsStore* finderSettings() { return nullptr; }
};

}  // namespace quendal
