// sorvane-cli scan: the editor's element search over a fullflash, printed as
// one line per element row and, last, the status line the editor would show.

#include <array>
#include <string>
#include <vector>

#include "cli.h"
#include "elementsearch.h"
#include "flashfile.h"
#include "labeltext.h"

namespace cli {

extern const Subcommand kScanCommand;

namespace {

constexpr std::array<std::string_view, 2> kFlags = {"--single", "--invers"};

int runScan(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const core::Result<ParsedArgs> parsedArgs = parseArgs(args, kFlags);
  if (!parsedArgs.ok()) return usageError(kScanCommand, parsedArgs.status().message());
  const ParsedArgs& parsed = *parsedArgs;
  const bool single = parsed.has("--single");
  const bool invers = parsed.has("--invers");
  if (invers && !single) return usageError(kScanCommand, "--invers needs --single");
  if (parsed.operands.size() != 2) {
    return usageError(kScanCommand, "expects FULLFLASH and DETECTFILE");
  }
  const std::string flash(parsed.operands[0]);
  const std::string detect(parsed.operands[1]);

  core::ElementTable table;
  core::NodeTree tree;
  const DetectLoad load = loadDetectFile(detect, core::DetectVariant::Editor, table, tree);
  if (core::notOpened(load.result)) return load.exitCode;
  if (!load.result.ok()) {
    printDetectError(load.result);
    return kExitFailed;
  }
  // The window would search anyway and mark everything "no"; a script is
  // better served by being told that the fullflash is the problem.
  if (const std::string reason = core::unreadableReason(flash); !reason.empty()) {
    printError("cannot open fullflash '" + flash + "': " + reason);
    return kExitFailed;
  }

  // Taken before the search: the search of all elements clears boolElement
  // of the rows it did not find, but they are still element rows to report.
  std::vector<int> elementRows;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    if (tree.node(pos).picture != core::kPictureGroup) elementRows.push_back(pos);
  }

  core::TextStatusLine status;
  const core::SearchResult summary = single
                                         ? core::SearchElements(table, tree, flash, invers, status)
                                         : core::MultiSearchElements(table, tree, flash, status);

  std::string out;
  for (int row : elementRows) {
    out += std::to_string(row) + "\t" + core::labelColumn(tree.node(row).text) + "\t" +
           table.row(row).strGefunden + "\n";
  }
  out += status.text() + "\n";
  if (!writeOut(out)) return kExitFailed;
  if (!summary) {
    printError(summary.status().message());
    return kExitFailed;
  }
  if (summary->cancelled) {
    printError("the search ended early");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

const Subcommand kScanCommand = {
    "scan",
    "[--single [--invers]] FULLFLASH DETECTFILE",
    "Search a fullflash for every element of a detect file, as the editor does.",
    "  --single   search one element after the other (SearchElements) instead of all\n"
    "             elements in one pass (MultiSearchElements)\n"
    "  --invers   with --single: search an element that is not found again inverted\n"
    "\n"
    "Lines: <row> <label> <found>, found being \"0x\" + offset, \"no\" or \"not searched yet\";\n"
    "labels as list prints them;\n"
    "the last line is the status text, for example: searching elements...ok (12/30)\n",
    &runScan,
};

}  // namespace cli
