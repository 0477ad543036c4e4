// sorvane-cli export / import: the editor's Save All and Load All with a save
// of the patched copy, run from the command line (code in export_import.cpp,
// shared with the editor's tests).

#include "cli.h"
#include "export_import.h"

namespace cli {

extern const Subcommand kExportCommand;
extern const Subcommand kImportCommand;

const Subcommand kExportCommand = {
    "export",
    "FULLFLASH DETECTFILE FOLDER",
    "Search every element, then write each found picture into FOLDER as a numbered bitmap.",
    "Searches all elements of DETECTFILE in FULLFLASH, then writes <n>.bmp for every\n"
    "element row n that was searched and a copy of the detect file as erkennfile.txt.\n"
    "Prints the status texts one per line.\n",
    &runExport,
};

const Subcommand kImportCommand = {
    "import",
    "FULLFLASH DETECTFILE FOLDER OUTFILE",
    "Search, read the numbered bitmaps of FOLDER, and save a patched copy as OUTFILE.",
    "Searches all elements, replaces each element's picture by FOLDER/<n>.bmp (a bitmap of\n"
    "another size is refused: \"error, wrong size.\"), then writes OUTFILE as a copy of\n"
    "FULLFLASH with every found picture at its offset, and the companion detect file\n"
    "OUTFILE_<n>.txt. An existing OUTFILE is replaced. Exit 1 when the save failed.\n",
    &runImport,
};

}  // namespace cli
