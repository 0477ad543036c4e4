// Saving a patched copy of the fullflash: the elements a save writes, the
// names it proposes, the save itself with its companion detect file, and the
// check that an earlier save may be patched in place. Status texts go
// through a core::StatusSink with the editor's status-line rule.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/posixfile.h"
#include "core/status.h"
#include "core/statusline.h"
#include "editor/jobresults.h"

namespace editor {

// The companion detect file of a save: savePath + "_" + n + ".txt" for the
// smallest n >= 1 that does not exist yet.
std::string companionDetectFileName(const std::string& savePath);

// The written elements of a save: every node with picture 1, in tree order,
// its bytes at the offset of its found text. Throws core::MathError for an
// offset that does not fit 32 bits (reported as "SaveFile: ...").
struct SaveElement {
  int row = 0;
  std::string label;
  std::string hex;
  uint64_t offset = 0;
};
std::vector<SaveElement> writtenElements(const core::ElementTable& table,
                                         const core::NodeTree& tree);

using core::freshName;

// The name "save file as..." proposes: <name>_patched<ext> beside the
// fullflash, numbered when taken, so that Return never names the backup.
std::string freshSaveName(const std::string& fullflash);

// SaveFile: writes target = the opened fullflash with every written element
// at its offset, atomically, then the companion detect file. Status texts:
// "saving " + label + "..." then "ok" per element, then target + " saved.";
// "Error: " + target + " doesn't exist." when neither the target nor the
// fullflash can be read; "Warning: nothing to save." with an empty tree; on
// failure "Error saving " + target. The opened fullflash is never written
// unless it is the target.
//
// An element's bytes are written only where they differ from what the
// fullflash holds at its offset: a picture listed twice, changed in one of
// its entries, keeps the change. Two changed elements that disagree on a
// byte they share are refused (an error naming both), nothing written.
// SaveMode says whether target is a fresh copy or an earlier save patched in
// place (jobresults.h).
//
// fullflashStamp: the fullflash as it was when it was searched; one that has
// changed since (the offsets found no longer describe it) is refused. The
// save copy and the companion detect file are both written completely before
// either replaces anything, so a failure of either leaves the target as it
// was.
SaveResult saveFlash(const std::string& fullflash, const std::string& target,
                     const core::ElementTable& table, const core::NodeTree& tree,
                     core::StatusSink& status,
                     const std::optional<FileStamp>& fullflashStamp = std::nullopt,
                     SaveMode mode = SaveMode::Copy);

// Whether target is a save of fullflash: its size, and its bytes everywhere
// outside the elements a save would write (as a save patched in place
// requires). Refused (StatusCode::Refused) with the reason when it is not;
// another error when either file cannot be read.
core::Status checkSaveOf(const std::string& target, const std::string& fullflash,
                         const core::ElementTable& table, const core::NodeTree& tree);

// The text of the information box after a save.
QString savedMessage(const std::string& target, const std::string& companionPath);

}  // namespace editor
