// The editor's work on pictures and files, without any widget: drawing an
// element at 1:1, the preview's geometry, replacing a picture from a file,
// exporting and importing a folder of bitmaps, and saving a patched copy of
// the fullflash with its companion detect file. The window and the command
// line both call these; status texts go through a core::StatusSink with
// the editor's status-line rule, and Save All and Load All report to a
// core::Progress per node (total: nodes + 1) and end early when it answers
// false.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "elementsearch.h"
#include "elementtable.h"
#include "flashfile.h"
#include "jobresults.h"
#include "progress.h"
#include "status.h"
#include "statusline.h"
#include "surface.h"

namespace editor {

// Draws the picture at 1:1 into picSave, which is first resized to
// bytesPerRow * 8 x rows pixels and cleared white: with fast drawing through
// DrawPatternFast (which may trim hex to whole rows), otherwise row by row
// with PutLine on white; an incomplete last row is not drawn. A hex string
// that is empty after trimming blanks draws nothing and leaves picSave as it
// was (Drawn::Nothing). An error (picture too large) is returned for the
// "Error in PrintElement: " box.
DrawResult drawElementPicture(std::string& hex, int16_t bytesPerRow, bool fast,
                              core::Surface& picSave);

// Size and caption of the preview for a picture of W x H twips.
struct PreviewGeometry {
  int outPicWidthTwips = 0;
  int outPicHeightTwips = 0;
  QString caption;         // "preview [100%]", "preview [54%]"
  int horizontalMax = -1;  // 1:1 mode: scroll bar maximum in pixels, -1 = bar hidden
  int verticalMax = -1;
};
// zoom: "Zoom fit" checked. Designed sizes: outPic 2055 x 3255 twips,
// testPicture 1815 x 3015 twips. twipsX/twipsY: the screen's twips per pixel.
// grown: how many pixels wider and higher than designed both boxes are in a
// window larger than its design; the picture is fitted to, and scrolled in,
// the larger boxes.
PreviewGeometry previewGeometry(int widthTwips, int heightTwips, bool zoom, double twipsX,
                                double twipsY, QSize grown = QSize(0, 0));

// "..." on a found element: the hex string of the element's rectangle
// (bytesPerRow * 8 x rows) after the picture is laid at its top-left corner
// over the current content of picSave (when picture is null, picSave is read
// back as it is) and the uncovered part keeps `background`. picSave ends up
// showing the picture as it will be stored.
std::string replacementHex(const QImage& picture, int16_t bytesPerRow, int rows,
                           core::Surface& picSave, core::ColorRef background);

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
// The stem "save bmp" proposes for a picture: its label with the characters
// that file names cannot hold replaced by '_', or the node number when the
// label leaves nothing.
QString pictureFileStem(const QString& label, int node);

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

// Save All into folder (ending with '/'): n.bmp for each node with picture 1
// or 3, drawn with drawElementPicture into picSave, then a copy of the detect
// file as "erkennfile.txt". Status: "saving " + folder + n + ".bmp..." then
// "ok" for every node. An error ends it ("SaveAll: " + message).
core::Status saveAll(const std::string& folder, const std::string& detectFile,
                     core::ElementTable& table, const core::NodeTree& tree, bool fast,
                     core::Surface& picSave, core::StatusSink& status,
                     const core::Progress& progress = {});

// Load All from folder: for each element node, "loading " + folder + n +
// ".bmp..." then "ok" and the element's strErkennung is replaced; or, with
// the element left as it was, "error, file not found." when there is no such
// file, "error, wrong size." when the bitmap is not bytesPerRow * 8 x rows,
// and "error, " + the reason + "." for a file that is there but cannot be
// read as a picture (a folder, a FIFO, no right to read it, not a picture).
// Every element is tried; none ends the job for the others. A cancelled job
// reports the elements finished before it stopped.
LoadAllReport loadAll(const std::string& folder, core::ElementTable& table,
                      const core::NodeTree& tree, core::Surface& picSave, core::StatusSink& status,
                      const core::Progress& progress = {});

// The status line after a Load All: "Load All: 12 of 15 pictures loaded",
// followed by ", 2 missing, 1 refused" when there are any.
std::string loadAllSummary(const LoadAllReport& result);

// One line per picture that was not loaded, in tree order: label + " (" +
// file name + "): " + reason. At most maxLines; the last of them then says
// "... and N more".
// REQUIRES: maxLines >= 2
std::vector<std::string> notLoadedLines(const LoadAllReport& result, size_t maxLines);

}  // namespace editor
