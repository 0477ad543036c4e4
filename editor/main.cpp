// sorvane [FULLFLASH [DETECTFILE]]: the picture editor's window.
#include <QApplication>
#include <QStringList>
#include <memory>

#include "editor/mainform.h"
#include "imaging/settingskeys.h"
#include "imaging/settingsstore.h"
#include "ui/prompter.h"
#include "ui/translation.h"
#include "ui/windowargs.h"

int main(int argc, char** argv) {
  QApplication::setOrganizationName(QString::fromLatin1(core::kEditorOrganization));
  QApplication::setApplicationName(QString::fromLatin1(core::kEditorApplication));
  QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));

  const QStringList files =
      ui::windowArguments(argc, argv, QStringLiteral("Edit the pictures of a fullflash."));

  QApplication app(argc, argv);
  // The desktop's language: German or English throughout.
  ui::installTranslation(app, QStringLiteral("sorvane"));

  // Per-user settings: a normal user cannot write a per-machine store here.
  std::unique_ptr<core::SettingsStore> settings =
      core::openUserSettings(core::kEditorOrganization, core::kEditorApplication);
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ui::ForwardingPrompter forward;
  editor::MainForm form(forward, *settings);
  ui::QtPrompter prompter(&form, editor::programTitle());
  forward.setTarget(&prompter);
  form.startUp(files);
  return app.exec();
}
