// What the editor's jobs give back: a drawn picture, a save of the fullflash
// and a Load All. Plain values without any Qt type, so that the session and
// the command line can pass them on; the jobs themselves are in drawing.h,
// flashsave.h and bitmapfolder.h.
#pragma once

#include <string>
#include <vector>

#include "core/flashfile.h"
#include "core/result.h"
#include "core/status.h"

namespace editor {

// drawElementPicture: whether anything was drawn, or a failing Status
// (picture too large) for the "Error in PrintElement: " box.
enum class Drawn { Nothing, Picture };
using DrawResult = core::Result<Drawn>;

using core::FileStamp;

enum class SaveMode {
  // target becomes a fresh copy of the fullflash with the pictures.
  Copy,
  // target, an earlier save, is patched in place: refused (StatusCode::Refused)
  // unless it has the fullflash's size and its bytes outside the found
  // elements.
  PatchInPlace,
};

// A save that went through: the pictures saved with the companion detect
// file written, or nothing to save (an empty tree). A failed save is a
// Status naming the file and the cause, with the code NotFound when the
// target (or the fullflash to copy) is missing, Refused when the target is
// no save of the fullflash, Overflow for an offset beyond 32 bits, Error
// otherwise.
struct SavedFlash {
  bool nothingToSave = false;
  std::string companionPath;  // the companion detect file written
};
using SaveResult = core::Result<SavedFlash>;

// One element node of a Load All, and the report of the whole job. A
// picture that was not loaded has a failing status with why: the code
// NotFound for a missing file, Refused for one that is there but was not
// taken. A cancelled job is a report too, not a failure: the pictures
// loaded before it stopped are in the table.
struct LoadAllItem {
  int node = 0;         // the tree node, n of n.bmp
  std::string label;    // the node's text
  std::string path;     // folder + n + ".bmp"
  core::Status status;  // ok: loaded
};
struct LoadAllReport {
  int loaded = 0;
  std::vector<LoadAllItem> items;  // every element node tried, in tree order
  bool cancelled = false;          // the window is closing: the job stopped early
  // The items not loaded for this reason.
  int count(core::StatusCode code) const;
};

}  // namespace editor
