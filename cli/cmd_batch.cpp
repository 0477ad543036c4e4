// sorvane-cli export / import: the editor's Save All and Load All with a save
// of the patched copy, run from the command line (code in export_import.cpp,
// shared with the editor's tests). The code runs from the picture library,
// loaded only for these two commands.

#include "cli.h"
#include "picturejobs.h"

namespace cli {

namespace {

int loadAndExport(int argc, char** argv) { return runPictureJob(kExportJob, argc, argv); }
int loadAndImport(int argc, char** argv) { return runPictureJob(kImportJob, argc, argv); }

}  // namespace

extern const Subcommand kExportCommand;
extern const Subcommand kImportCommand;

const Subcommand kExportCommand = {
    "export",
    "FULLFLASH DETECTFILE FOLDER",
    "Search every element, then write each found picture into FOLDER as a numbered bitmap.",
    "Searches all elements of DETECTFILE in FULLFLASH, then writes <n>.bmp for every\n"
    "element row n that was searched and a copy of the detect file as erkennfile.txt.\n"
    "Prints the status texts one per line.\n",
    &loadAndExport,
};

const Subcommand kImportCommand = {
    "import",
    "[--in-place] [--force] FULLFLASH DETECTFILE FOLDER OUTFILE",
    "Search, read the numbered bitmaps of FOLDER, and save a patched copy as OUTFILE.",
    "Searches all elements, replaces each element's picture by FOLDER/<n>.bmp, then writes\n"
    "OUTFILE as a copy of FULLFLASH with every found picture at its offset, and the\n"
    "companion detect file OUTFILE_<n>.txt.\n"
    "  --in-place  allow OUTFILE to name FULLFLASH itself (also through ./, a symbolic or a\n"
    "              hard link); the patched image then replaces it, no backup is left\n"
    "  --force     allow an existing OUTFILE to be replaced\n"
    "\n"
    "A missing bitmap leaves its picture as it was (\"error, file not found.\"). A bitmap that\n"
    "is there but cannot be taken (another size: \"error, wrong size.\"; a folder, a FIFO, no\n"
    "right to read it, not a picture) is named with the reason on standard error, and\n"
    "OUTFILE is not written. A FULLFLASH of 0 bytes is refused; one of another size than\n"
    "4 or 6 MiB gets a warning on standard error.\n"
    "Exit status: 0 saved; 1 failed (a file could not be read or written, a bitmap was\n"
    "refused, an empty FULLFLASH), OUTFILE unchanged; 2 wrong usage, or OUTFILE refused\n"
    "(it is FULLFLASH without --in-place, or exists without --force), nothing written.\n",
    &loadAndImport,
};

}  // namespace cli
