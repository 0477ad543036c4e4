// quendal-cli find-pictures: the regions of a fullflash that look like
// pictures, without those that hold a known element.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/cliargs.h"
#include "cli/common/jsonwriter.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/posixfile.h"
#include "finder/scan.h"
#include "search/cli/quendal_cli.h"
#include "search/knownranges.h"

namespace quendal::cli {
namespace {

constexpr std::array<core::CliOption, 2> kFindPicturesOptions = {{
    {"--detect", true},
    {"--json", false},
}};

int runFindPictures(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<core::ParsedArgs> parsed = core::parseArgs(args, kFindPicturesOptions);
  if (!parsed.ok()) return usageError(kFindPicturesCommand, parsed.status().message());
  if (parsed->operands.size() != 1) return usageError(kFindPicturesCommand, "expects FULLFLASH");
  const std::string flash(parsed->operands[0]);
  if (flash == "-") return usageError(kFindPicturesCommand, "FULLFLASH cannot be standard input");
  if (!checkReadable(flash)) return kExitFailed;
  std::vector<finder::ByteRange> exclude;
  if (parsed->has("--detect")) {
    const core::Result<std::vector<core::KnownRange>> known =
        knownRanges(std::string(parsed->value("--detect")), flash);
    if (!known.ok()) return kExitFailed;
    for (const core::KnownRange& range : *known)
      exclude.push_back({range.offset, range.offset + range.length});
  }
  core::MappedFile file;
  if (!openFullflash(flash, file)) return kExitFailed;
  const core::Result<std::vector<finder::Region>> regions =
      finder::findPictures(file.bytes(), exclude);
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return printError(unchanged.message());
  }
  if (!regions.ok()) return printError(regions.status().message());
  std::string out;
  if (parsed->has("--json")) {
    core::JsonWriter doc;
    doc.beginObject().key("regions").beginArray();
    for (const finder::Region& r : *regions) {
      doc.newline().beginObject();
      doc.key("offset").number(r.offset).key("offsetHex").string(core::hexOffset(r.offset));
      doc.key("width").number(int64_t{r.width}).key("rows").number(int64_t{r.rows});
      doc.key("score").number(r.score, 3).endObject();
    }
    doc.newline().endArray().endObject().newline();
    out = doc.take();
  } else {
    char line[64];
    for (const finder::Region& r : *regions) {
      const int n = std::snprintf(line, sizeof line, "\t%d\t%d\t%.3f\n", r.width, r.rows, r.score);
      out += core::hexOffset(r.offset);
      if (n > 0) out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
    }
  }
  return writeOut(out) ? kExitOk : kExitFailed;
}

}  // namespace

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
    &runFindPictures,
};

}  // namespace quendal::cli
