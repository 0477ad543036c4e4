/*
 * Carries a detect file from opening through searching and editing to saving, with nearly every
 * method working on the same table and tree, where node i and row i are the same element. A search
 * stamps the fullflash, lets the core fill in found texts and node pictures, and then copies the
 * bytes of found and near elements out of the file. Editing works on the rows' hex strings and
 * compares them with those copies, so reverting needs no file access. A save hands the stamp on to
 * detect a changed fullflash.
 */
#include "editor/session.h"

#include <QFile>

#include "core/mathconv.h"
#include "editor/editorlogic.h"
#include "imaging/imageio.h"
#include "imaging/surface.h"

namespace editor {

namespace {

// The two sizes of a fullflash that open without a question.
constexpr uint64_t kFlashSmall = uint64_t{4} * 1024 * 1024;
constexpr uint64_t kFlashLarge = uint64_t{6} * 1024 * 1024;

}  // namespace

bool Session::sizeNeedsQuestion(std::optional<uint64_t> length) {
  // The missing length is tested first, so the dereferences only happen on a value. 4194304 and
  // 6291456 give false, while 4194305 gives true.
  return !length || (*length != kFlashSmall && *length != kFlashLarge);
}

// The two answers are independent: a name that differs from the fullflash only in letter case,
// with no file behind it, gives isFullflash without exists, and mode() then chooses Copy.
Session::SaveTarget Session::saveTarget(const std::string& target, const std::string& fullflash) {
  SaveTarget result;
  result.exists = core::existFile(target);
  result.isFullflash = core::sameFile(target, fullflash);
  return result;
}

core::Status Session::openDetectFile(const std::string& path) {
  // Both maps are keyed by node number, which means another element once the tree is replaced.
  // They are emptied before the read, so a failed one leaves no old bytes behind either.
  searchedBytes_.clear();
  near_.clear();
  return core::readDetectFile(path, core::DetectVariant::Editor, table_, tree_);
}

void Session::rememberSearched(const std::string& fullflash) {
  searchedPath_ = fullflash;
  searchedStamp_ = core::stampOf(fullflash);
}

core::SearchResult Session::searchElements(const std::string& fullflash, bool invers,
                                           core::StatusSink& status,
                                           const core::Progress& progress) {
  // The stamp is taken before the search reads the file, so a change made while it runs still
  // shows as a different stamp at the save.
  rememberSearched(fullflash);
  core::SearchResult result =
      core::SearchElements(table_, tree_, fullflash, invers, status, progress);
  // This has to come before rememberFoundBytes, which picks its elements from the node pictures
  // and found texts and would otherwise meet stale pictures.
  if (result && result->cancelled) settleNodePictures();
  rememberFoundBytes(fullflash);
  findNearMatches(fullflash, result, progress);
  return result;
}

core::SearchResult Session::multiSearchElements(const std::string& fullflash,
                                                core::StatusSink& status,
                                                const core::Progress& progress) {
  rememberSearched(fullflash);
  core::SearchResult result = core::MultiSearchElements(table_, tree_, fullflash, status, progress);
  if (result && result->cancelled) settleNodePictures();
  rememberFoundBytes(fullflash);
  findNearMatches(fullflash, result, progress);
  return result;
}

// After a search that went through: the near matches of what it did not
// find, in the same progress (the status line keeps the search's text).
void Session::findNearMatches(const std::string& fullflash, const core::SearchResult& result,
                              const core::Progress& progress) {
  // Cleared ahead of the early returns, so a cancelled or failed search does not keep the near
  // matches of the one before.
  near_.clear();
  if (!result || result->cancelled || !result->ran || nearShare_ <= 0) return;
  bool stopped = false;
  // Passes progress on but also notes a stop, so that a near search ended early is dropped whole
  // below instead of marking part of the tree.
  const core::Progress nearProgress = [&](uint64_t done, uint64_t total) {
    stopped = !core::keepGoing(progress, done, total);
    return !stopped;
  };
  const core::Result<core::NearMatches> matches =
      core::NearSearchElements(table_, tree_, fullflash, nearShare_, nearProgress);
  if (!matches || stopped) return;
  core::MappedFile file;
  if (!file.open(fullflash).ok()) return;
  for (int i = 1; i < int(matches->size()); ++i) {
    const std::optional<core::NearMatch>& match = (*matches)[size_t(i)];
    if (!match) continue;
    const size_t length = table_.row(i).strErkennung.size() / 2;
    // The bytes are copied straight from the mapping, so the whole element must lie inside the
    // file: 20 bytes at 0x200 need a file of at least 532 bytes.
    if (match->offset + length > file.size()) continue;
    near_[i] = Near{
        *match, std::string(reinterpret_cast<const char*>(file.data() + match->offset), length)};
    tree_.node(i).picture = core::kPictureNear;
  }
  // If the file changed during the copying, the bytes may not belong together, so all the marks
  // are taken back. The pictures are reset before the clear because near_ is the list of nodes
  // that were marked.
  if (!file.checkUnchanged().ok()) {
    for (const auto& [node, near] : near_) tree_.node(node).picture = core::kPictureNotFound;
    near_.clear();
  }
}

std::optional<core::NearMatch> Session::nearMatch(int node) const {
  const auto it = near_.find(node);
  if (it == near_.end()) return std::nullopt;
  return it->second.match;
}

std::optional<std::string> Session::nearBytes(int node) const {
  const auto it = near_.find(node);
  if (it == near_.end()) return std::nullopt;
  return it->second.bytes;
}

std::optional<Session::AcceptedNear> Session::acceptNear(int node) {
  const auto it = near_.find(node);
  if (it == near_.end() || !isElement(node)) return std::nullopt;
  // Copies the row and the changed flag before anything is altered; undoAcceptNear relies on this
  // being the earlier state.
  AcceptedNear accepted{node, table_.row(node), it->second.match, changed_};
  core::DetectEntry& row = table_.row(node);
  std::string hex = core::bytesToHex(it->second.bytes);
  // An odd last hex digit is no whole byte but stays in the row: "ABCDE" with the bytes 12 34
  // becomes "1234E".
  if (row.strErkennung.size() % 2 != 0) hex.push_back(row.strErkennung.back());
  row.strErkennung = std::move(hex);
  row.strGefunden = core::hexOffset(it->second.match.offset);
  row.boolElement = true;
  tree_.node(node).picture = core::kPictureFound;
  // From here on the element counts as found, and revert and elementChanged compare against these
  // bytes. The copy must precede the erase, which invalidates the iterator.
  searchedBytes_[node] = it->second.bytes;
  near_.erase(it);
  changed_ = true;
  return accepted;
}

void Session::undoAcceptNear(const AcceptedNear& accepted) {
  const int node = accepted.node;
  if (node < 1 || node > tree_.count() || node > core::kMaxRows) return;
  // acceptNear moved the fullflash's bytes into searchedBytes_, so they are moved back from there
  // and the file need not be read again.
  const auto bytes = searchedBytes_.find(node);
  if (bytes != searchedBytes_.end()) {
    near_[node] = Near{accepted.match, bytes->second};
    searchedBytes_.erase(bytes);
  }
  table_.row(node) = accepted.row;
  tree_.node(node).picture = core::kPictureNear;
  // Restores the earlier flag instead of clearing it, so changes made before the acceptance still
  // count as unsaved.
  changed_ = accepted.changed;
}

bool Session::drawNearPicture(int node, core::Surface& picSave, core::ColorRef marked) {
  const auto it = near_.find(node);
  if (it == near_.end() || node > core::kMaxRows) return false;
  const core::DetectEntry& row = table_.row(node);
  // The drawing gets a hex string of its own, built from the near bytes, so the element's row
  // stays as it is.
  std::string hex = core::bytesToHex(it->second.bytes);
  const DrawResult drawn = drawElementPicture(hex, row.intZeilenumbruch, false, picSave);
  if (!drawn.ok() || *drawn == Drawn::Nothing || row.intZeilenumbruch <= 0) return false;
  const std::string own = core::hexToBytes(row.strErkennung);
  const std::string& there = it->second.bytes;
  const int width = row.intZeilenumbruch;
  for (size_t i = 0; i < own.size() && i < there.size(); ++i) {
    const auto differ = static_cast<uint8_t>(own[i] ^ there[i]);
    for (int bit = 0; bit < 8; ++bit) {
      if ((differ & (0x80 >> bit)) == 0) continue;
      // The highest bit is the leftmost pixel. With 4 bytes per row, a difference of 0x10 in byte
      // 7 is bit 3 and marks x = 3 * 8 + 3 = 27, y = 1.
      picSave.setPixelV(int(i % size_t(width)) * 8 + bit, int(i / size_t(width)), marked);
    }
  }
  return true;
}

// A search ended early leaves the rows it did not reach with their old
// pictures.
void Session::settleNodePictures() {
  for (int i = 1; i <= tree_.count(); ++i) {
    core::TreeNode& node = tree_.node(i);
    if (node.picture == core::kPictureGroup || i > core::kMaxRows) continue;
    const std::string& found = table_.row(i).strGefunden;
    // Searching backwards from position 0 tests the prefix only, so "0x200" counts as an offset. A
    // near picture left from an earlier search falls to one of the other two cases.
    if (found.rfind("0x", 0) == 0)
      node.picture = core::kPictureFound;
    else if (found == core::kNotFound)
      node.picture = core::kPictureNotFound;
    else
      node.picture = core::kPictureNotSearched;
  }
}

// What the fullflash holds where each found element lies, for Revert and
// the comparison of the workbench.
void Session::rememberFoundBytes(const std::string& fullflash) {
  searchedBytes_.clear();
  core::MappedFile file;
  if (!file.open(fullflash).ok()) return;
  for (const SaveElement& element : writtenElements(table_, tree_)) {
    const size_t length = element.hex.size() / 2;
    // An element reaching past the end of the file gets no remembered bytes, and so cannot be
    // reverted.
    if (element.offset + length > file.size()) continue;
    searchedBytes_[element.row] =
        std::string(reinterpret_cast<const char*>(file.data() + element.offset), length);
  }
  // Bytes read while the file was changing may be a mixture, so none are kept and revert has
  // nothing to offer.
  if (!file.checkUnchanged().ok()) searchedBytes_.clear();
}

bool Session::isElement(int node) const {
  // The range tests come first because the tree is indexed by node afterwards.
  return node >= 1 && node <= tree_.count() && node <= core::kMaxRows && !tree_.hasChildren(node) &&
         tree_.node(node).picture != core::kPictureGroup;
}

bool Session::isElement(int node, const std::vector<bool>& withChildren) const {
  return node >= 1 && node <= tree_.count() && node <= core::kMaxRows &&
         !withChildren[size_t(node)] && tree_.node(node).picture != core::kPictureGroup;
}

std::optional<std::string> Session::elementBytes(int node) const {
  if (!isElement(node)) return std::nullopt;
  return core::hexToBytes(table_.row(node).strErkennung);
}

std::optional<std::string> Session::searchedBytes(int node) const {
  const auto it = searchedBytes_.find(node);
  if (it == searchedBytes_.end()) return std::nullopt;
  return it->second;
}

bool Session::setElementBytes(int node, std::string_view bytes) {
  if (!isElement(node) || tree_.node(node).picture != core::kPictureFound) return false;
  core::DetectEntry& row = table_.row(node);
  // Lengths are compared in whole bytes, so an odd last digit does not count: five digits accept
  // exactly two bytes.
  if (row.strErkennung.size() / 2 != bytes.size()) return false;
  std::string hex = core::bytesToHex(bytes);
  if (row.strErkennung.size() % 2 != 0) hex.push_back(row.strErkennung.back());
  row.strErkennung = std::move(hex);
  changed_ = true;
  return true;
}

bool Session::revert(int node) {
  const std::optional<std::string> original = searchedBytes(node);
  // A node without remembered bytes or already equal to them stops here, so a needless revert does
  // not set the changed flag.
  if (!original || elementBytes(node) == original) return false;
  return setElementBytes(node, *original);
}

// Compares with the last search and not with the last save: saving leaves searchedBytes_ alone, so
// a saved edit still reads as changed and can be reverted.
bool Session::elementChanged(int node) const {
  const std::optional<std::string> original = searchedBytes(node);
  return original && elementBytes(node) != original;
}

std::vector<bool> Session::changedElements() const {
  const int count = tree_.count();
  std::vector<bool> changed(size_t(count), false);
  if (searchedBytes_.empty()) return changed;
  // Fetched once for the whole pass, so the tree is not asked about children for each node.
  const std::vector<bool> withChildren = tree_.withChildren();
  for (const auto& [node, original] : searchedBytes_) {
    if (!isElement(node, withChildren)) continue;
    const std::string& hex = table_.row(node).strErkennung;
    // Nodes count from 1 and entries from 0. The cheap length test spares decoding the hex when
    // the sizes already differ.
    changed[size_t(node - 1)] =
        hex.size() / 2 != original.size() || core::hexToBytes(hex) != original;
  }
  return changed;
}

std::vector<int> Session::frames(int node) const {
  std::vector<int> result;
  if (!isElement(node) || tree_.node(node).picture != core::kPictureFound) return result;
  const core::DetectEntry& own = table_.row(node);
  const int parent = tree_.node(node).parent;
  const std::vector<bool> withChildren = tree_.withChildren();
  for (int i = 1; i <= tree_.count() && i <= core::kMaxRows; ++i) {
    if (!isElement(i, withChildren) || tree_.node(i).parent != parent ||
        tree_.node(i).picture != core::kPictureFound)
      continue;
    const core::DetectEntry& row = table_.row(i);
    // Both must agree: 4 bytes at width 2 are 16 x 2 pixels, at width 4 they are 32 x 1, so equal
    // byte counts alone do not make a frame.
    if (row.intZeilenumbruch == own.intZeilenumbruch &&
        row.strErkennung.size() / 2 == own.strErkennung.size() / 2)
      result.push_back(i);
  }
  return result;
}

bool Session::invert(int node) {
  if (node < 1 || node > tree_.count() || node > core::kMaxRows || tree_.hasChildren(node) ||
      tree_.node(node).picture == core::kPictureGroup)
    return false;
  core::DetectEntry& row = table_.row(node);
  row.strErkennung = core::InvertHex(row.strErkennung);
  // Set only after InvertHex has returned, so an exception leaves both the row and the flag as
  // they were.
  changed_ = true;
  return true;
}

bool Session::replaceFromPicture(int node, const std::string& picturePath, bool fast,
                                 core::Surface& picSave, core::ColorRef background,
                                 std::string* unreadable) {
  if (node < 1 || node > tree_.count() || node > core::kMaxRows) return false;
  core::DetectEntry& row = table_.row(node);
  const int16_t bytesPerRow = row.intZeilenumbruch;
  if (bytesPerRow <= 0) return false;
  // Counts whole rows only: 8 bytes at 2 per row give 4 rows, and 9 bytes still give 4.
  const int rows = int(row.strErkennung.size() / 2 / size_t(bytesPerRow));
  const core::Result<QImage> picture = core::loadPicture(QFile::decodeName(picturePath.c_str()));
  if (unreadable != nullptr) *unreadable = picture ? std::string() : picture.status().message();
  if (!picture) {
    // Not a picture: the element's own picture is read back, so the box must
    // hold it (a Save All may have drawn others into it since).
    std::string hex = row.strErkennung;
    (void)drawElementPicture(hex, bytesPerRow, fast, picSave);
  }
  // An unreadable file passes a null image, which leaves what was just drawn into picSave to be
  // read back. The flag is set in that case too.
  row.strErkennung =
      replacementHex(picture ? *picture : QImage(), bytesPerRow, rows, picSave, background);
  changed_ = true;
  return true;
}

DrawResult Session::drawPicture(int row, bool fast, core::Surface& picSave) {
  core::DetectEntry& entry = table_.row(row);
  // Hands over the row's own string, not a copy as replaceFromPicture does, so trimming by fast
  // drawing reaches the table. The changed flag is not touched.
  return drawElementPicture(entry.strErkennung, entry.intZeilenumbruch, fast, picSave);
}

core::Status Session::saveAll(const std::string& folder, const std::string& detectFile, bool fast,
                              core::Surface& picSave, core::StatusSink& status,
                              const core::Progress& progress) {
  // The namespace is spelled out because the plain name would find this member function instead of
  // the free one.
  return editor::saveAll(folder, detectFile, table_, tree_, fast, picSave, status, progress);
}

LoadAllReport Session::loadAll(const std::string& folder, core::Surface& picSave,
                               core::StatusSink& status, const core::Progress& progress) {
  LoadAllReport result = editor::loadAll(folder, table_, tree_, picSave, status, progress);
  // Only ever raises the flag; loading nothing keeps earlier unsaved changes marked.
  if (result.loaded > 0) changed_ = true;
  return result;
}

SaveResult Session::save(const std::string& fullflash, const std::string& target, SaveMode mode,
                         core::StatusSink& status) {
  // The stamp describes the searched file alone, so a save from any other fullflash passes none to
  // compare with.
  const bool fromSearched = !searchedPath_.empty() && core::sameFile(fullflash, searchedPath_);
  SaveResult outcome = saveFlash(fullflash, target, table_, tree_, status,
                                 fromSearched ? searchedStamp_ : std::nullopt, mode);
  if (outcome.ok() && !outcome->nothingToSave) {
    changed_ = false;
    // It is the target that was written, so its name decides. Without the new stamp, the session's
    // own patch would look like a foreign change and the next save would be refused.
    if (!searchedPath_.empty() && core::sameFile(target, searchedPath_))
      searchedStamp_ = core::stampOf(searchedPath_);
  }
  return outcome;
}

bool Session::changedSinceSearch(const std::string& fullflash) const {
  return !searchedPath_.empty() && core::sameFile(fullflash, searchedPath_) &&
         core::stampOf(fullflash) != searchedStamp_;
}

core::Status Session::checkSaveOf(const std::string& target, const std::string& fullflash) const {
  return editor::checkSaveOf(target, fullflash, table_, tree_);
}

}  // namespace editor
