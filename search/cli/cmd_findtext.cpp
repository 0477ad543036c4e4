// quendal-cli findtext: a text searched under every shift of its character
// codes, as the window's text search does; with --all every hit of every
// shift.

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/common/cliargs.h"
#include "cli/common/jsonwriter.h"
#include "core/flashfile.h"
#include "core/labeltext.h"
#include "core/mathconv.h"
#include "search/cli/quendal_cli.h"
#include "search/numbercodes.h"
#include "search/textsearch.h"
#include "search/textshifts.h"

namespace quendal::cli {
namespace {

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
  if (!openFullflash(flash, file)) return kExitFailed;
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

}  // namespace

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
    &runFindText,
};

}  // namespace quendal::cli
