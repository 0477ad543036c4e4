// Pictures as bitmap files: the file name "save bmp" proposes, and Save All
// / Load All, which export every picture into a folder of numbered bitmaps
// and read them back. Both report to a core::Progress per node (total:
// nodes + 1) and end early when it answers false.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/progress.h"
#include "core/status.h"
#include "core/statusline.h"
#include "editor/jobresults.h"
#include "imaging/surface.h"

namespace editor {

// The stem "save bmp" proposes for a picture: its label with the characters
// that file names cannot hold replaced by '_', or the node number when the
// label leaves nothing.
QString pictureFileStem(const QString& label, int node);

// Save All into folder (ending with '/'): n.bmp for each node with picture 1
// or 3 (or a near one, 5), drawn with drawElementPicture into picSave, then a copy of the detect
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
