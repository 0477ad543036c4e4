// The document the editor works on: the element table and the tree of the
// opened detect file, whether their pictures have changed since they were
// read or saved, and the fullflash as the last search read it. The window and
// sorvane-cli both keep one and leave the rules on it here: which fullflash
// sizes need a question, whether a save patches its target in place, the
// searches and the node pictures after them, inverting and replacing a
// picture, Save All, Load All and the save of the pictures. Nothing here asks
// the user or shows anything; a long job writes its texts to the
// core::StatusSink and reports to the core::Progress it is given, and the file
// names are the system's own bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/detectfile.h"
#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "core/status.h"
#include "editor/jobresults.h"

namespace core {
class Surface;
using ColorRef = uint32_t;
}  // namespace core

namespace editor {

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const core::ElementTable& table() const { return table_; }
  const core::NodeTree& tree() const { return tree_; }

  // True once a picture was inverted, replaced or loaded, until a save
  // succeeds or markUnchanged() says the changes were saved or let go.
  bool changed() const { return changed_; }
  void markUnchanged() { changed_ = false; }

  // A fullflash of exactly 4 or 6 MiB opens without a question; any other
  // length, or none (the file cannot be measured), asks first.
  static bool sizeNeedsQuestion(std::optional<uint64_t> length);

  // Where a save would write, looked at once: whether something is there and
  // whether it is the opened fullflash (equal names regardless of letter
  // case, or one file on disk, core::sameFile).
  struct SaveTarget {
    bool exists = false;
    bool isFullflash = false;
    // "save" and "save file as...", after the question before overwriting:
    // the opened fullflash is patched in place, any other file becomes a
    // fresh copy of the fullflash with the pictures.
    SaveMode mode() const {
      return exists && isFullflash ? SaveMode::PatchInPlace : SaveMode::Copy;
    }
  };
  static SaveTarget saveTarget(const std::string& target, const std::string& fullflash);

  // Replaces the table and the tree by the records of the detect file
  // (core::readDetectFile, the editor's variant). The changed flag is the
  // caller's: it asks about the changes before.
  core::Status openDetectFile(const std::string& path);

  // The two searches of core/elementsearch.h over fullflash. They remember
  // the file and its stamp, so that a save from it refuses a fullflash that
  // has changed since. A search ended early leaves every node picture
  // agreeing with its row's found text (picture 1 only with an offset),
  // since picture 1 is what a save takes as "has an offset".
  core::SearchResult searchElements(const std::string& fullflash, bool invers,
                                    core::StatusSink& status, const core::Progress& progress = {});
  core::SearchResult multiSearchElements(const std::string& fullflash, core::StatusSink& status,
                                         const core::Progress& progress = {});

  // Near matches (core/nearsearch.h): after each search, every element it
  // left not found with a near match in the searched fullflash gets picture
  // core::kPictureNear; the share of bytes that may differ is NearShare (0:
  // none). The near search runs inside the search's call, with its progress.
  void setNearShare(int percent) { nearShare_ = percent; }
  int nearShare() const { return nearShare_; }
  std::optional<core::NearMatch> nearMatch(int node) const;
  // The fullflash's bytes at node i's near match, as the last search read
  // them; nothing without a near match.
  std::optional<std::string> nearBytes(int node) const;
  // What accepting a near match changed, to take it back.
  struct AcceptedNear {
    int node = 0;
    core::DetectEntry row;  // as it was
    core::NearMatch match;
    bool changed = false;
  };
  // "accept near match": node i becomes a found element at the near match's
  // offset whose bytes are the fullflash's there (the row's hex string, which
  // a save writes to the companion detect file), and the document counts as
  // changed. Nothing, with nothing changed, when node i has no near match.
  std::optional<AcceptedNear> acceptNear(int node);
  // Puts back what acceptNear changed.
  void undoAcceptNear(const AcceptedNear& accepted);
  // Draws the fullflash's bytes at node i's near match at 1:1 into picSave,
  // the pixels that differ from the element's in marked. False without one.
  bool drawNearPicture(int node, core::Surface& picSave, core::ColorRef marked);

  // Inverts the picture of node i (every byte b becomes 255 - b). False, with
  // nothing changed, when node i is no element: outside the tree or the
  // table, a group, or a node with children. An error (std::exception)
  // passes through and counts as no change.
  bool invert(int node);

  // "..." on node i: its picture becomes the bitmap at picturePath, laid at
  // the top-left corner over the element's rectangle (replacementHex); a file
  // that is no picture leaves the element's own picture, drawn into picSave
  // first. picSave ends up showing the picture as stored; background fills
  // what the bitmap does not cover. False, with nothing changed, when node i
  // is outside the tree or the table or its row width is not positive.
  // unreadable, when given, gets why the file is no picture it can read
  // (emptied when it is one).
  bool replaceFromPicture(int node, const std::string& picturePath, bool fast,
                          core::Surface& picSave, core::ColorRef background,
                          std::string* unreadable = nullptr);

  // Draws row i's picture at 1:1 into picSave (drawElementPicture; fast
  // drawing may trim the row's bytes to whole rows).
  // REQUIRES: 1 <= row <= core::kMaxRows
  DrawResult drawPicture(int row, bool fast, core::Surface& picSave);

  // The pictures one element at a time, as the workbench edits them. An
  // element is node i of the tree and row i of the table, as for invert().
  //
  // The element's bytes as they are now (its hex string as bytes); nothing
  // when node i is no element.
  std::optional<std::string> elementBytes(int node) const;
  // The bytes the fullflash held at the element's offset when the last
  // search found it; nothing for an element that search did not find (or
  // after another detect file was opened).
  std::optional<std::string> searchedBytes(int node) const;
  // "..." with bytes already made: they become the element's picture, and
  // the document counts as changed. False, with nothing changed, when node
  // i is no element with an offset or bytes has another length than its
  // picture.
  bool setElementBytes(int node, std::string_view bytes);
  // The element's bytes become those the fullflash held at the last search.
  // False when there are none, or they are already the element's.
  bool revert(int node);
  // True when a found element's bytes differ from what the fullflash held
  // at the last search.
  bool elementChanged(int node) const;
  // elementChanged for every node in one pass: entry i - 1 for node i.
  std::vector<bool> changedElements() const;
  // The frames of a found element's animation: the found elements of its
  // group (siblings in the tree) with its row width and its number of
  // bytes, in tree order, itself included. Empty when node i is no found
  // element.
  std::vector<int> frames(int node) const;

  // Save All and Load All of editorlogic.h on this document; a Load All that
  // loaded a picture counts as a change.
  core::Status saveAll(const std::string& folder, const std::string& detectFile, bool fast,
                       core::Surface& picSave, core::StatusSink& status,
                       const core::Progress& progress = {});
  LoadAllReport loadAll(const std::string& folder, core::Surface& picSave, core::StatusSink& status,
                        const core::Progress& progress = {});

  // Saves the pictures into target from fullflash (saveFlash), refusing a
  // fullflash that has changed since the last search read it. A save clears
  // the changed flag; one onto the searched file itself renews its stamp, so
  // that later saves may start from its new bytes.
  SaveResult save(const std::string& fullflash, const std::string& target, SaveMode mode,
                  core::StatusSink& status);
  // Whether fullflash is the file the last search read and has changed
  // since (a save from it is then refused).
  bool changedSinceSearch(const std::string& fullflash) const;
  // checkSaveOf (editorlogic.h) for this document's written elements.
  core::Status checkSaveOf(const std::string& target, const std::string& fullflash) const;

 private:
  void rememberSearched(const std::string& fullflash);
  void findNearMatches(const std::string& fullflash, const core::SearchResult& result,
                       const core::Progress& progress);
  void settleNodePictures();
  void rememberFoundBytes(const std::string& fullflash);
  bool isElement(int node) const;
  // The same, with withChildren from NodeTree::withChildren (for a pass over
  // many nodes).
  bool isElement(int node, const std::vector<bool>& withChildren) const;

  core::ElementTable table_;
  core::NodeTree tree_;
  bool changed_ = false;
  std::string searchedPath_;  // empty until a search ran
  std::optional<FileStamp> searchedStamp_;
  std::map<int, std::string> searchedBytes_;  // node -> bytes at its offset
  int nearShare_ = core::kNearShareDefault;
  struct Near {
    core::NearMatch match;
    std::string bytes;  // the fullflash's at match.offset
  };
  std::map<int, Near> near_;  // node -> its near match
};

}  // namespace editor
