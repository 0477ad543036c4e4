// The records of sorvane-cli's export and import: the editor's Save All and
// Load All with a save of the patched copy (code in export_import.cpp,
// shared with the editor's tests). They run from the picture module; the
// program lists them in its help, the module names them in its messages.
#pragma once

#include "cli/common/command.h"
#include "cli/common/picturemodule.h"

namespace cli {

inline constexpr Command kExportCommand = {
    "export",
    "[--force] FULLFLASH DETECTFILE FOLDER",
    "Search every element, then write each picture into FOLDER as a bitmap.",
    "Searches all elements of DETECTFILE in FULLFLASH, then writes <n>.bmp for every\n"
    "element row n that was searched and a copy of the detect file as erkennfile.txt.\n"
    "  --force  replace the files of an earlier export (without it, an export that\n"
    "           would replace a file is refused, naming the files, and writes\n"
    "           nothing)\n"
    "FOLDER is made when it is missing, but not the folders above it.\n"
    "The status texts go to standard error, one per line.\n"
    "Exit status: 0 written; 1 failed (a file could not be read or written, a missing\n"
    "parent folder); 2 wrong usage, or files that would be replaced without --force.\n",
    &runInPictureModule,
};

inline constexpr Command kImportCommand = {
    "import",
    "[--in-place] [--force] FULLFLASH DETECTFILE FOLDER OUTFILE",
    "Search, read the bitmaps of FOLDER, and save a patched copy as OUTFILE.",
    "Searches all elements, replaces each element's picture by FOLDER/<n>.bmp,\n"
    "then writes OUTFILE as a copy of FULLFLASH with every found picture at its\n"
    "offset, and the companion detect file OUTFILE_<n>.txt. The status texts go to\n"
    "standard error, the message of the save to standard output.\n"
    "  --in-place  allow OUTFILE to name FULLFLASH itself (also through ./, a\n"
    "              symbolic or a hard link); the patched image then replaces it,\n"
    "              no backup is left\n"
    "  --force     allow an existing OUTFILE to be replaced\n"
    "\n"
    "A missing bitmap leaves its picture as it was (\"error, file not found.\").\n"
    "A bitmap that is there but cannot be taken (another size: \"error, wrong\n"
    "size.\"; a folder, a FIFO, no right to read it, not a picture) is named with\n"
    "the reason on standard error, and OUTFILE is not written. A FULLFLASH of\n"
    "0 bytes is refused; one of another size than 4 or 6 MiB gets a warning on\n"
    "standard error.\n"
    "Exit status: 0 saved; 1 failed (a file could not be read or written, a\n"
    "bitmap was refused, an empty FULLFLASH), OUTFILE unchanged; 2 wrong usage,\n"
    "or OUTFILE refused (it is FULLFLASH without --in-place, or exists without\n"
    "--force), nothing written.\n",
    &runInPictureModule,
};

}  // namespace cli
