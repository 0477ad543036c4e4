// sorvane-cli list: the records of a detect file as the editor (or, with
// --search-program, the search program) reads them, one line per record.

#include <array>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/common/jsonwriter.h"
#include "core/labeltext.h"

namespace cli {

extern const Subcommand kListCommand;

namespace {

constexpr std::array<std::string_view, 2> kFlags = {"--search-program", "--json"};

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
  const bool json = parsed.has("--json");
  core::JsonWriter doc;
  std::string out;
  if (json) doc.beginObject().key("records").beginArray();
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const core::TreeNode& node = tree.node(pos);
    const bool group = node.picture == core::kPictureGroup;
    const int row = group ? pos : core::rowOfNode(tree, pos, variant);
    // An element without a usable row number has no width and bytes to show.
    const core::DetectEntry* entry =
        !group && row >= 1 && row <= core::kMaxRows ? &table.row(row) : nullptr;
    if (json) {
      doc.newline().beginObject();
      doc.key("kind").string(group ? "group" : "element");
      doc.key("row").number(int64_t{row});
      doc.key("label").string(core::labelText(node.text));
      if (!group) {
        doc.key("width");
        if (entry != nullptr) {
          doc.number(int64_t{entry->intZeilenumbruch});
        } else {
          doc.null();
        }
        doc.key("hex");
        if (entry != nullptr) {
          doc.string(core::labelText(entry->strErkennung));
        } else {
          doc.null();
        }
      }
      doc.endObject();
      continue;
    }
    if (group) {
      out += "G\t" + std::to_string(pos) + "\t" + core::labelColumn(node.text) + "\n";
      continue;
    }
    out += "E\t" + std::to_string(row) + "\t" + core::labelColumn(node.text) + "\t";
    if (entry != nullptr) {
      // Stored as read, so it may hold a tab or a stray byte as well.
      out +=
          std::to_string(entry->intZeilenumbruch) + "\t" + core::labelColumn(entry->strErkennung);
    } else {
      out += "\t";
    }
    out += "\n";
  }
  if (json) {
    doc.newline().endArray().endObject().newline();
    out = doc.take();
  }
  if (!writeOut(out)) return kExitFailed;
  if (!load.result.ok()) printDetectError(path, load.result);
  return load.exitCode;
}

}  // namespace

const Subcommand kListCommand = {
    "list",
    "[--search-program] [--json] DETECTFILE",
    "Print the groups and elements of a detect file, one line per record.",
    "  --search-program  read the file as the search program does (keeps odd digits\n"
    "                    and incomplete rows; element rows come from their \"CH n\"\n"
    "                    keys)\n"
    "  --json            print one JSON document instead of the lines:\n"
    "                    {\"records\": [{\"kind\": \"group\", \"row\", \"label\"} or\n"
    "                    {\"kind\": \"element\", \"row\", \"label\", \"width\", \"hex\"}, ...]}\n"
    "                    (width and hex null for an element without a usable row)\n"
    "DETECTFILE may be - for standard input.\n"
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
