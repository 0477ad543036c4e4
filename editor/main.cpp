// sorvane [FULLFLASH [DETECTFILE]]: the picture editor's window.
#include "editor/mainform.h"
#include "imaging/settingskeys.h"
#include "ui/windowprogram.h"

int main(int argc, char** argv) {
  const ui::WindowProgram program{core::kEditorOrganization, core::kEditorApplication, "sorvane",
                                  QStringLiteral("Edit the pictures of a fullflash.")};
  return ui::runWindowProgram<editor::MainForm>(
      argc, argv, program, editor::programTitle(),
      [](editor::MainForm& form, const QStringList& files) { form.startUp(files); });
}
