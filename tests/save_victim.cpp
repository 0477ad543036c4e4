// save_victim SOURCE TARGET: saves the victim table's pictures from SOURCE
// into TARGET with the editor's own save, as "save file as..." does. When
// descriptor 3 is open, one byte is written to it just before the save
// starts, so that a watching test can time its kill from there.

#include <unistd.h>

#include <cstdio>

#include "core/elementsearch.h"
#include "editor/editorlogic.h"
#include "tests/victimflash.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_victim SOURCE TARGET\n");
    return 2;
  }
  core::ElementTable table;
  core::NodeTree tree;
  victim::buildTable(table, tree);
  const char ready = 'r';
  (void)::write(3, &ready, 1);
  core::TextStatusLine status;
  const editor::SaveResult outcome = editor::saveFlash(argv[1], argv[2], table, tree, status);
  if (!outcome.ok() || outcome->nothingToSave) {
    std::fprintf(stderr, "save_victim: %s (%s)\n", outcome.status().message().c_str(),
                 status.text().c_str());
    return 1;
  }
  return 0;
}
