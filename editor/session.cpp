#include "session.h"

#include <QFile>

#include "editorlogic.h"
#include "imageio.h"
#include "mathconv.h"
#include "surface.h"

namespace editor {

namespace {

// The two sizes of a fullflash that open without a question.
constexpr uint64_t kFlashSmall = 4 * 1024 * 1024;
constexpr uint64_t kFlashLarge = 6 * 1024 * 1024;

}  // namespace

bool Session::sizeNeedsQuestion(std::optional<uint64_t> length) {
  return !length || (*length != kFlashSmall && *length != kFlashLarge);
}

Session::SaveTarget Session::saveTarget(const std::string& target, const std::string& fullflash) {
  SaveTarget result;
  result.exists = core::existFile(target);
  result.isFullflash = core::sameFile(target, fullflash);
  return result;
}

core::Status Session::openDetectFile(const std::string& path) {
  return core::openErkennFile(path, core::DetectVariant::Editor, table_, tree_);
}

void Session::rememberSearched(const std::string& fullflash) {
  searchedPath_ = fullflash;
  searchedStamp_ = core::stampOf(fullflash);
}

core::SearchResult Session::searchElements(const std::string& fullflash, bool invers,
                                           core::StatusSink& status,
                                           const core::Progress& progress) {
  rememberSearched(fullflash);
  core::SearchResult result =
      core::SearchElements(table_, tree_, fullflash, invers, status, progress);
  if (result && result->cancelled) settleNodePictures();
  return result;
}

core::SearchResult Session::multiSearchElements(const std::string& fullflash,
                                                core::StatusSink& status,
                                                const core::Progress& progress) {
  rememberSearched(fullflash);
  core::SearchResult result = core::MultiSearchElements(table_, tree_, fullflash, status, progress);
  if (result && result->cancelled) settleNodePictures();
  return result;
}

// A search ended early leaves the rows it did not reach with their old
// pictures.
void Session::settleNodePictures() {
  for (int i = 1; i <= tree_.count(); ++i) {
    core::TreeNode& node = tree_.node(i);
    if (node.picture == core::kPictureGroup || i > core::kMaxRows) continue;
    const std::string& found = table_.row(i).strGefunden;
    if (found.rfind("0x", 0) == 0)
      node.picture = core::kPictureFound;
    else if (found == core::kNotFound)
      node.picture = core::kPictureNotFound;
    else
      node.picture = core::kPictureNotSearched;
  }
}

bool Session::invert(int node) {
  if (node < 1 || node > tree_.count() || node > core::kMaxRows || tree_.hasChildren(node) ||
      tree_.node(node).picture == core::kPictureGroup)
    return false;
  core::DetectEntry& row = table_.row(node);
  row.strErkennung = core::InvertHex(row.strErkennung);
  changed_ = true;
  return true;
}

bool Session::replaceFromPicture(int node, const std::string& picturePath, bool fast,
                                 core::Surface& picSave, core::ColorRef background) {
  if (node < 1 || node > tree_.count() || node > core::kMaxRows) return false;
  core::DetectEntry& row = table_.row(node);
  const int16_t bytesPerRow = row.intZeilenumbruch;
  if (bytesPerRow <= 0) return false;
  const int rows = int(row.strErkennung.size() / 2 / size_t(bytesPerRow));
  const core::Result<QImage> picture = core::loadPicture(QFile::decodeName(picturePath.c_str()));
  if (!picture) {
    // Not a picture: the element's own picture is read back, so the box must
    // hold it (a Save All may have drawn others into it since).
    std::string hex = row.strErkennung;
    (void)drawElementPicture(hex, bytesPerRow, fast, picSave);
  }
  row.strErkennung =
      replacementHex(picture ? *picture : QImage(), bytesPerRow, rows, picSave, background);
  changed_ = true;
  return true;
}

DrawResult Session::drawPicture(int row, bool fast, core::Surface& picSave) {
  core::DetectEntry& entry = table_.row(row);
  return drawElementPicture(entry.strErkennung, entry.intZeilenumbruch, fast, picSave);
}

core::Status Session::saveAll(const std::string& folder, const std::string& detectFile, bool fast,
                              core::Surface& picSave, core::StatusSink& status,
                              const core::Progress& progress) {
  return editor::saveAll(folder, detectFile, table_, tree_, fast, picSave, status, progress);
}

LoadAllReport Session::loadAll(const std::string& folder, core::Surface& picSave,
                               core::StatusSink& status, const core::Progress& progress) {
  LoadAllReport result = editor::loadAll(folder, table_, tree_, picSave, status, progress);
  if (result.loaded > 0) changed_ = true;
  return result;
}

SaveResult Session::save(const std::string& fullflash, const std::string& target, SaveMode mode,
                         core::StatusSink& status) {
  const bool fromSearched = !searchedPath_.empty() && core::sameFile(fullflash, searchedPath_);
  SaveResult outcome = saveFlash(fullflash, target, table_, tree_, status,
                                 fromSearched ? searchedStamp_ : std::nullopt, mode);
  if (outcome.ok() && !outcome->nothingToSave) {
    changed_ = false;
    if (!searchedPath_.empty() && core::sameFile(target, searchedPath_))
      searchedStamp_ = core::stampOf(searchedPath_);
  }
  return outcome;
}

}  // namespace editor
