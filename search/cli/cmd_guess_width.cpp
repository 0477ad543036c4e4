// quendal-cli guess-width: the row widths that make a run of bytes look
// most like a picture.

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
#include "finder/widthguess.h"
#include "search/cli/quendal_cli.h"

namespace quendal::cli {
namespace {

constexpr int kMaxGuessBytes = 1 << 20;

constexpr std::array<core::CliOption, 3> kGuessWidthOptions = {{
    {"--offset", true},
    {"--bytes", true},
    {"--json", false},
}};

int runGuessWidth(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<core::ParsedArgs> parsed = core::parseArgs(args, kGuessWidthOptions);
  if (!parsed.ok()) return usageError(kGuessWidthCommand, parsed.status().message());
  if (parsed->operands.size() != 1) return usageError(kGuessWidthCommand, "expects FULLFLASH");
  const std::string flash(parsed->operands[0]);
  if (flash == "-") return usageError(kGuessWidthCommand, "FULLFLASH cannot be standard input");
  if (!parsed->has("--offset")) return usageError(kGuessWidthCommand, "needs --offset HEX");
  if (!parsed->has("--bytes")) return usageError(kGuessWidthCommand, "needs --bytes N");
  // Any offset a file can have: past 2 GiB too.
  const std::optional<uint64_t> start =
      core::readNumber(parsed->value("--offset"), 16, 0, uint64_t{INT64_MAX});
  if (!start) {
    return usageError(kGuessWidthCommand,
                      "The offset must be a hexadecimal number from 0 to 7FFFFFFFFFFFFFFF.");
  }
  const std::optional<uint64_t> bytes =
      core::readNumber(parsed->value("--bytes"), 10, 1, static_cast<uint64_t>(kMaxGuessBytes));
  if (!bytes) {
    return usageError(kGuessWidthCommand, "the number of bytes must be a whole number from 1 to " +
                                              std::to_string(kMaxGuessBytes));
  }

  core::MappedFile file;
  if (!openFullflash(flash, file)) return kExitFailed;
  const uint64_t from = *start;
  if (from >= file.size()) {
    return printFileError(flash, "the offset " + core::hexOffset(from) + " lies beyond its end (" +
                                     std::to_string(file.size()) + " bytes)");
  }
  const auto length = static_cast<size_t>(std::min<uint64_t>(*bytes, file.size() - from));
  const std::vector<finder::WidthScore> widths =
      finder::guessWidth(file.bytes().subspan(static_cast<size_t>(from), length), 5);
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return printError(unchanged.message());
  }
  if (widths.empty()) printError("no width looks like a picture");
  std::string out;
  if (parsed->has("--json")) {
    core::JsonWriter doc;
    doc.beginObject().key("widths").beginArray();
    for (const finder::WidthScore& w : widths) {
      doc.newline().beginObject().key("width").number(int64_t{w.width});
      doc.key("score").number(w.score, 3).endObject();
    }
    doc.newline().endArray().endObject().newline();
    out = doc.take();
  } else {
    char line[64];
    for (const finder::WidthScore& w : widths) {
      const int n = std::snprintf(line, sizeof line, "%d\t%.3f\n", w.width, w.score);
      if (n > 0) out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
    }
  }
  return writeOut(out) ? kExitOk : kExitFailed;
}

}  // namespace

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
    &runGuessWidth,
};

}  // namespace quendal::cli
