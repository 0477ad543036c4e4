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

// sorvane-cli import [--in-place] [--force] FULLFLASH DETECTFILE FOLDER OUTFILE
// Refused with exit 2, nothing written: an OUTFILE that is FULLFLASH itself
// (by name or as the same file) without --in-place, an existing OUTFILE
// without --force, and bad usage. Exit 1, OUTFILE untouched, when reading or
// saving failed: an empty FULLFLASH, a file that cannot be read, or a bitmap
// in FOLDER that is there but refused (a missing one is no failure). Exit 0
// when the copy was saved.
int runImport(int argc, char** argv);

}  // namespace cli
