// sorvane-cli list: the records of a detect file as the editor (or, with
// --search-program, the search program) reads them, one line per record.

#include <array>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/common/jsonwriter.h"
#include "core/labeltext.h"

namespace cli {

extern const Command kListCommand;

namespace {

constexpr std::array<std::string_view, 2> kFlags = {"--search-program", "--json"};

// A record of the tree as list prints it: a group, or an element with its
// row and, where that row is usable, its entry.
struct Listed {
  const core::TreeNode* node;
  bool group;
  int row;
  const core::DetectEntry* entry;  // nullptr for a group and an unusable row
};

std::vector<Listed> listedRecords(const core::ElementTable& table, const core::NodeTree& tree,
                                  core::DetectVariant variant) {
  std::vector<Listed> records;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const core::TreeNode& node = tree.node(pos);
    const bool group = node.picture == core::kPictureGroup;
    const int row = group ? pos : core::rowOfNode(tree, pos, variant);
    // An element without a usable row number has no width and bytes to show.
    const core::DetectEntry* entry =
        !group && row >= 1 && row <= core::kMaxRows ? &table.row(row) : nullptr;
    records.push_back({&node, group, row, entry});
  }
  return records;
}

std::string asJson(const std::vector<Listed>& records) {
  core::JsonWriter doc;
  doc.beginObject().key("records").beginArray();
  for (const Listed& record : records) {
    doc.newline().beginObject();
    doc.key("kind").string(record.group ? "group" : "element");
    doc.key("row").number(int64_t{record.row});
    doc.key("label").string(core::labelText(record.node->text));
    if (!record.group) {
      doc.key("width");
      if (record.entry != nullptr) {
        doc.number(int64_t{record.entry->intZeilenumbruch});
      } else {
        doc.null();
      }
      doc.key("hex");
      if (record.entry != nullptr) {
        doc.string(core::labelText(record.entry->strErkennung));
      } else {
        doc.null();
      }
    }
    doc.endObject();
  }
  doc.newline().endArray().endObject().newline();
  return doc.take();
}

std::string asLines(const std::vector<Listed>& records) {
  std::string out;
  for (const Listed& record : records) {
    if (record.group) {
      out +=
          "G\t" + std::to_string(record.row) + "\t" + core::labelColumn(record.node->text) + "\n";
      continue;
    }
    out += "E\t" + std::to_string(record.row) + "\t" + core::labelColumn(record.node->text) + "\t";
    if (record.entry != nullptr) {
      // Stored as read, so it may hold a tab or a stray byte as well.
      out += std::to_string(record.entry->intZeilenumbruch) + "\t" +
             core::labelColumn(record.entry->strErkennung);
    } else {
      out += "\t";
    }
    out += "\n";
  }
  return out;
}

int runList(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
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
  const std::vector<Listed> records = listedRecords(table, tree, variant);
  if (!writeOut(parsed.has("--json") ? asJson(records) : asLines(records))) return kExitFailed;
  if (!load.result.ok()) printDetectError(path, load.result);
  return load.exitCode;
}

}  // namespace

const Command kListCommand = {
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
