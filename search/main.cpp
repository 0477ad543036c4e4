// quendal [FULLFLASH [DETECTFILE]]: the picture search program's window.
#include "search/mainform.h"
#include "ui/windowprogram.h"

int main(int argc, char* argv[]) {
  const ui::WindowProgram program{"Mirovex", "Quendal", "quendal",
                                  QStringLiteral("Search a fullflash for pictures.")};
  return ui::runWindowProgram<quendal::MainForm>(
      argc, argv, program, QString::fromUtf8(quendal::kProgramTitle),
      [](quendal::MainForm& form, const QStringList& files) {
        form.startUp(files);
        form.show();
      });
}
