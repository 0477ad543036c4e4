// The records of quendal-cli's picture commands, strip and bmp2hex: they run
// from the picture module (cmd_strip.cpp and cmd_bmp2hex.cpp are built into
// it); the program lists them in its help, the module names them in its
// messages.
#pragma once

#include "cli/common/picturemodule.h"
#include "search/cli/quendal_cli.h"

namespace quendal::cli {

inline constexpr Command kStripCommand = {
    "strip",
    "FULLFLASH --width N [--offset OFFSET] [--rows R]\n"
    "                   [--zoom Z] [--mark DETECTFILE] --out FILE.png",
    "draws R rows (572 unless given) of N bytes each from the hex OFFSET on;\n"
    "--zoom Z (1 to 16) draws every pixel as a Z x Z block, --mark tints the\n"
    "bytes of the elements of DETECTFILE that are found in FULLFLASH",
    "  --width N          the row width in bytes, 1 to 32767\n"
    "  --offset OFFSET    the first byte, in hex (0 unless given)\n"
    "  --rows R           the number of rows, 1 to 32767 (572 unless given)\n"
    "  --zoom Z           every pixel as a Z x Z block, Z from 1 to 16\n"
    "  --mark DETECTFILE  the bytes of DETECTFILE's elements found in FULLFLASH\n"
    "                     tinted: 1 bits dark blue, 0 bits pale blue\n"
    "  --out FILE.png     the picture to write (replaced only once complete)\n"
    "DETECTFILE may be - for standard input (FULLFLASH may not).\n",
    &::cli::runInPictureModule,
};

inline constexpr Command kBmp2HexCommand = {
    "bmp2hex",
    "IMAGEFILE",
    "prints the picture's bytes as hex, then their count",
    "IMAGEFILE may be - for standard input.\n",
    &::cli::runInPictureModule,
};

}  // namespace quendal::cli
