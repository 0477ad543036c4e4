// The editor's work on pictures and files, without any widget, one header per
// feature: drawing an element and the preview's geometry (drawing.h), saving
// a patched fullflash (flashsave.h), and the folder of bitmaps of Save All /
// Load All (bitmapfolder.h). The window and the command line both call
// these; status texts go through a core::StatusSink with the editor's
// status-line rule. This header gathers the three for callers that use
// several.
#pragma once

#include "editor/bitmapfolder.h"
#include "editor/drawing.h"
#include "editor/flashsave.h"
