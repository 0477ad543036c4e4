// quendal-cli: the search program's jobs without its window, for scripts.
// The commands and their help are in quendal_cli_common.cpp; findtext,
// guess-width and find-pictures run here, free of Qt; strip and bmp2hex need
// the image code and run from libquendal-cli-pictures.so
// (quendal_cli_pictures.cpp), loaded only when one of them is asked for.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/common/cliargs.h"
#include "cli/common/jsonwriter.h"
#include "cli/common/moduleload.h"
#include "core/flashfile.h"
#include "core/labeltext.h"
#include "core/mathconv.h"
#include "core/posixfile.h"
#include "finder/scan.h"
#include "finder/widthguess.h"
#include "search/knownranges.h"
#include "search/numbercodes.h"
#include "search/quendal_cli.h"
#include "search/textsearch.h"
#include "search/textshifts.h"

namespace quendal::cli {
namespace {

// Opens the fullflash for a search, or says why it cannot be read.
bool openFlash(const std::string& path, core::MappedFile& file) {
  // Looked at before it is opened: a FIFO is refused, not waited for.
  if (const std::string why = core::unreadableReason(path); !why.empty()) {
    printFileError(path, why);
    return false;
  }
  if (core::Status opened = file.open(path); !opened.ok()) {
    printFileError(path, opened.message());
    return false;
  }
  return true;
}

// findtext --all: every hit of every shift, in file order, written out as
// they are found (a buffer at a time), so that neither the count of hits
// nor the memory has a limit. False once the output failed (said then).
class HitPrinter {
 public:
  explicit HitPrinter(bool json) : json_(json) {
    if (json_) doc_.beginObject().key("hits").beginArray();
  }
  bool add(const TextHit& hit) {
    if (json_) {
      doc_.newline().beginObject();
      doc_.key("offset").number(hit.offset).key("offsetHex").string(core::hexOffset(hit.offset));
      doc_.key("shift").number(int64_t{hit.shift}).endObject();
      if (doc_.text().size() >= kBuffer) return flush();
    } else {
      out_ += core::hexOffset(hit.offset);
      out_.push_back('\t');
      out_ += std::to_string(hit.shift);
      out_.push_back('\n');
      if (out_.size() >= kBuffer) return flush();
    }
    return true;
  }
  // The end of the list: the rest of the buffer, and the JSON document's end.
  bool finish() {
    // "more" stays in the document for the scripts that read it: with every
    // hit printed there never are more.
    if (json_) doc_.newline().endArray().key("more").boolean(false).endObject().newline();
    return flush();
  }

 private:
  static constexpr size_t kBuffer = 1 << 16;
  bool flush() {
    const std::string text = json_ ? doc_.take() : std::exchange(out_, std::string());
    return text.empty() || writeOut(text);
  }
  bool json_;
  core::JsonWriter doc_;
  std::string out_;
};

int printAllHits(std::string_view codes, const core::MappedFile& file, bool json) {
  HitPrinter printer(json);
  bool written = true;
  forEachTextHit(codes, file.bytes(), [&](const TextHit& hit) {
    written = printer.add(hit);
    return written;
  });
  if (!written) return kExitFailed;
  // Hits in a file that changed meanwhile may be wrong: the list is not
  // finished, and the status says so.
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return printError(unchanged.message());
  }
  return printer.finish() ? kExitOk : kExitFailed;
}

// Whether findtext can take the text: well-formed UTF-8 of characters that
// have a code of one byte (U+0000 to U+00FF), which is what the search
// compares. A leading byte order mark is dropped, as the codes drop it.
bool takesText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!core::isUtf8(text)) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Lead bytes 0xC2 and 0xC3 begin U+0080 to U+00FF; any other lead
    // begins a character beyond them.
    return byte < 0xC0 || byte == 0xC2 || byte == 0xC3;
  });
}

constexpr std::array<std::string_view, 2> kFindTextFlags = {"--all", "--json"};

int runFindText(int argc, char** argv) {
  std::vector<std::string_view> args = commandArgs(argc, argv);
  // FULLFLASH --all alone: the text "--all", as it always was.
  if (args.size() == 2 && args[1] == "--all") args.insert(args.begin() + 1, "--");
  const core::Result<core::ParsedArgs> parsed = core::parseArgs(args, kFindTextFlags);
  if (!parsed.ok()) return usageError(kFindTextCommand, parsed.status().message());
  if (parsed->operands.size() != 2) {
    return usageError(kFindTextCommand, "expects FULLFLASH and TEXT");
  }
  const std::string flash(parsed->operands[0]);
  if (flash == "-") return usageError(kFindTextCommand, "FULLFLASH cannot be standard input");
  // A character without a one-byte code would be searched as "?".
  if (!takesText(parsed->operands[1])) {
    return usageError(kFindTextCommand,
                      "TEXT holds a character outside U+0000 to U+00FF (Latin-1), which the search "
                      "cannot take");
  }
  // The text's characters as the window takes them typed.
  const std::string codes = latin1Codes(parsed->operands[1]);
  const bool json = parsed->has("--json");
  core::MappedFile file;
  if (!openFlash(flash, file)) return kExitFailed;
  if (parsed->has("--all")) return printAllHits(codes, file, json);
  const std::vector<Candidate> candidates = makeCandidates(codes);
  const std::vector<std::string> results = searchCandidates(candidates, file.bytes());
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return printError(unchanged.message());
  }
  std::string out;
  core::JsonWriter doc;
  if (json) doc.beginObject().key("shifts").beginArray();
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (results[i] == kResultNotFound) continue;
    if (!json) {
      out +=
          std::to_string(candidates[i].shift) + "\t" + candidates[i].hex + "\t" + results[i] + "\n";
      continue;
    }
    doc.newline().beginObject();
    doc.key("shift").number(int64_t{candidates[i].shift});
    doc.key("hex").string(candidates[i].hex).key("result").string(results[i]);
    // Every result printed is "ja, Offset 0x" + hex.
    const std::string hex = results[i].substr(kFoundPrefix.size());
    uint64_t offset = 0;
    (void)std::from_chars(hex.data(), hex.data() + hex.size(), offset, 16);
    doc.key("offset").number(offset);
    doc.key("offsetHex").string("0x" + hex).endObject();
  }
  if (json) {
    doc.newline().endArray().endObject().newline();
    out = doc.take();
  }
  return writeOut(out) ? kExitOk : kExitFailed;
}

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
  if (!openFlash(flash, file)) return kExitFailed;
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
  if (const std::string why = core::unreadableReason(flash); !why.empty()) {
    return printFileError(flash, why);
  }
  std::vector<finder::ByteRange> exclude;
  if (parsed->has("--detect")) {
    const core::Result<std::vector<core::KnownRange>> known =
        knownRanges(std::string(parsed->value("--detect")), flash);
    if (!known.ok()) return kExitFailed;
    for (const core::KnownRange& range : *known)
      exclude.push_back({range.offset, range.offset + range.length});
  }
  core::MappedFile file;
  if (!openFlash(flash, file)) return kExitFailed;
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

int runPictureJob(PictureJob job, int argc, char** argv) {
  // Beside the program in the build tree; below the library folder once
  // installed (QUENDAL_PICTURE_LIBDIR is that folder relative to the
  // program's).
  const core::Result<void*> entry =
      core::loadModuleEntry(kPictureLibrary, QUENDAL_PICTURE_LIBDIR, kPictureEntry);
  if (!entry.ok()) {
    return printError("cannot load the picture code: " + entry.status().message());
  }
  using Entry = int (*)(int, int, char**);
  return reinterpret_cast<Entry>(*entry)(static_cast<int>(job), argc, argv);
}

int runStripJob(int argc, char** argv) { return runPictureJob(kStripJob, argc, argv); }
int runBmp2HexJob(int argc, char** argv) { return runPictureJob(kBmp2HexJob, argc, argv); }

struct Runner {
  const Command* command;
  int (*run)(int argc, char** argv);
};

const Runner kRunners[] = {
    {&kStripCommand, &runStripJob},
    {&kFindTextCommand, &runFindText},
    {&kBmp2HexCommand, &runBmp2HexJob},
    {&kGuessWidthCommand, &runGuessWidth},
    {&kFindPicturesCommand, &runFindPictures},
};

// argv[0] is the first argument after the program's name.
int dispatch(int argc, char** argv) {
  std::vector<std::string_view> names;
  for (const Runner& runner : kRunners) names.push_back(runner.command->name);
  if (!core::moveCommandFirst(argc, argv, names))
    return core::printUsageError(kProgram, {}, "unknown option '" + std::string(argv[0]) + "'");
  const std::vector<std::string_view> args(argv, argv + argc);
  if (const std::optional<int> done =
          core::runProgramArguments(args, kProgram, SORVANE_VERSION, overview))
    return *done;
  const std::string_view name = args.front();
  for (const Runner& runner : kRunners) {
    if (runner.command->name != name) continue;
    if (core::wantsHelp(std::span(args).subspan(1))) {
      return writeOut(helpText(*runner.command)) ? kExitOk : kExitFailed;
    }
    return runner.run(argc, argv);
  }
  return core::printUsageError(kProgram, {}, "unknown command '" + std::string(name) + "'");
}

}  // namespace
}  // namespace quendal::cli

int main(int argc, char** argv) {
  try {
    return argc > 0 ? quendal::cli::dispatch(argc - 1, argv + 1) : quendal::cli::dispatch(0, argv);
  } catch (const std::bad_alloc&) {
    quendal::cli::printError("out of memory");
  } catch (const std::exception& e) {
    quendal::cli::printError(std::string("internal error: ") + e.what());
  }
  return quendal::cli::kExitFailed;
}
