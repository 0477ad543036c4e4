// The editor's batch jobs on the command line, built from the same code as its
// window: export every picture of a detect file into a folder of numbered
// bitmaps, and import such a folder back into a patched copy of the fullflash.
// Each prints the status texts the editor's status line would show, one per
// line, on stdout; errors go to stderr.
#pragma once

namespace cli {

// sorvane-cli export FULLFLASH DETECTFILE FOLDER
// argv[0] is the subcommand's name. Exit 0 on success, 1 when a file could not
// be read or written, 2 on bad usage.
int runExport(int argc, char** argv);

// sorvane-cli import FULLFLASH DETECTFILE FOLDER OUTFILE
// An existing OUTFILE is replaced without a question. Exit 0 when the copy
// was saved, 1 when reading or saving failed (OUTFILE keeps its old bytes),
// 2 on bad usage.
int runImport(int argc, char** argv);

}  // namespace cli
