// quendal [FULLFLASH [DETECTFILE]]: the picture search program's window.
#include <QApplication>
#include <QCommandLineParser>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "ui/prompter.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quendal"));
  QApplication::setOrganizationName(QStringLiteral("Mirovex"));
  QApplication::setApplicationVersion(QString::fromUtf8(quendal::kVersion));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Search a fullflash for pictures."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("files"), QStringLiteral("The fullflash and the detect file to open."),
      QStringLiteral("[FULLFLASH [DETECTFILE]]"));
  parser.process(app);

  std::unique_ptr<core::SettingsStore> settings = core::openUserSettings("Mirovex", "Quendal");
  ui::QtPrompter prompter(nullptr, QString::fromUtf8(quendal::kProgramTitle));
  quendal::MainForm form(prompter, *settings);
  form.startUp(parser.positionalArguments());
  form.show();
  return app.exec();
}
