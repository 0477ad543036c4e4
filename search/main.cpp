// quendal [FULLFLASH [DETECTFILE]]: the picture search program's window.
#include "imaging/settingskeys.h"
#include "search/mainform.h"
#include "ui/windowprogram.h"

int main(int argc, char* argv[]) {
  const ui::WindowProgram program{core::kSearchOrganization, core::kSearchApplication, "quendal",
                                  QStringLiteral("Search a fullflash for pictures.")};
  return ui::runWindowProgram<quendal::MainForm>(
      argc, argv, program, QString::fromUtf8(quendal::kProgramTitle),
      [](quendal::MainForm& form, const QStringList& files) {
        form.startUp(files);
        form.show();
      });
}
