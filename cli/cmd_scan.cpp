// sorvane-cli scan: the editor's element search over a fullflash, printed as
// one line per element row and, last, the status line the editor would show.

#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/common/inputs.h"
#include "cli/common/jsonwriter.h"
#include "core/elementsearch.h"
#include "core/flashfile.h"
#include "core/labeltext.h"
#include "core/mathconv.h"
#include "core/nearsearch.h"

namespace cli {

extern const Command kScanCommand;

namespace {

// The offset of a found text "0x" + hex; nothing for "no" and the like.
std::optional<uint64_t> offsetOf(const std::string& found) {
  if (found.rfind("0x", 0) != 0) return std::nullopt;
  uint64_t value = 0;
  const char* end = found.data() + found.size();
  const auto [at, error] = std::from_chars(found.data() + 2, end, value, 16);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// The threads the near search may take: the processors this process may run
// on (taskset narrows them), at most four.
unsigned nearThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(cores, 1, 4));
}

constexpr std::array<std::string_view, 4> kFlags = {"--single", "--invers", "--json", "--near"};

std::vector<int> elementRowsOf(const core::NodeTree& tree) {
  std::vector<int> rows;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    if (tree.node(pos).picture != core::kPictureGroup) rows.push_back(pos);
  }
  return rows;
}

// What the search found, as scan prints it.
struct Scanned {
  const core::ElementTable& table;
  const core::NodeTree& tree;
  std::vector<int> elementRows;
  bool near = false;  // --near: the near matches are printed
  core::NearMatches nearMatches;
  std::string status;  // the status line's text

  const std::optional<core::NearMatch>& nearOf(int row) const {
    static const std::optional<core::NearMatch> kNone;
    return static_cast<size_t>(row) < nearMatches.size() ? nearMatches[static_cast<size_t>(row)]
                                                         : kNone;
  }
};

std::string asJson(const Scanned& scanned) {
  core::JsonWriter doc;
  doc.beginObject().key("elements").beginArray();
  for (int row : scanned.elementRows) {
    const std::string& found = scanned.table.row(row).strGefunden;
    doc.newline().beginObject();
    doc.key("row").number(int64_t{row});
    doc.key("label").string(core::labelText(scanned.tree.node(row).text));
    const std::optional<uint64_t> offset = offsetOf(found);
    if (scanned.near) {
      doc.key("found").boolean(offset.has_value());
    } else {
      doc.key("found").string(found);
    }
    doc.key("offset");
    if (offset) {
      doc.number(*offset).key("offsetHex").string(found);
    } else {
      doc.null().key("offsetHex").null();
    }
    if (scanned.near) {
      doc.key("near");
      if (const std::optional<core::NearMatch>& match = scanned.nearOf(row)) {
        doc.beginObject().key("offset").number(match->offset);
        doc.key("offsetHex").string(core::hexOffset(match->offset));
        doc.key("bits").number(int64_t{match->bits}).endObject();
      } else {
        doc.null();
      }
    }
    doc.endObject();
  }
  doc.newline().endArray().key("status").string(scanned.status).endObject().newline();
  return doc.take();
}

std::string asLines(const Scanned& scanned) {
  std::string out;
  out.reserve(scanned.elementRows.size() * 32 + 64);
  for (int row : scanned.elementRows) {
    out.append(std::to_string(row)).push_back('\t');
    out.append(core::labelColumn(scanned.tree.node(row).text)).push_back('\t');
    if (const std::optional<core::NearMatch>& match = scanned.nearOf(row)) {
      out.append("near ").append(core::hexOffset(match->offset)).push_back(' ');
      out.append(std::to_string(match->bits)).push_back('\n');
    } else {
      out.append(scanned.table.row(row).strGefunden).push_back('\n');
    }
  }
  out.append(scanned.status).push_back('\n');
  return out;
}

int runScan(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<ParsedArgs> parsedArgs = parseArgs(args, kFlags);
  if (!parsedArgs.ok()) return usageError(kScanCommand, parsedArgs.status().message());
  const ParsedArgs& parsed = *parsedArgs;
  const bool single = parsed.has("--single");
  const bool invers = parsed.has("--invers");
  const bool near = parsed.has("--near");
  if (invers && !single) return usageError(kScanCommand, "--invers needs --single");
  if (parsed.operands.size() != 2) {
    return usageError(kScanCommand, "expects FULLFLASH and DETECTFILE");
  }
  const std::string flash(parsed.operands[0]);
  const std::string detect(parsed.operands[1]);
  // The fullflash is mapped, not read as a stream.
  if (flash == "-") return usageError(kScanCommand, "FULLFLASH cannot be standard input");

  core::ElementTable table;
  core::NodeTree tree;
  const DetectLoad load = loadDetectFile(detect, core::DetectVariant::Editor, table, tree);
  if (core::notOpened(load.result)) return load.exitCode;
  if (!load.result.ok()) {
    printDetectError(detect, load.result);
    return kExitFailed;
  }
  // The window would search anyway and mark everything "no"; a script is
  // better served by being told that the fullflash is the problem.
  if (!checkReadable(flash)) return kExitFailed;

  // Taken before the search: the search of all elements clears boolElement
  // of the rows it did not find, but they are still element rows to report.
  Scanned scanned{table, tree, elementRowsOf(tree), near, {}, {}};

  core::TextStatusLine status;
  const core::SearchResult summary = single
                                         ? core::SearchElements(table, tree, flash, invers, status)
                                         : core::MultiSearchElements(table, tree, flash, status);

  // Near matches of the rows left "no", in the same mapping of the file.
  core::Status nearFailure;
  if (near && summary) {
    core::Result<core::NearMatches> found =
        core::NearSearchElements(table, tree, flash, core::kNearShareDefault, {}, nearThreads());
    if (found) {
      scanned.nearMatches = std::move(found).value();
    } else {
      nearFailure = found.status();
    }
  }
  scanned.status = status.text();

  // Written in one go, like the editor's status line after the search.
  if (!writeOut(parsed.has("--json") ? asJson(scanned) : asLines(scanned))) return kExitFailed;
  if (!summary) return printError(summary.status().message());
  if (!nearFailure.ok()) return printError(nearFailure.message());
  if (summary->cancelled) return printError("the search ended early");
  return kExitOk;
}

}  // namespace

const Command kScanCommand = {
    "scan",
    "[--single [--invers]] [--near] [--json] FULLFLASH DETECTFILE",
    "Search a fullflash for every element of a detect file, as the editor does.",
    "  --single   search one element after the other (SearchElements) instead of all\n"
    "             elements in one pass (MultiSearchElements)\n"
    "  --invers   with --single: search an element that is not found again inverted\n"
    "  --near     for an element not found: its near match, the place where at most a\n"
    "             tenth of its bytes differ (elements of 8 bytes or more), fewest\n"
    "             differing bits first; its found column reads near 0xOFFSET BITS\n"
    "  --json     print one JSON document instead of the lines:\n"
    "             {\"elements\": [{\"row\", \"label\", \"found\", \"offset\",\n"
    "             \"offsetHex\"}, ...], \"status\"}, offset a number and offsetHex\n"
    "             \"0x\" + hex (both null when not found); with --near found is true\n"
    "             or false, and \"near\" is {\"offset\", \"offsetHex\", \"bits\"} or null\n"
    "DETECTFILE may be - for standard input (FULLFLASH may not).\n"
    "\n"
    "Lines: <row> <label> <found>, found being \"0x\" + offset, \"no\" or\n"
    "\"not searched yet\"; labels as list prints them;\n"
    "the last line is the status text, for example: searching elements...ok (12/30)\n",
    &runScan,
};

}  // namespace cli
