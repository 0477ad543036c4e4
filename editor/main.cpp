// sorvane [FULLFLASH [DETECTFILE]]: the picture editor's window.
#include <QApplication>
#include <QStringList>
#include <memory>

#include "editor/mainform.h"
#include "imaging/settingsstore.h"
#include "ui/prompter.h"
#include "ui/translation.h"
#include "ui/windowargs.h"

int main(int argc, char** argv) {
  QApplication::setOrganizationName(QStringLiteral("Halvex"));
  QApplication::setApplicationName(QStringLiteral("Sorvane"));
  QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));

  const QStringList files =
      ui::windowArguments(argc, argv, QStringLiteral("Edit the pictures of a fullflash."));

  QApplication app(argc, argv);
  // The desktop's language: German or English throughout.
  ui::installTranslation(app, QStringLiteral("sorvane"));

  // Per-user settings: a normal user cannot write a per-machine store here.
  std::unique_ptr<core::SettingsStore> settings = core::openUserSettings("Halvex", "Sorvane");
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ui::ForwardingPrompter forward;
  editor::MainForm form(forward, *settings);
  ui::QtPrompter prompter(&form, editor::programTitle());
  forward.setTarget(&prompter);
  form.startUp(files);
  return app.exec();
}
