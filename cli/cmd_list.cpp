// sorvane-cli list: the records of a detect file as the editor (or, with
// --search-program, the search program) reads them, one line per record.

#include <array>
#include <string>
#include <vector>

#include "cli.h"
#include "labeltext.h"

namespace cli {

extern const Subcommand kListCommand;

namespace {

constexpr std::array<std::string_view, 1> kFlags = {"--search-program"};

int runList(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const core::Result<ParsedArgs> parsedArgs = parseArgs(args, kFlags);
  if (!parsedArgs.ok()) return usageError(kListCommand, parsedArgs.status().message());
  const ParsedArgs& parsed = *parsedArgs;
  if (parsed.operands.size() != 1) return usageError(kListCommand, "expects one DETECTFILE");

  const core::DetectVariant variant = parsed.has("--search-program")
                                          ? core::DetectVariant::SearchProgram
                                          : core::DetectVariant::Editor;
  const std::string path(parsed.operands[0]);
  core::ElementTable table;
  core::NodeTree tree;
  const DetectLoad load = loadDetectFile(path, variant, table, tree);
  if (core::notOpened(load.result)) return load.exitCode;

  // The records read before an error are printed as well: they are what the
  // window would show after the message box.
  std::string out;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const core::TreeNode& node = tree.node(pos);
    if (node.picture == core::kPictureGroup) {
      out += "G\t" + std::to_string(pos) + "\t" + core::labelColumn(node.text) + "\n";
      continue;
    }
    const int row = core::rowOfNode(tree, pos, variant);
    out += "E\t" + std::to_string(row) + "\t" + core::labelColumn(node.text) + "\t";
    if (row >= 1 && row <= core::kMaxRows) {
      const core::DetectEntry& entry = table.row(row);
      // Stored as read, so it may hold a tab or a stray byte as well.
      out += std::to_string(entry.intZeilenumbruch) + "\t" + core::labelColumn(entry.strErkennung);
    } else {
      out += "\t";  // a key without a usable row number: nothing to show
    }
    out += "\n";
  }
  if (!writeOut(out)) return kExitFailed;
  if (!load.result.ok()) printDetectError(load.result);
  return load.exitCode;
}

}  // namespace

const Subcommand kListCommand = {
    "list",
    "[--search-program] DETECTFILE",
    "Print the groups and elements of a detect file, one tab-separated line per record.",
    "  --search-program  read the file as the search program does (keeps odd digits and\n"
    "                    incomplete rows; element rows come from their \"CH n\" keys)\n"
    "\n"
    "Lines: G <row> <label>   or   E <row> <label> <row width> <hex string>\n"
    "Labels and hex strings are printed as UTF-8 (bytes that are no UTF-8 as\n"
    "Windows-1252), a tab, line feed, carriage return and backslash in them as\n"
    "\\t, \\n, \\r and \\\\.\n"
    "On a read error the records before it are printed and the error goes to standard\n"
    "error (exit 1).\n",
    &runList,
};

}  // namespace cli
