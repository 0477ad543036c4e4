/*
 * Holds the texts of the commands' help and the helpers through which commands report errors and
 * write output. The command records are plain data that overview() and helpText() join into help,
 * both through usageLine() and indented(). The error helpers return the exit code that belongs to
 * their message, so a caller can print and return in one statement. knownRanges() reads a detect
 * file, maps the fullflash, looks the elements up in it and writes its own error messages, so its
 * callers only pass the failure on.
 */
#include <cerrno>
#include <cstdio>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "core/posixfile.h"
#include "search/quendal_cli.h"

namespace quendal::cli {

// A record's texts differ in how they end: the summary has no final line break because indented()
// adds one, while the details bring their own because helpText() adds none. The ranges named here
// are those that runStrip checks, so both have to change together; its default for --rows comes
// from kStripHeight.
const Command kStripCommand = {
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
};

const Command kFindTextCommand = {
    "findtext",
    "[--all] [--json] FULLFLASH TEXT",
    "searches TEXT under every shift of its character codes from -97 to +133;\n"
    "--all prints every hit as 0xOFFSET<TAB>SHIFT",
    "  --all    every hit of every shift, by offset, printed as they are found\n"
    "  --json   print one JSON document instead of the lines:\n"
    "           {\"shifts\": [{\"shift\", \"hex\", \"result\", \"offset\", \"offsetHex\"}, ...]},\n"
    "           with --all {\"hits\": [{\"offset\", \"offsetHex\", \"shift\"}, ...], \"more\"};\n"
    "           offset a number, offsetHex \"0x\" + hex\n"
    "\n"
    "Lines: SHIFT<TAB>HEX<TAB>RESULT for the first hit of each shift that has one,\n"
    "RESULT being \"ja, Offset 0x\" + hex; with --all 0xOFFSET<TAB>SHIFT.\n"
    "TEXT is searched as its Latin-1 codes: a TEXT with a character outside\n"
    "U+0000 to U+00FF is refused (exit 2). With --all, a FULLFLASH that changes\n"
    "while it is searched ends the list with exit 1.\n"
    "A TEXT that begins with - follows --; FULLFLASH --all alone searches the\n"
    "text --all.\n",
};

const Command kBmp2HexCommand = {
    "bmp2hex",
    "IMAGEFILE",
    "prints the picture's bytes as hex, then their count",
    "IMAGEFILE may be - for standard input.\n",
};

const Command kGuessWidthCommand = {
    "guess-width",
    "[--json] FULLFLASH --offset HEX --bytes N",
    "ranks the row widths 1 to 64 of N bytes from OFFSET on by how much\n"
    "they look like a picture; prints up to five WIDTH<TAB>SCORE, best first",
    "  --offset HEX   the first byte, in hex\n"
    "  --bytes N      how many bytes to look at, 1 to 1048576 (cut at the end of\n"
    "                 the file)\n"
    "  --json         print one JSON document instead of the lines:\n"
    "                 {\"widths\": [{\"width\", \"score\"}, ...]}\n"
    "SCORE: the bits a byte that the width's best run of bytes codes shorter as a\n"
    "picture than as code, data or text.\n",
};

const Command kFindPicturesCommand = {
    "find-pictures",
    "[--json] FULLFLASH [--detect DETECTFILE]",
    "lists the regions that look like pictures, best first, as\n"
    "0xOFFSET<TAB>WIDTH<TAB>ROWS<TAB>SCORE; with --detect without those\n"
    "that hold an element of DETECTFILE",
    "  --detect DETECTFILE  leave out the regions that hold an element of DETECTFILE\n"
    "                       found in FULLFLASH\n"
    "  --json               print one JSON document instead of the lines:\n"
    "                       {\"regions\": [{\"offset\", \"offsetHex\", \"width\", \"rows\",\n"
    "                       \"score\"}, ...]}, offset a number, offsetHex \"0x\" + hex\n"
    "SCORE: the bits a byte that the region codes shorter as a picture than as\n"
    "code, data or text.\n"
    "DETECTFILE may be - for standard input (FULLFLASH may not).\n",
};

// The size stands in the header as well, so a further command needs both changed. A size larger
// than the list would leave null pointers at its end, which overview() would dereference.
const Command* const kCommands[5] = {&kStripCommand, &kFindTextCommand, &kBmp2HexCommand,
                                     &kGuessWidthCommand, &kFindPicturesCommand};

namespace {

// The summary's lines, each indented by six blanks.
std::string indented(std::string_view text) {
  // The first line gets its blanks here and each later one after its line break, so "a\nb" becomes
  // two lines of six blanks and a letter. A text that ended in a line break would gain a last line
  // of blanks only.
  std::string out = "      ";
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += "      ";
  }
  return out + "\n";
}

// Returned without a line break, since both callers add their own. A synopsis of two lines keeps
// its break and its own leading blanks, as strip's does.
std::string usageLine(const Command& command) {
  return std::string(kProgram) + " " + std::string(command.name) + " " +
         std::string(command.synopsis);
}

}  // namespace

std::string overview() {
  std::string text = "Usage: " + std::string(kProgram) + " COMMAND [ARGS...]\n\nCommands:\n";
  for (const Command* command : kCommands) {
    // The summary follows its usage line directly because indented() already ends it with a line
    // break.
    text += "  " + usageLine(*command) + "\n" + indented(command->summary);
  }
  text += "\n" + std::string(kProgram) + " COMMAND --help shows the options of a command,\n" +
          std::string(kProgram) +
          " --version the version.\n"
          "Options may stand before or after the arguments; -- ends them. A file of - is\n"
          "read from standard input (bmp2hex's IMAGEFILE, the DETECTFILE of strip and\n"
          "find-pictures). --json (findtext, guess-width, find-pictures) prints one\n"
          "JSON document instead of the lines. Every number is written whole, in the\n"
          "base its help names, without a sign.\n"
          "Exit status: 0 done, 1 the job failed, 2 wrong usage. Messages go to\n"
          "standard error.\n";
  return text;
}

std::string helpText(const Command& command) {
  std::string text = "Usage: " + usageLine(command) + "\n" + indented(command.summary);
  // A blank line sets the details off from the summary; a command without details ends after the
  // summary, with no blank line left over.
  if (!command.details.empty()) text += "\n" + std::string(command.details);
  return text;
}

int usageError(const Command& command, std::string_view message) {
  return core::printUsageError(kProgram, command.name, message);
}

int printError(std::string_view message) {
  // The line is put together first and written by its length in one call, so a zero byte in the
  // message would not cut it short.
  const std::string text = std::string(kProgram) + ": " + core::terminalText(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitFailed;
}

int printFileError(std::string_view file, std::string_view reason) {
  // Nothing is added to what fileMessage returns, so the program's name, the file and the line's
  // end all have to come from there.
  const std::string text = core::fileMessage(kProgram, file, reason);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitFailed;
}

bool writeOut(std::string_view text) { return core::writeOutput(kProgram, text); }

std::vector<std::string_view> commandArgs(int argc, char** argv) {
  // With argc 0, argv + 1 would lie behind argv + argc and the range would run backwards, hence
  // the test. For {"strip", "ff.bin", "--width", "2"} the result holds the last three. The views
  // point into argv and must not outlive it.
  return argc > 1 ? std::vector<std::string_view>(argv + 1, argv + argc)
                  : std::vector<std::string_view>();
}

core::Result<std::vector<core::KnownRange>> knownRanges(const std::string& detectFile,
                                                        const std::string& fullflash) {
  core::ElementTable table;
  core::NodeTree tree;
  core::Status read;
  // Both branches fill the same table and tree and leave their outcome in read, so parse errors
  // are handled once, below. A failure to get at the bytes returns at once, before there is
  // anything to parse.
  if (detectFile == "-") {
    const core::Result<std::string> bytes = core::readStandardInput();
    if (!bytes.ok()) {
      printFileError(detectFile, bytes.status().message());
      return bytes.status();
    }
    read = core::parseDetectFile(*bytes, core::DetectVariant::SearchProgram, table, tree);
  } else {
    // Looked at before it is opened: a FIFO is refused, not waited for.
    if (const std::string why = core::unreadableReason(detectFile); !why.empty()) {
      printFileError(detectFile, why);
      return core::Status::Error(why);
    }
    read = core::readDetectFile(detectFile, core::DetectVariant::SearchProgram, table, tree);
  }
  if (!read.ok()) {
    printFileError(detectFile, read.message());
    return read;
  }
  // The fullflash is opened only after the detect file has been read, so when both are bad the
  // message is about the detect file.
  core::MappedFile file;
  if (core::Status opened = file.open(fullflash); !opened.ok()) {
    printFileError(fullflash, opened.message());
    return opened;
  }
  // The variant has to be the one the detect file was parsed with above.
  std::vector<core::KnownRange> ranges =
      core::knownElementRanges(table, tree, core::DetectVariant::SearchProgram, file.bytes());
  // The file is mapped, not copied, so another process can change it during the lookup. Ranges
  // found in such a file are dropped, which is why this check comes after the lookup and before
  // the return.
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    printError(unchanged.message());
    return unchanged;
  }
  return ranges;
}

}  // namespace quendal::cli
