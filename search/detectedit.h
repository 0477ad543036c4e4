// The detect file editor's rules: the keys of new groups and elements, the
// row width typed for a new element, and what is refused (no group chosen,
// a full table, a key in use) with the reason to show.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "elementtable.h"
#include "numberinput.h"
#include "result.h"

namespace quendal {

// txtNewZeilenumbruch: its leading number rounded half to even (7.5 -> 8,
// 6.5 -> 6, "12abc" -> 12, "" -> 0); refused outside -32768..32767.
core::Result<int16_t> parseElementWidth(const QString& text);

// The key of a new group: "c n" for the first n from count() + 1 upwards
// that no node uses.
std::string newGroupKey(const core::NodeTree& tree);

// The new node's position, 0 when nothing was added; or a refusal to show in
// a message box, with nothing added.
using EditResult = core::Result<int>;

// cmdNewMainGroup: a root node with newGroupKey, the label, picture 2.
EditResult addGroup(core::NodeTree& tree, const std::string& label);

// cmdNewElement under the selected node (its 1-based position, 0 for none):
// nothing when no node or no group is selected; a message when the table is
// full or the width is refused; else row intRowCount + 1 gets the hex string
// as typed and the width, and a child "CH r" with the label, picture 4.
EditResult addElement(core::ElementTable& table, core::NodeTree& tree, int selectedPosition,
                      const std::string& label, const std::string& hex, const QString& widthText);

}  // namespace quendal
