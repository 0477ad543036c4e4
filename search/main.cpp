// quendal [FULLFLASH [DETECTFILE]]: the picture search program's window.
#include <QApplication>
#include <QStringList>
#include <memory>

#include "imaging/settingskeys.h"
#include "imaging/settingsstore.h"
#include "search/mainform.h"
#include "ui/prompter.h"
#include "ui/translation.h"
#include "ui/windowargs.h"

int main(int argc, char* argv[]) {
  QApplication::setApplicationName(QString::fromLatin1(core::kSearchApplication));
  QApplication::setOrganizationName(QString::fromLatin1(core::kSearchOrganization));
  // The version of the whole package (the caption keeps the window's own).
  QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));

  const QStringList files =
      ui::windowArguments(argc, argv, QStringLiteral("Search a fullflash for pictures."));

  QApplication app(argc, argv);
  // The desktop's language: German or English throughout.
  ui::installTranslation(app, QStringLiteral("quendal"));

  std::unique_ptr<core::SettingsStore> settings =
      core::openUserSettings(core::kSearchOrganization, core::kSearchApplication);
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ui::ForwardingPrompter forward;
  quendal::MainForm form(forward, *settings);
  ui::QtPrompter prompter(&form, QString::fromUtf8(quendal::kProgramTitle));
  forward.setTarget(&prompter);
  form.startUp(files);
  form.show();
  return app.exec();
}
